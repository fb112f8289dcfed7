// The rewarded-video flow with recording video units: which unit is used, the load loop,
// whether a video can be offered, the show under the lock and the daily limit, the close
// results and the paths that must pay at most once.
#include <gtest/gtest.h>

#include "ads/AdManager.h"
#include "ads/AdStopper.h"
#include "ads/ClosedCallbackSafeResolvers.h"
#include "ads/VideoLimitManager.h"
#include "engine/bridge/FakeJavaSide.h"
#include "engine/core/Time.h"
#include "platform/events/ApplicationEventHelper.h"
#include "tests/ads/AdManagerWorld.h"

namespace {

using Ads::AdManager;
using Result = Ads::Video::Result;
using Status = Ads::Video::AdShowStatus;
using TivraModule::TivraConstants;
using TivraPlatform::StoreType;

// Shows run on recording units that open and close when a test reports it, so each step can be
// placed by hand and the answers, the lock and the stored counts checked between steps.
class VideoFlowTest : public ads_testing::AdManagerTest {
  protected:
    // The order matches the manager's own list, so Unit(i) can be compared with VideoInst(). The
    // reference does not outlive a videos.clear(), and with no unit made at() throws.
    ads_testing::RecordingVideo& Unit(std::size_t i = 0) { return *videos.at(i); }
    // A show for the zone, answered to `answers` (with the lock's state at the answer).
    std::int32_t Show(const std::string& zone = "rewardad") {
        // The return value tells whether the show was accepted, while its result reaches `answers`
        // later. No limit callback is passed, so at the daily limit this takes the default dialog
        // path.
        return Manager().ShowVideoAd(
            zone,
            [this](Result r) {
                answers.push_back(r);
                lockedAtAnswer.push_back(lock->held);
            },
            nullptr);
    }
    // Today's views at the limit of 2.
    void LimitReached() {
        engine::PlayerPrefs::SetInt(AdManager::RewardDailyLimitKey, 2);
        engine::PlayerPrefs::SetInt(Ads::VideoLimitManager::TodayVideoExposureCountKey, 2);
        // The date belongs to the count: together they read as two views already made today.
        engine::PlayerPrefs::SetString(Ads::VideoLimitManager::LastVideoWatchedDateKey, "2025-03-14");
    }
    // Reads the stored number, or 0 when none was written. Tests compare it with a value taken
    // earlier and do not expect a fixed total.
    std::int32_t Views() const {
        return engine::PlayerPrefs::GetInt(Ads::VideoLimitManager::TodayVideoExposureCountKey, 0);
    }
    std::shared_ptr<engine::FakeJavaSide> OverTheFakeJavaSide() {
        auto java = std::make_shared<engine::FakeJavaSide>();
        engine::JavaBridge::Install(java);
        TivraPlatform::AndroidRuntime::SetRunningOnAndroid(true);
        return java;
    }
    std::vector<Result> answers;
    // Filled by the callback in Show, one entry beside each of its answers, so the two lists must
    // be cleared together.
    std::vector<bool> lockedAtAnswer;
};

TEST_F(VideoFlowTest, TheLoadedUnitFromTheCurrentIndexIsUsedElseTheFirst) {
    videosLoaded = false;
    AdManager& m = Init();
    ASSERT_EQ(m.VideoList().size(), 3u);
    EXPECT_EQ(m.VideoInst(), &Unit(0)) << "none loaded: the first";
    EXPECT_EQ(m.CurrentVideoNumber(), 0);
    // The search starts at index 0, passes the unloaded units 0 and 1 and stops at 2, and the
    // current index moves there with it.
    Unit(2).loaded = true;
    EXPECT_EQ(m.VideoInst(), &Unit(2));
    EXPECT_EQ(m.CurrentVideoNumber(), 2);
    Unit(2).loaded = false;
    EXPECT_EQ(m.VideoInst(), &Unit(0));
    // Here the unit returned and the index disagree: unit 0 is handed out while the index stays at
    // 2. The index therefore does not always name the unit in use.
    EXPECT_EQ(m.CurrentVideoNumber(), 2) << "kept when none is loaded";
    Unit(0).loaded = true;
    Unit(1).loaded = true;
    EXPECT_EQ(m.VideoInst(), &Unit(0)) << "from index 2, wrapping around";

    // The index does not advance after a show.
    WithContext();
    m.Run(273);
    ASSERT_EQ(Show(), TivraConstants::Success);
    Unit(0).ReportShown();
    Unit(0).ReportClosed(Result::COMPLETE_SHOW);
    EXPECT_EQ(m.VideoInst(), &Unit(0));
    EXPECT_EQ(m.CurrentVideoNumber(), 0);
}

TEST_F(VideoFlowTest, ASmallDeviceLoadsOneVideoAtATime) {
    // Set before Init, which already starts the load loop. 2048 takes the one-at-a-time path and
    // 3000, in the next test, the path that starts them all.
    engine::SystemInfo::SetSystemMemorySize(2048);
    videosLoaded = false;
    Init();
    EXPECT_TRUE(Logged("AdManager :: RunVideoAds :: Loading video 0"));
    EXPECT_EQ(Unit(0).Count("Load"), 1u);
    EXPECT_EQ(Unit(1).Count("Load"), 0u);
    Seconds(12);
    EXPECT_EQ(Unit(1).Count("Load"), 0u) << "still waiting for the first";
    Unit(0).loaded = true;
    // The loop looks at the unit from time to time, so a load is noticed at a later check and not
    // the moment the flag changes.
    Seconds(5);
    EXPECT_EQ(Unit(1).Count("Load"), 1u) << "after the first loaded";
    // The second never loads: given up at the first check past 100 s.
    Seconds(95);
    // The second load began somewhere within the 5 s step above, so it is now between 95 and 100 s
    // old. The next 10 s make that 105 to 110 s, past the limit wherever in that step it began.
    EXPECT_EQ(Unit(2).Count("Load"), 0u) << "100 s are not past yet";
    Seconds(10);
    EXPECT_EQ(Unit(2).Count("Load"), 1u);
    EXPECT_TRUE(Logged("AdManager :: RunVideoAds :: Video failed to load within timeout"));
}

TEST_F(VideoFlowTest, ALargerDeviceStartsEveryLoadInOnePassAndTheRefusalsHaveTheirLines) {
    engine::SystemInfo::SetSystemMemorySize(3000);
    videosLoaded = false;
    Init();
    // No time has been run since Init, so all three loads were started without waiting for one
    // another.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Unit(i).Count("Load"), 1u) << i;

    Destroy();
    AdManager::ResetForTests();
    // The factory now makes no unit while the configured count stays at 3, which is the mismatch
    // the warning below reports.
    videoFactoryAnswers = false;
    AdManager& none = Init();
    engine::Task<std::int32_t> run = none.RunVideoAds();
    // The refusal completes the task before it is returned, so its result can be read without
    // running a frame.
    ASSERT_TRUE(run.IsCompleted());
    EXPECT_EQ(run.Result(), TivraConstants::Fail);
    EXPECT_TRUE(Logged("[WARNING]_AdManager :: RunVideoAds :: VideoInstanceCount is 3 but VideoInst is null"));

    Destroy();
    AdManager::ResetForTests();
    // With an empty configuration the manager treats ads as prohibited and refuses before it comes
    // to the units.
    Write("adconfig.linux.json", "");
    AdManager& prohibited = Init();
    engine::Task<std::int32_t> refused = prohibited.RunVideoAds();
    EXPECT_EQ(refused.Result(), TivraConstants::Fail);
    EXPECT_TRUE(Logged("AdManager :: RunVideoAds :: Ad is Prohibited in this device."));
}

TEST_F(VideoFlowTest, AVideoCanBeOfferedWhenTheUnitInUseIsLoaded) {
    videoFactoryAnswers = false;
    AdManager& none = Init();
    EXPECT_FALSE(none.IsPossibleToShowVideoNow());
    EXPECT_TRUE(Logged("AdManager :: IsPossibleToShowVideo :: video instance is null"));
    Ads::Video::AdShowStatusResult out;
    // A leftover value, to show that the refusal overwrites the struct and does not leave old
    // counts for the caller to read.
    out.todayAdExposureCount = 9;
    EXPECT_FALSE(none.IsPossibleToShowVideo(out));
    EXPECT_EQ(out.todayAdExposureCount, 0);
    EXPECT_EQ(out.maxAdExposureCount, 0);
    EXPECT_EQ(out.adShowStatus, Status::NOT_SHOWABLE);

    Destroy();
    AdManager::ResetForTests();
    videoFactoryAnswers = true;
    UseStore(StoreType::GoogleStore);
    engine::SystemInfo::SetSupportedTextureFormats({engine::CompressedTextureFormat::ASTC_4x4});
    Write("adconfig.android.json", ads_testing::kOneOfEach);
    AdManager& m = Init();
    // The units are loaded throughout. Only the memory figure changes between this refusal at 50
    // and the acceptance at 700, so low memory alone is enough to refuse.
    native_->availableMemory = 50.0f;
    EXPECT_FALSE(m.IsPossibleToShowVideoNow());
    EXPECT_TRUE(Logged("[WARNING]_[promotion] AdManager.IsPossibleToShowVideo false with low memory size: 50"));
    EXPECT_EQ(Events("memory_state"), std::vector<std::string>{"50|210.5|4096||IsPossibleToShowVideo"});
    native_->availableMemory = 700.0f;
    EXPECT_TRUE(m.IsPossibleToShowVideoNow());
    EXPECT_TRUE(HasKey("ads_runtime_memory=700"));
    for (const auto& unit : videos) unit->loaded = false;
    EXPECT_FALSE(m.IsPossibleToShowVideoNow());
    EXPECT_FALSE(AdManager::IsPossibleToShowVideo()) << "the facade asks the manager";

    // The out form: the limit status beside the readiness.
    for (const auto& unit : videos) unit->loaded = true;
    LimitReached();
    // True although the limit is reached: the return value speaks for readiness only. A caller
    // that must respect the limit has to read adShowStatus as well.
    EXPECT_TRUE(m.IsPossibleToShowVideo(out));
    EXPECT_EQ(out.adShowStatus, Status::DAILY_LIMIT_REACHED);
    EXPECT_EQ(out.todayAdExposureCount, 2);
    EXPECT_EQ(out.maxAdExposureCount, 2);
    // One view against a limit of 2 leaves one to go, so the status changes while the return value
    // stays the same.
    engine::PlayerPrefs::SetInt(Ads::VideoLimitManager::TodayVideoExposureCountKey, 1);
    EXPECT_TRUE(m.IsPossibleToShowVideo(out));
    EXPECT_EQ(out.adShowStatus, Status::SHOWABLE);
}

TEST_F(VideoFlowTest, ShowVideoRefusesOnTheNextFrameAndTheDailyLimitAnswersBothWays) {
    videosLoaded = false;
    AdManager& m = Running();
    // The refusal is returned at once but its callback waits for the next frame, so the caller is
    // not called back from inside its own call.
    EXPECT_EQ(Show(), TivraConstants::Fail);
    EXPECT_TRUE(answers.empty());
    pump_.Frame();
    EXPECT_EQ(answers, std::vector<Result>{Result::NOT_POSSIBLE_TO_SHOW});

    for (const auto& unit : videos) unit->loaded = true;
    // Every unit is loaded by now, so the limit is the one thing left that can refuse the show.
    LimitReached();
    answers.clear();
    std::vector<Status> limits;
    EXPECT_EQ(m.ShowVideoAd(
                  "rewardad", [&](Result r) { answers.push_back(r); },
                  [&](const Ads::Video::AdShowStatusResult& s) { limits.push_back(s.adShowStatus); }),
              TivraConstants::Fail);
    EXPECT_TRUE(Logged("AdManager ShowVideo :: Daily ad limit reached"));
    EXPECT_TRUE(answers.empty() && limits.empty());
    pump_.Frame();
    // When a limit callback is given, both it and the result callback run on the next frame. They
    // write to separate lists, so their order is not checked here.
    EXPECT_EQ(limits, std::vector<Status>{Status::DAILY_LIMIT_REACHED});
    EXPECT_EQ(answers, std::vector<Result>{Result::DAILY_LIMIT_REACHED});

    // Without a limit callback the default dialog shows at once.
    answers.clear();
    EXPECT_EQ(Show(), TivraConstants::Fail);
    // The dialog is already up before any frame has run, while the result still waits for the next
    // one.
    ASSERT_EQ(native_->alerts.size(), 1u);
    EXPECT_EQ(native_->alerts[0].title, Ads::VideoLimitManager::DialogTitle);
    EXPECT_TRUE(answers.empty());
    pump_.Frame();
    EXPECT_EQ(answers, std::vector<Result>{Result::DAILY_LIMIT_REACHED});
    // Holds for all three attempts above: a refusal never reached the unit.
    EXPECT_TRUE(Unit().shows.empty());
}

TEST_F(VideoFlowTest, AnAllowedShowLocksPreparesTheStopperAndShowsAtOnce) {
    // The fake Java side records the stopper's calls, so their number and arguments can be checked
    // below.
    auto java = OverTheFakeJavaSide();
    AdManager& m = Running();
    m.OnPrevShow().Add([&](Ads::AdType t) { journal.push_back(std::string("prev ") + Ads::ToString(t)); });
    m.OnShown().Add([&](Ads::AdType t) { journal.push_back(std::string("shown ") + Ads::ToString(t)); });
    EXPECT_EQ(Show(), TivraConstants::Success);
    // The listeners hear of the coming show before the lock is taken, and there is no "shown"
    // entry until the unit itself reports that it opened.
    EXPECT_EQ(journal, (std::vector<std::string>{"prev VIDEO", "lock Hex Merge"}));
    ASSERT_EQ(Unit().shows.size(), 1u) << "at once";
    EXPECT_EQ(Unit().shows[0].zone, "rewardad");
    ASSERT_EQ(java->CallsTo(Ads::AdStopper::ExtensionClass, "prepareForAdShow").size(), 1u);
    auto stops = java->CallsTo(Ads::AdStopper::ExtensionClass, "stopAds");
    ASSERT_EQ(stops.size(), 1u);
    // The same 60 appears in the "ForceStop 60" line that a forced stop logs.
    EXPECT_EQ(stops[0].args.at(1), engine::JavaValue(60));
    Unit().ReportShown();
    EXPECT_EQ(journal.back(), "shown VIDEO");
    EXPECT_TRUE(Logged("ShownCallback"));
}

TEST_F(VideoFlowTest, TheCloseResultsDecideWhatCountsAndTheUnlockComesFirst) {
    // One row is one show: the unit opens, stays open for secondsOnScreen and closes with
    // `reported`. `counts` says whether the show adds to the counter, the daily views and the
    // success handlers, which must agree.
    struct Case {
        const char* name;
        int secondsOnScreen;
        Result reported;
        Result answered;
        bool counts;
    };
    // The limit for a cancelled video includes 30: at 29 s it stays cancelled and unpaid, at 30 s
    // it is answered as complete and counted. A reported COMPLETE_SHOW counts even after 5 s, and
    // the failures do not count.
    const Case cases[] = {
        {"cancelled at 29 s", 29, Result::USER_CANCELED, Result::USER_CANCELED, false},
        {"cancelled at 30 s", 30, Result::USER_CANCELED, Result::COMPLETE_SHOW, true},
        {"complete", 5, Result::COMPLETE_SHOW, Result::COMPLETE_SHOW, true},
        {"show failed", 5, Result::SHOW_FAILED, Result::SHOW_FAILED, false},
        {"load timeout", 5, Result::LOAD_TIMEOUT, Result::LOAD_TIMEOUT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new manager and empty lists, which is why the impression count below is
        // 1 in every pass and not a running total.
        Destroy();
        AdManager::ResetForTests();
        videos.clear();
        answers.clear();
        lockedAtAnswer.clear();
        recorder->events.clear();
        Analytics::ActionEventManager::SetActionEvent(std::make_shared<Analytics::VideoEvent>());
        AdManager& m = Running();
        // Taken before the show and compared as differences, so counts left by earlier rows do not
        // matter.
        const std::int32_t rvadsBefore = Counter("AEO_RVADS");
        const std::int32_t viewsBefore = Views();
        int successes = 0;
        // Attached to the first unit, which is the one this show uses. The handler refers to a
        // counter local to this pass, so it must not fire after the pass ends.
        m.VideoList()[0]->videoLimitManager->OnVideoShowSuccess.push_back(
            [&](const std::string&, const std::string&) { ++successes; });
        ASSERT_EQ(Show("freecoin"), TivraConstants::Success);
        Unit().ReportShown();
        Seconds(c.secondsOnScreen);
        Unit().ReportClosed(c.reported);
        EXPECT_EQ(answers, std::vector<Result>{c.answered});
        EXPECT_EQ(lockedAtAnswer, std::vector<bool>{false}) << "unlocked before the caller";
        EXPECT_EQ(Counter("AEO_RVADS") - rvadsBefore, c.counts ? 1 : 0);
        EXPECT_EQ(Views() - viewsBefore, c.counts ? 1 : 0);
        EXPECT_EQ(successes, c.counts ? 1 : 0);
        // Impressions follow closes and not payment, so a failed show raises this number too while
        // the views stay as they were.
        EXPECT_EQ(m.ImpressionCount(), 1) << "every handled close";
        EXPECT_EQ(static_cast<int>(m.LastDisplayTime()), static_cast<int>(engine::Time::realtimeSinceStartup()));
        // True for the 30 s row alone. The "complete" row counts as well, but it was never
        // reported as cancelled and so sends no event.
        const bool converted = c.reported == Result::USER_CANCELED && c.counts;
        EXPECT_EQ(Events("UserCanceledRewardAds"),
                  converted ? std::vector<std::string>{"USER_CANCELED|VIDEO|freecoin|RecordingAdapter"}
                            : std::vector<std::string>{});
    }
}

TEST_F(VideoFlowTest, AForcedStopPaysOnlyForAVideoThatReachedTheScreenAndOnlyOnce) {
    auto java = OverTheFakeJavaSide();
    // Sends the message as the Java side would when it stops the ad, then runs one frame before
    // the results are checked.
    auto forcedStop = [&] {
        java->SendMessage(Ads::AdStopper::CallbackReceiverName(), Ads::AdStopper::CallbackMethodName(), "");
        pump_.Frame();
    };
    AdManager& m = Running();
    const std::int32_t views = Views();

    // Never opened: SHOW_FAILED, nothing paid, unlocked.
    ASSERT_EQ(Show(), TivraConstants::Success);
    // ReportShown was not called, so the manager knows the video never opened and answers
    // SHOW_FAILED.
    forcedStop();
    EXPECT_TRUE(Logged("CloseCallback [ForceStop 60] Force to stop reward's AD by somewhat reason."));
    EXPECT_EQ(answers, std::vector<Result>{Result::SHOW_FAILED});
    EXPECT_FALSE(lock->held);
    EXPECT_EQ(Views(), views);
    // The show has already been answered, so even a reported complete neither pays nor calls the
    // owner again.
    Unit().ReportClosed(Result::COMPLETE_SHOW);
    EXPECT_EQ(answers.size(), 1u) << "a close after the forced stop does nothing";

    // Opened: complete, paid once, whatever else arrives.
    answers.clear();
    // The unit now also registers the lost-close resolver, which adds a third way for this show to
    // end.
    Unit().registerResolver = true;
    ASSERT_EQ(Show(), TivraConstants::Success);
    Unit().ReportShown();
    forcedStop();
    EXPECT_EQ(answers, std::vector<Result>{Result::COMPLETE_SHOW});
    Unit().ReportClosed(Result::COMPLETE_SHOW);
    // Sets off the resolver's wait, and the 3 s after it give a late fallback time to arrive if
    // the earlier closes had not settled the show.
    TivraPlatform::ApplicationEventHelper::DeliverPause(true);
    TivraPlatform::ApplicationEventHelper::DeliverPause(false);
    Seconds(3);
    EXPECT_EQ(answers.size(), 1u) << "forced stop, unit close and resolver close: one callback";
    // One view over both shows: the unopened one added none and the opened one added one, despite
    // its several closes.
    EXPECT_EQ(Views(), views + 1);
    // Both shows are counted once each, the failed one included.
    EXPECT_EQ(m.ImpressionCount(), 2);
}

TEST_F(VideoFlowTest, TheLostCloseFallbackPaysOnlyForAnOpenedVideo) {
    AdManager& m = Running();
    // The two passes share one manager and differ only in whether the video reported opening. That
    // alone decides between SHOW_FAILED with no view and COMPLETE_SHOW with one.
    for (bool opened : {false, true}) {
        SCOPED_TRACE(opened);
        answers.clear();
        const std::int32_t views = Views();
        Unit().registerResolver = true;
        ASSERT_EQ(Show(), TivraConstants::Success);
        if (opened) Unit().ReportShown();
        // The unit never reports a close in this test, so the answer can come only from the
        // resolver after the return.
        TivraPlatform::ApplicationEventHelper::DeliverPause(true);
        TivraPlatform::ApplicationEventHelper::DeliverPause(false);
        Seconds(3);
        EXPECT_EQ(answers, std::vector<Result>{opened ? Result::COMPLETE_SHOW : Result::SHOW_FAILED});
        EXPECT_EQ(Views(), views + (opened ? 1 : 0));
        // Unlocking does not depend on payment. A lock left held by the unopened pass would also
        // stand in the way of the next show.
        EXPECT_FALSE(lock->held);
    }
    EXPECT_EQ(m.ImpressionCount(), 2);
}

TEST_F(VideoFlowTest, ADoubleTapShowsOneVideoAndPaysOnce) {
    Running();
    const std::int32_t views = Views();
    EXPECT_EQ(Show(), TivraConstants::Success);
    // The first video has not closed yet, so the second tap is refused and no second unit show
    // starts.
    EXPECT_EQ(Show(), TivraConstants::Fail);
    EXPECT_TRUE(Logged("AdManager :: ShowVideo :: another ad is on screen"));
    // Whatever interstitial result comes is noted as NOT_POSSIBLE_TO_SHOW, so here the entry only
    // marks that the callback ran.
    EXPECT_EQ(Manager().ShowInterstitial("ClearPopup", false, [&](Ads::Interstitial::Result) {
        answers.push_back(Result::NOT_POSSIBLE_TO_SHOW);
    }),
              TivraConstants::Fail)
        << "no interstitial over a rewarded video";
    pump_.Frame();
    // These are the refused tap and the refused interstitial. The first show has no answer yet,
    // because its unit is still open.
    EXPECT_EQ(answers, (std::vector<Result>{Result::NOT_POSSIBLE_TO_SHOW, Result::NOT_POSSIBLE_TO_SHOW}));
    ASSERT_EQ(Unit().shows.size(), 1u);
    Unit().ReportShown();
    Unit().ReportClosed(Result::COMPLETE_SHOW);
    EXPECT_EQ(answers.back(), Result::COMPLETE_SHOW);
    EXPECT_EQ(Views(), views + 1);
}

TEST_F(VideoFlowTest, ShowPathsWithoutAContextOrAShowingUnitStillAnswerAndUnlock) {
    AdManager& m = Init();
    // The manager runs but no platform context was made, so the show is refused before anything is
    // locked and the journal stays empty.
    m.Run(273);
    EXPECT_EQ(Show(), TivraConstants::Fail);
    EXPECT_TRUE(Logged("[ERROR]_PlatformContext.Instance is null"));
    pump_.Frame();
    EXPECT_EQ(answers, std::vector<Result>{Result::NOT_POSSIBLE_TO_SHOW});
    EXPECT_TRUE(journal.empty());

    Destroy();
    AdManager::ResetForTests();
    videos.clear();
    answers.clear();
    Running();
    // The manager accepts the show and the unit then refuses it. Show therefore still returns
    // Success, and the failure arrives a frame later as SHOW_FAILED.
    Unit().showAnswer = TivraConstants::Fail;
    EXPECT_EQ(Show(), TivraConstants::Success);
    pump_.Frame();
    EXPECT_EQ(answers, std::vector<Result>{Result::SHOW_FAILED});
    // No close will ever come from a unit that did not start, so this path has to release the lock
    // itself.
    EXPECT_FALSE(lock->held);
}

}  // namespace
