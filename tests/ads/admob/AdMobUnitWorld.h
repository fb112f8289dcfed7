#pragma once
// The AdMob units' world: the ad manager's world with the AdMob stand-in answering at once
// (one ad source, no delays), in-memory TCF values, and the helper and factories at rest.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ads/admob/AdMobBannerImpl.h"
#include "ads/admob/AdMobMediationHelper.h"
#include "engine/core/Application.h"
#include "engine/core/MainThread.h"
#include "engine/core/Screen.h"
#include "sdk/admob/AdMobStandIn.h"
#include "sdk/admob/AndroidUtils.h"
#include "sdk/admob/MobileAds.h"
#include "sdk/appsflyer/AppsFlyer.h"
#include "sdk/tcf/DefaultPreferences.h"
#include "tests/ads/AdManagerWorld.h"

namespace admob_units {

inline const std::string kBanner = "ca-app-pub-3940256099942544/6300978111";
inline const std::string kAdMobAdapter = "com.google.ads.mediation.admob.AdMobAdapter";

class AdMobUnitTest : public ads_testing::AdManagerTest {
  protected:
    AdMobUnitTest() {
        engine::MainThread::Capture();
        ResetUnits();
        Tcf::DefaultPreferences::UseMemoryForTests(true);
        Tcf::DefaultPreferences::ResetForTests();
        engine::Screen::SetSize(1080, 1920);
        engine::Screen::SetDpi(480);
        AdMob::StandIn::Configure([](AdMob::StandInSettings& s) {
            // Starts from default settings, so nothing configured earlier survives beneath the
            // overrides that follow.
            s = AdMob::StandInSettings{};
            s.initDelayMs = 0;
            s.loadDelayMs = 0;
            s.bannerRefreshSeconds = 0;
            s.loopSound.clear();
            s.units[kBanner] = {AdMob::AdFormat::Banner, 0};
            AdMob::AdSource source;
            source.name = "AdMob Network";
            source.id = "5450213213286189855";
            source.adapterClassName = kAdMobAdapter;
            source.ecpm = 4.0;
            s.sources = {source};
        });
    }
    ~AdMobUnitTest() override {
        // Callbacks go first, then two frames for work they queued; resetting earlier could let a
        // late callback write into cleared state.
        AdMob::StandIn::WaitForCallbacks();
        pump_.Frames(2);
        ResetUnits();
        Tcf::DefaultPreferences::UseMemoryForTests(false);
        Tcf::DefaultPreferences::ResetForTests();
        engine::Screen::ResetForTests();
        engine::Application::SetEditorForTests(false);
    }
    static void ResetUnits() {
        AdMob::StandIn::ResetForTests();
        AdMob::MobileAds::ResetForTests();
        AdMob::Android::ResetUtilitiesForTests();
        AppsFlyerSdk::AppsFlyer::ResetForTests();
        Ads::AdMobMediationHelper::ResetForTests();
        Ads::AdMobBannerImpl::ResetForTests();
    }

    // Frames until done, letting the SDK's thread answer between them.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 300) {
        for (int i = 0; i < maxFrames; ++i) {
            // Checked before each frame, so a condition that already holds costs no frame.
            if (done()) return true;
            AdMob::StandIn::WaitForCallbacks(200);
            pump_.Frame();
        }
        // Catches a condition that the last permitted frame made true.
        return done();
    }
    void RunFrames(int frames) {
        for (int i = 0; i < frames; ++i) {
            AdMob::StandIn::WaitForCallbacks(200);
            pump_.Frame();
        }
    }
    // The SDK initialised through the helper, its queued requests run.
    void InitializeSdk() {
        helper_.Initialize();
        // A fatal assertion returns from this helper only; the calling test goes on unless it
        // checks for the failure itself.
        ASSERT_TRUE(RunUntil([] { return Ads::AdMobMediationHelper::IsSDKInitialized(); }));
    }

    Ads::AdMobMediationHelper helper_;
};

}  // namespace admob_units
