// The interstitial decision (zones, intervals, skip windows, the play check, low memory) and
// the display under the screen lock, with a recording interstitial unit.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ads/AdManager.h"
#include "ads/ClosedCallbackSafeResolvers.h"
#include "engine/core/Time.h"
#include "tests/ads/AdManagerWorld.h"

namespace {

using Ads::AdManager;
using Ads::Interstitial;
using Result = Ads::Interstitial::Result;
using TivraModule::TivraConstants;
using TivraPlatform::StoreType;

// Drives the manager through its public calls, while the recording unit stands in for the ad
// network. The clock moves only when a test moves it, so delays and intervals are exact.
class InterstitialTest : public ads_testing::AdManagerTest {
  protected:
    // The newest unit. It needs a manager that has created one, and tests that rebuild the manager
    // clear the list so that old units do not remain in it.
    ads_testing::RecordingInterstitial& Unit() { return *interstitials.back(); }
    // A show of the zone, answered to `answers`.
    std::int32_t Show(const std::string& zone, bool isEnter = false) {
        // The callback fires later and not during the call, so it writes to a member of the
        // fixture that is still alive then.
        return Manager().ShowInterstitial(zone, isEnter, [this](Result r) { answers.push_back(r); });
    }
    // An interstitial shown and closed, so that the last ad closed now.
    void ShowAndClose(const std::string& zone = "ClearPopup") {
        ASSERT_EQ(Show(zone), TivraConstants::Success);
        // The unit is asked to show one second after the call, so without this step there would be
        // no show to close.
        Seconds(1);
        ASSERT_FALSE(Unit().shows.empty());
        Unit().ReportClosed(Result::CLOSED);
        // The CLOSED answer belongs to the preparation; dropping it lets a test count its own
        // answers from zero.
        answers.clear();
    }
    // Call it before Running, so that the manager starts with the android configuration written
    // here.
    void UseGoogleStore() {
        UseStore(StoreType::GoogleStore);
        engine::SystemInfo::SetSupportedTextureFormats({engine::CompressedTextureFormat::ASTC_4x4});
        Write("adconfig.android.json", ads_testing::kOneOfEach);
    }
    // Results in the order of their arrival. An empty list means that no caller has been answered
    // yet.
    std::vector<Result> answers;
};

// Each step takes away the obstacle of the step before, so the next refusal in line becomes
// visible. If the checks in IsPossibleToShowInterstitial change places, the expected lines here
// change too.
TEST_F(InterstitialTest, EachRefusalHasItsLineInTheOrderOfTheTests) {
    // Prohibited: nothing logged.
    Write("adconfig.linux.json", "");
    Init();
    console_->Clear();
    EXPECT_FALSE(Manager().IsPossibleToShowInterstitial("ClearPopup", false));
    EXPECT_FALSE(Logged("IsPossibleToShowInterstitial"));

    // Not running, then not in use.
    Destroy();
    // State that outlives the manager has to go before the next configuration is written and
    // loaded, or the earlier refusal would still apply.
    AdManager::ResetForTests();
    Write("adconfig.linux.json", ads_testing::kOneOfEach);
    AdManager& m = Init();
    EXPECT_FALSE(m.IsPossibleToShowInterstitial("ClearPopup", false));
    EXPECT_TRUE(Logged("AdManager :: IsPossibleToShowInterstitial ::  Running is false"));
    // Running with 257 leaves interstitials unused, as the next line of the log shows; 273, used
    // further down, turns them on.
    m.Run(257);
    EXPECT_FALSE(m.IsPossibleToShowInterstitial("ClearPopup", false));
    EXPECT_TRUE(Logged("AdManager :: IsPossibleToShowInterstitial :: useInterstitial is false"));

    // No unit.
    Destroy();
    AdManager::ResetForTests();
    Write("adconfig.linux.json", R"({"mediation": "admob", "order": []})");
    AdManager& bare = Init();
    // Interstitials are in use here, but the empty order list gives the manager nothing to build a
    // unit from.
    bare.Run(273);
    EXPECT_FALSE(bare.IsPossibleToShowInterstitial("ClearPopup", false));
    EXPECT_TRUE(Logged("InterstitialInst is null"));

    // Not time, the skip flag, not loaded, then true.
    Destroy();
    AdManager::ResetForTests();
    Write("adconfig.linux.json", ads_testing::kOneOfEach);
    AdManager& run = Init();
    run.Run(273);
    console_->Clear();
    EXPECT_FALSE(run.IsPossibleToShowInterstitial("Nowhere", false));
    EXPECT_TRUE(Logged("no zone(Nowhere,False) matched."));
    EXPECT_TRUE(Logged("AdManager :: IsPossibleToShowInterstitial :: (Nowhere, False) not time to show"));
    run.SkipInterstitialOnce();
    // The zone is tested before the flag. With no zone due the flag is neither logged nor used up,
    // so it waits for the next real occasion.
    EXPECT_FALSE(run.IsPossibleToShowInterstitial("Nowhere", false));
    EXPECT_FALSE(Logged("Flag skipInterstitial is true.")) << "kept while no zone is due";
    // This request has a due zone, reaches the flag and uses it up. That is why the following
    // request gets as far as the loaded check.
    EXPECT_FALSE(run.IsPossibleToShowInterstitial("ClearPopup", false));
    EXPECT_TRUE(Logged("AdManager :: IsPossibleToShowInterstitial :: Flag skipInterstitial is true."));
    Unit().loaded = false;
    EXPECT_FALSE(run.IsPossibleToShowInterstitial("ClearPopup", false));
    EXPECT_TRUE(Logged("AdManager :: IsPossibleToShowInterstitial :: (ClearPopup, False) not loaded"));
    Unit().loaded = true;
    EXPECT_TRUE(run.IsPossibleToShowInterstitial("ClearPopup", false));
}

TEST_F(InterstitialTest, ATurnInProgressRefusesBeforeTheZonesAndKeepsTheOneShotSkip) {
    AdManager& m = Running();
    bool busy = true;
    // The check reads busy through a reference, so changing the variable below ends the turn
    // without setting the check again.
    AdManager::SetPlayBusyCheck([&] { return busy; });
    m.SkipInterstitialOnce();
    // The turn refuses first of all: no zone line is logged and the pending skip is not spent.
    EXPECT_FALSE(m.IsPossibleToShowInterstitial("ClearPopup", false));
    EXPECT_TRUE(Logged("AdManager.IsPossibleToShowInterstitial turn in progress"));
    EXPECT_FALSE(Logged("not time to show"));
    busy = false;
    // The turn is over, but the skip from before it still applies once; the request after this one
    // is allowed.
    EXPECT_FALSE(m.IsPossibleToShowInterstitial("ClearPopup", false)) << "the skip is still there";
    EXPECT_TRUE(Logged("Flag skipInterstitial is true."));
    EXPECT_TRUE(m.IsPossibleToShowInterstitial("ClearPopup", false)) << "allowed after the turn";
}

TEST_F(InterstitialTest, TheIntervalCountsFromTheLastCloseAndMustBeExceeded) {
    AdManager& m = Running();
    EXPECT_TRUE(m.IsPossibleToShowInterstitial("resume", true)) << "due until the first ad closes";
    // The interval starts at the close and not at the show, so the seconds added below count from
    // here.
    ShowAndClose();
    Seconds(50);
    console_->Clear();
    // The resume zone asks for 60 seconds and 50 have passed, hence the 10 in the message.
    EXPECT_FALSE(m.IsPossibleToShowInterstitial("resume", true));
    EXPECT_TRUE(Logged("AdManager :: IsTimeToSHow :: IsIntervalPassed fail. resume Wait for more 10 seconds"));
    Seconds(10);
    // Now 60 seconds have passed. The comparison is strict, so the show becomes possible only
    // beyond 60, as the step to 70 shows.
    EXPECT_FALSE(m.IsPossibleToShowInterstitial("resume", true)) << "exactly the interval is not enough";
    Seconds(10);
    EXPECT_TRUE(m.IsPossibleToShowInterstitial("resume", true));
    EXPECT_FALSE(m.IsPossibleToShowInterstitial("resume", false)) << "IN only";

    // Of two zones of one name, the first decides (10 s, not 500 s).
    ShowAndClose("twice");
    // Eleven seconds exceed the 10 of the first zone but not the 500 of the second, so the answer
    // tells which of them was used.
    Seconds(11);
    EXPECT_TRUE(m.IsPossibleToShowInterstitial("twice", false));
    // A zone for entering only refuses a leave.
    console_->Clear();
    EXPECT_FALSE(m.IsPossibleToShowInterstitial("EnterOnly", false));
    // A wrong direction is reported as no matching zone and not as an interval that is still
    // running.
    EXPECT_TRUE(Logged("no zone(EnterOnly,False) matched."));
    EXPECT_TRUE(m.IsPossibleToShowInterstitial("EnterOnly", true));
}

TEST_F(InterstitialTest, ASkipWindowIsSilentUntilItEnds) {
    AdManager& m = Running();
    AdManager::SkipInterstitial(50);
    EXPECT_TRUE(Logged("SkipInterstitialForSeconds : 50"));
    // One second short of the window of 50; the later step to 51 seconds is past its end.
    Seconds(49);
    console_->Clear();
    EXPECT_FALSE(m.IsPossibleToShowInterstitial("Nowhere", false));
    EXPECT_FALSE(Logged("no zone(")) << "the zones are not even asked";
    // IsTimeToShow respects the window as well, although ClearPopup has a zone and no ad has
    // closed yet.
    EXPECT_FALSE(m.IsTimeToShow("ClearPopup", false).has_value());
    Seconds(2);
    EXPECT_FALSE(m.IsPossibleToShowInterstitial("Nowhere", false));
    EXPECT_TRUE(Logged("no zone(Nowhere,False) matched."));
    EXPECT_TRUE(m.IsPossibleToShowInterstitial("ClearPopup", false));
    // After the window the call hands back the matching zone itself, so its interval can be read.
    EXPECT_EQ(m.IsTimeToShow("ClearPopup", false)->Interval, 90);
}

TEST_F(InterstitialTest, OnTheGoogleStoreLowMemoryRefusesAndIsReported) {
    UseGoogleStore();
    AdManager& m = Running();
    native_->availableMemory = 80.0f;
    // 80 is refused while 100 is allowed further down, so the limit lies above 80 and 100 itself
    // is enough.
    EXPECT_FALSE(m.IsPossibleToShowInterstitial("ClearPopup", false));
    EXPECT_TRUE(Logged("[WARNING]_[promotion] AdManager.IsPossibleToShowInterstitial false with low memory size: 80"));
    EXPECT_EQ(Events("memory_state"), std::vector<std::string>{"80|210.5|4096||IsPossibleToShowInterstitial"});

    struct Case {
        float memory;
        bool fails;
        const char* key;
    };
    // A reading of 0 does not count as low memory. In the last row 50 would be refused if it could
    // be read, but the failed reading lets the show through and records "unknown size".
    for (const Case& c : {Case{900.0f, false, "ads_runtime_memory=900"}, Case{0.0f, false, "ads_runtime_memory=0"},
                          Case{100.0f, false, "ads_runtime_memory=100"},
                          Case{50.0f, true, "ads_runtime_memory=unknown size"}}) {
        native_->availableMemory = c.memory;
        native_->memoryFails = c.fails;
        EXPECT_TRUE(m.IsPossibleToShowInterstitial("ClearPopup", false)) << c.key;
        EXPECT_TRUE(HasKey(c.key)) << c.key;
    }
    EXPECT_TRUE(Logged("[promotion][exception] AdManager.IsLowMemory : "));
    // Still the one event from the refusal: allowed requests write their key but send no memory
    // event.
    EXPECT_EQ(Events("memory_state").size(), 1u);
}

TEST_F(InterstitialTest, ARefusedShowAnswersOnTheNextFrameNeverInsideTheCall) {
    AdManager& m = Running();
    Unit().loaded = false;
    EXPECT_EQ(Show("ClearPopup"), TivraConstants::Fail);
    // The caller must not be called back while it is still inside ShowInterstitial; the answer
    // waits for the next frame.
    EXPECT_TRUE(answers.empty());
    pump_.Frame();
    EXPECT_EQ(answers, std::vector<Result>{Result::NOT_POSSIBLE_TO_SHOW});
    EXPECT_TRUE(journal.empty()) << "no lock";
    // An empty zone is a mistake of the caller: it gets Fail as the return value and its callback
    // is not run, so nobody may wait for it.
    EXPECT_EQ(m.ShowInterstitial("", false, [this](Result r) { answers.push_back(r); }), TivraConstants::Fail);
    pump_.Frames(2);
    EXPECT_EQ(answers.size(), 1u) << "no zone: no answer";
    EXPECT_TRUE(Logged("[ERROR]_zone is null"));
}

TEST_F(InterstitialTest, AnAllowedShowLocksThenShowsASecondLaterAndReportsItsEvents) {
    AdManager& m = Running();
    m.OnPrevShow().Add([&](Ads::AdType t) { journal.push_back(std::string("prev ") + Ads::ToString(t)); });
    m.OnShown().Add([&](Ads::AdType t) { journal.push_back(std::string("shown ") + Ads::ToString(t)); });
    // Set beforehand so that the check below can show that starting an interstitial clears the
    // video flag.
    m.SetVideoAdShown(true);
    EXPECT_EQ(Show("ClearPopup"), TivraConstants::Success);
    // Listeners hear of the show before the screen is locked, and both happen inside the call.
    EXPECT_EQ(journal, (std::vector<std::string>{"prev INTERSTITIAL", "lock Hex Merge"}));
    EXPECT_FALSE(m.VideoAdShown());
    EXPECT_TRUE(m.IsShowing());
    // The unit is asked after one second: at 0.9 there is no show yet, and the next step brings
    // the clock to 1.1.
    pump_.Seconds(0.9);
    EXPECT_TRUE(Unit().shows.empty()) << "not before one second of game time";
    pump_.Seconds(0.2);
    ASSERT_EQ(Unit().shows.size(), 1u);
    EXPECT_EQ(Unit().shows[0].zone, "ClearPopup");
    // The shown event and flag depend on the unit's report and not on the request to show.
    Unit().ReportShown();
    EXPECT_EQ(journal.back(), "shown INTERSTITIAL");
    EXPECT_TRUE(Logged("ShownCallback"));
    EXPECT_TRUE(m.InterstitialAdShown());
    // Being shown is not a result; the caller is answered when the ad closes.
    EXPECT_TRUE(answers.empty());
}

TEST_F(InterstitialTest, AClosedShowRunsItsStepsInOrderOnce) {
    struct Case {
        Result result;
        int inads;
    };
    // AEO_INADS goes up by one for an ad that was clicked or closed and stays the same for one
    // that failed or was not loaded. The remaining steps are the same for all four results.
    for (const Case& c : {Case{Result::CLICKED, 1}, Case{Result::CLOSED, 1}, Case{Result::SHOW_FAILED, 0},
                          Case{Result::NOT_LOADED, 0}}) {
        SCOPED_TRACE(Ads::ToString(c.result));
        Destroy();
        AdManager::ResetForTests();
        interstitials.clear();
        Analytics::ActionEventManager::SetActionEvent(std::make_shared<Analytics::InterstitialEvent>());
        AdManager& m = Running();
        Unit().registerResolver = true;
        // The listener records the count and the time as they are at the closed event, which
        // proves that both were updated before it.
        m.OnClosed().Add([&](Ads::AdType) {
            journal.push_back("closed count " + std::to_string(m.ImpressionCount()) + " time " +
                              std::to_string(static_cast<int>(m.LastDisplayTime())));
        });
        // The counter is compared with its value at the start of the pass, so what earlier passes
        // added does not matter.
        const std::int32_t inadsBefore = Counter("AEO_INADS");
        // The starting values are ones that the expectations reject, so a callback that does not
        // run cannot pass unnoticed.
        std::int32_t countAtCaller = -1, inadsAtCaller = -1;
        bool resolverHeldAtCaller = true;
        ASSERT_EQ(m.ShowInterstitial("ClearPopup", false,
                                     [&](Result r) {
                                         journal.push_back(std::string("answer ") + Ads::ToString(r));
                                         countAtCaller = m.ImpressionCount();
                                         inadsAtCaller = Counter("AEO_INADS");
                                         resolverHeldAtCaller =
                                             Ads::AdManagerInterstitialClosedCallbackSafeResolver::Instance()
                                                 .HasCallback();
                                     }),
                  TivraConstants::Success);
        Seconds(3);
        ASSERT_EQ(Unit().shows.size(), 1u);
        EXPECT_TRUE(Ads::AdManagerInterstitialClosedCallbackSafeResolver::Instance().HasCallback());
        // Drops the entries written while the show was starting, so that the comparison below
        // holds the closing steps only.
        journal.clear();
        Unit().ReportClosed(c.result);
        // The clock does not move between the close and this reading, so the recorded display time
        // must be the same whole second.
        const int now = static_cast<int>(engine::Time::realtimeSinceStartup());
        // The screen is unlocked before the caller runs, so the caller may open something of its
        // own. The impression is still 0 for the caller and 1 for the closed listeners.
        EXPECT_EQ(journal, (std::vector<std::string>{"unlock", std::string("answer ") + Ads::ToString(c.result),
                                                     "closed count 1 time " + std::to_string(now)}));
        EXPECT_FALSE(resolverHeldAtCaller) << "resolved first";
        EXPECT_EQ(inadsAtCaller - inadsBefore, c.inads) << "counted before the caller";
        EXPECT_EQ(countAtCaller, 0) << "the impression counts after the caller";
        EXPECT_FALSE(m.IsShowing());
        // The report comes a second time; journal, impression count and counter must stay as they
        // are.
        Unit().ReportClosed(Result::CLOSED);
        EXPECT_EQ(journal.size(), 3u) << "a second close is ignored";
        EXPECT_EQ(m.ImpressionCount(), 1);
        EXPECT_EQ(Counter("AEO_INADS") - inadsBefore, c.inads);
    }
}

TEST_F(InterstitialTest, TheDecidedFailuresAnswerOnceAndLeaveNoLock) {
    // No platform context: refused before the lock.
    {
        AdManager& m = Init();
        // Init and Run without the helper Running leave the platform context unset, which is the
        // fault tested here.
        m.Run(273);
        EXPECT_EQ(Show("ClearPopup"), TivraConstants::Fail);
        EXPECT_TRUE(Logged("[ERROR]_PlatformContext.Instance is null"));
        pump_.Frames(2);
        EXPECT_EQ(answers, std::vector<Result>{Result::NOT_POSSIBLE_TO_SHOW});
        EXPECT_TRUE(journal.empty());
    }
    // A unit that refuses the show: SHOW_FAILED on the next frame, unlocked.
    Destroy();
    AdManager::ResetForTests();
    interstitials.clear();
    answers.clear();
    AdManager& m = Running();
    Unit().showAnswer = TivraConstants::Fail;
    // The call still succeeds: the unit's refusal comes a second later, so the return value only
    // says that the show was started.
    ASSERT_EQ(Show("ClearPopup"), TivraConstants::Success);
    Seconds(2);
    EXPECT_EQ(answers, std::vector<Result>{Result::SHOW_FAILED});
    EXPECT_FALSE(lock->held);
    // A show that the unit refused still counts as an impression, because it passes through the
    // same closing steps.
    EXPECT_EQ(m.ImpressionCount(), 1);

    // The manager gone within the second: SHOW_FAILED, unlocked.
    Destroy();
    AdManager::ResetForTests();
    interstitials.clear();
    answers.clear();
    Running();
    ASSERT_EQ(Show("ClearPopup"), TivraConstants::Success);
    EXPECT_TRUE(lock->held);
    // The manager goes while the delayed step is pending. That step must still answer the caller
    // and release the lock, or the screen would stay blocked.
    Destroy();
    Seconds(2);
    EXPECT_EQ(answers, std::vector<Result>{Result::SHOW_FAILED});
    EXPECT_FALSE(lock->held);
}

TEST_F(InterstitialTest, OneFullScreenShowAtATimeAndAFailingCallerCannotStopTheClose) {
    AdManager& m = Running();
    int closedEvents = 0;
    m.OnClosed().Add([&](Ads::AdType) { ++closedEvents; });
    // The callback throws during the close; the checks below show that unlock, count and closed
    // event happen all the same.
    ASSERT_EQ(m.ShowInterstitial("ClearPopup", false, [](Result) { throw std::runtime_error("caller broke"); }),
              TivraConstants::Success);
    // The resume zone would be due, as no ad has closed yet, so the refusal comes from the show
    // that is in progress.
    EXPECT_EQ(Show("resume", true), TivraConstants::Fail) << "a second show while one is up";
    pump_.Frame();
    EXPECT_EQ(answers, std::vector<Result>{Result::NOT_POSSIBLE_TO_SHOW});
    Seconds(2);
    // The refused second request did not reach the unit.
    ASSERT_EQ(Unit().shows.size(), 1u);
    Unit().ReportClosed(Result::CLOSED);
    // The exception is caught and its text logged, so it does not travel back into the unit that
    // reported the close.
    EXPECT_TRUE(Logged("caller broke"));
    EXPECT_FALSE(lock->held);
    EXPECT_EQ(m.ImpressionCount(), 1);
    EXPECT_EQ(closedEvents, 1);
    EXPECT_TRUE(Logged("LastDisplayTime : "));
    EXPECT_TRUE(Logged("AdManager :: ImpressionCount : 1"));
}

TEST_F(InterstitialTest, ReserveKillAdsDoesNothing) {
    AdManager& m = Running();
    // The call reports success without touching the lock or raising an event, so its return value
    // tells nothing about an ad.
    EXPECT_EQ(m.ReserveKillAds(10), TivraConstants::Success);
    EXPECT_TRUE(journal.empty());
}

}  // namespace
