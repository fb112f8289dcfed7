// The end of a game: its effects in order, the reward coins, the chain of result popups,
// RETRY and MAIN, the rate rule and the difficulty adaptation.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Template.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/facades/Director.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "navigation/pages/PageHandler.h"
#include "navigation/pages/PageManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/game/RatePrompt.h"
#include "puzzle/rules/DifficultyRules.h"
#include "screens/PageUtility.h"
#include "store/Wallet.h"
#include "tests/puzzle/game/GameTable.h"

namespace game_test {
namespace {

using Puzzle::DIFFICULTY;
using Puzzle::View::RatePrompt;
using T = TYPE;

// Tests here end a game in one of two ways: through play with EndByFullBoard, or by setting
// currentScore and calling ProcessEndGame directly. The first also covers the drop, the second
// reaches the scoring code without a board.
class EndGameTest : public GameTable {
  protected:
    // A classic game at `score` whose next drop fills the board.
    void EndByFullBoard(std::int32_t score) {
        // One hole is left at (2, 2) and the other visible cells alternate NO4 and NO5. The only
        // offered tile is a NO1, which equals neither, so it fills the hole without finding a
        // partner.
        int empty = Cell(2, 2);
        Continue({FillExcept({empty}, {T::NO4, T::NO5}), {{T::NO1}}, {}, score});
        // A failed ASSERT returns from this helper only, so the calling test goes on to its own
        // checks. Settle then runs the frames in which the ending and its popups play out.
        ASSERT_EQ(zentra->PlaceOfferedBlock(0, {empty}), Zentra::Success);
        Settle();
    }
    // Keeps the calls that begin with one of the names, in the order they were recorded and not in
    // the order of the names, so comparing the result also checks the sequence. A call that
    // matches two names would appear twice, so no name should be a prefix of another.
    static std::vector<std::string> Only(const std::vector<std::string>& calls,
                                         const std::vector<std::string>& names) {
        std::vector<std::string> out;
        for (const auto& call : calls)
            for (const auto& name : names)
                if (call.compare(0, name.size(), name) == 0) out.push_back(call);
        return out;
    }
};

TEST_F(EndGameTest, TheEndRunsItsEffectsInOrderOnce) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    // The coming 150 must beat this best score. The popup's record still carries the old 100,
    // while the save ends up with 150.
    Saved().bestScore = 100;
    Saved().prevScore = 90;
    std::vector<std::string> events;
    // The handlers capture a local vector by reference. The fixture's destructor drops them
    // through ClearEvents, and nothing may raise these events between the end of the test body and
    // that call.
    Zentra::OnUpdateCoin.Add(
        [&](bool a, bool b, bool c) { events.push_back(fmt::format("coin {} {} {}", a, b, c)); });
    Zentra::OnUpdateBestScore.Add([&](bool a) { events.push_back(fmt::format("best {}", a)); });
    // The answer has to be scripted before the game ends. "MAIN" is what later produces the single
    // "MainScene" page change.
    ScriptedPopup::Script("ClearPopup", std::string("MAIN"));
    // Forgets whatever NewGame recorded. The continue and the drop inside EndByFullBoard come
    // after this point, so the lists are still filtered by name below.
    analytics->calls.clear();
    achievements->calls.clear();
    clearLog->calls.clear();
    EndByFullBoard(150);

    ASSERT_EQ(analytics->events.size(), 1u);
    const auto& custom = analytics->events[0];
    EXPECT_EQ(custom.name, "customEvent");
    ASSERT_EQ(custom.values.size(), 4u);
    // MEDIUM comes from Continue, which saves that difficulty for every position.
    EXPECT_EQ(custom.values[0], "MEDIUM");
    // The seconds played vary from run to run, so only their sign is checked here. The recorded
    // text is then reused to build the expected LogEvent line.
    EXPECT_GE(std::stof(custom.values[1]), 0.0f) << "seconds played: " << custom.values[1];
    EXPECT_EQ(custom.values[2], "150");
    EXPECT_EQ(custom.values[3], "0");
    EXPECT_EQ(Only(analytics->calls, {"EndStageEvent", "LogEvent"}),
              (std::vector<std::string>{"EndStageEvent(true, -1, 0, 2147483647)",
                                        "LogEvent(customEvent, MEDIUM, " + custom.values[1] + ", 150, 0)"}))
        << "the stage closes first";
    EXPECT_EQ(Only(clearLog->calls, {"OnEndGame"}),
              (std::vector<std::string>{"OnEndGame(true, 1, 999, 150)"}));
    EXPECT_EQ(Only(achievements->calls,
                   {"EndedRound", "ReportPlay", "ReportUnder", "ReportBest", "ReportScoredOver"}),
              (std::vector<std::string>{"EndedRoundWithExactly777(150)", "ReportPlayAchievement()",
                                        "ReportPlayedBombModeSevenTime()", "ReportUnderScoreAchievement(150)",
                                        "ReportBestScore()", "ReportScoredOver7000inAllmodesinSevenDays()"}));
    EXPECT_EQ(economy, (std::vector<std::string>{"CLEAR_REWARD coin 45"}));
    EXPECT_EQ(Coins(), 45);
    EXPECT_EQ(Saved().prevScore, 150);
    EXPECT_EQ(Saved().bestScore, 150);
    EXPECT_EQ(Saved().playCount, 1);
    EXPECT_EQ(Saved().upwardMediumScoreCount, 0) << "150 is a low score";
    EXPECT_EQ(Saved().lowerScoreCount, 1);
    EXPECT_EQ(completeLevelLogs, 1);
    // A finished game must leave no board behind, or it could be continued after its reward was
    // paid.
    EXPECT_FALSE(Saved().savedBoard.has_value());
    EXPECT_FALSE(zentra->IsAvailableUndo());
    EXPECT_EQ(zentra->dailyMissionScore77, 1);
    EXPECT_EQ(zentra->dailyMissionScore333, 0);
    EXPECT_EQ(zentra->dailyMissionPlayGame3Time, 1);

    ASSERT_EQ(ScriptedPopup::Openings().size(), 1u);
    // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
    // parameter fails at the ASSERT below.
    const auto* record = std::any_cast<Zentra::EndGameRecord>(&ScriptedPopup::Openings()[0].param);
    ASSERT_NE(record, nullptr);
    // Score, the best score before this game, and coins, in that order.
    EXPECT_EQ(*record, (Zentra::EndGameRecord{150, 100, 45}));
    EXPECT_EQ(events, (std::vector<std::string>{"coin false false true", "best true"}));
    EXPECT_EQ(pageChanges, (std::vector<std::string>{"MainScene"}));

    // A second end of the same game changes nothing.
    zentra->ProcessEndGame();
    // Gives a repeated end the frames it would need to open another popup; without them the checks
    // could pass too early.
    Settle();
    EXPECT_EQ(Coins(), 45);
    EXPECT_EQ(Saved().playCount, 1);
    EXPECT_EQ(ScriptedPopup::Openings().size(), 1u);
}

// The rows stand on both sides of 60, 100, 150, 350 and 1000, and the two scores of such a pair
// earn the same coins. Scores are written straight into currentScore, so no board has to be
// played.
TEST_F(EndGameTest, RewardCoinsFollowTheScoreTableAndDoubleWithCoin2x) {
    Build(GAME_MODE::NORMAL);
    struct Row {
        std::int32_t score, coins;
    };
    const Row rows[] = {{0, 0},    {60, 21},  {61, 21},  {100, 33},   {101, 33},   {150, 45},
                        {151, 45}, {350, 85}, {351, 85}, {1000, 183}, {1001, 183}, {5000, 583}};
    // The plain pass must come first, because the Coin2x item gained for the second pass stays in
    // the wallet until the test ends.
    for (bool doubled : {false, true}) {
        if (doubled) Store::Wallet::Gain(Store::Wallet::Coin2x, 1, "test");
        for (const Row& row : rows) {
            zentra->NewGame(false);
            zentra->currentScore = row.score;
            // GetClearRewardCoin gives the undoubled amount in both passes; the doubling shows
            // only in the payout. With Coin2x a score of 150 still reports 45 here, but the wallet
            // rises by 90.
            EXPECT_EQ(zentra->GetClearRewardCoin(), row.coins) << row.score;
            // Coins pile up from row to row, so each row is judged by the difference.
            std::int64_t before = Coins();
            // "STAY" is neither RETRY nor MAIN, so the popup closes without starting a game or
            // changing the page, and the loop starts the next game itself.
            ScriptedPopup::Script("ClearPopup", std::string("STAY"));
            zentra->ProcessEndGame();
            Settle();
            EXPECT_EQ(Coins() - before, doubled ? 2 * row.coins : row.coins) << row.score;
        }
    }
}

// The result popups and what follows them.
struct Chain {
    const char* name;
    // When false, the daily mission popup comes before the result popup.
    bool missionsDone;
    bool rate;
    // What RatePopup closes with. It is a std::any so that a row can also answer with a type other
    // than bool.
    std::any rateAnswer;
    // All popups expected to open, in order; a missing or an extra one fails the row.
    std::vector<std::string> popups;
};

// WithParamInterface is mixed in because EndGameTest already brings the gtest fixture base, which
// TestWithParam would add a second time.
class PopupChainTest : public EndGameTest, public ::testing::WithParamInterface<Chain> {};

TEST_P(PopupChainTest, ResultPopupsComeInTheirChain) {
    const Chain& c = GetParam();
    Build(GAME_MODE::NORMAL);
    // The port set by the fixture reads this member on each call, so changing it after
    // construction takes effect.
    missionsAllRewarded = c.missionsDone;
    // The rate rule refuses 2 plays and accepts 3. Starting from 2, the count reaches 3 with this
    // game; starting from 0, it stays too low for the rate popup.
    Flow::Director::playCountByOneSession = c.rate ? 2 : 0;
    zentra->NewGame(false);
    Settle();
    int bests = 0;
    Zentra::OnUpdateBestScore.Add([&](bool) { ++bests; });
    ScriptedPopup::Script("DailyMissionPopup", std::any());
    ScriptedPopup::Script("ClearPopup", std::string("RETRY"));
    ScriptedPopup::Script("RatePopup", c.rateAnswer);
    // All four popups get an answer, although no row opens them all. Which ones came is decided by
    // the list of opened names.
    ScriptedPopup::Script("SendFeedbackPopup", std::any());
    int newGames = 0;
    // Subscribed after the first NewGame, so the count covers only what RETRY starts.
    Zentra::OnNewGame.Add([&] { ++newGames; });
    // A score of 400 beats the fresh save's best score, and it earns the 93 coins expected in the
    // mission record.
    EndByFullBoard(400);
    EXPECT_EQ(ScriptedPopup::OpenedNames(), c.popups);
    EXPECT_EQ(bests, 1);
    EXPECT_EQ(newGames, 1) << "RETRY starts the next game";
    EXPECT_EQ(Flow::Director::isRatePopupSaw, c.rate);
    EXPECT_EQ(randomBoxResets, 1);
    // These read the state after RETRY: the ended game has already been replaced by a running one
    // with score 0.
    EXPECT_FALSE(zentra->IsGameEnded());
    EXPECT_EQ(zentra->CurrentScore(), 0);
    EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("bgm")) << "RETRY starts the music";
    if (!c.missionsDone) {
        // With missions open, the first popup is DailyMissionPopup, so opening 0 holds its record
        // and not the result's.
        const auto* missions = std::any_cast<Zentra::DailyMissionRecord>(&ScriptedPopup::Openings()[0].param);
        ASSERT_NE(missions, nullptr);
        EXPECT_EQ((*missions)[13], 93) << "the coins close the record";
        EXPECT_EQ((*missions)[6], 1) << "dailyMissionScore77";
        EXPECT_EQ((*missions)[12], 1) << "dailyMissionPlayGame3Time";
    }
}

// Only an answer of false leads on to the feedback popup. True ends the chain, and so does the
// string "yes", which must not be taken for either boolean.
INSTANTIATE_TEST_SUITE_P(
    Chains, PopupChainTest,
    ::testing::Values(
        Chain{"cleared", true, false, std::any(), {"ClearPopup"}},
        Chain{"missions first", false, false, std::any(), {"DailyMissionPopup", "ClearPopup"}},
        Chain{"rated", true, true, std::any(true), {"ClearPopup", "RatePopup"}},
        Chain{"feedback", true, true, std::any(false), {"ClearPopup", "RatePopup", "SendFeedbackPopup"}},
        Chain{"not a boolean", true, true, std::any(std::string("yes")), {"ClearPopup", "RatePopup"}}),
    [](const ::testing::TestParamInfo<Chain>& info) {
        // gtest accepts only letters, digits and underscores in a parameter name, so "missions
        // first" becomes "missions_first".
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

TEST_F(EndGameTest, RetryWhileTheMusicPlaysRestartsItAndMainLeaves) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    // The music must already be playing, so that RETRY is tested on a restart and not on a first
    // start as in the popup chain.
    TivraModule::KVSoundHelper::PlayBGM("bgm", 0, true, false);
    Frames(2);
    int newGames = 0;
    Zentra::OnNewGame.Add([&] { ++newGames; });
    zentra->ProcessClearPopupCallBack(std::string("RETRY"));
    EXPECT_EQ(newGames, 1);
    // Half a second or so of frames lets a restart run its course; music that stopped and never
    // came back would be noticed here.
    Frames(30);
    EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("bgm"));
    zentra->ProcessClearPopupCallBack(std::string("MAIN"));
    EXPECT_EQ(newGames, 1);
    EXPECT_FALSE(TivraModule::KVSoundHelper::IsPlaying("bgm")) << "stopped at once";
    EXPECT_EQ(pageChanges, (std::vector<std::string>{"MainScene"}));
    // An unknown answer must do nothing: no new game and no second page change.
    zentra->ProcessClearPopupCallBack(std::string("ELSE"));
    EXPECT_EQ(newGames, 1);
    EXPECT_EQ(pageChanges.size(), 1u);
}

// Without a recording port, "MAIN" really changes the page: the main menu's view is made
// from its template and becomes the current page.
TEST_F(EndGameTest, MainFromTheResultReachesTheMainMenuPage) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    // The handler type and the page's template must both be registered before MAIN is answered,
    // since the page is made from them.
    engine::TemplateRegistry::RegisterComponent<Navlor::PageHandler>("PageHandler");
    engine::TemplateRegistry::RegisterTemplate(
        "MainScene", R"({"name": "MainScene", "components": [{"type": "PageHandler"}]})");
    // Takes away the recorder that the fixture's constructor set. It need not be put back, because
    // the next fixture sets its own.
    Screens::PageUtility::SetPort({});
    zentra->ProcessClearPopupCallBack(std::string("MAIN"));
    // The page appears some frames after the answer. The loop stops as soon as it is there and
    // gives up after 30 frames, which the ASSERT then reports.
    for (int i = 0; i < 30 && Navlor::PageManager::CurrentPage() == nullptr; ++i) Frames(1);
    ASSERT_NE(Navlor::PageManager::CurrentPage(), nullptr);
    EXPECT_EQ(Navlor::PageManager::CurrentPage()->GetName(), "MainScene");
    EXPECT_NE(Screens::PageUtility::PageView("MainScene"), nullptr);
    // The page manager is static, so the current page would otherwise carry over into later tests.
    Navlor::PageManager::ResetForTests();
}

// The rate rule: the conditions in order, then the counting day in the preferences. The
// fake clock stands at 2026/01/01.
struct Rate {
    const char* name;
    bool rated;
    bool saw;
    // Games played in this session; the rule needs at least 3.
    std::int32_t plays;
    bool popupOpen;
    const char* rateTime;  // null: missing
    std::int32_t rateCount;
    bool expect;
    // "NONE" is the default given to GetString, so it means that a refusal wrote no date.
    const char* timeAfter;
    std::int32_t countAfter;
};

class RateRuleTest : public EndGameTest, public ::testing::WithParamInterface<Rate> {};

TEST_P(RateRuleTest, TheRateRuleAsksAtMostThreeTimesACountingDay) {
    const Rate& r = GetParam();
    Build(GAME_MODE::NORMAL);
    auto record = Puzzle::GameData::Record();
    ASSERT_NE(record, nullptr);
    record->rated = r.rated;
    Flow::Director::isRatePopupSaw = r.saw;
    Flow::Director::playCountByOneSession = r.plays;
    // Settle lets the popup finish opening, because the row is about a popup that is already up
    // when the question is asked.
    if (r.popupOpen) {
        Navlor::PopupManager::Show("ResumePopup");
        Settle();
    }
    // A null date leaves the key unwritten. That differs from the row that stores the text "NONE",
    // although both read back the same.
    if (r.rateTime != nullptr) engine::PlayerPrefs::SetString(RatePrompt::RATE_TIME, r.rateTime);
    engine::PlayerPrefs::SetInt(RatePrompt::RATE_COUNT, r.rateCount);
    // IsShowRate does more than answer: a yes also writes the day and raises the count. It is
    // therefore called exactly once, before the preferences are read.
    EXPECT_EQ(zentra->IsShowRate(), r.expect);
    EXPECT_EQ(engine::PlayerPrefs::GetString(RatePrompt::RATE_TIME, "NONE"), r.timeAfter);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(RatePrompt::RATE_COUNT, 0), r.countAfter);
}

// On the same day a count of 2 still gives a yes and becomes 3, and 3 is refused. A past,
// malformed or impossible date starts a new counting day at 1. A stored date ahead of the clock
// does not: 2026/01/05 with 3 is refused and left untouched.
INSTANTIATE_TEST_SUITE_P(
    Rules, RateRuleTest,
    ::testing::Values(Rate{"first ever", false, false, 3, false, nullptr, 0, true, "2026/01/01", 1},
                      Rate{"rated", true, false, 3, false, nullptr, 0, false, "NONE", 0},
                      Rate{"seen this run", false, true, 3, false, nullptr, 0, false, "NONE", 0},
                      Rate{"second game", false, false, 2, false, nullptr, 0, false, "NONE", 0},
                      Rate{"popup open", false, false, 3, true, nullptr, 0, false, "NONE", 0},
                      Rate{"same day", false, false, 4, false, "2026/01/01", 2, true, "2026/01/01", 3},
                      Rate{"same day full", false, false, 4, false, "2026/01/01", 3, false, "2026/01/01", 3},
                      Rate{"next day", false, false, 4, false, "2025/12/31", 3, true, "2026/01/01", 1},
                      Rate{"malformed", false, false, 4, false, "2025-12-31", 3, true, "2026/01/01", 1},
                      Rate{"no such day", false, false, 4, false, "2025/02/30", 3, true, "2026/01/01", 1},
                      Rate{"written NONE", false, false, 4, false, "NONE", 3, true, "2026/01/01", 1},
                      Rate{"clock set back", false, false, 4, false, "2026/01/05", 3, false, "2026/01/05",
                           3}),
    [](const ::testing::TestParamInfo<Rate>& info) {
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

TEST(RatePromptDates, OnlyExactDatesOfRealDaysParse) {
    struct Case {
        const char* text;
        bool ok;
    };
    // The cases cover the leap day in 2024 and 2023, a month without a 31st, month 13, year 0, a
    // month of one digit and a trailing space. The text must fit the pattern exactly and also name
    // a real day.
    const Case cases[] = {{"2026/01/01", true},  {"2024/02/29", true},  {"2023/02/29", false},
                          {"2026/13/01", false}, {"2026/1/01", false},  {"2026/01/01 ", false},
                          {"", false},           {"abcd/ef/gh", false}, {"0000/01/01", false},
                          {"2026/04/31", false}};
    for (const Case& c : cases) EXPECT_EQ(RatePrompt::ParseDate(c.text).has_value(), c.ok) << c.text;
    // Month and day are padded to two digits, so a formatted date has the shape that ParseDate
    // accepts.
    EXPECT_EQ(RatePrompt::FormatDate({2026, 3, 7}), "2026/03/07");
}

// Counting finished medium games by score.
struct Count {
    DIFFICULTY played;
    std::int32_t score, prev;
    // In the order lower, upward medium, downward medium, higher.
    Puzzle::DifficultyCounters after;
};

class DifficultyCountTest : public EndGameTest, public ::testing::WithParamInterface<Count> {};

TEST_P(DifficultyCountTest, OnlyMediumGamesAreCountedByTheirScore) {
    const Count& c = GetParam();
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    // These fields are set after NewGame, which picks a difficulty itself and would overwrite the
    // one under test.
    Saved().prevScore = c.prev;
    zentra->currentDifficulty = c.played;
    zentra->currentScore = c.score;
    zentra->ProcessEndGame();
    Puzzle::DifficultyCounters got{Saved().lowerScoreCount, Saved().upwardMediumScoreCount,
                                   Saved().downwardMediumScoreCount, Saved().higherScoreCount};
    EXPECT_EQ(got, c.after);
    // The count compares the score with the previous one, so the previous score may be replaced
    // only afterwards.
    EXPECT_EQ(Saved().prevScore, c.score) << "replaced after the count";
}

// Up to 350 is low and above 2000 is high. Between them the previous score decides: 2000 after
// 1000 counts as upward, 2000 after 3000 as downward, and 351 after 351 counts nowhere. EASY and
// HARD games leave all four counters alone.
INSTANTIATE_TEST_SUITE_P(Scores, DifficultyCountTest,
                         ::testing::Values(Count{DIFFICULTY::MEDIUM, 350, 0, {1, 0, 0, 0}},
                                           Count{DIFFICULTY::MEDIUM, 351, 351, {0, 0, 0, 0}},
                                           Count{DIFFICULTY::MEDIUM, 2000, 1000, {0, 1, 0, 0}},
                                           Count{DIFFICULTY::MEDIUM, 2000, 3000, {0, 0, 1, 0}},
                                           Count{DIFFICULTY::MEDIUM, 2001, 0, {0, 0, 0, 1}},
                                           Count{DIFFICULTY::EASY, 100, 0, {0, 0, 0, 0}},
                                           Count{DIFFICULTY::HARD, 5000, 0, {0, 0, 0, 0}}),
                         [](const ::testing::TestParamInfo<Count>& info) {
                             // The previous score has to be part of the name, because two rows
                             // both play MEDIUM to 2000 and gtest needs distinct names.
                             return Puzzle::DifficultyName(info.param.played) + "_" +
                                    std::to_string(info.param.score) + "_after_" +
                                    std::to_string(info.param.prev);
                         });

// Each game ends at 100, a low score. Games one and two raise the low count to 2, so the third is
// EASY and the count is cleared. The EASY game is not counted, so the fourth is MEDIUM again and
// brings the count to 1.
TEST_F(EndGameTest, TwoLowMediumGamesMakeTheNextEasyThenMediumAgain) {
    Build(GAME_MODE::NORMAL);
    std::vector<DIFFICULTY> chosen;
    for (int game = 0; game < 4; ++game) {
        zentra->NewGame(false);
        chosen.push_back(zentra->currentDifficulty);
        zentra->currentScore = 100;
        zentra->ProcessEndGame();
    }
    EXPECT_EQ(chosen, (std::vector<DIFFICULTY>{DIFFICULTY::MEDIUM, DIFFICULTY::MEDIUM, DIFFICULTY::EASY,
                                               DIFFICULTY::MEDIUM}));
    EXPECT_EQ(Saved().lowerScoreCount, 1) << "cleared when EASY was chosen, then the fourth game counted";

    // A continue keeps a saved difficulty and chooses afresh for a saved -1.
    Saved().currentDifficulty = Puzzle::ToInt(DIFFICULTY::HARD);
    // Ending the last game removed the saved board, so an empty one of 5 by 5 cells is put in for
    // the continue to load.
    Saved().savedBoard = std::vector<std::int32_t>(25, 0);
    zentra->ContinueGame();
    EXPECT_EQ(zentra->currentDifficulty, DIFFICULTY::HARD);
    Saved().currentDifficulty = -1;
    // Two low games are enough for EASY, so the fresh choice can be told apart from the HARD that
    // was kept before.
    Saved().lowerScoreCount = 2;
    zentra->ContinueGame();
    EXPECT_EQ(zentra->currentDifficulty, DIFFICULTY::EASY);
    EXPECT_EQ(Saved().lowerScoreCount, 0);
}

}  // namespace
}  // namespace game_test
