// The play page's level-quality log: the day's play count under "TODAY_PLAY_COUNT", the
// quality value and the five values of "LevelQuality".
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Culture.h"
#include "engine/prefs/PlayerPrefs.h"
#include "puzzle/data/GameData.h"
#include "tests/screens/ingame/InGameFixture.h"

namespace {

using ingame_test::InGamePage;
using Puzzle::GAME_MODE;
using Screens::PlaySceneHandler;

// 2026-12-28 10:00:00 UTC.
constexpr std::int64_t kMorning = 1798452000;

// Moves the fake clock and the local offset together. The default offset of 0 also undoes an
// offset set by an earlier call, so a table row never inherits the time zone of the row before it.
void SetNow(InGamePage& play, std::int64_t utcSeconds, int offsetHours = 0) {
    play.fixture.pump().clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(utcSeconds)));
    play.fixture.pump().clock().SetLocalOffset(std::chrono::hours(offsetHours));
}

// The rows agree with q = (moveQuality + scoreQuality) * 50, where the move part is 1 - score / (5
// * moves) and the score part is 1 - score / max(best, 1). For 10 moves, score 25 and best 50 both
// parts are 0.5, so q is 50. A win is held to 0..100; a quit is held to 1..100 and then negated,
// so a quit can never be logged as 0 or above.
TEST(LevelQualityTest, TheQualityFollowsMovesScoreAndBestAndIsBoundedByTheEnding) {
    struct Case {
        const char* what;
        std::int32_t moves, score, best;
        bool isWin;
        float q, moveQuality, scoreQuality;
    };
    // The quit at 0.4 comes from 1 + (1 - 1992 / 1000) = 0.008, times 50. The lower bound of 1
    // then applies before the sign is turned, which gives -1.
    const Case cases[] = {
        {"moves 0: ratio 0", 0, 0, 50, true, 100.0f, 1.0f, 1.0f},
        {"best 0 divides by 1", 10, 1, 0, true, 49.0f, 0.98f, 0.0f},
        {"best 1 divides by 1", 10, 1, 1, true, 49.0f, 0.98f, 0.0f},
        {"best 2 is used", 10, 1, 2, true, 74.0f, 0.98f, 0.5f},
        {"score equal to best", 10, 25, 25, true, 25.0f, 0.5f, 0.0f},
        {"as expected, at the best", 10, 50, 50, true, 0.0f, 0.0f, 0.0f},
        {"far above expectation clamps to 0", 10, 500, 1000, true, 0.0f, -9.0f, 0.5f},
        {"a win above 100 clamps to 100", 10, -25, 50, true, 100.0f, 1.5f, 1.5f},
        {"a middling win", 10, 25, 50, true, 50.0f, 0.5f, 0.5f},
        {"a middling quit is negated", 10, 25, 50, false, -50.0f, 0.5f, 0.5f},
        {"a quit at q 0.4 gives -1", 0, 1992, 1000, false, -1.0f, 1.0f, -0.992f},
        {"a quit at q 150 gives -100", 10, -25, 50, false, -100.0f, 1.5f, 1.5f},
        {"a quit at exactly 100 gives -100", 0, 0, 100, false, -100.0f, 1.0f, 1.0f},
        {"a quit far below 0 gives -1", 10, 500, 1000, false, -1.0f, -9.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No row expects 7, so an output the function failed to write would show up.
        float moveQuality = 7, scoreQuality = 7;
        EXPECT_NEAR(
            PlaySceneHandler::LevelQuality(c.moves, c.score, c.best, c.isWin, &moveQuality, &scoreQuality),
            c.q, 1e-4f);
        EXPECT_NEAR(moveQuality, c.moveQuality, 1e-5f);
        EXPECT_NEAR(scoreQuality, c.scoreQuality, 1e-5f);
    }
}

// The count per local day: what is stored before the call decides the event's first value.
TEST(LevelQualityTest, TheDaysPlayCountRestartsEachLocalDayAndSurvivesAnUnreadableKey) {
    struct Case {
        const char* what;
        const char* stored;  // nullptr: no key
        int offsetHours;
        const char* expected;
    };
    // A stored value is a yymmdd date, an underscore and a count. The count goes up only when the
    // whole date matches the local one and the rest is a plain number; otherwise it restarts at 1.
    // With an offset of 14 hours, 10:00 UTC on the 28th is 00:00 on the 29th, so "261229_2"
    // becomes "261229_3". The last row holds the largest 32-bit value, which one more step would
    // overflow.
    const Case cases[] = {
        {"no key yet", nullptr, 0, "261228_1"},
        {"earlier today", "261228_4", 0, "261228_5"},
        {"yesterday", "261227_9", 0, "261228_1"},
        {"the same day of another month", "261128_9", 0, "261228_1"},
        {"the same day of another year", "251228_9", 0, "261228_1"},
        {"the local date, not the UTC one", "261229_2", 14, "261229_3"},
        {"too short", "2612", 0, "261228_1"},
        {"no number after the underscore", "261228_", 0, "261228_1"},
        {"letters after the underscore", "261228_x", 0, "261228_1"},
        {"a number with a tail", "261228_3x", 0, "261228_1"},
        {"the largest count stays", "261228_2147483647", 0, "261228_2147483647"},
    };
    // One page serves all rows, so each row has to set the clock, the key and the recorded events
    // anew.
    InGamePage play;
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetNow(play, kMorning, c.offsetHours);
        // The key is removed first because the row without a stored value must not see the count
        // written by an earlier call.
        engine::PlayerPrefs::DeleteKey(PlaySceneHandler::TodayPlayCountKey);
        if (c.stored != nullptr)
            engine::PlayerPrefs::SetString(PlaySceneHandler::TodayPlayCountKey, c.stored);
        play.analytics->events.clear();
        play.page()->LogLevelQuality(true);
        EXPECT_EQ(engine::PlayerPrefs::GetString(PlaySceneHandler::TodayPlayCountKey, ""), c.expected);
        const auto events = play.LevelQualityEvents();
        ASSERT_EQ(events.size(), 1u) << "an unreadable key must not stop the log";
        // The event carries the same text that was just stored, so the log and the saved count
        // cannot drift apart.
        EXPECT_EQ(events[0][0], c.expected);
    }
}

TEST(LevelQualityTest, TheEventCarriesFiveValuesInOrderAndTheTwoLogLines) {
    InGamePage play;
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    SetNow(play, kMorning);
    auto* zentra = play.zentra();
    ASSERT_NE(zentra, nullptr);
    auto data = Puzzle::GameData::blockNormalMode;
    ASSERT_TRUE(data);
    // With no moves the move part is 1 whatever the score, which leaves only the score part to
    // work out by hand.
    zentra->SetCurrentMoveCount(0);
    zentra->currentScore = 14;
    data->bestScore = 8;
    // Three different counts, so that two swapped values in "3_1_2" would be noticed.
    data->currentUseWastebasketCount = 3;
    data->currentUseHammerCount = 1;
    data->currentUseUndoCount = 2;
    struct Case {
        char separator;
        bool isWin;
        const char* quality;
    };
    // q = (1 + (1 - 14 / 8)) * 50 = 12.5, in the device culture's form.
    for (const Case& c : {Case{'.', true, "12.5"}, Case{',', true, "12,5"}, Case{',', false, "-12,5"}}) {
        SCOPED_TRACE(c.quality);
        // The separator is changed for the whole process, and only the quality value is expected
        // to follow it.
        engine::Culture::SetDecimalSeparatorForTests(c.separator);
        play.analytics->events.clear();
        play.page()->LogLevelQuality(c.isWin);
        const auto events = play.LevelQualityEvents();
        ASSERT_EQ(events.size(), 1u);
        ASSERT_EQ(events[0].size(), 5u);
        EXPECT_EQ(events[0][1], "0");
        EXPECT_EQ(events[0][2], c.quality);
        EXPECT_EQ(events[0][3], "3_1_2") << "wastebasket, hammer, undo";
        EXPECT_EQ(events[0][4], "14_8") << "score, best";
    }
    engine::Culture::SetDecimalSeparatorForTests('.');
    // The move part is 1 - 7 / 35 = 0.8 and the score part is 1 - 7 / 14 = 0.5, the two numbers
    // looked for in the log line below.
    zentra->SetCurrentMoveCount(7);
    zentra->currentScore = 7;
    data->bestScore = 14;
    play.page()->LogLevelQuality(true);
    EXPECT_FALSE(play.Lines("MoveCount:7").empty());
    EXPECT_FALSE(play.Lines("MoveQaulity:0.8 ScoreQuality:0.5").empty());
}

// The count is written before the event's values are gathered. A call that finds no block data
// therefore still uses up a number, and the next good call logs as the second game of the day.
TEST(LevelQualityTest, TheCountIsStoredEvenWhenTheEventCannotBeBuilt) {
    InGamePage play;
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    SetNow(play, kMorning);
    auto saved = Puzzle::GameData::blockNormalMode;
    Puzzle::GameData::blockNormalMode = nullptr;
    play.page()->LogLevelQuality(true);
    // Put back straight after the call, because the second log below needs the block data again.
    Puzzle::GameData::blockNormalMode = saved;
    EXPECT_EQ(engine::PlayerPrefs::GetString(PlaySceneHandler::TodayPlayCountKey, ""), "261228_1");
    EXPECT_TRUE(play.LevelQualityEvents().empty());
    play.page()->LogLevelQuality(true);
    EXPECT_EQ(engine::PlayerPrefs::GetString(PlaySceneHandler::TodayPlayCountKey, ""), "261228_2");
    EXPECT_EQ(play.LevelQualityEvents().size(), 1u);
}

// The controller's static entry reaches the page only while it is the current page.
TEST(LevelQualityTest, TheControllersEntryReachesTheCurrentPlayPageOnly) {
    // The static entry takes no page, so it has to find the current one itself. After leaving, the
    // same call must neither fail nor add an event, and the total stays at 1.
    InGamePage play;
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    PlaySceneHandler::SendLevelQualityLog(true);
    EXPECT_EQ(play.LevelQualityEvents().size(), 1u);
    ASSERT_TRUE(play.Leave());
    PlaySceneHandler::SendLevelQualityLog(true);
    EXPECT_EQ(play.LevelQualityEvents().size(), 1u);
}

}  // namespace
