/*
 * Gives consent flow tests a process whose preferences, native device, analytics and language are
 * replaced by doubles that the test controls and reads back. SetUp builds on the base world,
 * resets the shared static state and then puts in the fixture's own device and recorder; TearDown
 * drains late callbacks before it takes them out again. Alerts reach the device double, which
 * keeps the callback until the test answers, or answers inside the call. The scripted consent
 * source puts its answer off by a set number of frames.
 */
#pragma once
// The consent flow's world on top of the consent world: an in-memory preference store, the
// navigation's screen lock, the consent component's template type, recorded analytics, and
// a device whose terms alert each test answers.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "consent/ConsentModule.h"
#include "consent/KVConsentBehaviour.h"
#include "consent/KVConsentHelper.h"
#include "engine/core/GameObject.h"
#include "engine/core/SystemLanguage.h"
#include "engine/input/InputModule.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/widgets/WidgetsModule.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/ScreenLock.h"
#include "platform/core/Platform.h"
#include "platform/native/AndroidRuntime.h"
#include "platform/native/NativeInterface.h"
#include "platform/native/NativeInterfaceBase.h"
#include "screens/kit/ScreenKit.h"
#include "sdk/att/TrackingTransparency.h"
#include "tests/consent/ConsentTestWorld.h"

namespace consent_test {

// Keeps each terms alert and its callback; answers at once when told to.
class AlertDevice final : public TivraPlatform::NativeInterfaceBase {
  public:
    struct Shown {
        std::string title, message, button;
        std::vector<std::string> linkTexts, urls;
    };
    std::string region = "US";
    // Empty leaves the alert open until Answer is called; a value is passed to the callback inside
    // ShowAlertWithLinks, before it returns.
    std::optional<bool> answerAtOnce;
    bool refuse = false;

    std::string GetCurrentLocaleID() override { return region; }
    std::int32_t ShowAlertWithLinks(const std::string& title, const std::string& message,
                                    const std::string& button, const std::vector<std::string>& linkTexts,
                                    const std::vector<std::string>& urls, AlertCallback callback) override {
        // A refused alert leaves no trace: it is not added to shown_ and its callback is not kept,
        // so a later Answer still goes to the previous alert, if there was one.
        if (refuse) return TivraModule::TivraConstants::Fail;
        {
            std::lock_guard lock(mutex_);
            shown_.push_back({title, message, button, linkTexts, urls});
            pending_ = callback;
        }
        // Called after the lock is released, since the callback may show another alert or read
        // shown(), and mutex_ is not recursive.
        if (answerAtOnce && callback) callback(*answerAtOnce);
        return TivraModule::TivraConstants::Success;
    }
    std::vector<Shown> shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    // The device's later answer to the last alert.
    void Answer(bool agreed) {
        // Works on a copy taken under the lock, so the callback runs unlocked. pending_ is kept,
        // so a second Answer calls the same callback again; with no alert shown yet it does
        // nothing.
        AlertCallback callback;
        {
            std::lock_guard lock(mutex_);
            callback = pending_;
        }
        if (callback) callback(agreed);
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Shown> shown_;
    AlertCallback pending_;
};

class ConsentFlowWorld : public ConsentWorld {
  protected:
    void SetUp() override {
        ConsentWorld::SetUp();
        engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        TivraPlatform::Platform::ResetForTests();
        Navlor::NavigationModule::Install();
        Navlor::NavigationModule::ResetForTests();
        Consent::ConsentModule::Install();
        Consent::KVConsentHelper::ResetForTests();
        Att::StandIn::ResetForTests();
        TivraPlatform::NativeInterface::ResetForTests();
        TivraPlatform::NativeInterface::SetImplementation(device_);
        Analytics::AnalyticsHelper::SetPort(recorder_);
        engine::DeviceLocale::SetSystemLanguageOverride(engine::SystemLanguage::English);
    }
    void TearDown() override {
        Att::StandIn::WaitForCallbacks();
        // The base pumps its last two frames while the device, recorder and preference store are
        // still in place, so work finishing in them lands on the doubles. The resets have to
        // follow it.
        ConsentWorld::TearDown();
        TivraPlatform::IOSRuntime::SetRunningOnIOS(false);
        engine::DeviceLocale::SetSystemLanguageOverride(std::nullopt);
        Analytics::AnalyticsHelper::ResetForTests();
        Att::StandIn::ResetForTests();
        Consent::KVConsentHelper::ResetForTests();
        Navlor::NavigationModule::ResetForTests();
        TivraPlatform::NativeInterface::SetImplementation(nullptr);
        TivraPlatform::NativeInterface::ResetForTests();
        TivraPlatform::Platform::ResetForTests();
        engine::PlayerPrefs::Install(nullptr);
    }

    // What the consent windows' templates need: the UI, widgets, input, the screen kit's parts.
    static void InstallWindowModules() {
        engine::UiModule::Install();
        engine::WidgetsModule::Install();
        engine::InputModule::Install();
        Screens::Kit::ScreenKit::Register();
        Consent::ConsentModule::Install();
    }
    static int Components() {
        return static_cast<int>(engine::FindObjectsOfType<Consent::KVConsentBehaviour>().size());
    }
    // Gives the values of the first event with that name. An event without values and an event not
    // sent both give an empty list; Sent tells them apart.
    std::vector<std::string> EventValues(const std::string& name) const {
        for (const auto& e : recorder_->events)
            if (e.name == name) return e.values;
        return {};
    }
    bool Sent(const std::string& name) const {
        for (const auto& e : recorder_->events)
            if (e.name == name) return true;
        return false;
    }

    std::shared_ptr<AlertDevice> device_ = std::make_shared<AlertDevice>();
    std::shared_ptr<Analytics::AnalyticsRecorder> recorder_ =
        std::make_shared<Analytics::AnalyticsRecorder>();
};

// A UMP implementation answering what the test set, a frame later.
class ScriptedUmp final : public Consent::IUmpConsent {
  public:
    Consent::UmpResult result{Consent::UmpStatusType::NotRequired, "ConsentStatus is NotRequired"};
    int frames = 1;
    int shows = 0, agains = 0;
    engine::Task<std::optional<Consent::UmpResult>> Show() override {
        // Counted at the call itself, since Show is no coroutine; only Answer waits.
        ++shows;
        return Answer(result, frames);
    }
    engine::Task<std::optional<Consent::UmpResult>> ShowAgain() override {
        ++agains;
        return Answer(result, frames);
    }

  private:
    // Takes the result by value, so the coroutine holds its own copy and a test can change result
    // while an answer is still waiting. With frames at 2 the answer comes after two NextFrame
    // waits; at 0 it comes without one.
    static engine::Task<std::optional<Consent::UmpResult>> Answer(Consent::UmpResult r, int frames) {
        for (int i = 0; i < frames; ++i) co_await engine::NextFrame();
        co_return r;
    }
};

}  // namespace consent_test
