// Achievements through the facade with the real reports installed: the list reports and
// their one event, the counters they read, the single reports, the seven-day window and
// the reset after a sign-out.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/facades/FlowFacades.h"
#include "flow/progression/AchievementService.h"
#include "flow/progression/ProgressionModule.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "platform/data/ContextPool.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/foundation/time/TimeTestSupport.h"

namespace {

using engine::PlayerPrefs;
using Flow::AchievementHandler;
using Flow::AchievementService;
using Puzzle::GAME_MODE;
using Puzzle::GameData;
using TivraModule::TivraConstants;
using Indexes = std::vector<std::int32_t>;

// Records what the achievement reports send, in two places: the indexes go to reported and the
// completion events are counted in raised. Both keep growing until Clear, so a test with several
// steps clears them between steps.
class AchievementTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox_.InstallDoubles();
        auto store = std::make_unique<engine::MemoryPrefsStore>();
        // The plain pointer is taken before ownership moves to PlayerPrefs. It stays usable until
        // TearDown installs a null store.
        store_ = store.get();
        PlayerPrefs::Install(std::move(store));
        // Facades are reset before InstallNow puts the real reports in, so a test starts from this
        // installation and not from one left by an earlier test.
        Flow::ResetFacadesForTests();
        TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
        auto root = std::make_shared<Data::Root>();
        root->gameData = std::make_shared<Data::GameData>();
        root->gameData->key = "SaveData";
        Puzzle::Root::SetStaticInstance(root);
        GameData::SetGameMode(GAME_MODE::NORMAL);
        Flow::ProgressionModule::InstallNow();
        // The sign carries the callback flag: index 1 with the event is stored as -1, without it
        // as 1. This works for positive indexes only, as 0 has no negative. Both this lambda and
        // the next capture the fixture, so neither may be called after it is gone.
        AchievementHandler::SetReportObserver([this](std::int32_t index, bool withCallback) {
            reported.push_back(withCallback ? -index : index);
        });
        AchievementHandler::OnAchiementCompleted.Add([this] { ++raised; });
    }
    void TearDown() override {
        Flow::ResetFacadesForTests();
        TivraPlatform::ContextPool::Reset();
        PlayerPrefs::Install(nullptr);
    }

    void Clear() {
        reported.clear();
        raised = 0;
    }
    // Local wall time (UTC+9).
    void SetLocal(int year, int month, int day, int hour = 12) {
        // The fake clock takes UTC, nine hours behind local time. SetLocal(2024, 3, 24, 0)
        // therefore sets 23 March 15:00 UTC, which matters for checks made around local midnight.
        clock_->SetUtcNow(time_test::Utc(year, month, day, hour) - std::chrono::hours(9));
    }
    static void SetMode(GAME_MODE mode) { GameData::SetGameMode(mode); }
    bool ErrorLines() const { return !sandbox_.reporter->Texts(TivraModule::LogLevel::Error).empty(); }

    // 03:00 UTC is 12:00 local time on 16 March 2024, the day the seven-day test expects to find
    // stored.
    engine::ScopedFakeClock clock_{time_test::Utc(2024, 3, 16, 3), std::chrono::hours(9)};
    foundation_doubles::LoggerSandbox sandbox_;
    engine::MemoryPrefsStore* store_ = nullptr;
    // Indexes reported in order; those reported with the event are negative.
    Indexes reported;
    int raised = 0;
};

// One row of the list-report table: setup prepares the data, report returns a status code, and
// indexes holds the exact expected order. An empty list also means that no event is expected.
struct ListCase {
    const char* name;
    std::function<void()> setup;
    std::function<std::int32_t()> report;
    Indexes indexes;
};

TEST_F(AchievementTest, ListReportsGiveEveryReachedIndexAndOneEvent) {
    // Looks the pointer up when a setup runs, after ResetForTests, instead of keeping the one that
    // was current when the table was built.
    auto classic = [] { return GameData::blockNormalMode; };
    // A report gives every index whose threshold is reached, not just the highest: 20 wastebaskets
    // give 26, 27 and 28, while 5 gives 26 and 4 gives none. In the make cases the slot in
    // makeCount is the number minus 2, so seven uses slot 5, five uses slot 3 and two uses slot 0.
    // Score lists depend on the current mode.
    const std::vector<ListCase> cases = {
        {"wastebasket 20",
         [] {},
         [] { return AchievementHandler::ReportWastebasketAchievement(20); },
         {26, 27, 28}},
        {"wastebasket 4", [] {}, [] { return AchievementHandler::ReportWastebasketAchievement(4); }, {}},
        {"wastebasket 5", [] {}, [] { return AchievementHandler::ReportWastebasketAchievement(5); }, {26}},
        {"undo 10", [] {}, [] { return AchievementHandler::ReportUndoAchievement(10); }, {42, 43}},
        {"hammer 20", [] {}, [] { return AchievementHandler::ReportHammerAchievement(20); }, {45, 46, 47}},
        {"three-block score 1000000",
         [] { SetMode(GAME_MODE::BLOCK3); },
         [] { return AchievementHandler::ReportScoreAchievement(1000000); },
         {48, 49, 50, 51, 52, 53, 54}},
        {"classic score 3000",
         [] { SetMode(GAME_MODE::NORMAL); },
         [] { return AchievementHandler::ReportScoreAchievement(3000); },
         {33, 34}},
        {"classic score 999",
         [] { SetMode(GAME_MODE::NORMAL); },
         [] { return AchievementHandler::ReportScoreAchievement(999); },
         {}},
        {"bomb score 1000000",
         [] { SetMode(GAME_MODE::BOMB); },
         [] { return AchievementHandler::ReportScoreAchievement(1000000); },
         {57, 58, 59, 60, 61, 62, 63}},
        {"the 100th seven",
         [&] { (*classic()->makeCount)[5] = 100; },
         [] { return AchievementHandler::ReportMakeAchievement(7); },
         {23, 24}},
        {"ten twos",
         [&] { (*classic()->makeCount)[0] = 10; },
         [] { return AchievementHandler::ReportMakeAchievement(2); },
         {8}},
        {"a thousand fives",
         [&] { (*classic()->makeCount)[3] = 1000; },
         [] { return AchievementHandler::ReportMakeAchievement(5); },
         {17, 18, 19}},
        {"500 games",
         [&] { classic()->playCount = 500; },
         [] { return AchievementHandler::ReportPlayAchievement(); },
         {29, 30}},
        {"777 explosions",
         [&] { classic()->explosion7Count = 777; },
         [] { return AchievementHandler::ReportExplosion7Achievement(); },
         {40, 41}},
        {"99 explosions",
         [&] { classic()->explosion7Count = 99; },
         [] { return AchievementHandler::ReportExplosion7Achievement(); },
         {}},
    };
    for (const ListCase& c : cases) {
        // Old counts are removed and the classic mode restored before the setup runs, so a row
        // needs to state only what differs.
        GameData::ResetForTests();
        SetMode(GAME_MODE::NORMAL);
        c.setup();
        Clear();
        EXPECT_EQ(c.report(), TivraConstants::Success) << c.name;
        EXPECT_EQ(reported, c.indexes) << c.name;
        // The event is raised once per report however many indexes it gives: the seven indexes for
        // a score of 1000000 still count as one.
        EXPECT_EQ(raised, c.indexes.empty() ? 0 : 1) << c.name;
    }
}

TEST_F(AchievementTest, MakeReportsCheckTheNumberMade) {
    (*GameData::blockNormalMode->makeCount)[5] = 1000;
    // Numbers below 2 would fall before the first slot of makeCount, so they must be turned away
    // with one logged error. The smallest int is written as a subtraction because 2147483648 does
    // not fit in an int.
    for (int target : {1, 0, -2147483647 - 1}) {
        sandbox_.reporter->Clear();
        Clear();
        AchievementHandler::ReportMakeAchievement(target);
        EXPECT_TRUE(reported.empty()) << target;
        EXPECT_EQ(sandbox_.reporter->Texts(TivraModule::LogLevel::Error).size(), 1u) << "the assertion";
    }
    // Numbers above 7 report nothing, but unlike the low ones they are not logged as errors. The
    // largest int checks that the upper limit is tested before the number is used as a slot.
    for (int target : {8, 2147483647}) {
        sandbox_.reporter->Clear();
        AchievementHandler::ReportMakeAchievement(target);
        EXPECT_TRUE(reported.empty()) << target;
        EXPECT_FALSE(ErrorLines()) << target;
    }
    // Clear is not called in the second loop, so this covers both high numbers together with the
    // last low one.
    EXPECT_EQ(raised, 0);
}

// The bomb counts are larger than the classic ones, so reading the wrong mode would add indexes.
// With the classic data, 100 games give 29, 100 explosions give 40 and ten threes give 11,
// whichever mode is current.
TEST_F(AchievementTest, PlayExplosionAndMakeReportsReadClassicCountsInEveryMode) {
    auto& classic = *GameData::blockNormalMode;
    auto& bomb = *GameData::blockBombMode;
    classic.playCount = 100;
    classic.explosion7Count = 100;
    (*classic.makeCount)[1] = 10;
    bomb.playCount = 1000;
    bomb.explosion7Count = 777;
    (*bomb.makeCount)[1] = 1000;
    for (GAME_MODE mode : {GAME_MODE::NORMAL, GAME_MODE::BLOCK3, GAME_MODE::BOMB}) {
        SetMode(mode);
        Clear();
        AchievementHandler::ReportPlayAchievement();
        AchievementHandler::ReportExplosion7Achievement();
        AchievementHandler::ReportMakeAchievement(3);
        EXPECT_EQ(reported, (Indexes{29, 40, 11})) << static_cast<int>(mode);
        // Three separate reports, one event each; the single event is per report and is not merged
        // across them.
        EXPECT_EQ(raised, 3);
    }
}

// The tutorial index is reported without the callback, so it stays positive and raises nothing.
// Rate and combo are reported with it, so they are negative and raise one event. The combo number
// does not affect the result, as 0 and 5 give the same index, and the best score reports no index.
TEST_F(AchievementTest, SingleReportsRaiseTheEventAsTheirKindSays) {
    struct Case {
        const char* name;
        std::function<void()> report;
        Indexes reported;
        int raised;
    };
    const std::vector<Case> cases = {
        {"tutorial",
         [] { AchievementHandler::ReportTutorialAchievement(); },
         {AchievementService::TutorialIndex},
         0},
        {"rate", [] { AchievementHandler::ReportRateAchievement(); }, {-AchievementService::RateIndex}, 1},
        {"combo 0",
         [] { AchievementHandler::ReportComboAchievement(0); },
         {-AchievementService::ComboIndex},
         1},
        {"combo 5",
         [] { AchievementHandler::ReportComboAchievement(5); },
         {-AchievementService::ComboIndex},
         1},
        {"best score", [] { AchievementHandler::ReportBestScore(); }, {}, 0},
    };
    for (const Case& c : cases) {
        Clear();
        c.report();
        EXPECT_EQ(reported, c.reported) << c.name;
        EXPECT_EQ(raised, c.raised) << c.name;
    }
    // Nobody listening: reported, nothing raised, nothing fails.
    AchievementHandler::OnAchiementCompleted.Clear();
    Clear();
    EXPECT_EQ(AchievementHandler::ReportRateAchievement(), TivraConstants::Success);
    EXPECT_TRUE(AchievementHandler::ReportAchievement(1, true));
    // The indexes are still negative: the callback flag is passed on even when no listener is
    // attached, and the calls still return success.
    EXPECT_EQ(reported, (Indexes{-AchievementService::RateIndex, -1}));
}

// Each threshold is tried at its value and one step short of it, then with the value met in a
// wrong mode. That separates the two conditions, so a failing row shows which one broke.
TEST_F(AchievementTest, BombAndUnderScoreReportsNeedTheirModeAndThreshold) {
    struct Case {
        const char* name;
        GAME_MODE mode;
        std::function<void(GameData::BlockData& bomb)> setup;
        std::function<void()> report;
        std::int32_t index;  // 0: nothing
    };
    using S = AchievementService;
    auto none = [](GameData::BlockData&) {};
    // These helpers return lambdas that hold the number by value, since the returned function runs
    // long after the helper's own parameter is gone.
    auto sevens = [](int n) { return [n](GameData::BlockData& b) { (*b.makeCount)[5] = n; }; };
    auto plays = [](int n) { return [n](GameData::BlockData& b) { b.playCount = n; }; };
    auto removed = [](int n) { return [n](GameData::BlockData& b) { b.totalRemoveBombCount = n; }; };
    auto madeSeven = [] { AchievementHandler::ReportMadeSeven10TimeinBombMode(); };
    auto played = [] { AchievementHandler::ReportPlayedBombModeSevenTime(); };
    auto removal = [] { AchievementHandler::ReportRemoved7BombinOndeRoundinBombMode(); };
    auto exactly = [](int score) { return [score] { AchievementHandler::EndedRoundWithExactly777(score); }; };
    auto under = [](int score) {
        return [score] { AchievementHandler::ReportUnderScoreAchievement(score); };
    };
    // The bomb thresholds are ten sevens, seven games and seven removed bombs, while the 777 score
    // must match exactly, so 778 gives nothing. The low-score report accepts 0 to 10 points here,
    // refuses 11 in classic, and uses a different index in each mode.
    const std::vector<Case> cases = {
        {"ten sevens", GAME_MODE::BOMB, sevens(10), madeSeven, S::MadeSeven10TimeInBombModeIndex},
        {"nine sevens", GAME_MODE::BOMB, sevens(9), madeSeven, 0},
        {"ten sevens in classic", GAME_MODE::NORMAL, sevens(10), madeSeven, 0},
        {"seven games", GAME_MODE::BOMB, plays(7), played, S::PlayedBombModeSevenTimeIndex},
        {"six games", GAME_MODE::BOMB, plays(6), played, 0},
        {"seven games in three blocks", GAME_MODE::BLOCK3, plays(7), played, 0},
        {"seven bombs", GAME_MODE::BOMB, removed(7), removal, S::Removed7BombInOneRoundIndex},
        {"six bombs", GAME_MODE::BOMB, removed(6), removal, 0},
        {"seven bombs in classic", GAME_MODE::NORMAL, removed(7), removal, 0},
        {"777 points", GAME_MODE::BOMB, none, exactly(777), S::Exactly777Index},
        {"778 points", GAME_MODE::BOMB, none, exactly(778), 0},
        {"777 classic points", GAME_MODE::NORMAL, none, exactly(777), 0},
        {"10 classic points", GAME_MODE::NORMAL, none, under(10), S::UnderScoreNormalIndex},
        {"11 classic points", GAME_MODE::NORMAL, none, under(11), 0},
        {"0 three-block points", GAME_MODE::BLOCK3, none, under(0), S::UnderScoreBlock3Index},
        {"10 bomb points", GAME_MODE::BOMB, none, under(10), S::UnderScoreBombIndex},
    };
    for (const Case& c : cases) {
        GameData::ResetForTests();
        // The setup fills the bomb data even for rows played in another mode. "Ten sevens in
        // classic" thus has its count in place, and only the current mode keeps it from being
        // reported.
        c.setup(*GameData::blockBombMode);
        SetMode(c.mode);
        Clear();
        c.report();
        // A reported index is expected negative, because these reports go out with the event. The
        // 0 in a row stands for an empty list and no event.
        EXPECT_EQ(reported, c.index == 0 ? Indexes{} : Indexes{-c.index}) << c.name;
        EXPECT_EQ(raised, c.index == 0 ? 0 : 1) << c.name;
    }
}

// A shared index would let one achievement complete another. Being above 63 keeps the single
// indexes clear of the list indexes used in these tests, which end there, and the inner loop
// compares the singles with one another, starting at i + 1 so that a pair is checked once.
TEST_F(AchievementTest, TheSingleIndexesAreDistinctFromEveryListIndex) {
    using S = AchievementService;
    const Indexes singles = {S::TutorialIndex,
                             S::RateIndex,
                             S::ComboIndex,
                             S::UnderScoreNormalIndex,
                             S::UnderScoreBlock3Index,
                             S::UnderScoreBombIndex,
                             S::MadeSeven10TimeInBombModeIndex,
                             S::PlayedBombModeSevenTimeIndex,
                             S::Removed7BombInOneRoundIndex,
                             S::Exactly777Index,
                             S::ScoredOver7000InSevenDaysIndex};
    for (std::size_t i = 0; i < singles.size(); ++i) {
        EXPECT_GT(singles[i], 63) << "the bomb score list ends at 63";
        for (std::size_t j = i + 1; j < singles.size(); ++j) EXPECT_NE(singles[i], singles[j]);
    }
}

// The first check stores the local day and reports nothing. Later checks compare today with that
// day and need at least 7000 points in all three modes. The steps build on one another: the stored
// day, the clock and the scores carry over from one part to the next.
TEST_F(AchievementTest, TheSevenDayScoreCountsFromTheFirstCheck) {
    auto bestScores = [](int classic, int block3, int bomb) {
        GameData::blockNormalMode->bestScore = classic;
        GameData::block3Mode->bestScore = block3;
        GameData::blockBombMode->bestScore = bomb;
    };
    const Indexes reachedIt = {-AchievementService::ScoredOver7000InSevenDaysIndex};
    // The scores already qualify before the first check, so the empty result below can only come
    // from the missing start day.
    bestScores(7000, 7000, 7000);
    const int saves = store_->SaveCount();
    EXPECT_EQ(AchievementHandler::ReportScoredOver7000inAllmodesinSevenDays(), TivraConstants::Success);
    EXPECT_TRUE(reported.empty()) << "the first check only stores the day";
    EXPECT_EQ(PlayerPrefs::GetString("achievement_7_day"), "2024/03/16");
    EXPECT_GT(store_->SaveCount(), saves);

    struct Case {
        int day;
        int hour;
        int classic, block3, bomb;
        bool reported;
    };
    // The last day that counts is the 23rd, seven days after the 16th, even at 23:00; the 24th is
    // too late from 00:00 on. Whole local days are compared, not hours. A score of exactly 7000 is
    // enough, but 6999 or 0 in a single mode is not, and huge scores do not help after the window
    // closes.
    const std::vector<Case> cases = {
        {16, 23, 7000, 7000, 7000, true},     {20, 1, 9000, 7000, 12000, true},
        {23, 23, 7000, 7000, 7000, true},     {23, 12, 6999, 7000, 7000, false},
        {23, 12, 7000, 7000, 0, false},       {24, 0, 7000, 7000, 7000, false},
        {30, 12, 99999, 99999, 99999, false},
    };
    for (const Case& c : cases) {
        // The final row leaves the clock on 30 March and the scores at 99999. The steps after this
        // loop depend on both.
        SetLocal(2024, 3, c.day, c.hour);
        bestScores(c.classic, c.block3, c.bomb);
        Clear();
        AchievementHandler::ReportScoredOver7000inAllmodesinSevenDays();
        EXPECT_EQ(reported, c.reported ? reachedIt : Indexes{}) << "day " << c.day;
        EXPECT_EQ(PlayerPrefs::GetString("achievement_7_day"), "2024/03/16") << "never restarted";
    }

    // An unreadable day is treated as absent: today is stored and nothing is reported.
    for (const char* stored : {"16.03.2024", "2024/3/16", "2024/02/30", "2024/03/16 00:00:00"}) {
        // The stored text has to match the year/month/day form exactly: a different order, a
        // missing leading zero, a date that does not exist and a trailing time are each refused
        // with a warning. The clock still stands at 30 March, so that day replaces them.
        PlayerPrefs::SetString("achievement_7_day", stored);
        sandbox_.reporter->Clear();
        Clear();
        EXPECT_EQ(AchievementHandler::ReportScoredOver7000inAllmodesinSevenDays(), TivraConstants::Success);
        EXPECT_TRUE(reported.empty()) << stored;
        EXPECT_EQ(PlayerPrefs::GetString("achievement_7_day"), "2024/03/30") << stored;
        EXPECT_FALSE(sandbox_.reporter->Texts(TivraModule::LogLevel::Warning).empty()) << stored;
    }
    // The last bad value was replaced by 30 March, which is also today, so zero days have passed
    // and the scores of 99999 qualify at once.
    Clear();
    AchievementHandler::ReportScoredOver7000inAllmodesinSevenDays();
    EXPECT_EQ(reported, reachedIt) << "the window now starts at the stored day";
}

// Fills all three modes with values unlike the defaults and saves them, so that the checks can
// tell a real reset from data that was never there. The result is then examined twice, in memory
// and as read back from the store.
TEST_F(AchievementTest, TheResetSavesThreeFreshModesAndClearsTheRatedFlag) {
    auto record = GameData::Record();
    ASSERT_NE(record, nullptr);
    record->rated = true;
    for (GAME_MODE mode : {GAME_MODE::NORMAL, GAME_MODE::BLOCK3, GAME_MODE::BOMB}) {
        // Selecting a mode makes saveData refer to that mode's block, so the assignments and
        // SaveBlock below act on a different block in each pass.
        SetMode(mode);
        GameData::saveData->playCount = 12;
        GameData::saveData->bestScore = 9000;
        GameData::saveData->currentDifficulty = 3;
        (*GameData::saveData->makeCount)[5] = 40;
        GameData::saveData->savedBoard = std::vector<std::int32_t>{1, 2, 3};
        GameData::SaveBlock();
    }
    // Placed before the reset to show that the start day of the seven-day window survives it.
    PlayerPrefs::SetString("achievement_7_day", "2024/03/10");
    // Leaves a mode other than classic selected, so the later check for NORMAL proves that the
    // reset switched it.
    SetMode(GAME_MODE::BOMB);

    EXPECT_EQ(AchievementHandler::ResetAchievementData(), TivraConstants::Success);

    // Comparing the JSON text with that of a default block covers the written fields at once, so
    // the test need not name each of them.
    const std::string fresh = GameData::ToJsonText(GameData::BlockData{});
    for (const auto& mode : {GameData::blockNormalMode, GameData::block3Mode, GameData::blockBombMode}) {
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(GameData::ToJsonText(*mode), fresh);
    }
    EXPECT_EQ(GameData::gameMode, GAME_MODE::NORMAL);
    // The current block must be the new classic one. If saveData still pointed to an old block,
    // later play would be written to data that is no longer used.
    EXPECT_EQ(GameData::saveData, GameData::blockNormalMode);
    EXPECT_EQ(PlayerPrefs::GetString("achievement_7_day"), "2024/03/10");

    // What was saved: a new holder reads it back from the store.
    EXPECT_EQ(store_->UnsavedWrites(), 0);
    // A new root holds no record in memory, so what Record returns next must come from the store
    // and not from the object changed above.
    auto reloaded = std::make_shared<Data::Root>();
    reloaded->gameData = std::make_shared<Data::GameData>();
    reloaded->gameData->key = "SaveData";
    Puzzle::Root::SetStaticInstance(reloaded);
    auto saved = GameData::Record();
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(saved->rated);
    // The record keeps each mode as its own JSON text, which is why a plain string comparison
    // works here.
    EXPECT_EQ(saved->BlockNormalMode, fresh);
    EXPECT_EQ(saved->Block3Mode, fresh);
    EXPECT_EQ(saved->BlockBombMode, fresh);
    // Drops the blocks in memory before loading, so the values below are parsed from the saved
    // text. The play count is back from 12 to 0, and the difficulty from 3 to -1, the value of a
    // fresh block.
    GameData::ResetForTests();
    GameData::LoadAllBlockMode();
    EXPECT_EQ(GameData::blockBombMode->playCount, 0);
    EXPECT_EQ(GameData::blockNormalMode->currentDifficulty, -1);
}

// The new root has no game data, so there is no record to reset. The play count of 5 shows that
// this is noticed before the blocks are replaced; otherwise progress in memory would be lost
// although the call returned Fail. The failure is also logged as an error.
TEST_F(AchievementTest, WithoutASavedRecordTheResetFailsAndChangesNothing) {
    GameData::blockNormalMode->playCount = 5;
    Puzzle::Root::ResetForTests();
    Puzzle::Root::SetStaticInstance(std::make_shared<Data::Root>());
    EXPECT_EQ(AchievementHandler::ResetAchievementData(), TivraConstants::Fail);
    EXPECT_EQ(GameData::blockNormalMode->playCount, 5);
    EXPECT_TRUE(ErrorLines());
}

}  // namespace
