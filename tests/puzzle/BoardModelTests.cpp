// The board model: grid shape, neighbours, fit and room queries, bombs and snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "foundation/diagnostics/TivraConstants.h"
#include "puzzle/rules/BoardModel.h"
#include "puzzle/rules/TurnRules.h"
#include "tests/puzzle/BoardPicture.h"

namespace {

using Puzzle::BoardModel;
using Puzzle::GAME_MODE;
using Puzzle::OfferedBlock;
using Puzzle::Tile;
using Puzzle::TurnRules;
using DIR = Puzzle::ConstData::DIR;
using ROT = Puzzle::Block::ROTATION;
using TYPE = Tile::TYPE;
using puzzle_test::BoardFrom;
using puzzle_test::CellAt;
using TivraModule::TivraConstants;

// ---- grid

struct GridCase {
    int n;
    // This is 2n - 1, the length of the middle row, so n = 3 gives a 5 x 5 square.
    int width;
    // The hexagon holds 3n(n - 1) + 1 cells. For n = 3 that is 19 of the 25 cells in the square,
    // and the other six are hidden.
    int playable;
    std::vector<int> rowLengths;  // playable cells per row, bottom first
};

class PuzzleBoardGrid : public ::testing::TestWithParam<GridCase> {};

TEST_P(PuzzleBoardGrid, SizeGivesTheSquareGridWithTheHexagonInside) {
    const GridCase& c = GetParam();
    BoardModel board;
    ASSERT_EQ(TivraConstants::Success, board.GenerateEmptyTiles(Point(c.n, c.n)));
    EXPECT_EQ(Point(c.width, c.width), board.Size());
    EXPECT_EQ(Point(c.n, c.n), board.BoardSize());
    EXPECT_EQ(c.width * c.width, board.CellCount());
    // Nothing has been placed yet, so the count of empty cells equals the count of playable ones.
    // Hidden cells must not be counted as empty.
    EXPECT_EQ(c.playable, board.GetEmptyBlockTileCount());
    for (int y = 0; y < c.width; ++y) {
        int row = 0;
        for (int x = 0; x < c.width; ++x) {
            int cell = board.GetTile(x, y);
            if (cell == BoardModel::NoCell) continue;
            ++row;
            EXPECT_EQ(x + y * c.width, cell);  // x + y x H, row 0 at the bottom
            EXPECT_EQ(Point(x, y), board.PointOf(cell));
        }
        EXPECT_EQ(c.rowLengths[static_cast<std::size_t>(y)], row) << "row " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PuzzleBoardGrid,
                         ::testing::Values(GridCase{3, 5, 19, {3, 4, 5, 4, 3}},
                                           GridCase{4, 7, 37, {4, 5, 6, 7, 6, 5, 4}},
                                           GridCase{5, 9, 61, {5, 6, 7, 8, 9, 8, 7, 6, 5}}));

TEST(PuzzleBoardModel, HiddenCellsOfTheSmallBoard) {
    BoardModel board;
    board.GenerateEmptyTiles(Point(3, 3));
    std::set<int> hidden;
    for (int i = 0; i < board.CellCount(); ++i)
        if (board.IsHiddenTile(i)) hidden.insert(i);
    // Rows 0 and 4 lose both ends, while rows 1 and 3 lose just their right end. Index 9 is (4, 1)
    // and index 19 is (4, 3).
    EXPECT_EQ((std::set<int>{0, 4, 9, 19, 20, 24}), hidden);
    EXPECT_EQ(BoardModel::NoCell, board.GetTileByIndex(9));
    EXPECT_EQ(BoardModel::NoCell, board.GetTileByIndex(25));
    EXPECT_EQ(BoardModel::NoCell, board.GetTileByIndex(-1));
    // The column has to be checked by itself. Without that, 5 + 0 * 5 would give index 5, which is
    // the playable cell (0, 1) of the next row.
    EXPECT_EQ(BoardModel::NoCell, board.GetTile(5, 0));
}

TEST(PuzzleBoardModel, RejectsSizesOutsideOneToFive) {
    BoardModel board;
    EXPECT_EQ(TivraConstants::Fail, board.GenerateEmptyTiles(Point(0, 0)));
    EXPECT_EQ(TivraConstants::Fail, board.GenerateEmptyTiles(Point(6, 6)));
    // A refused size must not leave a partly built grid behind.
    EXPECT_EQ(0, board.CellCount());
}

TEST(PuzzleBoardModel, TutorialGridTakesThePlanAndItsOwnValidityRule) {
    BoardModel board;
    // For a tutorial the size is the real width and height, so the plan has 2 * 2 entries.
    // GenerateEmptyTiles would turn the same Point into a square of 2n - 1 = 3 cells a side.
    ASSERT_EQ(TivraConstants::Success, board.GenerateTilesByTutorial({1, 0, 0, 1}, Point(2, 2)));
    EXPECT_EQ(TYPE::NO1, board.Type(0));
    EXPECT_EQ(TYPE::EMPTY, board.Type(1));
    EXPECT_EQ(BoardModel::NoCell, board.GetTile(1, 0));  // the hexagon mask of a 2 x 2 grid
    // The play mode decides which cells count as valid. Without the switch, (1, 0) stays masked
    // although the plan has already filled the grid, and the neighbour query below would not reach
    // it.
    board.SetPlayMode(Puzzle::PLAY_MODE::TUTORIAL);
    EXPECT_EQ(1, board.GetTile(1, 0));
    EXPECT_EQ(1, board.GetNeighbours(0, DIR::R));
    EXPECT_EQ(TivraConstants::Fail, board.GenerateTilesByTutorial({1, 9, 0, 1}, Point(2, 2)));
    EXPECT_EQ(TYPE::NO1, board.Type(0));  // a refused plan leaves the grid as it was
}

struct NeighbourCase {
    Point cell;
    // The order has to match the numeric values of DIR, because the test casts its loop index 0 to
    // 5 to a direction and uses the same index here.
    std::vector<Point> expected;  // RU, R, RD, LD, L, LU
};

class PuzzleBoardNeighbours : public ::testing::TestWithParam<NeighbourCase> {};

TEST_P(PuzzleBoardNeighbours, FollowTheRowShift) {
    BoardModel board;
    board.GenerateEmptyTiles(Point(3, 3));
    const NeighbourCase& c = GetParam();
    int cell = board.GetTile(c.cell.x, c.cell.y);
    for (int d = 0; d < 6; ++d) {
        int n = board.GetNeighbours(cell, static_cast<DIR>(d));
        ASSERT_NE(BoardModel::NoCell, n) << "direction " << d;
        EXPECT_EQ(c.expected[static_cast<std::size_t>(d)], board.PointOf(n)) << "direction " << d;
        // The array form and the single query must agree for each direction, so callers can use
        // either one.
        EXPECT_EQ(n, board.Neighbours(cell)[static_cast<std::size_t>(d)]);
    }
    // MAX is one past the last direction. It has to answer NoCell instead of reading beyond the
    // six neighbours.
    EXPECT_EQ(BoardModel::NoCell, board.GetNeighbours(cell, DIR::MAX));
}

// One cell is taken from each kind of row. On this board even rows stay in place, so (2, 2) has
// its upper neighbours at x = 1 and 2. Odd rows are shifted right, so (1, 1) has them at x = 1 and
// 2 as well, which here means its own column and the one after it.
INSTANTIATE_TEST_SUITE_P(
    SmallBoard, PuzzleBoardNeighbours,
    ::testing::Values(NeighbourCase{{2, 2}, {{2, 3}, {3, 2}, {2, 1}, {1, 1}, {1, 2}, {1, 3}}},
                      NeighbourCase{{1, 1}, {{2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 1}, {1, 2}}}));

TEST(PuzzleBoardModel, NeighboursStopAtTheEdgeAndAtHiddenCells) {
    BoardModel board;
    board.GenerateEmptyTiles(Point(3, 3));
    int corner = board.GetTile(1, 0);  // bottom-left playable cell
    EXPECT_EQ(BoardModel::NoCell, board.GetNeighbours(corner, DIR::RD));
    EXPECT_EQ(BoardModel::NoCell, board.GetNeighbours(corner, DIR::LD));
    EXPECT_EQ(BoardModel::NoCell, board.GetNeighbours(corner, DIR::L));  // (0, 0) is hidden
    // An empty cell's same-number neighbour is an empty neighbour.
    EXPECT_EQ(board.GetTile(2, 0), board.GetSameNumberAtDirection(corner, DIR::R));
}

// The parity of the shifted rows follows n, which keeps the widest row, y = n - 1, in place: row 2
// for n = 3 and row 3 for n = 4.
TEST(PuzzleBoardModel, TilePositionsShiftOddRowsByHalfATile) {
    auto p = BoardModel::CalcTilePosition(3, 2, 1);  // N odd: odd rows shift
    EXPECT_FLOAT_EQ(2 * 139.0f + 69.5f, p.x);
    EXPECT_FLOAT_EQ(121.35f, p.y);
    EXPECT_FLOAT_EQ(2 * 139.0f, BoardModel::CalcTilePosition(3, 2, 2).x);
    EXPECT_FLOAT_EQ(69.5f, BoardModel::CalcTilePosition(4, 0, 2).x);  // N even: even rows shift
}

// ---- fit and room

// Boards whose only free cells are the ones drawn.
const std::vector<std::string> kPairR = {"#111#", "1111#", "1..11", "1111#", "#111#"};
// The free cells are (1, 2) and (1, 1). Row 2 is not shifted, so the lower one is RD of the upper
// one.
const std::vector<std::string> kPairRD = {"#111#", "1111#", "1.111", "1.11#", "#111#"};
// The free cells are (1, 1) and (2, 2). Row 1 is shifted, so the upper one is RU of the lower one
// although its x is one larger.
const std::vector<std::string> kPairRU = {"#111#", "1111#", "11.11", "1.11#", "#111#"};
// Four cells are free, but no two of them are neighbours, so there is room for single tiles only.
const std::vector<std::string> kIsolated = {"#.1.#", "1111#", "11.11", "1111#", "#1.1#"};
const std::vector<std::string> kFull = {"#111#", "1111#", "11111", "1111#", "#111#"};

struct RotationCase {
    std::vector<std::string> board;
    std::vector<ROT> expected;
};

class PuzzleFittingRotations : public ::testing::TestWithParam<RotationCase> {};

TEST_P(PuzzleFittingRotations, FollowThePairsDirection) {
    BoardModel board = BoardFrom(GetParam().board);
    // The vectors are compared element by element, so the order of the rotations is part of what
    // is checked, not just the set.
    EXPECT_EQ(GetParam().expected, board.GetAvailableRotateFor2Tiles());
    for (ROT r : GetParam().expected) {
        // Each answered rotation really covers two free cells somewhere.
        bool fits = false;
        for (int cell = 0; cell < board.CellCount(); ++cell) {
            // PairDirection gives the direction from tile 0 to tile 1 for a rotation. At the edge
            // the neighbour is NoCell, so CanPlaceBlock is also asked about that value.
            int other = board.GetNeighbours(cell, BoardModel::PairDirection(r));
            fits = fits || (board.CanPlaceBlock(cell) && board.CanPlaceBlock(other));
        }
        EXPECT_TRUE(fits) << Puzzle::ToInt(r);
    }
}

// A free pair can be entered from either end, so each axis contributes two rotations half a turn
// apart, the smaller one first. A pair along RU gives A300 from its lower cell and A120 from its
// upper one. On the empty board many pairs share an axis, yet each rotation is listed once.
INSTANTIATE_TEST_SUITE_P(
    Boards, PuzzleFittingRotations,
    ::testing::Values(RotationCase{kPairR, {ROT::A0, ROT::A180}},
                      RotationCase{kPairRD, {ROT::A60, ROT::A240}},
                      RotationCase{kPairRU, {ROT::A120, ROT::A300}}, RotationCase{kIsolated, {}},
                      RotationCase{kFull, {}},
                      // In the order the directions are first found: RU, R, LU from (1, 0), then RD...
                      RotationCase{{"#...#", "....#", ".....", "....#", "#...#"},
                                   {ROT::A120, ROT::A300, ROT::A0, ROT::A180, ROT::A60, ROT::A240}}));

// The numbers are the same in all fit cases. What varies is the rotation and whether the block has
// one tile or two.
OfferedBlock Two(ROT rotation) {
    return OfferedBlock{0, {TYPE::NO2, TYPE::NO3}, rotation, true};
}
OfferedBlock One() {
    return OfferedBlock{0, {TYPE::NO2}, ROT::A0, false};
}

struct FitCase {
    const char* name;
    std::vector<std::string> board;
    std::vector<OfferedBlock> blocks;
    // Here a two-tile block may be turned before it is dropped, so its current rotation does not
    // matter: a block at A0 still fits a pair that needs A60.
    bool rotatable;  // classic and bomb mode
    // Here a block keeps the rotation it was offered with, so the same block at A0 does not fit
    // that pair. One fitting block among those offered is enough.
    bool block3;     // three-block mode
};

class PuzzleAnythingFits : public ::testing::TestWithParam<FitCase> {};

TEST_P(PuzzleAnythingFits, ByMode) {
    BoardModel board = BoardFrom(GetParam().board);
    EXPECT_EQ(GetParam().rotatable, board.CanPlaceableBlockTileForBombRotationMode(GetParam().blocks));
    EXPECT_EQ(GetParam().block3, board.CanPlaceableBlockTileForBlock3Mode(GetParam().blocks));
}

// The two queries also differ without a two-tile block. With no blocks, the rotation query answers
// true and the three-block query false. For a single on the full board the rotation query is again
// true, so its true answer does not prove that a free cell exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, PuzzleAnythingFits,
    ::testing::Values(FitCase{"pairRdBlockAtA0", kPairRD, {Two(ROT::A0)}, true, false},
                      FitCase{"pairRdBlockAtA60", kPairRD, {Two(ROT::A60)}, true, true},
                      FitCase{"pairRdBlockAtA240", kPairRD, {Two(ROT::A0), Two(ROT::A240)}, true, true},
                      FitCase{"pairRdSingle", kPairRD, {Two(ROT::A0), One()}, true, true},
                      FitCase{"pairRdNoBlocks", kPairRD, {}, true, false},
                      FitCase{"isolatedTwo", kIsolated, {Two(ROT::A0)}, false, false},
                      FitCase{"isolatedSingle", kIsolated, {Two(ROT::A0), One()}, true, true},
                      FitCase{"isolatedNoBlocks", kIsolated, {}, true, false},
                      FitCase{"fullTwo", kFull, {Two(ROT::A0)}, false, false},
                      FitCase{"fullSingle", kFull, {One()}, true, false}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST(PuzzleBoardModel, RoomAndFillRate) {
    EXPECT_EQ(0, BoardFrom(kFull).GetPlaceableBlockTileCount());
    EXPECT_FLOAT_EQ(100.0f, BoardFrom(kFull).GetBoardFillRate());
    // This is not the number of free cells: four are free here, but the answer is 1 because no two
    // of them touch. A free pair gives 2.
    EXPECT_EQ(1, BoardFrom(kIsolated).GetPlaceableBlockTileCount());
    EXPECT_EQ(2, BoardFrom(kPairRU).GetPlaceableBlockTileCount());
    BoardModel empty = BoardFrom({"#...#", "....#", ".....", "....#", "#...#"});
    EXPECT_FLOAT_EQ(0.0f, empty.GetBoardFillRate());
    empty.SetTile(CellAt(empty, 2, 2), TYPE::NO4);
    // The rate is taken over the 19 playable cells, not the 25 of the square, so one number gives
    // about 5.26 percent.
    EXPECT_FLOAT_EQ(100.0f / 19.0f, empty.GetBoardFillRate());
    EXPECT_FLOAT_EQ(0.0f, BoardModel().GetBoardFillRate());  // no cells: no division by zero
}

TEST(PuzzleBoardModel, NumbersNextToFreeCells) {
    // The numbered cells around the free ones are 2, 3, 2, 5, 3, 6: the pairs give 2 and 3.
    BoardModel pairs = BoardFrom({"#...#", ".63.#", ".2.5.", ".23.#", "#...#"});
    EXPECT_EQ((std::vector<TYPE>{TYPE::NO2, TYPE::NO3}), pairs.GetAvailableMergeNumbers());
    // The 3 passed as the first argument is left out, and the 2 is listed once although two cells
    // hold it.
    EXPECT_EQ((std::vector<TYPE>{TYPE::NO2, TYPE::NO5, TYPE::NO6}),
              pairs.GetKindOfNumbers({TYPE::NO3}, TYPE::S));
    // 4, 5, 6 around the one free cell, no pair: each of them next to its own number counts.
    BoardModel noPair = BoardFrom({"#411#", "4111#", ".5511", "6111#", "#111#"});
    // The free cell is (0, 2). Its neighbour 4 at (0, 3) touches the 4 at (1, 4), and its
    // neighbour 5 at (1, 2) touches the 5 at (2, 2). The 6 at (0, 1) has no equal neighbour, so it
    // is left out.
    EXPECT_EQ((std::vector<TYPE>{TYPE::NO4, TYPE::NO5}), noPair.GetAvailableMergeNumbers());
    EXPECT_TRUE(BoardFrom(kFull).GetAvailableMergeNumbers().empty());
}

// ---- bombs

class PuzzleBoardBombs : public puzzle_test::RandomScript {};

TEST_F(PuzzleBoardBombs, CreateBombSkipsEmptyHiddenSevenAndBombedCells) {
    BoardModel board = BoardFrom({"#.7.#", "2...#", ".....", "....#", "#...#"}, GAME_MODE::BOMB);
    int two = CellAt(board, 0, 3);
    int seven = CellAt(board, 2, 4);
    board.SetTile(CellAt(board, 1, 1), TYPE::NO5);
    board.SetBomb(CellAt(board, 1, 1), 4, true);
    // Hidden, empty, seven, bombed, then the only eligible cell.
    engine::Random::ScriptInts({0, 12, seven, CellAt(board, 1, 1), two});
    int placed = BoardModel::NoCell;
    ASSERT_EQ(TivraConstants::Success, board.CreateBomb(7, &placed));
    EXPECT_EQ(two, placed);
    EXPECT_TRUE(board.IsHaveBomb(two));
    EXPECT_EQ(7, board.BombCountDown(two));
    // All five scripted values are used up, which shows that each refused cell costs one draw and
    // that drawing stops at the first eligible cell.
    EXPECT_EQ(0u, engine::Random::ScriptedIntsLeft());
}

// With no candidate the call has to return instead of drawing on, and it still reports Success.
// Callers must look at the placed cell to learn whether a bomb was added.
TEST_F(PuzzleBoardBombs, NoEligibleCellPlacesNone) {
    struct Case {
        std::vector<std::string> rows;
        int bombsBefore;
    };
    // An empty board; a board whose numbers are a seven and an armed two.
    for (const Case& c : {Case{{"#...#", "....#", ".....", "....#", "#...#"}, 0},
                          Case{{"#.7.#", "..2.#", ".....", "....#", "#...#"}, 1}}) {
        BoardModel board = BoardFrom(c.rows, GAME_MODE::BOMB);
        if (c.bombsBefore > 0) board.SetBomb(CellAt(board, 2, 3), 5, true);
        // The start value is neither NoCell nor a cell of this board, so the check below passes
        // only if CreateBomb writes the result itself.
        int placed = 123;
        EXPECT_EQ(TivraConstants::Success, board.CreateBomb(7, &placed));
        EXPECT_EQ(BoardModel::NoCell, placed);
        int bombs = 0;
        for (int i = 0; i < board.CellCount(); ++i) bombs += board.IsHaveBomb(i) ? 1 : 0;
        EXPECT_EQ(c.bombsBefore, bombs);
    }
}

TEST_F(PuzzleBoardBombs, CountdownComesFirstAndEveryFourthTurnBringsABombOfSeven) {
    BoardModel board = BoardFrom({"#...#", "....#", ".123.", "....#", "#...#"}, GAME_MODE::BOMB);
    int first = CellAt(board, 1, 2);
    int second = CellAt(board, 3, 2);
    board.SetBomb(first, 7, true);
    // The caller owns the turn counter and AdvanceBombs increases it. It must be kept between
    // turns, or the fourth turn would never be reached.
    std::int32_t rotationCount = 0;
    for (int turn = 1; turn <= 3; ++turn) {
        int placed = 0;
        ASSERT_EQ(TivraConstants::Success, TurnRules::AdvanceBombs(board, rotationCount, &placed));
        EXPECT_EQ(BoardModel::NoCell, placed) << "turn " << turn;
        EXPECT_EQ(7 - turn, board.BombCountDown(first));
    }
    // The draw is scripted because the 2 in the middle would be eligible too. The first cell is
    // not, since it already has a bomb.
    engine::Random::ScriptInts({second});
    int placed = 0;
    TurnRules::AdvanceBombs(board, rotationCount, &placed);
    EXPECT_EQ(4, rotationCount);
    EXPECT_EQ(3, board.BombCountDown(first));
    EXPECT_EQ(second, placed);
    EXPECT_EQ(7, board.BombCountDown(second));  // placed after the countdown
    // A bomb at zero stays there and is due.
    for (int turn = 5; turn <= 8; ++turn) TurnRules::AdvanceBombs(board, rotationCount, &placed);
    // The countdown goes from 3 to 0 by turn 7, and turn 8 leaves it at 0. Going on to -1 would
    // make it look like a cell without a bomb.
    EXPECT_EQ(0, board.BombCountDown(first));
    EXPECT_TRUE(board.IsExplosionBomb());
    EXPECT_EQ(first, board.GetExplosionTile());
    // New content removes a bomb.
    board.SetTile(first, TYPE::NO4);
    EXPECT_FALSE(board.IsHaveBomb(first));
    EXPECT_EQ(-1, board.BombCountDown(first));
    // Undo takes the counter back, so the bomb turn comes again.
    EXPECT_EQ(7, TurnRules::RotationCountAfterUndo(8));
}

// ---- snapshots

struct SnapshotCase {
    GAME_MODE mode;
    int boardSize;
    // The board array has one entry for each cell of the square, (2n - 1) squared, hidden ones
    // included. Blocks take two entries per slot, and bombs are as long as the board in bomb mode
    // and empty otherwise.
    std::size_t board, blocks, slots, bombs;
};

class PuzzleBoardSnapshots : public ::testing::TestWithParam<SnapshotCase> {};

TEST_P(PuzzleBoardSnapshots, ArraysSizedByMode) {
    const SnapshotCase& c = GetParam();
    BoardModel board;
    board.SetGameMode(c.mode);
    board.GenerateEmptyTiles(Point(c.boardSize, c.boardSize));
    // Cells (1, 1) and (2, 2) lie inside the hexagon for all the sizes used here, so one can hold
    // the number and the other stay empty.
    int numbered = board.GetTile(1, 1);
    board.SetTile(numbered, TYPE::NO6);
    // The bomb is set in all modes, so the cases that expect an empty bomb array show that the
    // mode decides what is saved.
    board.SetBomb(numbered, 5, true);
    std::vector<OfferedBlock> blocks = {
        OfferedBlock{static_cast<std::int32_t>(c.slots) - 1, {TYPE::NO3, TYPE::NO5}, ROT::A240, false}};
    BoardModel::BoardSnapshot saved;
    ASSERT_EQ(TivraConstants::Success, board.BoardSave(blocks, saved));
    EXPECT_EQ(c.board, saved.board.size());
    EXPECT_EQ(c.blocks, saved.blocks.size());
    EXPECT_EQ(c.slots, saved.rotations.size());
    EXPECT_EQ(c.slots, saved.ids.size());
    EXPECT_EQ(c.bombs, saved.bombs.size());
    EXPECT_EQ(-1, saved.board[0]);  // hidden corner
    EXPECT_EQ(6, saved.board[static_cast<std::size_t>(numbered)]);
    EXPECT_EQ(0, saved.board[static_cast<std::size_t>(board.GetTile(2, 2))]);
    // The block sits in the last slot to check the offsets. With three slots last is 2, so its
    // tiles are at 4 and 5. A240 is saved as its enum value, 4.
    std::size_t last = c.slots - 1;
    EXPECT_EQ(3, saved.blocks[last * 2]);
    EXPECT_EQ(5, saved.blocks[last * 2 + 1]);
    EXPECT_EQ(4, saved.rotations[last]);
    // Ids are the slot numbers and are written for slots without a block as well.
    for (std::size_t i = 0; i < c.slots; ++i) EXPECT_EQ(static_cast<int>(i), saved.ids[i]);
    if (c.bombs > 0) {
        EXPECT_EQ(5, saved.bombs[static_cast<std::size_t>(numbered)]);
        EXPECT_EQ(-1, saved.bombs[static_cast<std::size_t>(board.GetTile(2, 2))]);
    }

    // The undo snapshot writes the blocks only; a board refilled from the saved arrays
    // matches the saved one.
    BoardModel::BoardSnapshot previous;
    ASSERT_EQ(TivraConstants::Success, board.SavePrevBoard(blocks, previous));
    EXPECT_TRUE(previous.board.empty());
    EXPECT_EQ(saved.blocks, previous.blocks);
    BoardModel refilled;
    refilled.SetGameMode(c.mode);
    refilled.GenerateEmptyTiles(Point(c.boardSize, c.boardSize));
    // A null bomb array stands for a mode that saves none. Passing the empty vector instead would
    // offer an array shorter than the board.
    ASSERT_EQ(TivraConstants::Success, refilled.FillTiles(saved.board, c.bombs > 0 ? &saved.bombs : nullptr));
    EXPECT_EQ(puzzle_test::Picture(board), puzzle_test::Picture(refilled));
    EXPECT_EQ(c.bombs > 0, refilled.IsHaveBomb(numbered));
}

INSTANTIATE_TEST_SUITE_P(Modes, PuzzleBoardSnapshots,
                         ::testing::Values(SnapshotCase{GAME_MODE::NORMAL, 3, 25, 2, 1, 0},
                                           SnapshotCase{GAME_MODE::BLOCK3, 4, 49, 6, 3, 0},
                                           SnapshotCase{GAME_MODE::BOMB, 4, 49, 6, 3, 49},
                                           // Larger boards from the board-size popup: every cell.
                                           SnapshotCase{GAME_MODE::NORMAL, 4, 49, 2, 1, 0},
                                           SnapshotCase{GAME_MODE::NORMAL, 5, 81, 2, 1, 0},
                                           SnapshotCase{GAME_MODE::BLOCK3, 5, 81, 6, 3, 0},
                                           SnapshotCase{GAME_MODE::BOMB, 5, 81, 6, 3, 81}));

// The length must be the square of an odd width from 1 to 9, and the size is (width + 1) / 2, so
// 49 gives width 7 and size 4. Of the refused lengths, 24 and 50 are no squares, and 121 is 11 x
// 11, which would be size 6.
TEST(PuzzleBoardModel, ASavedBoardsLengthNamesItsGrid) {
    EXPECT_EQ(1, BoardModel::BoardSizeOfSnapshot(1));
    EXPECT_EQ(3, BoardModel::BoardSizeOfSnapshot(25));
    EXPECT_EQ(4, BoardModel::BoardSizeOfSnapshot(49));
    EXPECT_EQ(5, BoardModel::BoardSizeOfSnapshot(81));
    for (std::size_t cells : {0, 24, 50, 121}) EXPECT_EQ(0, BoardModel::BoardSizeOfSnapshot(cells)) << cells;
}

TEST(PuzzleBoardModel, SnapshotRefusesWhatDoesNotFitTheModesArrays) {
    BoardModel board;
    board.SetGameMode(GAME_MODE::NORMAL);
    BoardModel::BoardSnapshot out;
    board.GenerateEmptyTiles(Point(3, 3));
    // Normal mode has a single slot, so index 1 is already out of range. The save must fail before
    // it writes anything to the output.
    EXPECT_EQ(TivraConstants::Fail, board.BoardSave({OfferedBlock{1, {TYPE::NO1}, ROT::A0, false}}, out));
    EXPECT_TRUE(out.board.empty());
}

}  // namespace
