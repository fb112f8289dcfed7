// Catalogue rows of the settings popup, the game-service popup and the sign-out warning,
// each over the game-look backdrop page.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/prefs/PlayerPrefs.h"
#include "navigation/core/PopupManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/settings/GameServicePopupHandlers.h"
#include "screens/settings/SettingPopupHandler.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/settings/SettingsTestSupport.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using testing_support::ScreenFixture;

// The settings with the switches, the country and the id as given; the device is handed back
// once the popup has read them.
void OpenSettings(ScreenFixture& f, bool on, const char* country, std::optional<std::string> id) {
    settings_test::Prepare(country);
    f.ShowPage(settings_test::kBackdropPage);
    // Through the saved switches: the rows open no audio device.
    engine::PlayerPrefs::SetInt(TivraModule::KVSoundHelper::EnableSFXKey, on ? 1 : 0);
    engine::PlayerPrefs::SetInt(TivraModule::KVSoundHelper::EnableBGMKey, on ? 1 : 0);
    // Reset after both switches are written and before the popup opens, so that sound state from
    // an earlier row does not decide what the popup shows.
    TivraModule::KVSoundHelper::ResetForTests();
    if (auto record = Puzzle::GameData::Record()) record->isReceiveNotification = on;
    // std::nullopt goes through as well, so a row without an id does not inherit one from the row
    // before.
    Backend::VarnokHelper::SetUserId(std::move(id));
    f.OpenPopup(Screens::SettingPopupHandler::Name);
    TivraPlatform::NativeInterface::SetImplementation(nullptr);
    TivraPlatform::NativeInterface::ResetForTests();
}

// Returns the popup so that a row can go on to change it, or null when the current popup is of
// another type; a caller that uses the result must check it first.
Screens::GooglePlayGamePopupHandler* OpenGameService(ScreenFixture& f) {
    settings_test::Prepare();
    f.ShowPage(settings_test::kBackdropPage);
    f.OpenPopup(Screens::GooglePlayGamePopupHandler::Name);
    return dynamic_cast<Screens::GooglePlayGamePopupHandler*>(Navlor::PopupManager::CurrentPopup());
}

// The lambda runs while this file's statics are initialised, so the rows are in the list before a
// test runs; the bool only gives that call a place. rows has to be a reference, as additions to a
// copy would be lost.
const bool kRowsAdded = [] {
    auto& rows = CatalogueRows();
    rows.push_back({"SettingPopup", "all_on",
                    [](ScreenFixture& f) { OpenSettings(f, true, "DE", std::string("7f3a9c21-5d")); }});
    rows.push_back(
        {"SettingPopup", "all_off", [](ScreenFixture& f) { OpenSettings(f, false, "US", std::nullopt); }});
    // The click comes after OpenSettings has returned, so after the native interface was reset. If
    // the cast gives null, the row shows the popup unclicked.
    rows.push_back({"SettingPopup", "copied", [](ScreenFixture& f) {
                        OpenSettings(f, true, "US", std::string("7f3a9c21-5d"));
                        if (auto* popup = dynamic_cast<Screens::SettingPopupHandler*>(
                                Navlor::PopupManager::CurrentPopup()))
                            popup->OnClickVarnokId();
                    }});
    rows.push_back({"GooglePlayGamePopup", "signed_out", [](ScreenFixture& f) { OpenGameService(f); }});
    // The signed-in look is set by hand on the open popup, with no sign-in; the row above keeps
    // what opening alone gives.
    rows.push_back({"GooglePlayGamePopup", "signed_in", [](ScreenFixture& f) {
                        if (auto* popup = OpenGameService(f)) popup->SetButton(true);
                    }});
    rows.push_back({"WarningLogOutPopup", "open", [](ScreenFixture& f) {
                        settings_test::Prepare();
                        f.ShowPage(settings_test::kBackdropPage);
                        f.OpenPopup(Screens::WarningLogOutPopupHandler::Name);
                    }});
    return true;
}();

// The settings family: "SettingPopup" sliding in over the backdrop, then out.
TEST(ScreenCatalogueTestStrip, SettingPopupOpening) {
    ScreenFixture f;
    settings_test::Prepare("US");
    f.ShowPage(settings_test::kBackdropPage);
    engine::PlayerPrefs::SetInt(TivraModule::KVSoundHelper::EnableSFXKey, 1);
    engine::PlayerPrefs::SetInt(TivraModule::KVSoundHelper::EnableBGMKey, 1);
    TivraModule::KVSoundHelper::ResetForTests();
    // ADD_FAILURE does not leave the test, so every failure is reported and the native interface
    // is still reset afterwards; an ASSERT here would return before that.
    for (const auto& failure :
         PopupOpeningStrip(f, Screens::SettingPopupHandler::Name, {}, "SettingPopup_opening_strip"))
        ADD_FAILURE() << failure;
    TivraPlatform::NativeInterface::SetImplementation(nullptr);
    TivraPlatform::NativeInterface::ResetForTests();
}

}  // namespace
