// The game's solver handler over a play table: the level table and seeds, every ending by
// short plays on prepared boards, the two bots, and a run of plays that leaves no popup, lock
// or page change behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/rules/PriceRules.h"
#include "tests/puzzle/game/GameTable.h"
#include "tools/solver/SolverManager.h"
#include "tools/solver/ZentraSolverHandler.h"

namespace {

using game_test::GAME_MODE;
using game_test::GameTable;
using Navlor::ScreenLock;
using Navlor::ScreenMultiLock;
using Tools::Solver::Match3GameEndReason;
using Tools::Solver::SolverManager;
using Tools::Solver::ZentraSolverHandler;
using Tools::Solver::ZentraSolverResult;
using Tools::Solver::ZentraSolverSettings;
using T = Puzzle::Tile::TYPE;

// Keeps the record of each reported play in report order. The fixture shares it with the solver
// manager and hands the same object over again after a reset.
class Collector : public Tools::Solver::ISolverLogHandler {
  public:
    void OnEndGame(std::shared_ptr<const Tools::Solver::IBaseSheetData> result) override {
        // The cast gives null for any other sheet type, so onEnd relies on the handler reporting a
        // ZentraSolverResult. Storing comes first, so inside onEnd the record is already the last
        // of results.
        results.push_back(std::dynamic_pointer_cast<const ZentraSolverResult>(result));
        if (onEnd) onEnd(*results.back());
    }
    std::vector<std::shared_ptr<const ZentraSolverResult>> results;
    // Called as each play is reported, while the controller still holds its game.
    std::function<void(const ZentraSolverResult&)> onEnd;
};

// Wires a real play table to the solver: the handler drives the table's controller, the manager
// drives the handler and reports to the collector. Tests set the policy, hooks or a prepared board
// on the handler first and then call Play.
class ZentraSolverTest : public GameTable {
  protected:
    void SetUp() override {
        // The manager is a singleton, so whatever an earlier test left in it has to go before the
        // new handler is set.
        SolverManager::Instance().ResetForTests();
        Build(GAME_MODE::NORMAL);
        ZentraSolverSettings settings;
        // Level 30 is the last one with a mode; the tests use 31 as the first level past the
        // table.
        settings.lastLevelIndex = 30;
        // The allowed moves of a play are this number times the multiplier given to Play: 100 at
        // 0.2 gives 20 moves.
        settings.baseTurns = 100;
        // A play that makes no progress is cut off after this many frames; the "frame limit"
        // ending depends on it being far below the 20000 frames Play waits.
        settings.frameLimit = 120;
        handler = std::make_shared<ZentraSolverHandler>(settings);
        handler->UseController(*zentra);
        SolverManager::Instance().SetSolverHandler(handler);
        SolverManager::Instance().SetSolverLogHandler(collector);
    }
    // The manager outlives the test, so it must let go of this handler and collector before the
    // table they work on is torn down.
    void TearDown() override { SolverManager::Instance().ResetForTests(); }

    // Plays the levels to the end of the run; the records in order.
    const std::vector<std::shared_ptr<const ZentraSolverResult>>& Play(const std::string& levels, int plays = 1,
                                                                      float multiplier = 0.2f) {
        Tools::Solver::SolverSetting setting;
        setting.levels = levels;
        setting.playCount = plays;
        setting.allowedMoveMultiplier = multiplier;
        EXPECT_TRUE(SolverManager::Instance().StartSolver(setting));
        // The frame cap turns a run that never ends into a failed expectation below instead of a
        // hanging test.
        for (int frame = 0; frame < 20000 && SolverManager::Instance().IsActive(); ++frame) Frame(kBigFrame);
        EXPECT_FALSE(SolverManager::Instance().IsActive()) << "the run ends";
        Settle();
        // A reference to the collector's own vector: a second Play appends to it, so a test that
        // compares two runs takes a copy of the first.
        return collector->results;
    }
    // The result's columns as text, for comparing two plays. It relies on the time column being
    // the last one; a column added behind it would make equal plays differ.
    static std::vector<std::string> Row(const ZentraSolverResult& result) {
        auto values = result.GetValue();
        values.pop_back();  // GameSeconds: wall time
        return values;
    }

    std::shared_ptr<ZentraSolverHandler> handler;
    std::shared_ptr<Collector> collector = std::make_shared<Collector>();
};

TEST_F(ZentraSolverTest, LevelsMapToModesAndBoardSizesAndOutsideTheTableEndAtOnce) {
    const GAME_MODE modes[] = {GAME_MODE::NORMAL, GAME_MODE::BLOCK3, GAME_MODE::BOMB};
    // The modes repeat every three levels: level 1 gives index 0 (NORMAL), level 5 gives 4 % 3 = 1
    // (BLOCK3) and level 30 gives 29 % 3 = 2 (BOMB).
    for (int level = 1; level <= 30; ++level)
        EXPECT_EQ(handler->ModeOf(level), modes[(level - 1) % 3]) << level;
    for (int level : {0, -3, 31}) EXPECT_FALSE(handler->ModeOf(level).has_value()) << level;

    for (int level : {1, 2, 3}) {
        handler->StartLevel(level);
        EXPECT_EQ(zentra->BOARD_SIZE.x, Puzzle::BoardSizeOf(modes[level - 1])) << level;
        EXPECT_EQ(Puzzle::GameData::GameMode(), modes[level - 1]);
    }
    // The loop started levels on the handler directly, without the manager, so it is stopped by
    // hand before the next start.
    handler->StopSolver();

    // "-3" in a level list is the range 1-3, so -3 goes to the handler itself.
    handler->StartLevel(-3);
    // No frame runs between this start and the checks: a level without a mode must have its result
    // ready when StartSolver returns.
    handler->StartSolver();
    ASSERT_TRUE(handler->lastResult());
    EXPECT_EQ(handler->lastResult()->EndReason, Match3GameEndReason::INVALID_SOLVER);
    EXPECT_FALSE(handler->IsPlaying());
    const auto& results = Play("0,31");
    // One record for each listed level. The direct start of -3 above must not have reached the
    // collector.
    ASSERT_EQ(results.size(), 2u);
    for (const auto& result : results) {
        EXPECT_EQ(result->EndReason, Match3GameEndReason::INVALID_SOLVER);
        EXPECT_EQ(result->usedMoveCount, 0);
    }
}

TEST_F(ZentraSolverTest, ALevelAndPlayNumberReplayExactlyAndAnotherPlayIsAnotherGame) {
    EXPECT_EQ(ZentraSolverHandler::SeedOf(4, 1), ZentraSolverHandler::SeedOf(4, 1));
    EXPECT_NE(ZentraSolverHandler::SeedOf(4, 1), ZentraSolverHandler::SeedOf(4, 2));
    EXPECT_NE(ZentraSolverHandler::SeedOf(4, 1), ZentraSolverHandler::SeedOf(5, 1));
    // With the random bot the comparison covers the bot's choices as well as the blocks it is
    // offered.
    handler->SetPolicy(ZentraSolverHandler::Policy::Random);
    // Copied, not bound by reference, because the collector is cleared and filled again below.
    auto first = Play("3", 2, 0.1f);
    ASSERT_EQ(first.size(), 2u);
    // A new handler sees play 1 and 2 of the level again.
    SolverManager::Instance().ResetForTests();
    auto again = std::make_shared<ZentraSolverHandler>(handler->settings());
    again->SetPolicy(ZentraSolverHandler::Policy::Random);
    again->UseController(*zentra);
    // From here on the fixture's own handler is null; the rest of the test works through the new
    // one.
    handler.reset();
    // Without this the second run would return four records. The first two stay alive through the
    // shared pointers in the copy.
    collector->results.clear();
    SolverManager::Instance().SetSolverHandler(again);
    SolverManager::Instance().SetSolverLogHandler(collector);
    auto second = Play("3", 2, 0.1f);
    ASSERT_EQ(second.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(Row(*first[i]), Row(*second[i])) << i;
    EXPECT_NE(first[0]->Seed, first[1]->Seed);
    EXPECT_NE(Row(*first[0]), Row(*first[1]));
}

TEST_F(ZentraSolverTest, SixPlaysLeaveNoPopupLockOrPageChangeAndAddUp) {
    const auto& results = Play("1-3", 2, 0.2f);
    // Three levels with two plays each.
    ASSERT_EQ(results.size(), 6u);
    for (const auto& result : results) {
        EXPECT_EQ(result->EndReason, Match3GameEndReason::WIN) << result->levelIndex;
        EXPECT_EQ(result->initialMoveCount, 20);
        // WIN means the play lasted through its whole allowance, so the used moves equal the
        // initial 20.
        EXPECT_EQ(result->usedMoveCount, 20);
        EXPECT_EQ(result->Difficulty, "MEDIUM");
        EXPECT_EQ(result->Coins, Puzzle::PriceRules::GetClearRewardCoin(result->Score));
    }
    // The handler's sum and the controller's move count belong to the latest play, so only the
    // last record can be compared with them here.
    EXPECT_EQ(results.back()->Score, handler->TurnScoreSum()) << "the score is the sum of the turn scores";
    EXPECT_EQ(results.back()->usedMoveCount, zentra->CurrentMoveCount());
    EXPECT_EQ(Navlor::PopupManager::CurrentPopup(), nullptr);
    EXPECT_FALSE(ScreenLock::IsLock());
    EXPECT_FALSE(ScreenMultiLock::IsLock());
    EXPECT_TRUE(pageChanges.empty());
}

// Each ending from a prepared position, one turn away.
struct Ending {
    // Doubles as a switch: the test compares this text to choose the board, the bombs and the
    // lock, and the suite builds the test name from it. A renamed case must be renamed in those
    // comparisons too.
    const char* name;
    int level;  // 1 classic, 2 three blocks, 3 bombs
    Match3GameEndReason reason;
};

class ZentraSolverEndingTest : public ZentraSolverTest, public ::testing::WithParamInterface<Ending> {};

TEST_P(ZentraSolverEndingTest, EndsWithItsReason) {
    const Ending& e = GetParam();
    const std::string name = e.name;
    // Runs inside Play, once the level's own board exists, and replaces that board with the
    // position for this case.
    handler->SetPrepareBoard([this, name, e](Puzzle::View::Zentra&) {
        Settle();
        const bool classic = e.level == 1;
        const int empty = classic ? Cell(2, 2) : Cell(3, 3);
        const int second = Cell(1, 1);
        // The default position has one hole and one single NO1, so the only turn fills the board.
        // The NO4 and NO5 around it give the NO1 nothing to merge with.
        Position position{FillExcept({empty}, {T::NO4, T::NO5}), {{T::NO1}}};
        // Two holes that do not touch: the single NO1 fills one, and the remaining two-tile block
        // cannot fit into the one cell left.
        if (name == "nothing fits" || name == "a bomb at zero and nothing fits")
            position = {FillExcept({empty, second}, {T::NO4, T::NO5}), {{T::NO1}, {T::NO1, T::NO2}}};
        // An almost empty board with a second NO1 still to place, so running out of room cannot be
        // what ends this play.
        if (name == "a bomb at zero") position = {{{Cell(3, 4), T::NO4}}, {{T::NO1}, {T::NO1}}};
        // Matches both bomb cases. A count of 1 reaches zero after a single turn; when nothing
        // fits after that same turn, the expected reason is still TIME_BOMB, so the bomb takes
        // precedence over MOVE.
        if (name.find("bomb") != std::string::npos) position.bombs = {{Cell(3, 4), 1}};
        // The lock stays held for the whole play, so no turn can go on and the frame limit has to
        // end it. It is released after Play returns.
        if (name == "frame limit") ScreenLock::Lock();
        Continue(position);
    });
    ads->videoReady = true;  // the classic continue is offered, and declined
    // A multiplier of 1.0 allows 100 moves, so the play cannot end as a WIN before the prepared
    // position ends it.
    const auto& results = Play(std::to_string(e.level), 1, 1.0f);
    if (name == "frame limit") ScreenLock::Unlock();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->EndReason, e.reason);
    EXPECT_EQ(Navlor::PopupManager::CurrentPopup(), nullptr);
    EXPECT_TRUE(pageChanges.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ZentraSolverEndingTest,
    ::testing::Values(Ending{"nothing fits", 2, Match3GameEndReason::MOVE},
                      Ending{"full classic board", 1, Match3GameEndReason::MOVE},
                      Ending{"a bomb at zero", 3, Match3GameEndReason::TIME_BOMB},
                      Ending{"a bomb at zero and nothing fits", 3, Match3GameEndReason::TIME_BOMB},
                      Ending{"frame limit", 2, Match3GameEndReason::INVALID_SOLVER}),
    [](const ::testing::TestParamInfo<Ending>& info) {
        // Test names in gtest may hold only letters, digits and underscores, so "a bomb at zero"
        // becomes "a_bomb_at_zero".
        std::string n = info.param.name;
        for (char& c : n)
            if (c == ' ') c = '_';
        return n;
    });

TEST_F(ZentraSolverTest, TheRandomBotDrawsOnlyFromItsOwnSourceAndPlacesLegalBlocks) {
    int draws = 0;
    handler->SetPolicy(ZentraSolverHandler::Policy::Random);
    handler->SetBotSource([&draws](std::size_t bound) {
        ++draws;
        // A predictable index below bound: the seventh draw with five placements to choose from
        // gives 7 % 5 = 2.
        return static_cast<std::size_t>(draws) % bound;
    });
    const auto& results = Play("1-3", 1, 0.1f);
    ASSERT_EQ(results.size(), 3u);
    int turns = 0;
    for (const auto& result : results) {
        // A refused placement ends a play as INVALID_SOLVER, so a WIN shows that each drop was
        // accepted.
        EXPECT_EQ(result->EndReason, Match3GameEndReason::WIN) << "no placement was refused";
        turns += result->usedMoveCount;
    }
    // The counter runs across the three plays, as does the sum of their moves. A draw made for
    // anything but choosing a placement would break the equality.
    EXPECT_EQ(draws, turns) << "one draw a turn";
}

TEST_F(ZentraSolverTest, APlacementTheControllerRefusesEndsThePlayAsAFailedBot) {
    int turns = 0;
    // The hook sees each placement before it is dropped and may change it. Drops one and two pass
    // untouched.
    handler->SetPlacementHook([&turns](Puzzle::View::Zentra::Placement& placement) {
        // The third drop goes onto no cell at all.
        if (++turns == 3) placement.cells.clear();
    });
    const auto& results = Play("2", 1, 1.0f);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->EndReason, Match3GameEndReason::INVALID_SOLVER);
    // The refused third drop does not count as a move.
    EXPECT_EQ(results[0]->usedMoveCount, 2);
    EXPECT_EQ(Navlor::PopupManager::CurrentPopup(), nullptr);
    EXPECT_FALSE(ScreenLock::IsLock());
}

TEST_F(ZentraSolverTest, GreedyTakesTheBestImmediateScoreWithTiesToTheFirst) {
    zentra->NewGame(false);
    Settle();
    // Two NO2s beside (2, 2): a NO2 there merges them; anywhere else scores nothing.
    auto c = Cells({{2, 2}, {3, 2}, {1, 2}});
    // c[1] and c[2] hold the NO2s on either side of c[0], which stays free.
    Continue({{{c[1], T::NO2}, {c[2], T::NO2}}, {{T::NO2}}});
    const auto placements = zentra->LegalPlacements();
    // With a single legal placement any pick would be right and the check below would prove
    // nothing.
    ASSERT_GT(placements.size(), 1u);
    const std::size_t pick = ZentraSolverHandler::PickGreedy(Model(), Offers(), placements);
    EXPECT_EQ(placements[pick].cells, std::vector<int>{c[0]});
    // Nothing scores on an empty board: the first placement.
    Continue({{}, {{T::NO1}}});
    // Each placement scores zero, so the tie rule alone decides and gives index 0.
    EXPECT_EQ(ZentraSolverHandler::PickGreedy(Model(), Offers(), zentra->LegalPlacements()), 0u);
    EXPECT_EQ(ZentraSolverHandler::ParsePolicy("policy:random"), ZentraSolverHandler::Policy::Random);
    // An empty text selects the default, while a malformed one such as "policy=greedy", with the
    // wrong separator, gives no policy instead of falling back to it.
    EXPECT_EQ(ZentraSolverHandler::ParsePolicy(""), ZentraSolverHandler::Policy::Greedy);
    EXPECT_FALSE(ZentraSolverHandler::ParsePolicy("policy=greedy").has_value());
}

// Whole plays per mode through the handler, each checked as it ends; scripts/soak.sh runs
// many (TIVRA_SOAK_GAMES) in an optimised sanitizer build.
class ZentraSolverSoakTest : public ZentraSolverTest, public ::testing::WithParamInterface<int> {};

TEST_P(ZentraSolverSoakTest, EveryPlayEndsOnceAndAddsUp) {
    const int level = GetParam();
    int plays = 2;
    // An empty variable counts as unset. Text that is not a number becomes 0 through atoi and
    // fails the check below, so a mistyped count cannot pass as an empty run.
    if (const char* text = std::getenv("TIVRA_SOAK_GAMES"); text != nullptr && *text != 0) plays = std::atoi(text);
    ASSERT_GT(plays, 0);
    int faults = 0;
    int turns = 0;
    // The checks run as each play is reported because the turn scores and the controller's move
    // count still belong to that play; after the run they would describe only the last one.
    collector->onEnd = [&](const ZentraSolverResult& result) {
        turns += result.usedMoveCount;
        const bool sound = result.EndReason != Match3GameEndReason::INVALID_SOLVER &&
                           result.Score == handler->TurnScoreSum() &&
                           result.Coins == Puzzle::PriceRules::GetClearRewardCoin(result.Score) &&
                           result.usedMoveCount == zentra->CurrentMoveCount();
        // Counted besides the expectation so that the summary line printed at the end carries the
        // number of faults.
        if (!sound) ++faults;
        EXPECT_TRUE(sound) << "level " << result.levelIndex << " play " << result.TryNumber << ": "
                           << result.EndResult() << ", score " << result.Score << " of turns "
                           << handler->TurnScoreSum() << ", moves " << result.usedMoveCount << " of "
                           << zentra->CurrentMoveCount();
    };
    handler->SetPolicy(ZentraSolverHandler::Policy::Random);
    const auto& results = Play(std::to_string(level), plays, 0.3f);
    // Catches both a play that was never reported and one that was reported twice.
    EXPECT_EQ(static_cast<int>(results.size()), plays) << "each play ends once";
    // The mode is read from the first record, so an empty run prints "?" instead of indexing into
    // nothing.
    std::printf("soak solver %s: %d games, %d turns, %d faults\n", results.empty() ? "?" : results[0]->Mode.c_str(),
                static_cast<int>(results.size()), turns, faults);
    std::fflush(stdout);
}

// The names follow the three values in the instantiation below. Any further level would also be
// called "bombs" and clash, so extend both together.
std::string ModeOfLevel(const ::testing::TestParamInfo<int>& info) {
    return info.param == 1 ? "classic" : info.param == 2 ? "threeBlocks" : "bombs";
}

INSTANTIATE_TEST_SUITE_P(Modes, ZentraSolverSoakTest, ::testing::Values(1, 2, 3), ModeOfLevel);

}  // namespace
