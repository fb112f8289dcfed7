// Start-up time, loading time, the day's connection order and the frame-rate rows.
#include <gtest/gtest.h>

#include <chrono>

#include "analytics/commonlog/PerformanceLoggers.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Time.h"
#include "navigation/core/NavigationEvents.h"
#include "tests/analytics/commonlog/CommonLogFixture.h"
#include "tests/support/FramePump.h"

namespace Navlor {
// Lets a test raise the scene-entered event directly, without running any navigation.
struct NavigationEventsAccess {
    static void DidEnter() { GameSceneEvent::PublishOnDidEnter(); }
};
}  // namespace Navlor

namespace commonlog_test {
namespace {

using Analytics::BootTimeLogger;
using Analytics::LoadingTimeLogger;
using Analytics::PerformanceInfoLogger;
using Analytics::PerformanceInfoPlayLogger;

class PerformanceLogTest : public CommonLogTest {
  protected:
    // OnDidEnter is static, so a handler left on it would outlive the test and could fire in the
    // next one.
    void TearDown() override {
        Navlor::GameSceneEvent::OnDidEnter.Clear();
        CommonLogTest::TearDown();
    }
};

TEST_F(PerformanceLogTest, BootTimeOncePerProcessOnlyWithTermsAgreedFirst) {
    // Whether the terms are agreed is looked at when registering. This call therefore leads to no
    // row, and the one after the agreement has to register again.
    BootTimeLogger::RegisterEvent();
    Navlor::NavigationEventsAccess::DidEnter();
    EXPECT_TRUE(Events().empty()) << "terms not agreed before the splash screen";

    TivraPlatform::Platform::SetTOSAgreed(true);
    BootTimeLogger::RegisterEvent();
    // The 2.5 seconds on the fake clock appear in both values of the row and under the stored key.
    // The second scene entry adds no row.
    clock_->Advance(2.5);
    Navlor::NavigationEventsAccess::DidEnter();
    Navlor::NavigationEventsAccess::DidEnter();
    ASSERT_EQ(Names(), (Strings{"BootTime"}));
    EXPECT_EQ(Events()[0].values, (Strings{"2.5", "2.5"}));
    EXPECT_EQ(engine::PlayerPrefs::GetFloat("boottime"), 2.5f);
}

TEST_F(PerformanceLogTest, LoadingTimeCountsRunsPerDayAndAPauseSuppressesIt) {
    // Counters left by earlier runs. The total goes on from 7 to 8, while the daily 3 is dropped
    // and starts again at 1.
    engine::PlayerPrefs::SetInt(LoadingTimeLogger::TotalRunCountKey, 7);
    engine::PlayerPrefs::SetInt(LoadingTimeLogger::DailyRunCountKey, 3);
    {
        LoadingTimeLogger logger;  // a new day: the daily counter starts again
        clock_->Advance(4.25);
        logger.SendLog();
        // A logger reports its loading time once, so this second call adds no row.
        logger.SendLog();
    }
    ASSERT_EQ(Names(), (Strings{"Loadingtime"}));
    EXPECT_EQ(Events()[0].values, (Strings{"8", "1", "4.25"}));
    {
        LoadingTimeLogger logger;  // the same day
        // The pause is already over when SendLog comes, yet this logger stays silent for the rest
        // of its life, because its measured time would include the pause. The run itself still
        // counts: 2 for the day, 9 in total.
        TivraPlatform::ApplicationEventHelper::DeliverPause(true);
        TivraPlatform::ApplicationEventHelper::DeliverPause(false);
        logger.SendLog();
        logger.SendLog();
    }
    EXPECT_EQ(Events().size(), 1u) << "paused before SendLog: nothing, for good";
    EXPECT_EQ(engine::PlayerPrefs::GetInt(LoadingTimeLogger::DailyRunCountKey), 2);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(LoadingTimeLogger::TotalRunCountKey), 9);
    // Both loggers have gone out of scope by now, and neither may stay registered with the sender.
    EXPECT_EQ(Analytics::CommonLogEventSender::RegisteredCount(), 0u);
}

TEST_F(PerformanceLogTest, TheConnectionOrderCountsTheDaysStarts) {
    EXPECT_EQ(PerformanceInfoLogger::connectionOrder(), 0) << "before Initialize";
    // Each Initialize stands for one more start on the same day.
    for (int expected : {1, 2, 3}) {
        PerformanceInfoLogger::Initialize();
        EXPECT_EQ(PerformanceInfoLogger::connectionOrder(), expected);
    }
    // Adding 24 hours gives the next UTC date at any time of day, so the order falls back from 3
    // to 1.
    clock_->SetUtcNow(clock_->UtcNow() + std::chrono::hours(24));
    PerformanceInfoLogger::Initialize();
    EXPECT_EQ(PerformanceInfoLogger::connectionOrder(), 1) << "the next day";
}

TEST_F(PerformanceLogTest, AMovementRowOnEnteringAndOnLeaving) {
    testing_support::FramePump pump;
    PerformanceInfoLogger::Initialize();
    // The constructor already enters the page. Rows come only when the state changes, so the extra
    // Enter and the second Leave send nothing.
    PerformanceInfoLogger logger("MainPage");
    logger.Enter();  // already entered: nothing
    // 120 frames of the pump take 2 seconds, which gives 2.00 and 120 / 2 = 60.00 in the Leave
    // row.
    pump.Frames(120);
    logger.Leave();
    logger.Leave();
    ASSERT_EQ(Names(), (Strings{"Performanceinfo", "Performanceinfo"}));
    EXPECT_EQ(Events()[0].values, (Strings{"movement", "1", "1", "Enter", "MainPage", "", ""}));
    EXPECT_EQ(Events()[1].values, (Strings{"movement", "1", "1", "Leave", "MainPage", "2.00", "60.00"}));

    // With a comma as the separator the time comes out as 0,00, so the numbers in these rows
    // follow the current culture.
    engine::Culture::SetDecimalSeparatorForTests(',');
    recorder_->events.clear();
    logger.Enter();
    logger.Leave();  // no time measured
    ASSERT_EQ(Events().size(), 2u);
    EXPECT_EQ(Events()[0].values.at(2), "2") << "entries of the run";
    EXPECT_EQ(Events()[1].values, (Strings{"movement", "1", "2", "Leave", "MainPage", "0,00", ""}))
        << "an empty rate instead of a division by zero";
}

TEST_F(PerformanceLogTest, APlayRowEveryTenSecondsOfGameTime) {
    testing_support::FramePump pump;
    Analytics::CofferoStage::SetStageName("MODE1");
    {
        PerformanceInfoPlayLogger logger;
        logger.AddMoveCount(3);
        // 25 seconds pass the marks at 10 and 20, so two rows are due. The last 5 seconds reach no
        // mark.
        pump.Seconds(25.0);
        logger.Finish(PerformanceInfoPlayLogger::FinishReason::CLEAR);
        // Without Finish these 15 seconds would carry the game time to 40 and add rows at 30 and
        // 40.
        pump.Seconds(15.0);
    }
    ASSERT_EQ(Events().size(), 2u);
    // The third value is the mark in game seconds, the fifth the moves added so far and the sixth
    // the frame rate.
    EXPECT_EQ(Events()[0].values, (Strings{"performance", "1", "10", "MODE1", "3", "60.00", "0"}));
    EXPECT_EQ(Events()[1].values.at(2), "20");
    EXPECT_EQ(Events()[1].values.at(6), "0") << "the reason is never sent";

    recorder_->events.clear();
    {
        PerformanceInfoPlayLogger frozen;
        // A time scale of 0 stops game time, so 30 seconds of frames reach no mark. The scale is
        // global and has to go back to 1, or the frames after this block would prove nothing.
        engine::Time::SetTimeScale(0);
        pump.Seconds(30.0);
        engine::Time::SetTimeScale(1);
    }
    pump.Seconds(12.0);  // dropped: the loop ended with it
    EXPECT_TRUE(Events().empty());
    // Each play logger takes an order number, even the frozen one that sent no row.
    EXPECT_EQ(engine::PlayerPrefs::GetInt(PerformanceInfoPlayLogger::OrderKey), 2);
}

}  // namespace
}  // namespace commonlog_test
