#pragma once
// The AdMob stand-in's test world: frames on a fake clock, the packaged asset's units with
// no delays and short panel timers, in-memory TCF values, and a log of every event the SDK
// raises with the thread it came on.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/MainThread.h"
#include "engine/core/Random.h"
#include "engine/core/Resources.h"
#include "engine/core/Screen.h"
#include "engine/input/InputModule.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/widgets/WidgetsModule.h"
#include "sdk/admob/AdMobStandIn.h"
#include "sdk/admob/AdPanel.h"
#include "sdk/admob/MobileAds.h"
#include "sdk/tcf/DefaultPreferences.h"
#include "tests/support/FramePump.h"
#include "tests/support/InputDriver.h"

namespace admob_test {

inline const std::string kBanner = "ca-app-pub-3940256099942544/6300978111";
inline const std::string kInterstitial = "ca-app-pub-3940256099942544/1033173712";
inline const std::string kRewarded = "ca-app-pub-3940256099942544/5224354917";

class AdMobWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::MainThread::Capture();
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        engine::InputModule::Install();
        engine::UiModule::Install();
        engine::WidgetsModule::Install();
        // The file goes first because the reset keeps the day's counts found in it, and counts
        // left by an earlier run would use up a cap.
        RemoveStateFile();
        AdMob::StandIn::ResetForTests();
        engine::Random::ClearScript();
        Tcf::DefaultPreferences::UseMemoryForTests(true);
        Tcf::DefaultPreferences::ResetForTests();
        engine::Screen::SetSize(1080, 1920);
        engine::Screen::SetDpi(480);
        AdMob::StandIn::Configure([](AdMob::StandInSettings& s) {
            s.initDelayMs = 0;
            s.loadDelayMs = 0;
            s.fillRate = 1;
            s.networkFailureRate = 0;
            s.interstitialCloseSeconds = 0.5;
            s.rewardSeconds = 1.0;
            s.rewardedEarlyCloseSeconds = 0.2;
            s.bannerRefreshSeconds = 0;
            s.loopSound.clear();
            // Rates of one and no failures take chance out of loads, and the single source left
            // makes each paid line the same.
            for (auto& source : s.sources) source.fillRate = 1;
            s.sources.resize(1);
        });
        pauseToken_ = engine::Application::pauseChanged().Add(
            [this](bool paused) { Log(paused ? "app paused" : "app resumed"); });
    }
    void TearDown() override {
        engine::Application::pauseChanged().Remove(pauseToken_);
        AdMob::StandIn::WaitForCallbacks();
        pump_.Frames(2);
        AdMob::StandIn::ResetForTests();
        Tcf::DefaultPreferences::UseMemoryForTests(false);
        Tcf::DefaultPreferences::ResetForTests();
        engine::Random::ClearScript();
        engine::Screen::ResetForTests();
        RemoveStateFile();
    }
    static void RemoveStateFile() {
        // With an error code passed in, removing an absent file does not throw.
        std::error_code ec;
        const auto file = engine::ApplicationInfo::persistentDataPath() / AdMob::StandIn::StateFileName;
        std::filesystem::remove(file, ec);
        std::filesystem::remove(file.string() + ".tmp", ec);
    }

    // Frames until done, letting the SDK's thread answer between them.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 600) {
        // done is tested before each frame and once after the last, so a condition already true
        // runs no frame, and false means that maxFrames were used up.
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            AdMob::StandIn::WaitForCallbacks(200);
            pump_.Frame();
        }
        return done();
    }
    void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            AdMob::StandIn::WaitForCallbacks(200);
            pump_.Frame();
        }
    }
    void RunSeconds(double seconds) {
        // Counts 60 frames a second and adds one to land just past the time: 0.6 s gives 36 + 1 =
        // 37 frames.
        const int frames = static_cast<int>(seconds * 60) + 1;
        RunFrames(frames);
    }

    void Log(const std::string& line) {
        std::lock_guard lock(mutex_);
        log_.push_back(line);
        if (!engine::MainThread::IsCurrent()) offMain_.push_back(line);
    }
    std::vector<std::string> Logged() {
        std::lock_guard lock(mutex_);
        return log_;
    }
    std::vector<std::string> OffMain() {
        std::lock_guard lock(mutex_);
        return offMain_;
    }
    bool LoggedLine(const std::string& line) {
        for (const auto& l : Logged())
            if (l == line) return true;
        return false;
    }
    void ClearLog() {
        // Leaves offMain_ alone; a test that counts those lines clears it itself.
        std::lock_guard lock(mutex_);
        log_.clear();
    }

    template <typename Ad>
    void Watch(Ad& ad) {
        ad.OnAdClicked.Add([this] { Log("clicked"); });
        ad.OnAdFullScreenContentOpened.Add([this] { Log("opened"); });
        ad.OnAdFullScreenContentClosed.Add([this] { Log("closed"); });
        ad.OnAdFullScreenContentFailed.Add(
            [this](const AdMob::AdError& e) { Log("failed to show " + std::to_string(e.code)); });
        ad.OnAdImpressionRecorded.Add([this] { Log("impression"); });
        ad.OnAdPaid.Add([this](const AdMob::AdValue& v) {
            Log("paid " + std::to_string(v.value) + " " + std::to_string(static_cast<int>(v.precision)) +
                " " + v.currencyCode);
        });
    }

    // Loads one ad of the kind and waits for the answer; null with the error code logged.
    template <typename Ad>
    std::shared_ptr<Ad> Load(const std::string& unit, AdMob::AdRequest request = {}) {
        bool answered = false;
        std::shared_ptr<Ad> loaded;
        Ad::Load(unit, request, [&, this](std::shared_ptr<Ad> ad, std::optional<AdMob::LoadAdError> error) {
            loaded = ad;
            if (error) Log("load failed " + std::to_string(error->code));
            answered = true;
        });
        EXPECT_TRUE(RunUntil([&] { return answered; }));
        // Hooked before the caller can call Show, so no event of the show is missed.
        if (loaded) Watch(*loaded);
        return loaded;
    }

    testing_support::FramePump pump_;
    // Built on pump_, so it must stay declared after it.
    testing_support::InputDriver input_{pump_};
    engine::EventToken pauseToken_ = 0;
    std::mutex mutex_;
    std::vector<std::string> log_;
    std::vector<std::string> offMain_;
};

}  // namespace admob_test
