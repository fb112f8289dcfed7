// The block supply: weight tables, weighted draws, the repeat rule, the strategies per mode,
// restores, the undo memory and the wastebasket's replacement.
#include <gtest/gtest.h>

#include <set>

#include "foundation/diagnostics/LogLevel.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "puzzle/rules/BlockManagerState.h"
#include "puzzle/rules/BlockSupply.h"
#include "tests/puzzle/BoardPicture.h"
#include "tests/support/CapturingConsole.h"

namespace {

using Puzzle::BlockSupply;
using Puzzle::BoardModel;
using Puzzle::DIFFICULTY;
using Puzzle::GAME_MODE;
using Puzzle::OfferedBlock;
using Puzzle::SavedBlocks;
using Puzzle::UndoNextBlock;
using ROT = Puzzle::Block::ROTATION;
using TYPE = Puzzle::Tile::TYPE;
using puzzle_test::BoardFrom;
using TivraModule::TivraConstants;

using Numbers = std::vector<TYPE>;
using Rows = std::vector<std::string>;

// In these pictures # pads a row, a dot is a free cell and a digit is a number tile. The rows hold
// 3, 4, 5, 4 and 3 cells.
const Rows kEmpty = {"#...#", "....#", ".....", "....#", "#...#"};
const Rows kTwoApart = {"#1.1#", "1111#", "11.11", "1111#", "#111#"};  // two free cells that do not touch
const Rows kOneFree = {"#111#", "1111#", "11.11", "1111#", "#111#"};
// Two free cells that touch along one diagonal, so a two-tile block fits in just one direction and
// its opposite.
const Rows kPairRD = {"#111#", "1111#", "1.111", "1.11#", "#111#"};

// Scripted integers are used up in the order the supply draws them, so a test fixes a deal by
// listing its draws. Tests that script nothing run many deals and check what must hold for each.
class PuzzleSupply : public puzzle_test::RandomScript {
  protected:
    // A supply in `mode` with the EASY tables and the numbers 1 to `maxNumber` in use.
    void Prepare(GAME_MODE mode, int maxNumber = 2, DIFFICULTY difficulty = DIFFICULTY::EASY) {
        // The mode has to come first, because the tile count table depends on it: MEDIUM means 50,
        // 50 in classic mode but 30, 70 in the other two.
        supply.SetGameMode(mode);
        supply.SetTileTypeProbability(difficulty);
        supply.SetTileCountProbability(difficulty);
        for (int n = 1; n <= maxNumber; ++n) supply.AddCanUseType(static_cast<TYPE>(n));
    }
    // Deals with exactly the given draws and returns the first block's tiles. The script must be
    // used up, so a deal that stops early fails even if its block is right.
    Numbers Deal(const BoardModel& board, std::vector<int> draws) {
        engine::Random::ScriptInts(std::move(draws));
        EXPECT_EQ(TivraConstants::Success, supply.UpdateList(board, 2));
        EXPECT_EQ(0u, engine::Random::ScriptedIntsLeft());
        // A failed deal leaves no block, and front() on an empty list would be undefined.
        return supply.GetBlocks().empty() ? Numbers{} : supply.GetBlocks().front().tiles;
    }

    BlockSupply supply;
};

// ---- tables

TEST_F(PuzzleSupply, NumberWeightsPerDifficulty) {
    // The seven weights belong to the numbers 1 to 6 and then S. Each table adds up to 100, so
    // with all seven in use a weight reads as a rough percentage.
    supply.SetTileTypeProbability(DIFFICULTY::EASY);
    EXPECT_EQ((std::vector<std::int32_t>{16, 16, 17, 18, 18, 10, 5}), supply.TileTypeProbability());
    supply.SetTileTypeProbability(DIFFICULTY::MEDIUM);
    EXPECT_EQ((std::vector<std::int32_t>{15, 16, 18, 19, 20, 9, 3}), supply.TileTypeProbability());
    supply.SetTileTypeProbability(DIFFICULTY::HARD);
    EXPECT_EQ((std::vector<std::int32_t>{22, 15, 16, 15, 24, 6, 2}), supply.TileTypeProbability());
    supply.SetTileTypeProbability(static_cast<DIFFICULTY>(7));  // keeps the table in force
    EXPECT_EQ((std::vector<std::int32_t>{22, 15, 16, 15, 24, 6, 2}), supply.TileTypeProbability());
}

TEST_F(PuzzleSupply, TileCountWeightsPerModeAndDifficulty) {
    struct Case {
        GAME_MODE mode;
        DIFFICULTY difficulty;
        std::vector<std::int32_t> weights;
    };
    // The two weights stand for one tile and two tiles. MEDIUM is where the modes part: classic
    // stays at 50, 50.
    for (const Case& c : {Case{GAME_MODE::NORMAL, DIFFICULTY::EASY, {50, 50}},
                          Case{GAME_MODE::NORMAL, DIFFICULTY::MEDIUM, {50, 50}},
                          Case{GAME_MODE::NORMAL, DIFFICULTY::HARD, {10, 90}},
                          Case{GAME_MODE::BLOCK3, DIFFICULTY::EASY, {50, 50}},
                          Case{GAME_MODE::BLOCK3, DIFFICULTY::MEDIUM, {30, 70}},
                          Case{GAME_MODE::BLOCK3, DIFFICULTY::HARD, {10, 90}},
                          Case{GAME_MODE::BOMB, DIFFICULTY::MEDIUM, {30, 70}},
                          Case{GAME_MODE::BOMB, DIFFICULTY::HARD, {10, 90}}}) {
        // Set before the table is chosen, since the choice looks at the mode in force.
        supply.SetGameMode(c.mode);
        supply.SetTileCountProbability(c.difficulty);
        EXPECT_EQ(c.weights, supply.TileCountProbability())
            << Puzzle::ToInt(c.mode) << " " << Puzzle::ToInt(c.difficulty);
    }
}

// ---- weighted draws

TEST_F(PuzzleSupply, TheWalkTakesTheFirstRunningSumAtLeastR) {
    Prepare(GAME_MODE::NORMAL, 7);  // EASY sums 16, 32, 49, 67, 85, 95, 100
    struct Case {
        int r;
        TYPE number;
    };
    // The pairs sit on both sides of a limit: 16 still stops at the first sum, while 17 passes it
    // and stops at 32. A draw of 0 also belongs to number 1.
    for (Case c : {Case{0, TYPE::NO1}, Case{16, TYPE::NO1}, Case{17, TYPE::NO2}, Case{32, TYPE::NO2},
                   Case{33, TYPE::NO3}, Case{95, TYPE::NO6}, Case{96, TYPE::S}, Case{99, TYPE::S}}) {
        engine::Random::ScriptInts({c.r});
        EXPECT_EQ(c.number, supply.GetTileTypeWithProbability()) << c.r;
    }
    supply.SetGameMode(GAME_MODE::BLOCK3);
    supply.SetTileCountProbability(DIFFICULTY::MEDIUM);  // 30, 70
    // The sums are 30 and 100, so 30 still gives one tile and 31 gives two.
    for (auto [r, count] : {std::pair{0, 1}, std::pair{30, 1}, std::pair{31, 2}, std::pair{99, 2}}) {
        engine::Random::ScriptInts({r});
        EXPECT_EQ(count, supply.GetTileCountWithProbability(2)) << r;
    }
    // With room for one tile only the first weight counts, and 29 lies within its 30.
    engine::Random::ScriptInts({29});
    EXPECT_EQ(1, supply.GetTileCountWithProbability(1));
    // With no room at all the answer is 0, and no draw is scripted for it.
    EXPECT_EQ(0, supply.GetTileCountWithProbability(0));
    engine::Random::ScriptInts({99});
    EXPECT_EQ(2, supply.GetTileCountWithProbability(5));  // never reads past the two weights
}

TEST_F(PuzzleSupply, ANewGameOffersOnlyOneAndTwo) {
    // No number is put in use here, so the 1 and 2 found below must come from TurnOn().
    Prepare(GAME_MODE::NORMAL, 0);
    BoardModel board = BoardFrom(kEmpty);
    ASSERT_EQ(TivraConstants::Success, supply.TurnOn(board));
    EXPECT_EQ((Numbers{TYPE::NO1, TYPE::NO2}), supply.CanUseTypes());
    std::set<TYPE> seen;
    // These deals are random. 300 of them make it practically certain that both numbers turn up
    // and that a third one, if it were possible, would be seen.
    for (int deal = 0; deal < 300; ++deal) {
        ASSERT_EQ(TivraConstants::Success, supply.UpdateList(board, 2));
        const Numbers& tiles = supply.GetBlocks().at(0).tiles;
        seen.insert(tiles.begin(), tiles.end());
        // Two-tile blocks never hold the same number twice.
        if (tiles.size() == 2) {
            EXPECT_NE(tiles[0], tiles[1]);
        }
    }
    EXPECT_EQ((std::set<TYPE>{TYPE::NO1, TYPE::NO2}), seen);
}

// ---- the repeat rule

// Draws of one classic deal (EASY, 1 and 2 in use): 99 asks for two tiles, then the
// numbers: up to 16 draws a 1, 17 to 31 a 2.
TEST_F(PuzzleSupply, ABlockMayRepeatOnceButNeverTwice) {
    Prepare(GAME_MODE::NORMAL);
    BoardModel board = BoardFrom(kEmpty);
    EXPECT_EQ((Numbers{TYPE::NO1, TYPE::NO2}), Deal(board, {99, 0, 31}));
    EXPECT_EQ((Numbers{TYPE::NO2, TYPE::NO1}), Deal(board, {99, 31, 0}));  // the same block reversed, once
    // The counter stands at the number of equal blocks in a row, including the first. The reversed
    // order counts as equal.
    EXPECT_EQ(2, supply.StraightSameBlockCount());
    // The third is refused; with only 1 and 2 in use it becomes a single tile (draws 0, 31).
    EXPECT_EQ((Numbers{TYPE::NO2}), Deal(board, {99, 0, 31, 0, 31}));
    // The single tile differs from the pair before it, so the run is over and counting starts
    // afresh.
    EXPECT_EQ(0, supply.StraightSameBlockCount());
}

TEST_F(PuzzleSupply, ARefusedBlockIsDrawnAgainUntilItDiffers) {
    Prepare(GAME_MODE::NORMAL, 3);  // 1 up to 16, 2 up to 32, 3 up to 48
    BoardModel board = BoardFrom(kEmpty);
    // The same pair, 1 and 2, twice in a row uses up the one repeat allowed.
    Deal(board, {99, 0, 20});
    Deal(board, {99, 0, 20});
    // 0 and 20 give 1 and 2 again, which is refused; 0 and 40 then give 1 and 3. Only the numbers
    // are drawn again: the script holds a single 99 for the tile count.
    EXPECT_EQ((Numbers{TYPE::NO1, TYPE::NO3}), Deal(board, {99, 0, 20, 0, 40}));

    supply.maxSameBlockCount = 0;  // no repeat at all
    EXPECT_EQ((Numbers{TYPE::NO2, TYPE::NO3}), Deal(board, {99, 20, 40}));
    // 40 and 20 give 3 and 2, the last block reversed, which already counts as a repeat. The
    // second try, 40 and 0, gives 3 and 1.
    EXPECT_EQ((Numbers{TYPE::NO3, TYPE::NO1}), Deal(board, {99, 40, 20, 40, 0}));
}

TEST_F(PuzzleSupply, ThreeBlockModesCompareWithTheirOwnLastBlock) {
    Prepare(GAME_MODE::NORMAL);
    BoardModel board = BoardFrom(kEmpty, GAME_MODE::BLOCK3);
    Deal(board, {99, 0, 31});
    supply.SetGameMode(GAME_MODE::BLOCK3);
    // Switching the mode alone leaves nothing to compare with, so the first block of a batch is
    // free to equal the last classic one.
    EXPECT_FALSE(supply.RepeatReference().has_value());  // not classic mode's block
    ASSERT_EQ(TivraConstants::Success, supply.UpdateList(board, 2));
    ASSERT_EQ(3u, supply.GetBlocks().size());
    // The last block of a batch is the reference for the next deal, so the rule also reaches
    // across batches.
    EXPECT_EQ(supply.GetBlocks().back(), supply.RepeatReference());
    EXPECT_FALSE(supply.CurrentBlock() == supply.GetBlocks().back());
    // Within a batch no block equals the two before it.
    for (int batch = 0; batch < 50; ++batch) {
        supply.UpdateList(board, 2);
        const std::vector<OfferedBlock>& b = supply.GetBlocks();
        // Two blocks are the same if their tiles match forwards or backwards, as in the supply's
        // own rule.
        auto same = [](const OfferedBlock& x, const OfferedBlock& y) {
            Numbers r(y.tiles.rbegin(), y.tiles.rend());
            return x.tiles == y.tiles || x.tiles == r;
        };
        // One repeat inside a batch is allowed; only three equal blocks in a row would fail.
        EXPECT_FALSE(same(b[0], b[1]) && same(b[1], b[2])) << batch;
    }
}

// ---- three-block strategies

TEST_F(PuzzleSupply, RemainingCellRows) {
    // For a board with one to three free cells, a drawn row gives the tile counts of the three
    // blocks. Two free cells have four rows to draw from, the other two cases three each.
    Puzzle::Block3BlockManagerState state(supply);
    struct Case {
        int empty;
        int row;
        std::array<std::int32_t, 3> expected;
    };
    for (const Case& c :
         {Case{1, 0, {1, 1, 1}}, Case{1, 1, {1, 1, 2}}, Case{1, 2, {1, 2, 2}}, Case{2, 0, {1, 1, 1}},
          Case{2, 1, {2, 2, 2}}, Case{2, 2, {1, 2, 2}}, Case{2, 3, {1, 1, 2}}, Case{3, 0, {1, 1, 1}},
          Case{3, 1, {2, 1, 1}}, Case{3, 2, {2, 2, 1}}}) {
        engine::Random::ScriptInts({c.row});
        EXPECT_EQ(c.expected, state.GetBlockCountTable(c.empty)) << c.empty << " " << c.row;
    }
    // Outside one to three free cells there is no such table, and the caller gets an empty
    // optional.
    EXPECT_FALSE(state.GetBlockCountTable(0).has_value());
    EXPECT_FALSE(state.GetBlockCountTable(4).has_value());
}

TEST_F(PuzzleSupply, TwoFreeCellsApartGiveASingleFirst) {
    Prepare(GAME_MODE::BLOCK3, 4);
    BoardModel board = BoardFrom(kTwoApart, GAME_MODE::BLOCK3);
    // Three pairs could not be placed at all, because the two free cells don't touch. The first
    // block is therefore cut to a single tile and the other two stay as drawn: (1, 2, 2).
    engine::Random::ScriptInts({1});  // the row (2, 2, 2)
    ASSERT_EQ(TivraConstants::Success, supply.UpdateList(board, 2));
    std::vector<int> counts;
    for (const OfferedBlock& b : supply.GetBlocks()) counts.push_back(b.TileCount());
    EXPECT_EQ((std::vector<int>{1, 2, 2}), counts);
    // The Id is the slot number, counted from 0.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(i, supply.GetBlocks()[static_cast<std::size_t>(i)].Id);
    // A batch sets no current block; that one belongs to classic mode.
    EXPECT_FALSE(supply.CurrentBlock().has_value());

    BoardModel one = BoardFrom(kOneFree, GAME_MODE::BLOCK3);
    // Each of the three rows for one free cell starts with a single tile, the only size that fits
    // there.
    for (int row = 0; row < 3; ++row) {
        engine::Random::ScriptInts({row});
        ASSERT_EQ(TivraConstants::Success, supply.UpdateList(one, 2));
        EXPECT_EQ(1, supply.GetBlocks().at(0).TileCount()) << row;
    }
}

TEST_F(PuzzleSupply, FixedBlocksStartAtARotationThatFits) {
    Prepare(GAME_MODE::BLOCK3, 5);
    // Blocks can't be turned in this mode, so the supply has to choose the rotation. On this board
    // a pair fits only at A60 or, turned by half, at A240.
    BoardModel board = BoardFrom(kPairRD, GAME_MODE::BLOCK3);
    int twoTiles = 0;
    for (int batch = 0; batch < 40; ++batch) {
        ASSERT_EQ(TivraConstants::Success, supply.UpdateList(board, 2));
        for (const OfferedBlock& b : supply.GetBlocks()) {
            EXPECT_FALSE(b.canRotateMultiBlock);
            // A single tile covers one cell at any rotation, so there is nothing to check.
            if (b.TileCount() < 2) continue;
            ++twoTiles;
            EXPECT_TRUE(b.rotation == ROT::A60 || b.rotation == ROT::A240) << Puzzle::ToInt(b.rotation);
        }
        EXPECT_TRUE(board.CanPlaceableBlockTileForBlock3Mode(supply.GetBlocks()));
    }
    // Without this the rotation check could pass because no pair was ever dealt.
    EXPECT_GT(twoTiles, 0);

    // In bomb mode pairs can be turned, so every block starts at A0 and none needs a fitting
    // rotation.
    supply.SetGameMode(GAME_MODE::BOMB);
    for (int batch = 0; batch < 20; ++batch) {
        supply.UpdateList(BoardFrom(kEmpty, GAME_MODE::BOMB), 2);
        for (const OfferedBlock& b : supply.GetBlocks()) {
            EXPECT_EQ(ROT::A0, b.rotation);
            EXPECT_EQ(b.TileCount() == 2, b.canRotateMultiBlock);
        }
    }
}

TEST_F(PuzzleSupply, ABatchNeedsAFreeCell) {
    Prepare(GAME_MODE::BLOCK3, 3);
    testing_support::CapturingConsole console;
    // The level decides which messages get through. It is set here so that the one checked below
    // reaches the console.
    TivraModule::TivraLogger::SetCurrentLogLevel(TivraModule::LogLevel::Log);
    BoardModel full = BoardFrom({"#111#", "1111#", "11111", "1111#", "#111#"}, GAME_MODE::BLOCK3);
    EXPECT_EQ(TivraConstants::Fail, supply.UpdateList(full, 1));
    // A failed deal must leave an empty list, not the blocks of an earlier batch.
    EXPECT_TRUE(supply.GetBlocks().empty());
    EXPECT_TRUE(console.Contains("no empty cell to deal a batch for"));
}

// ---- restores

TEST_F(PuzzleSupply, AContinueRestoresSlotsRotationsAndTheNumbersInUse) {
    // Two entries per slot, 0 for no tile: slot 0 holds a 3, slot 1 nothing, slot 2 the pair 2 and
    // 5. The empty slot is skipped, so the restored blocks have the Ids 0 and 2.
    std::vector<std::int32_t> blocks{3, 0, 0, 0, 2, 5};
    std::vector<std::int32_t> ids{0, 1, 2};
    // One entry per slot in steps of 60 degrees: 4 means A240.
    std::vector<std::int32_t> rotations{0, 0, 4};
    SavedBlocks saved{&blocks, &ids, &rotations, 5};
    BoardModel board = BoardFrom(kEmpty);
    struct Case {
        GAME_MODE mode;
        ROT rotation;
        bool rotatable;
    };
    // Three-block mode keeps the saved rotation and locks it. Bomb mode drops it, starting at A0
    // with a block that can be turned.
    for (const Case& c : {Case{GAME_MODE::BLOCK3, ROT::A240, false}, Case{GAME_MODE::BOMB, ROT::A0, true}}) {
        supply.SetGameMode(c.mode);
        ASSERT_EQ(TivraConstants::Success, supply.TurnOnForSave(board, saved));
        EXPECT_EQ((std::vector<OfferedBlock>{{0, {TYPE::NO3}, ROT::A0, false},
                                             {2, {TYPE::NO2, TYPE::NO5}, c.rotation, c.rotatable}}),
                  supply.GetBlocks());
        // The 5 passed with the saved lists is the highest number in use.
        EXPECT_EQ(TYPE::NO5, supply.GetCanUseMaxType());
    }
    // A saved list that offers nothing deals anew from the first numbers, so the game can go on.
    std::vector<std::int32_t> zeros(6, 0);
    // Dealing anew needs the weight tables, which the restores above managed without because they
    // draw nothing.
    Prepare(GAME_MODE::BLOCK3);
    // Whether the saved maximum is 4 or 0, the fresh start uses 1 and 2 only.
    for (std::int32_t maxUse : {4, 0}) {
        ASSERT_EQ(TivraConstants::Success,
                  supply.TurnOnForSave(board, SavedBlocks{&zeros, &ids, &rotations, maxUse}));
        EXPECT_FALSE(supply.GetBlocks().empty());
        EXPECT_EQ((Numbers{TYPE::NO1, TYPE::NO2}), supply.CanUseTypes());
    }

    supply.SetGameMode(GAME_MODE::NORMAL);
    // Classic mode saves just the two tiles. With no ids or rotations the block gets Id 0 and A0,
    // can be turned and becomes the current one.
    std::vector<std::int32_t> classic{4, 6};
    ASSERT_EQ(TivraConstants::Success,
              supply.TurnOnForSave(board, SavedBlocks{&classic, nullptr, nullptr, 6}));
    EXPECT_EQ((OfferedBlock{0, {TYPE::NO4, TYPE::NO6}, ROT::A0, true}), supply.CurrentBlock());
}

TEST_F(PuzzleSupply, AnUndoTakesBackTheNumbersFirstMadeInTheUndoneTurn) {
    Prepare(GAME_MODE::NORMAL, 5);
    std::vector<std::int32_t> prev{3, 0};
    // The snapshot's maximum is 3, so the 4 and 5 put in use by Prepare() are taken out again. The
    // trailing 0 in the tiles makes the block a single.
    ASSERT_EQ(TivraConstants::Success, supply.TurnOnForUndo(SavedBlocks{&prev, nullptr, nullptr, 3}));
    EXPECT_EQ((Numbers{TYPE::NO1, TYPE::NO2, TYPE::NO3}), supply.CanUseTypes());
    EXPECT_EQ((Numbers{TYPE::NO3}), supply.GetBlocks().at(0).tiles);
    EXPECT_EQ(TivraConstants::Fail, supply.TurnOnForUndo(SavedBlocks{}));  // no snapshot: logged, no block
    // The failed call also removes the 3 restored just before.
    EXPECT_TRUE(supply.GetBlocks().empty());
}

TEST_F(PuzzleSupply, ClassicUndoDealsTheRememberedBlockOnce) {
    Prepare(GAME_MODE::NORMAL, 4);
    BoardModel board = BoardFrom(kEmpty);
    // The remembered pair is handed over by pointer, and the deal that uses it empties the
    // optional. That is what limits it to one use.
    UndoNextBlock memory = std::vector<std::int32_t>{3, 4};
    ASSERT_EQ(TivraConstants::Success, supply.UpdateList(board, 1, &memory));  // the count is ignored
    EXPECT_EQ((Numbers{TYPE::NO3, TYPE::NO4}), supply.GetBlocks().at(0).tiles);
    EXPECT_FALSE(memory.has_value());
    EXPECT_EQ(0u, engine::Random::ScriptedIntsLeft());
    // The memory is empty now, so the same call draws: 0 asks for one tile, and 40 lies between
    // the sums 32 and 49, which is a 3.
    engine::Random::ScriptInts({0, 40});
    supply.UpdateList(board, 1, &memory);
    EXPECT_EQ((Numbers{TYPE::NO3}), supply.GetBlocks().at(0).tiles);
}

// ---- the wastebasket

TEST_F(PuzzleSupply, AThrownSingleIsNotReplacedByItsOwnNumber) {
    Prepare(GAME_MODE::NORMAL, 3);  // 1 up to 16, 2 up to 32, 3 up to 48
    struct Case {
        const char* name;
        Rows board;
        std::vector<int> draws;
        TYPE replacement;
    };
    // In the first case 20 draws a 2, and the draw of 1 then picks the second of the board's
    // numbers 6 and 5. In the last, a 0 would give a 1 by the weights, yet the two 4s beside free
    // cells decide the result.
    for (const Case& c : {
             // Another number on the board (6, 5 in cell order) takes the place of the drawn 2.
             Case{"otherNumbers", {"#5..#", "....#", ".....", "....#", "#..6#"}, {20, 1}, TYPE::NO5},
             // Nothing else on the board: a drawn 3 becomes 1, a drawn 2 stays.
             Case{"drawnThree", kEmpty, {40}, TYPE::NO1},
             Case{"drawnTwo", kEmpty, {20}, TYPE::NO2},
             // Numbers that would merge next to a free cell come first.
             Case{"mergeable", {"#...#", "....#", ".44..", "....#", "#...#"}, {0}, TYPE::NO4},
         }) {
        // Each case starts again with a single 3 as the block to throw away, since the replacement
        // of the case before has become the current block.
        supply.TurnOnForTutorial({3});
        engine::Random::ScriptInts(c.draws);
        ASSERT_EQ(TivraConstants::Success, supply.GetBlockInTrash(BoardFrom(c.board), 0)) << c.name;
        ASSERT_EQ(1u, supply.GetBlocks().size()) << c.name;
        EXPECT_EQ((Numbers{c.replacement}), supply.GetBlocks()[0].tiles) << c.name;
        EXPECT_EQ(supply.GetBlocks()[0], supply.CurrentBlock());
    }
}

TEST_F(PuzzleSupply, AThrownSlotBlockIsReplacedInItsSlot) {
    Prepare(GAME_MODE::BLOCK3, 4);
    BoardModel board = BoardFrom(kEmpty, GAME_MODE::BLOCK3);
    supply.UpdateList(board, 2);
    // Slots 1 and 2 are left, in this order.
    supply.RemoveUsedBlock(0);
    ASSERT_EQ(TivraConstants::Success, supply.GetBlockInTrash(board, 1));
    ASSERT_EQ(2u, supply.GetBlocks().size());
    // The new block goes to the end of the list but keeps slot 1, so the order changes from 1, 2
    // to 2, 1. A position in the list is therefore no slot number; the Id has to be read.
    EXPECT_EQ(2, supply.GetBlocks()[0].Id);
    EXPECT_EQ(1, supply.GetBlocks()[1].Id);
    EXPECT_EQ(1, supply.GetBlocks()[1].TileCount());
    // The slots are 0 to 2, so there is no block to replace in slot 3.
    EXPECT_EQ(TivraConstants::Fail, supply.GetBlockInTrash(board, 3));
}

// ---- deals that cannot be made

TEST_F(PuzzleSupply, TooFewNumbersShrinkOrFailTheDealWithoutHanging) {
    BoardModel board = BoardFrom(kEmpty);
    // The tables are set without Prepare(), which would also put numbers in use.
    supply.SetTileTypeProbability(DIFFICULTY::EASY);
    supply.SetTileCountProbability(DIFFICULTY::EASY);
    // Nothing in use yet: a continue without saved blocks cannot deal.
    EXPECT_EQ(TivraConstants::Fail, supply.TurnOnForSave(board, SavedBlocks{}));
    EXPECT_TRUE(supply.GetBlocks().empty());
    // One number in use: a two-tile deal gives a single tile.
    supply.AddCanUseType(TYPE::NO1);
    // 99 asks for two tiles, but two different numbers can't be found when only 1 is in use.
    engine::Random::ScriptInts({99});
    ASSERT_EQ(TivraConstants::Success, supply.UpdateList(board, 2));
    EXPECT_EQ((Numbers{TYPE::NO1}), supply.GetBlocks().at(0).tiles);
    // The same single again and again is refused, yet the deal ends.
    for (int deal = 0; deal < 4; ++deal) EXPECT_EQ(TivraConstants::Success, supply.UpdateList(board, 2));
    // No weights chosen: nothing is drawn.
    BlockSupply fresh;
    // A number in use is not enough. Without weights the running sum reaches nothing, so the deal
    // fails and a direct draw returns EMPTY.
    fresh.AddCanUseType(TYPE::NO1);
    EXPECT_EQ(TivraConstants::Fail, fresh.UpdateList(board, 2));
    EXPECT_EQ(TYPE::EMPTY, fresh.GetTileTypeWithProbability());
}

}  // namespace
