// Merge rules and the turn's pivot loop: groups, the fold, chains, combos and sevens.
#include <gtest/gtest.h>

#include "foundation/diagnostics/TivraConstants.h"
#include "puzzle/rules/BlockSupply.h"
#include "puzzle/rules/MergeRules.h"
#include "puzzle/rules/TurnRules.h"
#include "tests/puzzle/BoardPicture.h"

namespace {

using Puzzle::BoardModel;
using Puzzle::GAME_MODE;
using Puzzle::MergedOrder;
using Puzzle::MergedTypeCount;
using Puzzle::MergeRules;
using Puzzle::MergeStep;
using Puzzle::OfferedBlock;
using Puzzle::TurnResult;
using Puzzle::TurnRules;
using DIR = Puzzle::ConstData::DIR;
using ROT = Puzzle::Block::ROTATION;
using TYPE = Puzzle::Tile::TYPE;
using puzzle_test::BoardFrom;
using puzzle_test::CellAt;
using puzzle_test::Picture;
using TivraModule::TivraConstants;

using Rows = std::vector<std::string>;

OfferedBlock BlockOf(std::vector<TYPE> tiles) {
    return OfferedBlock{0, std::move(tiles), ROT::A0, false};
}

// Plays one block onto the given cells of the board.
TurnResult Play(BoardModel& board, std::vector<Point> cells, std::vector<TYPE> tiles,
                Puzzle::BlockSupply* supply = nullptr) {
    std::vector<int> targets;
    for (Point p : cells) targets.push_back(board.GetTile(p.x, p.y));
    TurnResult result;
    EXPECT_EQ(TivraConstants::Success,
              TurnRules::PlayTurn(board, targets, BlockOf(std::move(tiles)), supply, result));
    return result;
}

// ---- the drop

TEST(PuzzleMergeRules, DropTargetsNeedFreeDistinctCells) {
    BoardModel board = BoardFrom({"#...#", "....#", "..3..", "....#", "#...#"});
    int a = CellAt(board, 1, 2);
    int b = CellAt(board, 1, 3);
    // b lies RU of a: a pair at A300.
    EXPECT_EQ((std::vector<int>{a, b}), MergeRules::CheckTargetBoardTile(board, {a, b}, ROT::A300));
    EXPECT_FALSE(MergeRules::CheckTargetBoardTile(board, {a, CellAt(board, 2, 2)}, ROT::A0));  // a number
    EXPECT_FALSE(MergeRules::CheckTargetBoardTile(board, {a, BoardModel::NoCell}, ROT::A0));  // off the board
    EXPECT_FALSE(MergeRules::CheckTargetBoardTile(board, {a, a}, ROT::A0));                   // chosen twice
    EXPECT_FALSE(MergeRules::CheckTargetBoardTile(board, {}, ROT::A0));
    EXPECT_FALSE(
        MergeRules::CheckTargetBoardTile(board, {a, b, CellAt(board, 0, 2)}, ROT::A0));  // no such block
    board.SetCanPlaceBlock(a, false);
    EXPECT_FALSE(MergeRules::CheckTargetBoardTile(board, {a}, ROT::A0));
    // A two-tile block at A60 covers its cell and the cell to the lower right.
    EXPECT_EQ((std::vector<int>{CellAt(board, 2, 3), CellAt(board, 3, 2)}),
              MergeRules::BlockTargets(board, CellAt(board, 2, 3), ROT::A60, 2));
}

// Free cells are not enough: a pair lands on neighbours, tile 1 where the block's rotation
// puts it beside tile 0, on every board size and on the tutorial's grid (drawn with its odd
// rows shifted).
TEST(PuzzleMergeRules, ADropMustKeepTheBlocksShape) {
    BoardModel size3 = BoardFrom({"#...#", "....#", ".....", "....#", "#...#"});
    BoardModel size5;
    size5.GenerateEmptyTiles(Point(5, 5));
    BoardModel tutorial;
    tutorial.GenerateTilesByTutorial({1, 0, 0, 1}, Point(2, 2));
    struct Case {
        const char* name;
        const BoardModel* board;
        Point first, second;
        ROT rotation;
        bool kept;
    };
    const Case cases[] = {
        {"side by side", &size3, {1, 2}, {2, 2}, ROT::A0, true},
        {"a cell between them", &size3, {1, 2}, {3, 2}, ROT::A0, false},
        {"tiles swapped", &size3, {2, 2}, {1, 2}, ROT::A0, false},
        {"swapped, turned half round", &size3, {2, 2}, {1, 2}, ROT::A180, true},
        {"down right from a shifted row", &size3, {2, 3}, {3, 2}, ROT::A60, true},
        {"a neighbour the rotation does not point at", &size3, {2, 3}, {2, 2}, ROT::A60, false},
        {"the same pair at A120", &size3, {2, 3}, {2, 2}, ROT::A120, true},
        {"size 5, side by side", &size5, {3, 4}, {4, 4}, ROT::A0, true},
        {"size 5, a cell between them", &size5, {3, 4}, {5, 4}, ROT::A0, false},
        {"size 5, two rows apart", &size5, {4, 4}, {4, 6}, ROT::A300, false},
        {"tutorial, A60 from the shifted row", &tutorial, {0, 1}, {1, 0}, ROT::A60, true},
        {"tutorial, A240", &tutorial, {1, 0}, {0, 1}, ROT::A240, true},
        {"tutorial, the pair at A0", &tutorial, {0, 1}, {1, 0}, ROT::A0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BoardModel& board = *c.board;
        const int first = CellAt(board, c.first.x, c.first.y);
        const int second = CellAt(board, c.second.x, c.second.y);
        ASSERT_TRUE(board.CanPlaceBlock(first));
        ASSERT_TRUE(board.CanPlaceBlock(second));
        auto cells = MergeRules::CheckTargetBoardTile(board, {first, second}, c.rotation);
        EXPECT_EQ(cells.has_value(), c.kept);
        // The targets the rules offer for the rotation are the kept shape itself.
        EXPECT_EQ(MergeRules::BlockTargets(board, first, c.rotation, 2) == std::vector<int>({first, second}),
                  c.kept);
        // A single tile has no shape to keep.
        EXPECT_TRUE(MergeRules::CheckTargetBoardTile(board, {first}, c.rotation));
    }
}

// Every cell, rotation and size on a board with numbers, holes and edges: the cells and the
// verdict BlockTargets and CheckTargetBoardTile give together.
TEST(PuzzleMergeRules, LegalBlockTargetsAnswerAsTheTargetsAndTheirCheck) {
    BoardModel board = BoardFrom({"#...#", "..4.#", ".2.3.", "....#", "#.5.#"});
    board.SetCanPlaceBlock(CellAt(board, 1, 3), false);
    int legal = 0;
    for (int cell = 0; cell < board.CellCount(); ++cell) {
        for (int r = 0; r < 6; ++r) {
            const auto rotation = static_cast<ROT>(r);
            for (int tiles = 0; tiles <= 2; ++tiles) {
                SCOPED_TRACE(testing::Message()
                             << "cell " << cell << " rotation " << r << " tiles " << tiles);
                auto expected = MergeRules::CheckTargetBoardTile(
                    board, MergeRules::BlockTargets(board, cell, rotation, tiles), rotation);
                int cells[2] = {-7, -7};
                const int n = MergeRules::LegalBlockTargets(board, cell, rotation, tiles, cells);
                if (!expected) {
                    EXPECT_EQ(0, n);
                    continue;
                }
                ++legal;
                EXPECT_EQ(*expected, std::vector<int>(cells, cells + n));
            }
        }
    }
    EXPECT_GT(legal, 0);
}

// ---- groups and the fold

TEST(PuzzleMergeRules, ThreeInARowWithThePivotAtOneEnd) {
    BoardModel board = BoardFrom({"#...#", "....#", ".222.", "....#", "#...#"});
    int pivot = CellAt(board, 1, 2), middle = CellAt(board, 2, 2), far = CellAt(board, 3, 2);
    std::vector<MergedOrder> group = MergeRules::FindGroup(board, pivot);
    EXPECT_EQ(
        (std::vector<MergedOrder>{{BoardModel::NoCell, pivot, 0}, {pivot, middle, 0}, {middle, far, 1}}),
        group);
    Puzzle::MergePlan plan = MergeRules::PlanMerge(board, group);
    ASSERT_EQ(2u, plan.steps.size());
    // The far tile slides into the middle one and t2 passes; the middle one into the pivot, t1.
    EXPECT_EQ(far, plan.steps[0].member);
    EXPECT_EQ(middle, plan.steps[0].target);
    EXPECT_EQ(DIR::L, plan.steps[0].dir);
    EXPECT_EQ(MergeStep::Wait::T2, plan.steps[0].wait);
    EXPECT_TRUE(plan.steps[0].emptyAfterWait);
    EXPECT_EQ(middle, plan.steps[1].member);
    EXPECT_EQ(pivot, plan.steps[1].target);
    EXPECT_EQ(MergeStep::Wait::T1, plan.steps[1].wait);
    EXPECT_FALSE(plan.steps[1].emptyAfterWait);
}

TEST(PuzzleMergeRules, ThreeInARowWithThePivotInTheMiddle) {
    BoardModel board = BoardFrom({"#...#", "....#", ".222.", "....#", "#...#"});
    Puzzle::MergePlan plan = MergeRules::PlanMerge(board, MergeRules::FindGroup(board, CellAt(board, 2, 2)));
    ASSERT_EQ(2u, plan.steps.size());
    EXPECT_EQ(CellAt(board, 2, 2), plan.steps[0].target);
    EXPECT_EQ(MergeStep::Wait::NONE, plan.steps[0].wait);  // both start together
    EXPECT_EQ(CellAt(board, 2, 2), plan.steps[1].target);
    EXPECT_EQ(MergeStep::Wait::T1, plan.steps[1].wait);
}

TEST(PuzzleMergeRules, ARingIsReachedTheLongWayUntilTheSearchMeetsItAgain) {
    // Twos around the free middle cell, pivot at (1, 1).
    BoardModel board = BoardFrom({"#...#", ".22.#", ".2.2.", ".22.#", "#...#"});
    auto at = [&](int x, int y) { return CellAt(board, x, y); };
    std::vector<MergedOrder> group = MergeRules::FindGroup(board, at(1, 1));
    EXPECT_EQ((std::vector<MergedOrder>{{BoardModel::NoCell, at(1, 1), 0},
                                        {at(1, 1), at(2, 1), 0},
                                        {at(2, 1), at(3, 2), 1},
                                        {at(3, 2), at(2, 3), 2},
                                        {at(2, 3), at(1, 3), 3},
                                        // first found at level 4, then met from (2, 1) and the pivot
                                        {at(1, 1), at(1, 2), 0}}),
              group);
}

TEST(PuzzleMergeRules, DirectionsBetweenPoints) {
    EXPECT_EQ(DIR::RU, MergeRules::GetDirectionByPT(3, {1, 1}, {2, 2}));  // shifted row
    EXPECT_EQ(DIR::LU, MergeRules::GetDirectionByPT(3, {2, 2}, {1, 3}));  // row in place
    EXPECT_EQ(DIR::MAX, MergeRules::GetDirectionByPT(3, {2, 2}, {4, 2}));
    EXPECT_EQ(DIR::LD, MergeRules::GetReverseDirection(DIR::RU));
    EXPECT_EQ(DIR::R, MergeRules::GetReverseDirection(DIR::L));
    EXPECT_EQ(DIR::MAX, MergeRules::GetReverseDirection(DIR::MAX));
    EXPECT_EQ("merge01", MergeRules::MergeSoundName(TYPE::NO2));
    EXPECT_EQ("merge06", MergeRules::MergeSoundName(TYPE::S));
    EXPECT_EQ("combo01", MergeRules::ComboSoundName(1));
}

// ---- the turn

struct GroupSizeCase {
    Rows board;
    bool merges;
};

class PuzzleMinimumGroup : public ::testing::TestWithParam<GroupSizeCase> {};

TEST_P(PuzzleMinimumGroup, ThreeCellsMerge) {
    BoardModel board = BoardFrom(GetParam().board);
    TurnResult r = Play(board, {{2, 2}}, {TYPE::NO3});
    EXPECT_EQ(GetParam().merges ? 1u : 0u, r.mergedInfos.size());
    EXPECT_EQ(GetParam().merges ? TYPE::NO4 : TYPE::NO3, board.Type(CellAt(board, 2, 2)));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PuzzleMinimumGroup,
    ::testing::Values(GroupSizeCase{{"#...#", "....#", "...3.", "....#", "#...#"}, false},
                      GroupSizeCase{{"#...#", "....#", ".3.3.", "....#", "#...#"}, true}));

TEST(PuzzleTurnRules, APlacedCellEqualToTheNextIsSkipped) {
    BoardModel board = BoardFrom({"#...#", "....#", "...4.", "....#", "#...#"});
    // Both tiles are 4s; the first is no pivot, the second collects all three.
    TurnResult r = Play(board, {{1, 2}, {2, 2}}, {TYPE::NO4, TYPE::NO4});
    ASSERT_EQ(1u, r.merges.size());
    EXPECT_EQ(CellAt(board, 2, 2), r.merges[0].pivot);
    EXPECT_EQ((std::vector<MergedTypeCount>{{TYPE::NO4, 3}}), r.mergedInfos);
    EXPECT_EQ(TYPE::NO5, board.Type(CellAt(board, 2, 2)));
    EXPECT_EQ(TYPE::EMPTY, board.Type(CellAt(board, 1, 2)));
}

TEST(PuzzleTurnRules, MergesChainOnOnePivotAndCountCombos) {
    // Around the middle: 1s at RU and R, 2s at RD and LD, 3s at L and LU.
    BoardModel board = BoardFrom({"#...#", ".31.#", ".3.1.", ".22.#", "#...#"});
    Puzzle::BlockSupply supply;
    supply.AddCanUseType(TYPE::NO1);
    supply.AddCanUseType(TYPE::NO2);
    TurnResult r = Play(board, {{2, 2}}, {TYPE::NO1}, &supply);
    EXPECT_EQ((std::vector<MergedTypeCount>{{TYPE::NO1, 3}, {TYPE::NO2, 3}, {TYPE::NO3, 3}}), r.mergedInfos);
    ASSERT_EQ(3u, r.merges.size());
    for (int k = 0; k < 3; ++k) EXPECT_EQ(k, r.merges[static_cast<std::size_t>(k)].combo);
    EXPECT_EQ(TYPE::NO4, board.Type(CellAt(board, 2, 2)));
    EXPECT_EQ(1u, board.GetPlacedTile().size());
    EXPECT_EQ((3 + 6 + 9) * 6, r.turnScore);
    EXPECT_EQ(TYPE::NO3, r.LastMergedType());
    // The made numbers join the supply's numbers in use.
    EXPECT_EQ((std::vector<TYPE>{TYPE::NO1, TYPE::NO2, TYPE::NO3, TYPE::NO4}), supply.CanUseTypes());
}

TEST(PuzzleTurnRules, TheFirstTileMergesIntoTheSecondTilesNumberAndHandsOver) {
    // Placing 2 at (1, 2) and 3 at (3, 2): the 2 merges with the 2s into a 3, which then
    // joins the second tile's group of 3s.
    BoardModel board = BoardFrom({"#...#", "2...#", "2.3..", "....#", "#...#"});
    TurnResult r = Play(board, {{1, 2}, {3, 2}}, {TYPE::NO2, TYPE::NO3});
    EXPECT_EQ((std::vector<MergedTypeCount>{{TYPE::NO2, 3}, {TYPE::NO3, 3}}), r.mergedInfos);
    ASSERT_EQ(2u, r.merges.size());
    EXPECT_EQ(CellAt(board, 3, 2), r.merges[1].pivot);
    EXPECT_EQ(1, r.merges[1].combo);
    EXPECT_EQ((6 + 9) * 2, r.turnScore);
    EXPECT_EQ(TYPE::NO4, board.Type(CellAt(board, 3, 2)));
}

TEST(PuzzleTurnRules, ThreeSixesMakeASevenThatStays) {
    BoardModel board = BoardFrom({"#...#", "....#", ".66..", "....#", "#...#"});
    TurnResult r = Play(board, {{3, 2}}, {TYPE::NO6});
    EXPECT_FALSE(r.merges[0].outcome.exploded);
    EXPECT_EQ(TYPE::S, board.Type(CellAt(board, 3, 2)));
    EXPECT_EQ(18, r.turnScore);
}

TEST(PuzzleTurnRules, MergedSevensClearTheSevenAndItsNumberedRing) {
    // Sevens at RU and R of the middle; the rest of the ring holds 3, 5 (armed) and 6.
    BoardModel board = BoardFrom({"#...#", "6.7.#", "...7.", ".53.#", "#..7#"});
    board.SetBomb(CellAt(board, 1, 1), 4, true);
    TurnResult r = Play(board, {{2, 2}}, {TYPE::S});
    ASSERT_EQ(1u, r.merges.size());
    EXPECT_TRUE(r.merges[0].outcome.exploded);
    EXPECT_EQ(0, r.merges[0].bombCells);  // the bomb sat on the ring, not in the group
    EXPECT_EQ((Rows{"#...#", "6...#", ".....", "....#", "#..7#"}), Picture(board));
    EXPECT_FALSE(board.IsHaveBomb(CellAt(board, 1, 1)));
    EXPECT_EQ(3 + 5, r.explosionScore);  // the ring goes straight to the score
    EXPECT_EQ(42, r.turnScore);
    EXPECT_TRUE(r.merges[0].outcome.made == TYPE::EMPTY);
}

TEST(PuzzleTurnRules, BombsInMergedGroupsTripleTheScore) {
    BoardModel board = BoardFrom({"#...#", "....#", ".44..", ".11.#", "#...#"});
    board.SetBomb(CellAt(board, 1, 2), 5, true);
    board.SetBomb(CellAt(board, 2, 2), 5, true);
    board.SetBomb(CellAt(board, 2, 1), 5, true);
    // The 1s (one bomb) merge first, the smaller number; then the 4s (two bombs).
    TurnResult r = Play(board, {{3, 2}, {3, 1}}, {TYPE::NO4, TYPE::NO1});
    ASSERT_EQ(2u, r.merges.size());
    EXPECT_EQ(3, r.explosionBombCount);
    EXPECT_EQ((3 + 12) * 27, r.turnScore);
    // Each merge adds the turn's running count to the saved total: 1, then 3.
    EXPECT_EQ(1, r.merges[0].runningBombCount);
    EXPECT_EQ(3, r.merges[1].runningBombCount);
    EXPECT_EQ(4, r.RemovedBombTotalIncrement());
}

TEST(PuzzleTurnRules, ASevenAtTheEdgeExplodesWithTheRingThatExists) {
    BoardModel board = BoardFrom({"#77.#", "....#", ".....", "....#", "#...#"});
    TurnResult r = Play(board, {{3, 4}}, {TYPE::S});
    ASSERT_EQ(1u, r.merges.size());
    const Puzzle::ExplosionResult& e = r.merges[0].outcome.explosion;
    int missing = 0;
    for (int cell : e.ring) missing += cell == BoardModel::NoCell ? 1 : 0;
    EXPECT_EQ(3, missing);  // RU, R and LU lie off the board
    EXPECT_EQ(0u, board.GetPlacedTile().size());
}

TEST(PuzzleTurnRules, RefusesCellsThatCannotTakeTheBlock) {
    BoardModel board = BoardFrom({"#...#", "....#", "..5..", "....#", "#...#"});
    TurnResult r;
    EXPECT_EQ(TivraConstants::Fail,
              TurnRules::PlayTurn(board, {CellAt(board, 2, 2)}, BlockOf({TYPE::NO2}), nullptr, r));
    EXPECT_EQ(TivraConstants::Fail,
              TurnRules::PlayTurn(board, {CellAt(board, 1, 2)}, BlockOf({TYPE::NO2, TYPE::NO3}), nullptr, r));
    EXPECT_EQ(TYPE::NO5, board.Type(CellAt(board, 2, 2)));
    EXPECT_EQ(1u, board.GetPlacedTile().size());
}

// ---- the continue's explosion

class PuzzleResumeExplosion : public puzzle_test::RandomScript {};

TEST_F(PuzzleResumeExplosion, ClearsTheRingWhateverItHoldsAndScoresNothing) {
    BoardModel board = BoardFrom({"#...#", ".77.#", "2.3.4", ".56.#", "#...#"});
    engine::Random::ScriptInts({12});  // index 0 is hidden: one draw
    int cell = MergeRules::PickResumeCell(board);
    EXPECT_EQ(CellAt(board, 2, 2), cell);
    Puzzle::ExplosionResult e;
    ASSERT_EQ(TivraConstants::Success, MergeRules::ExplodeMAXType(board, cell, true, e));
    EXPECT_EQ(0, e.scoreAdded);
    EXPECT_EQ((Rows{"#...#", "....#", "2...4", "....#", "#...#"}), Picture(board));
}

}  // namespace
