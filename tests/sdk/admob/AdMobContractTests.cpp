// The AdMob stand-in's calls and events as its callers see them: loads and their errors,
// shows and the order of their events, banners, threads, caps and expiry, mediation,
// personalisation.
#include <atomic>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/sdk/admob/AdMobWorld.h"

namespace {

using namespace admob_test;
using AdMob::AdPanel;
using AdMob::InterstitialAd;
using AdMob::RewardedAd;
using AdMob::StandIn;
using Lines = std::vector<std::string>;

class AdMobContractTest : public AdMobWorld {
  protected:
    // Configure edits the current settings in place, so this changes the viewer and keeps the rest
    // of what SetUp chose.
    void Viewer(const char* viewer) {
        StandIn::Configure([viewer](AdMob::StandInSettings& s) { s.viewer = viewer; });
    }
};

// Load logs a failure itself and returns null, so one log serves both kinds of case: either a
// single "load failed" line, or the whole show in order.
TEST_F(AdMobContractTest, FullScreenLoadAndShowByOutcome) {
    struct Case {
        const char* name;
        bool rewarded;
        std::string unit;
        std::optional<AdMob::LoadOutcome> script;
        Lines events;  // load error, or the show's events in order
    };
    // The amount, the precision as a number and the currency, as Watch logs them. 4200 is what the
    // one source left by SetUp pays, and 3 is Precise.
    const std::string paid = "paid 4200 3 USD";
    const std::vector<Case> cases = {
        {"interstitial fill",
         false,
         kInterstitial,
         std::nullopt,
         {"app paused", "opened", "impression", paid, "app resumed", "closed"}},
        {"rewarded fill",
         true,
         kRewarded,
         std::nullopt,
         {"app paused", "opened", "impression", paid, "reward", "app resumed", "closed"}},
        {"internal error", false, kInterstitial, AdMob::LoadOutcome::Error(0), {"load failed 0"}},
        {"network error", true, kRewarded, AdMob::LoadOutcome::Error(2), {"load failed 2"}},
        {"no fill", false, kInterstitial, AdMob::LoadOutcome::Error(3), {"load failed 3"}},
        {"unknown unit", false, "ca-app-pub-0000000000000000/0", std::nullopt, {"load failed 1"}},
        {"blank unit", true, "  ", std::nullopt, {"load failed 1"}},
        {"unit of another format", true, kInterstitial, std::nullopt, {"load failed 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog();
        Viewer(AdMob::Viewer::WatchToEnd);
        if (c.script) StandIn::ScriptLoad(c.unit, *c.script);
        if (c.rewarded) {
            auto ad = Load<RewardedAd>(c.unit);
            if (ad) {
                EXPECT_TRUE(ad->CanShowAd());
                ad->Show([this](const AdMob::Reward&) { Log("reward"); });
                ASSERT_TRUE(RunUntil([&] { return LoggedLine("closed"); }));
                ad->Destroy();
                EXPECT_FALSE(ad->CanShowAd());
                EXPECT_FALSE(ad->GetResponseInfo());
            }
        } else {
            auto ad = Load<InterstitialAd>(c.unit);
            if (ad) {
                ad->Show();
                ASSERT_TRUE(RunUntil([&] { return LoggedLine("closed"); }));
                ad->Destroy();
            }
        }
        // Extra frames give a late or repeated event time to reach the log, which is compared
        // whole.
        RunFrames(3);
        EXPECT_EQ(Logged(), c.events);
        EXPECT_FALSE(AdPanel::Visible());
    }
}

TEST_F(AdMobContractTest, BannerLoadShowRefreshHideDestroy) {
    // SetUp turns refreshing off with 0; at one second, each RunSeconds(1.2), 73 frames, is long
    // enough for a refresh.
    StandIn::Configure([](AdMob::StandInSettings& s) { s.bannerRefreshSeconds = 1.0; });
    auto banner = std::make_unique<AdMob::BannerView>(kBanner, AdMob::AdSize::AnchoredAdaptiveBanner(),
                                                      AdMob::AdPosition::Bottom);
    banner->OnBannerAdLoaded.Add([this] { Log("loaded"); });
    banner->OnBannerAdLoadFailed.Add(
        [this](const AdMob::AdError& e) { Log("load failed " + std::to_string(e.code)); });
    banner->OnAdImpressionRecorded.Add([this] { Log("impression"); });
    banner->OnAdPaid.Add([this](const AdMob::AdValue& v) { Log("paid " + std::to_string(v.value)); });
    banner->LoadAd({});
    ASSERT_TRUE(RunUntil([&] { return LoggedLine("loaded"); }));
    // Not on screen yet: no impression.
    RunFrames(3);
    EXPECT_EQ(Logged(), (Lines{"loaded"}));
    EXPECT_FALSE(banner->visible());
    banner->Show();
    EXPECT_TRUE(banner->visible());
    RunFrames(3);
    EXPECT_EQ(Logged(), (Lines{"loaded", "impression", "paid 4200"}));
    EXPECT_EQ(banner->GetResponseInfo()->loadedAdapterResponseInfo->adSourceName, "AdMob Network");
    // 360 dp wide at 480 dpi: 56 dp high, 168 pixels.
    EXPECT_EQ(banner->size().HeightPixels(), 168);
    banner->OnAdClicked.Add([this] { Log("clicked"); });
    banner->OnAdFullScreenContentOpened.Add([this] { Log("opened"); });
    banner->OnAdFullScreenContentClosed.Add([this] { Log("closed"); });
    ClearLog();
    EXPECT_TRUE(input_.Tap("AdMobBanner/Strip"));
    RunFrames(3);
    EXPECT_EQ(Logged(), (Lines{"clicked", "opened", "closed"}));
    // The refresh: a new fill, seen at once.
    ClearLog();
    RunFrames(1);
    RunSeconds(1.2);
    RunFrames(3);
    EXPECT_EQ(Logged(), (Lines{"loaded", "impression", "paid 4200"}));
    ClearLog();
    // No LoadAd follows: the script answers the next automatic refresh, and its failure is
    // reported through the same event as a failed first load.
    StandIn::ScriptLoad(kBanner, AdMob::LoadOutcome::Error(AdMob::kErrorNoFill));
    RunSeconds(1.2);
    RunFrames(3);
    EXPECT_EQ(Logged(), (Lines{"load failed 3"}));
    banner->Hide();
    EXPECT_FALSE(banner->visible());
    ClearLog();
    RunSeconds(1.2);
    EXPECT_TRUE(Logged().empty()) << "a hidden banner does not refresh";
    banner->Show();
    banner->Destroy();
    EXPECT_FALSE(banner->visible());
    // After Destroy a load is ignored, with neither a loaded nor a failed event.
    banner->LoadAd({});
    RunFrames(5);
    EXPECT_TRUE(Logged().empty());
    // The tap above raised opened and closed too, yet the app was not paused for it.
    EXPECT_EQ(StandIn::PausesRaised(), 0) << "a banner raises no pause";
    // One for the first showing and one for the refresh. The failed refresh and the second Show
    // add none.
    EXPECT_EQ(StandIn::ImpressionsToday(kBanner), 2);
}

// One dp is 480 / 160 = 3 pixels, so a 320 x 50 dp banner is 960 x 150. Fixed sizes are not cut to
// the screen: the IAB banner's 468 dp gives 1404 pixels on a 1080 pixel screen. The smart and
// adaptive ones take the screen's width.
TEST_F(AdMobContractTest, SizesFollowTheScreen) {
    struct Case {
        AdMob::AdSize size;
        int widthPx, heightPx;
    };
    // 1080 x 1920 at 480 dpi: 360 x 640 dp.
    const std::vector<Case> cases = {
        {AdMob::AdSize::Banner(), 960, 150},       {AdMob::AdSize::MediumRectangle(), 900, 750},
        {AdMob::AdSize::IABBanner(), 1404, 180},   {AdMob::AdSize::Leaderboard(), 2184, 270},
        {AdMob::AdSize::SmartBanner(), 1080, 150}, {AdMob::AdSize::AnchoredAdaptiveBanner(), 1080, 168},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.size.WidthPixels(), c.widthPx);
        EXPECT_EQ(c.size.HeightPixels(), c.heightPx);
    }
}

// Runs the same initialise, load and show twice. Log notes which lines come from other threads, so
// the two passes are told apart by what OffMain holds.
TEST_F(AdMobContractTest, ThreadsFollowTheMainThreadFlag) {
    for (bool mainThread : {true, false}) {
        SCOPED_TRACE(mainThread ? "flag set" : "flag clear");
        AdMob::MobileAds::SetRaiseAdEventsOnMainThread(mainThread);
        ClearLog();
        {
            // ClearLog leaves offMain_ as it is, and leftovers from an earlier pass would upset
            // the count below.
            std::lock_guard lock(mutex_);
            offMain_.clear();
        }
        // Atomic because the completion runs on another thread when the flag is clear; a count, so
        // that a second call would show.
        std::atomic<int> initialised{0};
        AdMob::MobileAds::Initialize([&, this](const AdMob::InitializationStatus& status) {
            Log("init " + status.ToString());
            ++initialised;
        });
        Viewer(AdMob::Viewer::ClickThenClose);
        auto ad = Load<RewardedAd>(kRewarded);
        ASSERT_TRUE(ad);
        ad->Show([this](const AdMob::Reward&) { Log("reward"); });
        ASSERT_TRUE(RunUntil([&] { return LoggedLine("closed") && LoggedLine("reward"); }));
        EXPECT_EQ(initialised, 1);
        if (mainThread) {
            // The streamed text is evaluated only when the check fails, so front() is not called
            // on an empty list.
            EXPECT_TRUE(OffMain().empty()) << OffMain().front();
        } else {
            // Everything but the pause and resume, which the panel raises on the main thread.
            EXPECT_EQ(OffMain().size(), Logged().size() - 2);
        }
    }
}

TEST_F(AdMobContractTest, ExecutorRunsActionsFromAnotherThreadInTheNextUpdateInOrder) {
    std::vector<int> ran;
    // The actions hold references to ran, but they run in frames on the main thread, which also
    // does the checks, so the vector needs no lock.
    std::thread other([&] {
        for (int i = 0; i < 5; ++i)
            AdMob::MobileAdsEventExecutor::ExecuteInUpdate([&ran, i] {
                EXPECT_TRUE(engine::MainThread::IsCurrent());
                ran.push_back(i);
                // Queued while running: the update after.
                if (i == 0) AdMob::MobileAdsEventExecutor::ExecuteInUpdate([&ran] { ran.push_back(99); });
            });
    });
    other.join();
    EXPECT_TRUE(ran.empty());
    // 99 is queued during action 0, while 1 to 4 still wait, yet it does not run with them: a
    // frame takes only what was queued when its update began. An action that queues another
    // therefore cannot hold up the frame.
    pump_.Frame();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4}));
    pump_.Frame();
    EXPECT_EQ(ran.back(), 99);
}

TEST_F(AdMobContractTest, CallsFromAnotherThreadRunOnTheMainThread) {
    auto banner =
        std::make_unique<AdMob::BannerView>(kBanner, AdMob::AdSize::Banner(), AdMob::AdPosition::Top);
    banner->OnBannerAdLoaded.Add([this] { Log("loaded"); });
    // The thread is joined at once, so the references it captured stay valid; the calls take
    // effect in later frames.
    std::thread([&] {
        banner->LoadAd({});
        banner->Show();
    }).join();
    ASSERT_TRUE(RunUntil([&] { return LoggedLine("loaded"); }));
    RunFrames(2);
    EXPECT_TRUE(banner->visible());
    auto ad = Load<InterstitialAd>(kInterstitial);
    ASSERT_TRUE(ad);
    std::thread([&] { ad->Show(); }).join();
    // Show from another thread only queues the work, so the panel is not there until a frame runs.
    // The viewer is still the asset's, which waits for a player, so the panel then stays up.
    EXPECT_FALSE(AdPanel::Visible());
    pump_.Frame();
    EXPECT_TRUE(AdPanel::Visible());
    std::thread([&] { banner->Destroy(); }).join();
    pump_.Frame();
    EXPECT_FALSE(banner->visible());
}

TEST_F(AdMobContractTest, DailyCapGivesNoFillUntilTheNextUtcDayAlsoAfterARestart) {
    StandIn::Configure([](AdMob::StandInSettings& s) {
        s.units[kInterstitial].dailyCap = 2;
        s.viewer = AdMob::Viewer::WatchToEnd;
    });
    // 2026-01-01 23:00 UTC.
    pump_.clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(1767225600 + 23 * 3600)));
    for (int i = 0; i < 2; ++i) {
        auto ad = Load<InterstitialAd>(kInterstitial);
        ASSERT_TRUE(ad);
        ad->Show();
        ASSERT_TRUE(RunUntil([&] { return !AdPanel::Visible(); }));
    }
    EXPECT_EQ(StandIn::ImpressionsToday(kInterstitial), 2);
    ClearLog();
    EXPECT_FALSE(Load<InterstitialAd>(kInterstitial));
    EXPECT_EQ(Logged(), (Lines{"load failed 3"}));
    // A restart on the same data folder keeps today's counts.
    StandIn::ResetForTests();
    // The reset went back to the packaged settings, so the rates and the cap are set again. With
    // chance taken out, the refusal below can come only from the cap.
    StandIn::Configure([](AdMob::StandInSettings& s) {
        s.loadDelayMs = 0;
        s.units[kInterstitial].dailyCap = 2;
        s.sources.resize(1);
        s.sources[0].fillRate = 1;
        s.fillRate = 1;
        s.networkFailureRate = 0;
    });
    EXPECT_EQ(StandIn::ImpressionsToday(kInterstitial), 2);
    EXPECT_FALSE(Load<InterstitialAd>(kInterstitial));
    // Midnight UTC.
    pump_.clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(1767225600 + 24 * 3600)));
    EXPECT_TRUE(Load<InterstitialAd>(kInterstitial));
    // The ad was loaded but not shown, and a load alone is no impression, so the new day still
    // counts none.
    EXPECT_EQ(StandIn::ImpressionsToday(kInterstitial), 0);
}

TEST_F(AdMobContractTest, TornStateFileLeavesThePreviousCounts) {
    Viewer(AdMob::Viewer::WatchToEnd);
    // The lambda returns nothing, as ASSERT requires. A failed one leaves only the lambda, and the
    // test goes on.
    auto show = [this] {
        auto ad = Load<InterstitialAd>(kInterstitial);
        ASSERT_TRUE(ad);
        ad->Show();
        ASSERT_TRUE(RunUntil([&] { return !AdPanel::Visible(); }));
    };
    show();
    // From here a save stops short of renaming its temporary file. The second show's count of 2
    // does not replace the state file, so the reset below reads back 1.
    StandIn::StopBeforeRenameForTests(true);
    show();
    StandIn::ResetForTests();
    EXPECT_EQ(StandIn::ImpressionsToday(kInterstitial), 1);
    // A file that is not JSON starts from none, reported.
    std::ofstream(engine::ApplicationInfo::persistentDataPath() / StandIn::StateFileName) << "{\"day\": ";
    StandIn::ResetForTests();
    EXPECT_EQ(StandIn::ImpressionsToday(kInterstitial), 0);
}

TEST_F(AdMobContractTest, ExpiryShowOnceAndShowWhileShowingFailToShow) {
    auto expired = Load<InterstitialAd>(kInterstitial);
    auto reused = Load<InterstitialAd>(kInterstitial);
    auto second = Load<RewardedAd>(kRewarded);
    ASSERT_TRUE(expired && reused && second);
    pump_.clock().Advance(3599);
    EXPECT_TRUE(expired->CanShowAd());
    // Loaded later, still fresh after the first one expired.
    auto fresh = Load<InterstitialAd>(kInterstitial);
    // Over 3600 s, the limit, have now passed for the first ads (3599 + 2), while fresh is only
    // about 2 s old.
    pump_.clock().Advance(2);
    EXPECT_FALSE(expired->CanShowAd());
    ClearLog();
    expired->Show();
    RunFrames(3);
    EXPECT_EQ(Logged(), (Lines{"failed to show 2"}));

    ClearLog();
    fresh->Show();  // waits for the player
    RunFrames(2);
    // This ad is as old as the expired one but fails with 4, another ad showing, and not with 2:
    // the check for a showing ad comes first.
    second->Show([](const AdMob::Reward&) {});
    RunFrames(3);
    EXPECT_EQ(Logged(), (Lines{"app paused", "opened", "impression", "paid 4200 3 USD", "failed to show 4"}));
    ASSERT_TRUE(RunUntil([] { return AdPanel::CloseShown(); }));
    EXPECT_TRUE(AdPanel::TapClose());
    RunFrames(3);
    ClearLog();
    // Its age is well within the limit, so code 1 comes from having been shown once.
    fresh->Show();
    RunFrames(3);
    EXPECT_EQ(Logged(), (Lines{"failed to show 1"}));
    EXPECT_FALSE(fresh->CanShowAd());
    EXPECT_EQ(StandIn::PausesRaised(), 1) << "a failed show raises no pause";
    EXPECT_EQ(StandIn::ResumesRaised(), 1);
}

TEST_F(AdMobContractTest, MediationFollowsTheWeightsAndPaysByTheSource) {
    StandIn::Configure([](AdMob::StandInSettings& s) {
        s.sources.clear();
        s.sources.push_back(
            {"Alpha", "1", "AlphaAdapter", "a1", "Alpha one", 1, 1, 2.5, AdMob::PrecisionType::Precise, 90});
        s.sources.push_back(
            {"Beta", "2", "BetaAdapter", "b1", "Beta one", 2, 1, 4.0, AdMob::PrecisionType::Estimated, 120});
        s.sources.push_back({"Gamma", "3", "GammaAdapter", "c1", "Gamma one", 1, 1, 0.8,
                             AdMob::PrecisionType::PublisherProvided, 30});
        s.viewer = AdMob::Viewer::WatchToEnd;
    });
    struct Case {
        float draw;
        std::string source, adapter, paid;
    };
    // Weights 1, 2 and 1 add up to 4, so Alpha takes draws below 0.25, Beta those up to 0.75 and
    // Gamma the rest: 0.5 x 4 = 2 falls within Beta's span of 1 to 3. A price of 2.5 is reported
    // as 2500, and the number after it is the precision.
    const std::vector<Case> cases = {
        {0.1f, "Alpha", "AlphaAdapter", "paid 2500 3 USD"},
        {0.5f, "Beta", "BetaAdapter", "paid 4000 1 USD"},
        {0.9f, "Gamma", "GammaAdapter", "paid 800 2 USD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        engine::Random::ScriptFloats({c.draw});
        auto ad = Load<InterstitialAd>(kInterstitial);
        ASSERT_TRUE(ad);
        auto info = ad->GetResponseInfo();
        ASSERT_TRUE(info && info->loadedAdapterResponseInfo);
        EXPECT_EQ(info->mediationAdapterClassName, c.adapter);
        EXPECT_EQ(info->loadedAdapterResponseInfo->adSourceName, c.source);
        EXPECT_FALSE(info->responseId.empty());
        ClearLog();
        ad->Show();
        ASSERT_TRUE(RunUntil([&] { return LoggedLine("closed"); }));
        EXPECT_TRUE(LoggedLine(c.paid));
    }
    // A source that does not fill is passed over; none filling is no fill.
    StandIn::Configure([](AdMob::StandInSettings& s) {
        s.sources[0].fillRate = 0.5;
        s.sources[1].fillRate = 0.5;
        s.sources[2].fillRate = 0.5;
    });
    // Each source gets a draw in list order against its rate of 0.5: Alpha misses with 0.9, Beta
    // fills with 0.1, Gamma misses with 0.9. Beta is then the only one left to pick.
    engine::Random::ScriptFloats({0.9f, 0.1f, 0.9f});
    auto beta = Load<InterstitialAd>(kInterstitial);
    ASSERT_TRUE(beta);
    EXPECT_EQ(beta->GetResponseInfo()->loadedAdapterResponseInfo->adSourceName, "Beta");
    engine::Random::ScriptFloats({0.9f, 0.9f, 0.9f});
    ClearLog();
    EXPECT_FALSE(Load<InterstitialAd>(kInterstitial));
    EXPECT_EQ(Logged(), (Lines{"load failed 3"}));
}

TEST_F(AdMobContractTest, PersonalisedByNpaAndTcfValues) {
    struct Case {
        const char* npa;
        std::optional<int> gdprApplies;
        const char* purposes;
        bool personalised;
    };
    // An npa of 1 refuses on its own. Otherwise the consent string matters only when gdprApplies
    // is 1, and then its first character must be 1: "0111111111" refuses although the other nine
    // are granted, and an absent string refuses too.
    const std::vector<Case> cases = {
        {"0", std::nullopt, nullptr, true}, {"1", std::nullopt, nullptr, false}, {nullptr, 0, "0000", true},
        {"0", 1, "1111111111", true},       {"0", 1, "0111111111", false},       {"0", 1, nullptr, false},
        {"1", 1, "1111111111", false},      {"0", 0, "0000000000", true},
    };
    for (const Case& c : cases) {
        // A null or empty field in a case means the value is absent, so what the case before
        // stored has to go.
        Tcf::DefaultPreferences::ResetForTests();
        if (c.gdprApplies) Tcf::DefaultPreferences::PutInt("IABTCF_gdprApplies", *c.gdprApplies);
        if (c.purposes != nullptr) Tcf::DefaultPreferences::PutString("IABTCF_PurposeConsents", c.purposes);
        AdMob::AdRequest request;
        if (c.npa != nullptr) request.extras["npa"] = c.npa;
        EXPECT_EQ(StandIn::Personalised(request), c.personalised)
            << "npa " << (c.npa ? c.npa : "-") << " gdpr " << c.gdprApplies.value_or(-1) << " purposes "
            << (c.purposes ? c.purposes : "-");
    }
    // Recorded per impression, as served.
    Tcf::DefaultPreferences::ResetForTests();
    Tcf::DefaultPreferences::PutInt("IABTCF_gdprApplies", 1);
    Tcf::DefaultPreferences::PutString("IABTCF_PurposeConsents", "0");
    Viewer(AdMob::Viewer::WatchToEnd);
    // An npa of 0 would allow personalised ads by itself; the stored values refuse them, and the
    // impression must carry that refusal.
    auto ad = Load<InterstitialAd>(kInterstitial, {{{"npa", "0"}}});
    ASSERT_TRUE(ad);
    ad->Show();
    ASSERT_TRUE(RunUntil([&] { return LoggedLine("closed"); }));
    ASSERT_EQ(StandIn::Impressions().size(), 1u);
    EXPECT_FALSE(StandIn::Impressions()[0].personalised);
    // A value of the wrong type is no consent.
    Tcf::DefaultPreferences::PutString("IABTCF_gdprApplies", "1");
    EXPECT_FALSE(StandIn::Personalised({}));
}

TEST_F(AdMobContractTest, InitialisationReportsTheAdapters) {
    StandIn::Configure([](AdMob::StandInSettings& s) {
        s.sources.push_back(
            {"Late", "9", "LateAdapter", "l", "Late", 1, 1, 1, AdMob::PrecisionType::Precise, 0, false});
    });
    // Delivery on the main thread lets status be written and read without a lock.
    AdMob::MobileAds::SetRaiseAdEventsOnMainThread(true);
    std::optional<AdMob::InitializationStatus> status;
    AdMob::MobileAds::Initialize([&](const AdMob::InitializationStatus& s) { status = s; });
    EXPECT_FALSE(status) << "the completion comes later";
    ASSERT_TRUE(RunUntil([&] { return status.has_value(); }));
    EXPECT_EQ(status->adapters.at("LateAdapter").state, AdMob::AdapterState::NotReady);
    EXPECT_EQ(status->adapters.at("com.google.ads.mediation.admob.AdMobAdapter").state,
              AdMob::AdapterState::Ready);
    // Volumes outside 0 to 1 are clamped, not refused: 1.5 becomes 1 and -1 becomes 0.
    AdMob::MobileAds::SetApplicationVolume(1.5f);
    EXPECT_EQ(AdMob::MobileAds::ApplicationVolume(), 1.0f);
    AdMob::MobileAds::SetApplicationVolume(-1.0f);
    EXPECT_EQ(AdMob::MobileAds::ApplicationVolume(), 0.0f);
}

}  // namespace

namespace {

TEST_F(AdMobContractTest, ThePackagedAssetServesTheGamesUnits) {
    // Drops what SetUp configured, so Settings() gives the asset's own values: three sources, not
    // the one SetUp keeps.
    StandIn::ResetForTests();
    const AdMob::StandInSettings s = StandIn::Settings();
    ASSERT_EQ(s.units.size(), 3u);
    EXPECT_EQ(s.units.at(kBanner).format, AdMob::AdFormat::Banner);
    EXPECT_EQ(s.units.at(kInterstitial).format, AdMob::AdFormat::Interstitial);
    EXPECT_EQ(s.units.at(kRewarded).format, AdMob::AdFormat::Rewarded);
    ASSERT_EQ(s.sources.size(), 3u);
    EXPECT_EQ(s.sources[1].precision, AdMob::PrecisionType::Estimated);
    EXPECT_EQ(s.sources[2].precision, AdMob::PrecisionType::PublisherProvided);
    EXPECT_EQ(s.viewer, AdMob::Viewer::Player);
    // The expiry test steps its clock to either side of this value.
    EXPECT_EQ(s.expirySeconds, 3600);
}

}  // namespace
