// Foreground play time: "AEO_PTIME" in 10-minute steps, the first day's conversion value
// "AEO_SKAN" and its scale, and Skan beside the registry.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "analytics/ActionEventManager.h"
#include "analytics/ActionEvents.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "platform/events/ApplicationEventHelper.h"
#include "tests/analytics/actionevents/ActionEventTestWorld.h"

namespace action_event_testing {
namespace {

using namespace Analytics;  // NOLINT: the catalogue's class names
using engine::PlayerPrefs;
using TivraPlatform::ApplicationEventHelper;

// Both ends are included, and a range whose start lies above its end gives an empty list.
Strings Skans(int from, int to) {
    Strings out;
    for (int v = from; v <= to; ++v) out.push_back("AEO_SKAN_" + std::to_string(v) + "=1");
    return out;
}

TEST(PlayConversionValue, TheMinuteScale) {
    // Pairs a conversion value with the first whole minute that yields it. The loop checks three
    // points for each row: for value 13 at minute 14, 840 s and 899 s give 13, while 839 s gives
    // less.
    struct Row {
        int value;
        int fromMinute;
    };
    // Whole minutes up to 10, then the logarithmic rows; each value holds until the next.
    const std::vector<Row> rows = {{0, 0},    {1, 1},    {10, 10},  {11, 11},   {12, 12},   {13, 14},
                                   {15, 16},  {20, 26},  {25, 42},  {30, 67},   {35, 107},  {40, 172},
                                   {45, 277}, {50, 446}, {55, 718}, {60, 1157}, {62, 1400}, {63, 1539}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(PlayConversionValue(static_cast<float>(row.fromMinute) * 60.0f), row.value);
        EXPECT_EQ(PlayConversionValue(static_cast<float>(row.fromMinute) * 60.0f + 59.0f), row.value);
        if (row.fromMinute > 0) {
            EXPECT_LT(PlayConversionValue(static_cast<float>(row.fromMinute) * 60.0f - 1.0f), row.value);
        }
    }
    EXPECT_EQ(PlayConversionValue(13 * 60.0f), 12) << "13 minutes still give 12";
    EXPECT_EQ(PlayConversionValue(59.9f), 0);
    // Neither input can be turned into a whole number of minutes, so both give 0; infinity does
    // not count as the top value 63.
    EXPECT_EQ(PlayConversionValue(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(PlayConversionValue(std::numeric_limits<float>::infinity()), 0);
}

class PlayTimeTest : public ActionEventTest {
  protected:
    void SetUp() override {
        ActionEventTest::SetUp();
        StartRun();
    }
    // What the start-up registration and the registry's hook do at each launch.
    void StartRun() {
        // Only state held in memory is reset. The preference store stays as it was, so a second
        // call within a test acts as a restart that goes on from the saved play time.
        ActionEventManager::ResetForTests();
        ApplicationEventHelper::ResetForTests();
        for (std::shared_ptr<ActionEventBase> event : std::vector<std::shared_ptr<ActionEventBase>>{
                 std::make_shared<PlayTimeCV30Event>(), std::make_shared<FirstDayPlayTimeEvent>(),
                 std::make_shared<PlayTimeEvent>()})
            ActionEventManager::SetActionEvent(event);
        ActionEventManager::BeforeSceneLoad();
        TakeSent();
    }
    // Without the AEO_SKAN events.
    Strings PlayTimeSent() {
        // TakeSent empties the recorder, so this helper also throws away the AEO_SKAN events it
        // skips, and SkanSent does the same with the others. A test can ask for one of the two per
        // step, not both.
        Strings out;
        for (const std::string& s : TakeSent())
            if (s.rfind("AEO_SKAN", 0) != 0) out.push_back(s);
        return out;
    }
    Strings SkanSent() {
        Strings out;
        for (const std::string& s : TakeSent())
            if (s.rfind("AEO_SKAN", 0) == 0) out.push_back(s);
        return out;
    }
    std::int32_t Minutes() { return ActionEventManager::GetActionEvent("AEO_PTIME")->Value(); }
};

// The value moves in steps of ten whole minutes: 599 s leaves it at 0, 600 s gives 10, 1199 s
// still 10 and 1200 s gives 20. The first-day flag joins the first step only.
TEST_F(PlayTimeTest, TenMinutesOfForegroundTimeRaisePlayTimeByTen) {
    Play(599);
    EXPECT_EQ(Minutes(), 0);
    EXPECT_EQ(PlayTimeSent(), Strings{});
    Play(1);
    EXPECT_EQ(Minutes(), 10);
    EXPECT_EQ(PlayTimeSent(), (Strings{"AEO_PTIME_CV30=1", "AEO_PTIME=10", "AEO_PTIME_10=1"}));
    Play(599);
    EXPECT_EQ(Minutes(), 10) << "1199 s";
    Play(1);
    EXPECT_EQ(PlayTimeSent(), (Strings{"AEO_PTIME=20", "AEO_PTIME_20=1"}));
}

TEST_F(PlayTimeTest, BackgroundTimeIsNotCountedAndTheSavedTotalSurvivesARestart) {
    Play(300);
    ApplicationEventHelper::DeliverPause(true);
    // A pause writes the foreground time to two separate keys, one for AEO_PTIME and one for the
    // first-day value, and both have to hold the same 300 s here.
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("AEO_PTIME_Accumultated"), 300.0f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("24SessionTime"), 300.0f);
    ApplicationEventHelper::DeliverPause(true);  // a second pause adds nothing
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("AEO_PTIME_Accumultated"), 300.0f);
    pump_.clock().Advance(3600);  // in the background: no frames
    ApplicationEventHelper::DeliverPause(false);
    // 300 s before the pause and 200 s after it make 500 s: below the 600 s of the first step, but
    // 8 whole minutes for AEO_SKAN. Had the hour in the background counted, both values would be
    // far higher.
    Play(200);
    EXPECT_EQ(Minutes(), 0);
    EXPECT_EQ(ActionEventManager::GetActionEvent("AEO_SKAN")->Value(), 8);
    ApplicationEventHelper::DeliverPause(true);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("AEO_PTIME_Accumultated"), 500.0f);

    // The next launch goes on from 500 s; foreground time after the last pause of a run
    // (here 50 s before the process ends) is lost.
    ApplicationEventHelper::DeliverPause(false);
    // These 50 s are never followed by a pause, so they are not saved. The new run starts at 500 s
    // and needs exactly 100 more; if the 50 s had been kept, the 99 s below would already reach
    // the step.
    Play(50);
    StartRun();
    EXPECT_FLOAT_EQ(ActionEventManager::GetActionEventAs<PlayTimeEvent>("AEO_PTIME")->AccumulatedPlayTime(),
                    500.0f);
    Play(99);
    EXPECT_EQ(Minutes(), 0);
    Play(1);
    EXPECT_EQ(Minutes(), 10);
}

TEST_F(PlayTimeTest, TheFirstDaySendsEveryConversionValueReachedInOrder) {
    Play(12 * 60);
    EXPECT_EQ(SkanSent(), Skans(1, 12)) << "several values in one check, in order";
    Play(60);
    EXPECT_EQ(SkanSent(), Strings{}) << "13 minutes still give 12";
    Play(60);
    EXPECT_EQ(SkanSent(), Skans(13, 13));
    Play(16 * 60);
    EXPECT_EQ(SkanSent(), Skans(14, 21));
    EXPECT_EQ(ActionEventManager::GetActionEvent("AEO_SKAN")->Value(), 21) << "30 minutes give 21";
}

TEST_F(PlayTimeTest, ThirtyMinutesOfPlaySendOneEventPerValue) {
    // Plays the half hour in thirty checks instead of a few long ones. The events must be the same
    // 21 as when several values are reached at once, with no repeats in minutes where the value
    // stands still.
    for (int minute = 0; minute < 30; ++minute) Play(60);
    EXPECT_EQ(SkanSent(), Skans(1, 21));
}

TEST_F(PlayTimeTest, NothingIsSentForTheFirstDayAfterTwentyFourHours) {
    Play(60);
    EXPECT_EQ(SkanSent(), Skans(1, 1));
    // The install was at 09:00; at 09:01 the next day the window is over.
    SetNow(1, 9.0 + 1.0 / 60);
    // Together with the first minute this makes 3660 s, or 61 minutes, so play time jumps straight
    // to 60: one change event with the final value, then the six thresholds passed on the way.
    Play(3600);
    EXPECT_EQ(PlayTimeSent(), (Strings{"AEO_PTIME=60", "AEO_PTIME_10=1", "AEO_PTIME_20=1", "AEO_PTIME_30=1",
                                       "AEO_PTIME_40=1", "AEO_PTIME_50=1", "AEO_PTIME_60=1"}))
        << "no AEO_SKAN and no AEO_PTIME_CV30 any more";
    EXPECT_TRUE(console_.Contains("ConversionValue: "));

    // A run started after the first day sends none either.
    StartRun();
    Play(3600);
    EXPECT_EQ(SkanSent(), Strings{});
}

// --- Skan ---

class SkanTest : public ActionEventTest {};

// Skan runs without the registry: this fixture registers no counters, so the full list of sent
// events can be compared.
TEST_F(SkanTest, BeginSendsZeroUntilAValueIsSavedThenEachValueOnce) {
    EXPECT_EQ(Skan::Begin(), TivraModule::TivraConstants::Success);
    EXPECT_EQ(TakeSent(), Skans(0, 0));
    EXPECT_TRUE(console_.Contains("ConversionValue: Begin"));
    Play(3 * 60);
    EXPECT_EQ(TakeSent(), Skans(1, 3));
    EXPECT_EQ(PlayerPrefs::GetInt("ConversionValue"), 4) << "the next value to send";
    ApplicationEventHelper::DeliverPause(true);

    // Clears the state in memory while the saved next value, 4, and the 180 s written by the pause
    // remain, so the second Begin acts as the next launch.
    Skan::ResetForTests();
    ApplicationEventHelper::ResetForTests();
    Skan::Begin();
    EXPECT_EQ(TakeSent(), Strings{}) << "a value is saved: no AEO_SKAN_0";
    Play(60);
    EXPECT_EQ(TakeSent(), Skans(4, 4)) << "180 s saved plus 60";
}

}  // namespace
}  // namespace action_event_testing
