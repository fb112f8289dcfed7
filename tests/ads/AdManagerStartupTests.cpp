// The ad manager with recording units: start-up, unit creation, run and stop, the banner
// operations, the remote promotion settings and the return from pause.
#include <gtest/gtest.h>

#include "ads/AdManager.h"
#include "engine/bridge/FakeJavaSide.h"
#include "tests/ads/AdManagerWorld.h"

namespace {

using Ads::AdManager;
using TivraPlatform::StoreType;
using Allowed = Ads::AdManager::AdAllowedType;
using TivraModule::TivraConstants;

// Drives an ad manager whose banner, interstitial, videos and mediation helper are recording
// doubles, and judges it by return codes, console lines, custom keys and the calls the units noted
// down. Each test sets store, device and configuration before Init(), because start-up reads them
// and makes the units there; Run, Stop and the banner operations then act on those units. Part of
// the manager's state is static, so tests that start several managers use Destroy() and
// ResetForTests() between them, and some also clear the unit vectors.
class AdStartupTest : public ads_testing::AdManagerTest {};

TEST_F(AdStartupTest, WithoutAConfigurationAdsAreProhibitedForTheRun) {
    UseStore(StoreType::GoogleStore);  // no adconfig.android of the test's own
    AdManager& m = Init();
    EXPECT_EQ(AdManager::AdAllowedStatus(), Allowed::PROHIBITED);
    EXPECT_TRUE(Logged("[WARNING]_[Promotion] AdManager will not run because Configuration is null."));
    EXPECT_TRUE(HasKey("ads_status=PROHIBITED"));
    EXPECT_EQ(helper->initializations, 0);
    // 273 is a mode that succeeds in the run tests, so this Fail comes from the prohibited status
    // and not from the check of the mode.
    EXPECT_EQ(m.Run(273), TivraConstants::Fail);
    EXPECT_TRUE(Logged("AdManager.Run Failed - Ad is Prohibited in this device."));
    // Drops the lines of start-up and Run, so the negative check below judges only what Stop
    // writes.
    console_->Clear();
    EXPECT_EQ(m.Stop(), TivraConstants::Fail);
    EXPECT_TRUE(Logged("AdManager :: Stop"));
    EXPECT_FALSE(Logged("is not running")) << "a prohibited device logs only the first line";
}

TEST_F(AdStartupTest, OnTheGoogleStoreWithoutAstcAdsAreProhibited) {
    UseStore(StoreType::GoogleStore);
    // A complete configuration is in place, which leaves the missing ASTC support as the reason
    // for the prohibition.
    Write("adconfig.android.json", ads_testing::kOneOfEach);
    Init();
    EXPECT_EQ(AdManager::AdAllowedStatus(), Allowed::PROHIBITED);
    EXPECT_TRUE(Logged("[WARNING]_[Promotion] AdManager will not run because ASTC is not supported."));
    EXPECT_TRUE(HasKey("ads_status=PROHIBITED"));
    EXPECT_TRUE(HasKey("device_astc_supported=False"));
    EXPECT_TRUE(banners.empty());

    // The same store with one ASTC block size: units, status ALL.
    AdManager::ResetForTests();
    Destroy();
    console_->Clear();
    engine::SystemInfo::SetSupportedTextureFormats({engine::CompressedTextureFormat::ASTC_10x10});
    Init();
    EXPECT_EQ(AdManager::AdAllowedStatus(), Allowed::ALL);
    EXPECT_TRUE(HasKey("device_astc_supported=True"));
    EXPECT_TRUE(HasKey("ads_status=ALL"));
    // The prohibited start left this vector empty, as checked above, so the one banner comes from
    // the second start.
    EXPECT_EQ(banners.size(), 1u);
}

// The manager is built directly and no mediation helper is set, so Initialize gives up between its
// "start" and "end" lines, before it reaches the creation of units.
TEST_F(AdStartupTest, WithoutAMediationHelperInitializeFailsAndMakesNoUnits) {
    auto m = std::make_unique<AdManager>();
    EXPECT_EQ(m->Initialize(), TivraConstants::Fail);
    EXPECT_TRUE(Logged("MediationHelper Initialize start"));
    EXPECT_TRUE(Logged("[ERROR]_AdManager.Initialize mediationHelper is null"));
    EXPECT_FALSE(Logged("MediationHelper Initialize end"));
    EXPECT_TRUE(banners.empty() && interstitials.empty() && videos.empty());
    // A failed Initialize still leaves the manager reachable through Manager(), so a non-null
    // instance does not mean that start-up succeeded.
    EXPECT_EQ(AdManager::Manager(), m.get()) << "the instance is set at the start";
}

TEST_F(AdStartupTest, TheDeviceKeysWaitForFirebaseAndTheVideoCountIsLogged) {
    // Puts Firebase back to not ready before Init(), so that the device keys have to wait in the
    // queue instead of being written during start-up.
    Analytics::FirebaseInitializer::ResetUncheckedForTests();
    AdManager& m = Init();
    EXPECT_EQ(helper->initializations, 1);
    EXPECT_TRUE(Logged("AdManager Initialize Start"));
    EXPECT_TRUE(Logged("MediationHelper Initialize end"));
    EXPECT_TRUE(Logged("AdManager Video Instance Count = 3"));
    EXPECT_EQ(m.VideoList().size(), 3u);
    EXPECT_TRUE(CustomKeys().empty()) << "queued until Firebase is ready";
    // Three is a lower bound: it covers the three device keys checked below and allows other
    // queued work.
    EXPECT_GE(Analytics::FirebaseInitializer::QueuedCount(), 3u);
    // No Java side on this machine: the version is unknown, with the warning.
    EXPECT_TRUE(Logged("[WARNING]_[WebView] GetWebViewVersion Error while checking: "));

    // Reporting success runs what was queued, so the keys that were absent a moment ago can be
    // read right after this call.
    Analytics::FirebaseInitializer::OnSuccessInitialize();
    // ASTC is missing here too, yet the status below is ALL: the prohibition seen on the Google
    // store does not apply to the store this fixture starts with.
    EXPECT_TRUE(HasKey("device_astc_supported=False"));
    EXPECT_TRUE(HasKey("device_webview_version=unknown"));
    EXPECT_TRUE(HasKey("ads_status=ALL"));
    EXPECT_EQ(AdManager::Instance()->Running(), false);
}

TEST_F(AdStartupTest, TheWebViewVersionIsAskedOfTheCheckerExceptOnAmazon) {
    auto java = std::make_shared<engine::FakeJavaSide>();
    engine::JavaBridge::Install(java);
    // The answer is scripted before Init(), because the version is asked for during start-up.
    java->Script(AdManager::WebViewCheckerClass, "GetWebViewVersion", engine::JavaValue("120.0.6099"));
    Init();
    EXPECT_TRUE(HasKey("device_webview_version=120.0.6099"));

    struct Case {
        StoreType store;
        engine::JavaValue answer;
        const char* expected;
    };
    // An empty answer is reported as "unknown". On Amazon the scripted "1.0" must not appear: the
    // key carries a fixed text whatever the checker would say.
    for (const Case& c : {Case{StoreType::LinuxStandAlone, engine::JavaValue(std::string()), "unknown"},
                          Case{StoreType::AmazonStore, engine::JavaValue("1.0"), "amazon not supported"}}) {
        Destroy();
        AdManager::ResetForTests();
        FirebaseSdk::FirebaseStandIn::ResetForTests();
        UseStore(c.store);
        java->Script(AdManager::WebViewCheckerClass, "GetWebViewVersion", c.answer);
        Init();
        EXPECT_TRUE(HasKey(std::string("device_webview_version=") + c.expected)) << c.expected;
    }
}

// --- unit creation ---

TEST_F(AdStartupTest, OrdersWithoutAKeyMakeNoUnitAndLaterOrdersReplaceEarlierOnes) {
    // Seven orders give four units. An empty key, "none" and "NONE" make nothing, so the check
    // ignores case; the remaining two banners and two interstitials are all created, and the
    // manager keeps the last of each kind.
    Write("adconfig.linux.json", R"({"mediation": "AdMob", "bannerSize": "Banner", "order": [
      {"adNetwork": "admob", "adType": "INTERSTITIAL", "placementID": ["a"], "primaryKey": ""},
      {"adNetwork": "admob", "adType": "INTERSTITIAL", "placementID": ["a"], "primaryKey": "none"},
      {"adNetwork": "admob", "adType": "BANNER", "placementID": ["a"], "primaryKey": "NONE"},
      {"adNetwork": "admob", "adType": "BANNER", "placementID": ["a"], "primaryKey": "banner-1"},
      {"adNetwork": "admob", "adType": "BANNER", "placementID": ["a"], "primaryKey": "banner-2"},
      {"adNetwork": "admob", "adType": "INTERSTITIAL", "placementID": ["a"], "primaryKey": "inter-1"},
      {"adNetwork": "admob", "adType": "INTERSTITIAL", "placementID": ["p1", "p2"], "primaryKey": "inter-2"}
    ]})");
    AdManager& m = Init();
    ASSERT_EQ(banners.size(), 2u);
    ASSERT_EQ(interstitials.size(), 2u);
    // Both banners exist, but the manager refers to the second one, banner-2; the interstitial
    // below follows the same rule with inter-2.
    EXPECT_EQ(m.BannerInst(), banners[1].get());
    EXPECT_EQ(banners[1]->made.key, "banner-2");
    EXPECT_EQ(banners[1]->size, Ads::AdSize::Banner);
    // The configuration above says nothing about the position, so the bottom is what a banner gets
    // by default.
    EXPECT_TRUE(banners[1]->bannerOnBottom);
    EXPECT_EQ(m.InterstitialInst(), interstitials[1].get());
    EXPECT_EQ(interstitials[1]->made.placements, (std::vector<std::string>{"p1", "p2"}));
    EXPECT_TRUE(m.VideoList().empty());
    // Without any VIDEO order the flag itself is off, unlike the case where an order exists but
    // its units could not be made.
    EXPECT_FALSE(m.UseVideo());
    EXPECT_TRUE(m.UseBanner() && m.UseInterstitial());
    EXPECT_TRUE(Logged("AdManager Video Instance Count = 0"));
}

TEST_F(AdStartupTest, TheVideoCountFollowsTheMediationTheDeviceAndTheWantedCount) {
    struct Case {
        const char* name;
        const char* mediation;
        StoreType store;
        int memory;
        int wanted;
        std::size_t expected;
    };
    // The wanted count is met only with AdMob on a device that is not limited: 3 gives 3. Another
    // mediation, or a Google store device with 1024 MB, brings 3 down to 1. A wanted count of 0
    // stays 0 and is not raised to 1.
    const Case cases[] = {
        {"AdMob, any case", "AdMob", StoreType::LinuxStandAlone, 4096, 3, 3},
        {"another mediation", "max", StoreType::LinuxStandAlone, 4096, 3, 1},
        {"a limited device", "admob", StoreType::GoogleStore, 1024, 3, 1},
        {"no video wanted", "admob", StoreType::LinuxStandAlone, 4096, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Destroy();
        AdManager::ResetForTests();
        videos.clear();
        // The Google store row needs an ASTC format, or ads would be prohibited there and no video
        // made for a different reason than the one under test.
        engine::SystemInfo::SetSupportedTextureFormats({engine::CompressedTextureFormat::ASTC_4x4});
        engine::SystemInfo::SetSystemMemorySize(c.memory);
        UseStore(c.store);
        const std::string config = std::string(R"({"mediation": ")") + c.mediation +
                                   R"(", "order": [{"adNetwork": "admob", "adType": "VIDEO", "placementID": ["v"],)"
                                   R"( "primaryKey": "video-key"}]})";
        // The same text goes into both files, so each row finds its configuration whichever store
        // it selects.
        Write("adconfig.linux.json", config);
        Write("adconfig.android.json", config);
        // Has to stand between the two calls around it: ResetForTests puts the count back to its
        // default, and Init() makes the videos from it.
        AdManager::SetVideoInstanceCount(c.wanted);
        AdManager& m = Init();
        ASSERT_EQ(m.VideoList().size(), c.expected);
        // Video numbers start at 1, so the unit at index 0 carries number 1.
        for (std::size_t i = 0; i < m.VideoList().size(); ++i)
            EXPECT_EQ(m.VideoList()[i]->videoNumber, static_cast<int>(i) + 1);
    }
}

// Follows the low memory keys through start-up: which units switch to them, what is logged, and
// that the reported status differs from the one the code works with.
TEST_F(AdStartupTest, ALimitedDeviceUsesTheFallbackKeysAndReportsRestricted) {
    UseStore(StoreType::GoogleStore);
    engine::SystemInfo::SetSupportedTextureFormats({engine::CompressedTextureFormat::ASTC_6x6});
    // 1536 MB is below the 2048 MB limit, so on the Google store this counts as a limited device.
    engine::SystemInfo::SetSystemMemorySize(1536);
    // The banner order has no lowMemoryKey and therefore keeps banner-key. The other two orders
    // have one and use it, which is why the log line below names INTERSTITIAL and VIDEO but not
    // BANNER.
    Write("adconfig.android.json", R"({"mediation": "admob", "order": [
      {"adNetwork": "admob", "adType": "BANNER", "placementID": ["b"], "primaryKey": "banner-key"},
      {"adNetwork": "admob", "adType": "INTERSTITIAL", "placementID": ["i"], "primaryKey": "inter-key",
       "lowMemoryKey": "inter-low"},
      {"adNetwork": "admob", "adType": "VIDEO", "placementID": ["v"], "primaryKey": "video-key",
       "lowMemoryKey": "video-low"}
    ]})");
    AdManager& m = Init();
    ASSERT_EQ(m.VideoList().size(), 1u);
    EXPECT_EQ(videos[0]->made.key, "video-low");
    EXPECT_EQ(interstitials[0]->made.key, "inter-low");
    EXPECT_EQ(banners[0]->made.key, "banner-key");
    EXPECT_TRUE(Logged("[WARNING]_[Promotion] This device has low memory or older OS version. The fallback ad key "
                       "will be used instead. Replaced targets: INTERSTITIAL,VIDEO"));
    EXPECT_TRUE(HasKey("ads_status=RESTRICTED"));
    EXPECT_EQ(AdManager::AdAllowedStatus(), Allowed::ALL) << "RESTRICTED is only the reported text";
}

TEST_F(AdStartupTest, ALimitedDeviceIsTheGoogleStoreWithLittleMemoryOrAnOldAndroid) {
    struct Case {
        const char* name;
        StoreType store;
        int memory;
        int api;
        bool apiFails;
        bool limited;
    };
    // Memory limits a device from 1 to 2047 MB; 0 means no reading and is not taken as low. API 29
    // is old enough to limit it, 30 is not. If the API level cannot be read, the device counts as
    // not limited. The last row would be limited on both grounds, but neither matters outside the
    // Google store.
    const Case cases[] = {
        {"2047 MB", StoreType::GoogleStore, 2047, 33, false, true},
        {"1 MB", StoreType::GoogleStore, 1, 33, false, true},
        {"2048 MB", StoreType::GoogleStore, 2048, 33, false, false},
        {"no memory reading", StoreType::GoogleStore, 0, 33, false, false},
        {"API 29", StoreType::GoogleStore, 4096, 29, false, true},
        {"API 30", StoreType::GoogleStore, 4096, 30, false, false},
        {"the API level fails", StoreType::GoogleStore, 4096, 0, true, false},
        {"not the Google store", StoreType::LinuxStandAlone, 1024, 29, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Destroy();
        AdManager::ResetForTests();
        console_->Clear();
        engine::SystemInfo::SetSupportedTextureFormats({engine::CompressedTextureFormat::ASTC_4x4});
        engine::SystemInfo::SetSystemMemorySize(c.memory);
        native_->apiLevel = c.api;
        native_->apiFails = c.apiFails;
        UseStore(c.store);
        Write("adconfig.android.json", ads_testing::kOneOfEach);
        AdManager& m = Init();
        // The limit is observed through the video count: the default of 3 drops to 1 on a limited
        // device.
        EXPECT_EQ(m.VideoList().size(), c.limited ? 1u : 3u);
        if (c.apiFails) {
            // A failing API query is caught and logged, and start-up goes on with the full number
            // of videos.
            EXPECT_TRUE(Logged("[promotion] AdManager.IsAndroid10OrLower Error while checking: "));
        } else if (c.store == StoreType::GoogleStore && (c.memory < 1 || c.memory >= 2048)) {
            // The API line is expected only where memory has not already decided. With 4096 MB and
            // API 29 it must appear; the 2047 MB and 1 MB rows are limited by memory alone and
            // make no demand on it.
            EXPECT_TRUE(Logged("[promotion] AdManager.IsAndroid10OrLower apiLevel:" + std::to_string(c.api)));
        }
    }
}

TEST_F(AdStartupTest, AVideoThatCreateDoesNotDeliverIsLeftOut) {
    // The factory now hands back no video, while the configuration still asks for videos.
    videoFactoryAnswers = false;
    AdManager& m = Init();
    EXPECT_TRUE(m.VideoList().empty());
    // One warning for each of the three wanted videos: a missing unit does not end the loop that
    // creates them.
    EXPECT_EQ(Count("[WARNING]_Video value is null"), 3u);
    // The flag stays on although the list is empty, so code that reads UseVideo() must still cope
    // with having no video unit.
    EXPECT_TRUE(m.UseVideo());
}

// --- run and stop ---

TEST_F(AdStartupTest, RunRefusesEachCaseInOrderWithItsText) {
    AdManager& m = Init();
    // The values just outside the accepted range. 273 is 256 + 16 + 1, the video, interstitial and
    // banner bits together, so 274 is one above the largest mode and 0 selects nothing.
    for (int bad : {0, 274}) {
        EXPECT_EQ(m.Run(bad), TivraConstants::Fail);
        EXPECT_TRUE(Logged(std::to_string(bad) + " is not AdType"));
    }
    EXPECT_FALSE(m.Running());

    TivraPlatform::Profile::SetUserLv(TivraPlatform::Profile::HOLLEX | TivraPlatform::Profile::LOG_LOCAL);
    EXPECT_EQ(m.Run(273), TivraConstants::Fail);
    EXPECT_TRUE(Logged("AdManager.Run - Stop because user is Hollex."));
    // The HOLLEX bit has to go before the next call, which would otherwise be refused like the one
    // above.
    TivraPlatform::Profile::SetUserLv(TivraPlatform::Profile::LOG_LOCAL);

    EXPECT_EQ(m.Run(273), TivraConstants::Success);
    EXPECT_TRUE(Logged("AdManager.Run - Mode : 273 Ads Type"));
    EXPECT_TRUE(Logged("AdManager.Run use Video : True, Interstiial : True, Banner : True"));
    // Even the mode that is already active is refused; a Stop has to come between two runs.
    EXPECT_EQ(m.Run(273), TivraConstants::Fail);
    EXPECT_TRUE(Logged("[ERROR]_AdManager.Run Already Running!"));
    EXPECT_EQ(m.Mode(), 273);
}

TEST_F(AdStartupTest, RunBeforeAConfigurationLoadedAsserts) {
    AdManager m;  // never initialised
    // The mode is valid, so the missing configuration causes the refusal. Run reports it through
    // its return value and leaves the running flag off.
    EXPECT_EQ(m.Run(273), TivraConstants::Fail);
    EXPECT_TRUE(Logged("[ERROR]_AdManager.Run configuration is null"));
    EXPECT_FALSE(m.Running());
}

TEST_F(AdStartupTest, RunStartsTheBannerAndTheInterstitialAndBannerOnlyDestroysTheVideos) {
    AdManager& m = Init();
    ASSERT_EQ(m.Run(273), TivraConstants::Success);
    // The order matters: the banner is initialised before it loads, and Show comes from the
    // callback of the load, whose log line is checked next.
    EXPECT_EQ(banners[0]->made.calls, (std::vector<std::string>{"Initialize", "Load", "Show"}));
    EXPECT_TRUE(Logged("BannerInst.Load::Callback from AdManager.RunBannerAds::success:True,BannerInst.IsLoaded:True, "
                       "BannerInst.IsHidden:False"));
    // Run only loads the interstitial; showing it is left to a later request.
    EXPECT_EQ(interstitials[0]->made.calls, std::vector<std::string>{"Load"});
    EXPECT_TRUE(AdManager::HasVisibleBanner());

    EXPECT_EQ(m.Stop(), TivraConstants::Success);
    // Stop takes the banner down but leaves the interstitial and the video alone, so only the
    // banner's call list grows.
    EXPECT_EQ(banners[0]->made.calls.back(), "Destroy");
    EXPECT_EQ(interstitials[0]->made.calls, std::vector<std::string>{"Load"}) << "Stop leaves the interstitial";
    EXPECT_EQ(videos[0]->Count("Destroy"), 0u);
    EXPECT_EQ(m.BannerInst(), banners[0].get()) << "still referenced";

    // Mode 1 selects the banner alone, so the video and interstitial flags go off although their
    // units were made at start-up.
    ASSERT_EQ(m.Run(1), TivraConstants::Success) << "a new Run may follow";
    EXPECT_FALSE(m.UseVideo());
    EXPECT_FALSE(m.UseInterstitial());
    // The videos are destroyed by this second Run and not by the earlier Stop, where the count for
    // the first one was still 0.
    for (const auto& video : videos) EXPECT_EQ(video->Count("Destroy"), 1u);
    // Destroyed videos are not removed, so the size of the list says nothing about whether videos
    // can be used; UseVideo() does.
    EXPECT_EQ(m.VideoList().size(), 3u) << "the units stay in the list";
    EXPECT_FALSE(m.IsPossibleToShowInterstitial("ClearPopup", false));
    EXPECT_TRUE(Logged("AdManager :: IsPossibleToShowInterstitial :: useInterstitial is false"));
}

TEST_F(AdStartupTest, StopWhileNotRunningWarnsAndABannerThatFailsToGoIsReported) {
    AdManager& m = Init();
    EXPECT_EQ(m.Stop(), TivraConstants::Fail);
    EXPECT_TRUE(Logged("[WARNING]_AdManager :: Stop :: AdManager is not running.."));

    // 257 is 256 + 1, video and banner without the interstitial. The manager has to be running, or
    // Stop would return before it reaches the banner.
    ASSERT_EQ(m.Run(257), TivraConstants::Success);
    // An exception from the banner must not leave the manager half stopped: Stop logs it, still
    // answers Success and clears the running flag.
    banners[0]->destroyThrows = true;
    EXPECT_EQ(m.Stop(), TivraConstants::Success);
    EXPECT_TRUE(Logged("BannerDestory failed msg:banner view gone, stack:"));
    EXPECT_FALSE(m.Running());
}

// --- banner ---

TEST_F(AdStartupTest, TheBannerShowsOnlyWhenItLoadedAndIsNotHidden) {
    struct Case {
        bool loadSucceeds, hidden, loadable;
        bool shown;
    };
    // The fields are loadSucceeds, hidden, loadable and the expected shown. Only the first row
    // passes all three conditions; each of the others breaks exactly one.
    for (const Case& c : {Case{true, false, true, true}, Case{false, false, true, false},
                          Case{true, true, true, false}, Case{true, false, false, false}}) {
        Destroy();
        AdManager::ResetForTests();
        banners.clear();
        Write("adconfig.linux.json", ads_testing::kOneOfEach);
        // Added after ResetForTests and before Init(), because the banner is created during
        // start-up and must already carry this row's settings.
        Ads::Banner::CreateInstance().Add([&](const std::string&, bool, const std::string&, Ads::AdSize) {
            auto unit = std::make_shared<ads_testing::RecordingBanner>();
            unit->loadSucceeds = c.loadSucceeds;
            unit->hidden = c.hidden;
            unit->loadable = c.loadable;
            // The vector shares ownership of the unit, so its call list can still be read after
            // the manager has used it.
            banners.push_back(unit);
            return std::static_pointer_cast<Ads::Banner>(unit);
        });
        AdManager& m = Init();
        m.Run(257);
        const auto& calls = banners.back()->made.calls;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "Show"), c.shown ? 1 : 0)
            << c.loadSucceeds << c.hidden << c.loadable;
        // A banner that is not loadable is never asked to load, while a load that fails still
        // counts as one call.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "Load"), c.loadable ? 1 : 0);
    }
}

TEST_F(AdStartupTest, TheBannerOperationsSayWhatTheyDid) {
    AdManager& m = Init();
    EXPECT_EQ(m.BannerReload(), TivraConstants::Fail);
    EXPECT_TRUE(Logged("AdManager :: BannerReload :: Running is false"));
    // With the banner marked as not loaded, ShowBanner fails without calling the unit.
    banners[0]->loaded = false;
    EXPECT_EQ(m.ShowBanner(), TivraConstants::Fail);
    EXPECT_TRUE(Logged("AdManager :: ShowBanner :: Start"));
    EXPECT_TRUE(Logged("AdManager :: ShowBanner :: The banner hasn't loaded yet!"));
    // Hiding asks for less than showing: it succeeds before any Run and on a banner that has not
    // loaded.
    EXPECT_EQ(m.HideBanner(), TivraConstants::Success);
    EXPECT_TRUE(Logged("AdManager :: HideBanner :: Start"));
    m.Run(257);
    EXPECT_EQ(m.BannerReload(), TivraConstants::Success);
    // "Hide" comes from the call before Run, the next three from Run, and "Reload" from the reload
    // after it. The refused BannerReload and ShowBanner at the top left no entry, so refusals do
    // not reach the unit.
    EXPECT_EQ(banners[0]->made.calls,
              (std::vector<std::string>{"Hide", "Initialize", "Load", "Show", "Reload"}));
    EXPECT_EQ(m.SetAdsMuted(true), TivraConstants::Success);
    EXPECT_EQ(helper->mutes, std::vector<bool>{true});
    EXPECT_EQ(AdManager::GetBannerHeightInPixel(), 150);
    EXPECT_EQ(helper->asked, Ads::AdSize::AdaptiveBanner);

    // Without a banner unit, and on a prohibited device.
    Destroy();
    AdManager::ResetForTests();
    // An empty order list makes no units but does not prohibit ads, which is how the warning about
    // a missing banner is reached.
    Write("adconfig.linux.json", R"({"mediation": "admob", "order": []})");
    AdManager& bare = Init();
    // Start-up lines are dropped, so the two warnings counted below belong to ShowBanner and
    // HideBanner, one each.
    console_->Clear();
    bare.ShowBanner();
    bare.HideBanner();
    EXPECT_EQ(Count("[WARNING]_Banner Instance is null"), 2u);
    Destroy();
    AdManager::ResetForTests();
    // An empty configuration text ends in the prohibited status. BannerReload then logs the
    // prohibition, although this manager is not running either.
    Write("adconfig.linux.json", "");
    AdManager& prohibited = Init();
    prohibited.ShowBanner();
    prohibited.HideBanner();
    prohibited.BannerReload();
    EXPECT_TRUE(Logged("AdManager :: ShowBanner :: Ad is Prohibited in this device."));
    EXPECT_TRUE(Logged("AdManager :: HideBanner :: Ad is Prohibited in this device."));
    EXPECT_TRUE(Logged("AdManager :: BannerReload :: Ad is Prohibited in this device."));
}

TEST_F(AdStartupTest, WithoutAHelperTheBannerHeightIsZeroWithTheAssertion) {
    auto m = std::make_unique<AdManager>();
    // Initialize fails without a helper but has already set the instance, so the static height
    // call finds a manager that has no helper and falls back to 0.
    m->Initialize();
    EXPECT_EQ(AdManager::GetBannerHeightInPixel(), 0);
    EXPECT_TRUE(Logged("[ERROR]_mediationHelper is null"));
    EXPECT_EQ(m->SetAdsMuted(false), TivraConstants::Fail);
}

TEST_F(AdStartupTest, TheHelperIsKeptNewestFirstAndTheLockCannotBeNone) {
    auto second = std::make_shared<ads_testing::RecordingHelper>();
    AdManager::SetMediationHelper(helper, AdManager::MediationInitTiming::OnCreate);
    // The second helper is accepted with a log line about the one already set, and it replaces the
    // first.
    AdManager::SetMediationHelper(second, AdManager::MediationInitTiming::OnStart);
    EXPECT_TRUE(Logged("Mediation Helper is already setted. Check Multi Mediation is included"));
    EXPECT_EQ(AdManager::MediationHelper(), second.get());
    // A null helper is only logged, whereas a null screen lock below throws.
    AdManager::SetMediationHelper(nullptr, AdManager::MediationInitTiming::OnCreate);
    EXPECT_TRUE(Logged("helper is null"));

    EXPECT_THROW(AdManager::SetScreenLock(nullptr), std::invalid_argument);
    AdManager::SetScreenLock(lock);
    EXPECT_TRUE(Logged("AdManager :: ScreenLock setter :: RecordingLock"));
    EXPECT_EQ(AdManager::ScreenLock(), lock);
}

// --- remote promotion ---

TEST_F(AdStartupTest, TheTriggerLevelDefaultsByPublisherAndIsReachedAtIt) {
    // Without the publisher set in the next line the default is 10; with "tivra" it becomes 100.
    EXPECT_EQ(AdManager::InterstitialTriggerLevel(), 10);
    UseStore(StoreType::LinuxStandAlone, "tivra");
    EXPECT_EQ(AdManager::InterstitialTriggerLevel(), 100);
    AdManager& m = Init();
    // The level itself counts as reached: with a trigger level of 100, 99 is too low and 100 is
    // enough.
    EXPECT_FALSE(m.IsReached(99));
    EXPECT_TRUE(m.IsReached(100));
}

TEST_F(AdStartupTest, ARemoteValueAppliesAtOnceAndAZeroKeepsTheStoredSetting) {
    // The stored 7 differs from the default of 10, so the check below can tell a kept setting from
    // one that fell back.
    engine::PlayerPrefs::SetInt(AdManager::InterstitialTriggerLevelKey, 7);
    // Zero stands for "no change": the trigger level keeps the stored 7, while the daily limit
    // takes the 5. The value is set before Init(), which reads and applies it.
    Backend::WendoRemoteConfig::GetInstance().SetRemoteValueForTests(
        "promotion", R"({"interstitialTriggerLevel":0,"rewardDailyLimit":5})");
    Init();
    EXPECT_EQ(AdManager::InterstitialTriggerLevel(), 7);
    EXPECT_EQ(AdManager::RewardDailyLimit(), 5);
    EXPECT_TRUE(Logged("AdManager :: GetRemotePromotion :: Interstitial Trigger Level not Changed by Remote Config: 7"));
    EXPECT_TRUE(Logged("AdManager :: GetRemotePromotion :: Reward Daily Limit Changed by Remote Config: 5"));
    EXPECT_TRUE(Logged("AdManager :: GetRemotePromotion :: Deserialized Remote Promotion from Remote Config: "));
}

TEST_F(AdStartupTest, AValueNotFromTheServerIsFetchedAndReadAgain) {
    // A default is not a server value, so start-up begins a fetch and reads the setting again
    // afterwards, which is why the test has to wait.
    Backend::WendoRemoteConfig::GetInstance().SetDefaults({{"promotion", R"({"interstitialTriggerLevel":3})"}});
    Init();
    // The fetch fails here (no server); the value read again is the default, applied.
    EXPECT_TRUE(pump_.Until([] { return AdManager::InterstitialTriggerLevel() == 3; }, 600));
    EXPECT_TRUE(Logged("AdManager :: GetRemotePromotion :: Interstitial Trigger Level Changed by Remote Config: 3"));
}

TEST_F(AdStartupTest, EmptyInvalidAndUnreadablePromotionsChangeNothing) {
    struct Case {
        const char* text;
        const char* line;
    };
    // The empty text has a line of its own. The cut-off JSON is only required to change nothing,
    // so no line is demanded. "many" is text where a number belongs, and the resulting exception
    // is caught and logged.
    for (const Case& c : {Case{"", "AdManager :: GetRemotePromotion :: Remote Promotion JSON is empty"},
                          Case{"{\"interstitialTriggerLevel\":", nullptr},
                          Case{"{\"interstitialTriggerLevel\":\"many\"}",
                               "[ERROR]_AdManager :: GetRemotePromotion :: Promotion Setting ::  Exception : "}}) {
        SCOPED_TRACE(c.text);
        Destroy();
        AdManager::ResetForTests();
        Backend::WendoRemoteConfig::ResetForTests();
        console_->Clear();
        Backend::WendoRemoteConfig::GetInstance().SetRemoteValueForTests("promotion", c.text);
        Init();
        EXPECT_EQ(AdManager::InterstitialTriggerLevel(), 10);
        EXPECT_EQ(AdManager::RewardDailyLimit(), AdManager::DefaultRewardDailyLimit);
        if (c.line != nullptr) {
            EXPECT_TRUE(Logged(c.line));
        }
        // The line that reports a successful read must be missing in all three cases, next to both
        // settings keeping their defaults.
        EXPECT_FALSE(Logged("Deserialized Remote Promotion"));
    }
}

// --- return from pause ---

TEST_F(AdStartupTest, OffTheStoresTheReturnFromPauseAsksForNothing) {
    Running();
    TivraPlatform::Platform::InvokeOnEnterFromApplicationPause();
    // A request would come one frame after the return, as the store test below shows, so the check
    // waits beyond that frame.
    pump_.Frames(2);
    EXPECT_TRUE(Logged("OnEnterFromApplicationPauseEvent resume interstitial not available"));
    EXPECT_TRUE(interstitials[0]->shows.empty());
}

TEST_F(AdStartupTest, OnAStoreBuildTheReturnAsksForResumeOnTheNextFrameUnlessAVideoCausedIt) {
    UseStore(StoreType::GoogleStore);
    engine::SystemInfo::SetSupportedTextureFormats({engine::CompressedTextureFormat::ASTC_4x4});
    Write("adconfig.android.json", ads_testing::kOneOfEach);
    AdManager& m = Running();
    // Marks the pause as caused by a rewarded video. One return uses the mark up, so the next
    // return asks for an interstitial again.
    m.SetVideoAdShown(true);
    TivraPlatform::Platform::InvokeOnEnterFromApplicationPause();
    EXPECT_FALSE(m.VideoAdShown());
    pump_.Frames(2);
    EXPECT_TRUE(journal.empty()) << "after a rewarded video only the flag clears";

    TivraPlatform::Platform::InvokeOnEnterFromApplicationPause();
    EXPECT_TRUE(Logged("AdManager :: OnEnterFromApplicationPauseEvent"));
    EXPECT_TRUE(journal.empty()) << "the next frame, not at once";
    pump_.Frame();
    // The screen lock is taken first; the interstitial's own show is checked only after a further
    // second.
    EXPECT_EQ(journal, std::vector<std::string>{"lock Hex Merge"});
    Seconds(1);
    ASSERT_EQ(interstitials[0]->shows.size(), 1u);
    EXPECT_EQ(interstitials[0]->shows[0].zone, "resume");

    // The interstitial's own pause and resume ask for "resume" again: refused, one at a time.
    TivraPlatform::Platform::InvokeOnEnterFromApplicationPause();
    pump_.Frames(2);
    EXPECT_TRUE(Logged("AdManager :: ShowInterstitial :: another ad is on screen"));
    // Reports the close, so the next refusal comes from the interval and no longer from an ad on
    // screen.
    interstitials[0]->ReportClosed(Ads::Interstitial::Result::CLOSED);
    // And after its close the interval refuses it.
    TivraPlatform::Platform::InvokeOnEnterFromApplicationPause();
    pump_.Frames(2);
    EXPECT_EQ(interstitials[0]->shows.size(), 1u);
    EXPECT_TRUE(Logged("AdManager :: IsTimeToSHow :: IsIntervalPassed fail. resume Wait for more "));
    // The lock taken for the one show has been released, and the refused returns have not left it
    // held.
    EXPECT_FALSE(lock->held);
}

}  // namespace
