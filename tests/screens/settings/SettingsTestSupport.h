/*
 * Brings process-wide state to a known start for a settings test and clears it again afterwards.
 * Prepare installs audio, the kit, the popup and consent modules and the string tables, then
 * resets the services and puts in a new device and a new save root. It returns the device, so a
 * test can change its answers or read the alerts it recorded. Since the state is static and shared
 * by the whole process, each Prepare needs a Release once the test is done; module installs and
 * the audio driver variable stay in place.
 */
#pragma once
// What the settings tests and catalogue rows share: the kit, the module and the string
// tables installed, a fresh save record, a device with a chosen country, version and memory,
// the account stand-ins cleared, and a page in the game's look to open the popups over.
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "backend/AccountDeletionHelper.h"
#include "backend/VarnokHelper.h"
#include "consent/ConsentModule.h"
#include "consent/KVConsentHelper.h"
#include "consent/UmpHelper.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/Clipboard.h"
#include "flow/facades/AchievementHandler.h"
#include "navigation/core/ScreenLock.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "platform/native/NativeInterface.h"
#include "platform/native/NativeInterfaceBase.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "screens/kit/ScreenKit.h"
#include "screens/settings/SettingsPopupsModule.h"
#include "store/Coffero.h"
#include "tests/support/ScreenFixture.h"
#include "tools/Help.h"

namespace settings_test {

// Prepare registers the page under this name, so a test has to call Prepare before opening it.
constexpr const char* kBackdropPage = "SettingsBackdrop";

class Device : public TivraPlatform::NativeInterfaceBase {
  public:
    std::string country = "US";
    std::string GetCurrentLocaleID() override { return country; }
    std::string GetBundleVersion() override { return "1.5.0"; }
    // "title|message|button" of each one-button alert.
    std::vector<std::string> alerts;
    using NativeInterfaceBase::ShowAlert;
    // Records the alert and returns 0 at once. The callback is dropped, so code waiting for the
    // button press gets no answer. With "Title", "Text" and "OK" the entry reads "Title|Text|OK".
    // The using-declaration keeps the base's other overloads visible, which this override would
    // otherwise hide.
    std::int32_t ShowAlert(const std::string& title, const std::string& message, const std::string& button,
                           AlertCallback) override {
        alerts.push_back(title + "|" + message + "|" + button);
        return 0;
    }
};

// Runs from both Prepare and Release, so scripted answers neither leak in from an earlier test nor
// out to the next.
inline void ResetServices() {
    Backend::VarnokHelper::ResetForTests();
    Backend::AccountDeletionHelper::ResetForTests();
    Consent::KVConsentHelper::ResetForTests();
    Consent::UmpHelper::ResetForTests();
    Analytics::AnalyticsHelper::ResetForTests();
    Flow::AchievementHandler::ResetForTests();
    Flow::MessageManager::ResetForTests();
    Tools::Help::ResetForTests();
    Store::Coffero::ResetForTests();
    TivraModule::KVSoundHelper::ResetForTests();
    engine::Clipboard::ResetForTests();
    // A test that stops halfway through a popup change can leave the screen locked; the lock is
    // released only if it is held.
    if (Navlor::ScreenLock::IsLock()) Navlor::ScreenLock::Unlock();
}

// Installs everything and a fresh record; the device answers for `country`.
inline std::shared_ptr<Device> Prepare(const std::string& country = "US") {
    // The switches' clicks need a mixer; no sound device is asked for.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // SDL picks its driver when audio is initialised, so the variable above has to be set before
    // this point.
    engine::AudioSystem::Install();
    engine::AudioSystem::Initialize();
    Screens::Kit::ScreenKit::Register();
    Screens::SettingsPopupsModule::Install();
    Consent::ConsentModule::Install();
    // Read before the reset and applied again after Initialize, so a language chosen before
    // Prepare survives it.
    const TivraModule::DeviceLanguage language = TivraModule::LocalizationHelper::GetLanguage();
    TivraModule::LocalizationHelper::ResetForTests();
    TivraModule::LocalizationHelper::Initialize(Screens::Kit::ScreenKit::LocalizationSetting());
    TivraModule::LocalizationHelper::ChangeLanguage(language);
    ResetServices();
    auto device = std::make_shared<Device>();
    device->country = country;
    // The reset comes before the new device is set, so that the device is what remains in place.
    TivraPlatform::NativeInterface::ResetForTests();
    TivraPlatform::NativeInterface::SetImplementation(device);
    TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
    auto root = std::make_shared<Data::Root>();
    root->gameData = std::make_shared<Data::GameData>();
    // The record is stored in the preferences under this key; a test that builds a second root
    // must use the same key to read the saved data back.
    root->gameData->key = "SaveData";
    Puzzle::Root::SetStaticInstance(root);
    Puzzle::GameData::ResetForTests();
    testing_support::RegisterTestPage(kBackdropPage, R"json([
        {"name": "Background", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                              "sizeDelta": [0, 0]},
         "components": [{"type": "Image", "properties": {"sprite": "Kit/Backdrop", "color": "Text",
                                                         "raycastTarget": false}}]},
        {"name": "Logo", "transform": {"type": "RectTransform", "anchoredPosition": [0, 260], "sizeDelta": [420, 420]},
         "components": [{"type": "Image", "properties": {"sprite": "Kit/Logo", "color": "Text",
                                                         "raycastTarget": false, "preserveAspect": true}}]}])json");
    return device;
}

// The caller's own shared pointer keeps the device alive, so its alerts can still be read after
// this.
inline void Release() {
    ResetServices();
    TivraPlatform::NativeInterface::SetImplementation(nullptr);
    TivraPlatform::NativeInterface::ResetForTests();
    Puzzle::Root::ResetForTests();
    Puzzle::GameData::ResetForTests();
}

}  // namespace settings_test
