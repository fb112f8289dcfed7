/*
 * Gives each ad test the same starting point and puts the shared state back afterwards. The
 * fixture installs loggers and preferences, clears the ad globals, installs the scripted device,
 * fixes the time and only then starts capturing the console. Tests change the device through its
 * public fields, move time with the frame pump and look for log lines through Count and Logged.
 * Derived fixtures add their own doubles after this constructor and must remove whatever ResetAll
 * does not cover.
 */
#pragma once
// A clean world for the ad system's tests: recording loggers, an in-memory preference
// store, a frame pump with its fake clock (set to a known UTC time before the server clock
// is made), a scripted device, a capturing console, and every ad singleton back at rest.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/AdStopper.h"
#include "ads/ClosedCallbackSafeResolvers.h"
#include "ads/Configuration.h"
#include "ads/RuntimeAdConfig.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/core/Resources.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/ScreenLock.h"
#include "platform/events/ApplicationEventHelper.h"
#include "platform/native/AndroidRuntime.h"
#include "platform/native/NativeInterface.h"
#include "platform/native/NativeInterfaceBase.h"
#include "platform/profile/Profile.h"
#include "platform/time/ServerTime.h"
#include "tests/platform/LoggedTestWorld.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace ads_testing {

// Month and day count from 1 and must form a real date. The time parts are added as durations, so
// an hour of 25 lands at 01:00 on the next day.
inline engine::UtcTime Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    using namespace std::chrono;
    return sys_days(year(y) / month(static_cast<unsigned>(mo)) / day(static_cast<unsigned>(d))) + hours(h) +
           minutes(mi) + seconds(s);
}

// The device: a scripted locale and bundle version; alerts recorded with whether the screen
// lock was held while they were shown.
class AdDevice final : public TivraPlatform::NativeInterfaceBase {
  public:
    std::string locale = "en";
    std::string bundleVersion = "1.5.0";
    struct Alert {
        std::string title, message, positive, negative;
        bool locked = false;
        std::string lockText;
    };
    std::vector<Alert> alerts;
    bool alertFails = false;
    std::int32_t apiLevel = 33;
    bool apiFails = false;
    float availableMemory = 900.0f;
    bool memoryFails = false;
    float usedMemory = 210.5f;

    std::string GetCurrentLocaleID() override { return locale; }
    std::int32_t GetAndroidAPILevel() override {
        if (apiFails) throw std::runtime_error("no build info");
        return apiLevel;
    }
    float GetAvailableMemoryByMegabytes() override {
        if (memoryFails) throw std::runtime_error("no memory info");
        return availableMemory;
    }
    float GetUsedMemoryByMegabytes() override { return usedMemory; }
    std::string GetBundleVersion() override { return bundleVersion; }
    // The callback is ignored, so no button press is ever reported to the caller.
    std::int32_t SystemAlert(const std::string& title, const std::string& message,
                             const std::string& positive, const std::string& negative,
                             AlertCallback) override {
        // Thrown before anything is stored, so a failed alert leaves no entry in alerts.
        if (alertFails) throw std::runtime_error("alert window gone");
        alerts.push_back(
            {title, message, positive, negative, Navlor::ScreenLock::IsLock(), Navlor::ScreenLock::Text()});
        return 0;
    }
};

class AdTest : public ::testing::Test {
  protected:
    AdTest() {
        store_ = platform_testing::InstallLoggersAndPrefs(sandbox_);
        native_ = std::make_shared<AdDevice>();
        // Clears what an earlier test may have left behind, before the device and the clock are
        // installed.
        ResetAll();
        TivraPlatform::NativeInterface::SetImplementation(native_);
        SetServerNow(Utc(2025, 3, 14, 9, 30));
        // Made last, so that lines written during the setup are not counted by the test.
        console_ = std::make_unique<testing_support::CapturingConsole>();
    }
    ~AdTest() override {
        console_.reset();
        ResetAll();
        TivraPlatform::NativeInterface::SetImplementation(nullptr);
        engine::Resources::SetRoot({});
        engine::PlayerPrefs::Install(nullptr);
    }

    // Run at both ends of a test. It is static and touches global state only; a new ad hook or
    // creation event that tests can set belongs in here.
    static void ResetAll() {
        Ads::Banner::CreateInstance().Clear();
        Ads::Interstitial::CreateInstance().Clear();
        Ads::Video::CreateInstance().Clear();
        Ads::PromotionLog::LogVerboseAction = nullptr;
        Ads::PromotionLog::LogWarningAction = nullptr;
        Ads::PromotionLog::LogErrorAction = nullptr;
        TivraPlatform::AndroidRuntime::SetRunningOnAndroid(false);
        engine::JavaBridge::Install(nullptr);
    }

    // The server clock made afresh, extrapolating from this device time.
    void SetServerNow(engine::UtcTime now) {
        TivraModule::TimeUtility::ServerTime::ResetForTests();
        pump_.clock().SetUtcNow(now);
        // Called only to build the clock. The device time has to be set before this, or the new
        // server clock would start from the old one.
        TivraModule::TimeUtility::ServerTime::Instance();
    }

    std::size_t Count(const std::string& text) const {
        // Counts matching lines, so a text that occurs twice in one line counts once.
        return platform_testing::LinesWith(*console_, text).size();
    }
    bool Logged(const std::string& text) const { return Count(text) > 0; }

    foundation_doubles::LoggerSandbox sandbox_;
    testing_support::FramePump pump_;
    // Not owned here: the pointer comes from the installation helper, and the destructor
    // uninstalls the store.
    engine::MemoryPrefsStore* store_ = nullptr;
    std::shared_ptr<AdDevice> native_;
    std::unique_ptr<testing_support::CapturingConsole> console_;
};

}  // namespace ads_testing
