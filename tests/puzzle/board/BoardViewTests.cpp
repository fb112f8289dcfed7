// The board on screen: its hexagon layout and picking by position, where a dropped block
// lands, the saved game written from the state it shows, and the merge clip's frames
// reaching the cell.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"
#include "presentation/pool/Pool.h"
#include "puzzle/board/MergeAnimationEventHandler.h"
#include "puzzle/data/GameData.h"
#include "puzzle/data/SavedGameWriter.h"
#include "puzzle/rules/BoardModel.h"
#include "puzzle/rules/TurnRules.h"
#include "store/Coffero.h"
#include "tests/puzzle/board/BoardTestSupport.h"

namespace board_test {
namespace {

using Puzzle::BoardModel;
using Puzzle::GameData;
using Puzzle::SavedGameWriter;

// Adds two helpers to the shared fixture. Offer sets up the state a save reads its blocks from,
// and SaveTurn writes a whole turn, so the text test can play two turns in a row and compare what
// the second one leaves behind.
class BoardViewTest : public BoardFixture {
  protected:
    // The world point of a spot given in the container's own units.
    engine::Vector3 World(float x, float y) const { return board->container->TransformPoint({x, y, 0}); }
    // The game's state (which the board follows) offering `offers`, `maxType` the highest
    // number in use.
    Puzzle::GameState& Offer(const std::vector<Puzzle::OfferedBlock>& offers, TYPE maxType) {
        Puzzle::GameState& state = *manager->state;
        // The new offers replace the earlier ones, while the highest usable number builds up
        // through AddCanUseType. In the text test the second turn drops the block with Id 0, and
        // its slot is then saved as 0,0.
        state.supply.SetBlocksForTests(offers);
        state.supply.AddCanUseType(maxType);
        return state;
    }
    // One turn's saves as the controller makes them: the undo snapshot, then the board.
    void SaveTurn(const std::vector<Puzzle::OfferedBlock>& offers, TYPE maxType, std::int32_t score,
                  std::int32_t wastebasket, std::int32_t undo, std::int32_t hammer,
                  Puzzle::DIFFICULTY difficulty, std::int32_t rotations) {
        Puzzle::GameState& state = Offer(offers, maxType);
        // The snapshot has to come before the new counters are set, so that it still holds the
        // turn before: the text test's second turn saves currentScore 345 but scoreForUndo 120.
        // The offers are already in place by now, and prevBlock is taken from them. ASSERT macros
        // need a function returning void, and a failure here leaves SaveTurn only, not the calling
        // test.
        ASSERT_EQ(SavedGameWriter::WriteUndoSnapshot(state), kSuccess);
        state.score = score;
        state.useOfWastebasket = wastebasket;
        state.useOfUndo = undo;
        state.useOfHammer = hammer;
        state.difficulty = difficulty;
        state.rotationCount = rotations;
        ASSERT_EQ(SavedGameWriter::WriteTurn(state), kSuccess);
    }
};

// One cell and the place its view must have. px is x * 139, plus 69.5 on a shifted row, and py is
// y * 121.35: cell (1,1) of size 3 gives 139 + 69.5 = 208.5 and 121.35.
struct LayoutCase {
    GAME_MODE mode;
    int x, y;
    float px, py;  // inside the container
    bool hidden;
};

TEST_F(BoardViewTest, CellsSitOnTheHexagonAndArePickedByPosition) {
    const LayoutCase cases[] = {
        // Size 3: rows at odd distance from the middle (odd y) shift 69.5 right.
        {GAME_MODE::NORMAL, 0, 0, 0.0f, 0.0f, true},
        {GAME_MODE::NORMAL, 1, 0, 139.0f, 0.0f, false},
        {GAME_MODE::NORMAL, 1, 1, 208.5f, 121.35f, false},
        {GAME_MODE::NORMAL, 2, 2, 278.0f, 242.7f, false},
        {GAME_MODE::NORMAL, 4, 1, 625.5f, 121.35f, true},
        {GAME_MODE::NORMAL, 3, 4, 417.0f, 485.4f, false},
        // Size 4: the middle row is y = 3, so even rows shift.
        {GAME_MODE::BLOCK3, 0, 0, 69.5f, 0.0f, true},
        {GAME_MODE::BLOCK3, 2, 0, 347.5f, 0.0f, false},
        {GAME_MODE::BLOCK3, 0, 3, 0.0f, 364.05f, false},
        {GAME_MODE::BLOCK3, 6, 3, 834.0f, 364.05f, false},
        {GAME_MODE::BLOCK3, 5, 4, 764.5f, 485.4f, false},
        {GAME_MODE::BLOCK3, 6, 6, 903.5f, 728.1f, true},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << ToInt(c.mode) << " cell " << c.x << "," << c.y);
        StartMode(c.mode);
        int n = Puzzle::BoardSizeOf(c.mode);
        // The cells form a full square of side 2N-1 with the corners outside the hexagon hidden
        // rather than left out, so the index stays plain arithmetic. Size 3 makes 25 views, 19 of
        // them visible; size 4 makes 49, 37 of them visible.
        ASSERT_EQ(board->Tiles().size(), static_cast<std::size_t>((2 * n - 1) * (2 * n - 1)));
        // Row by row from y = 0: (3,4) on size 3 is 3 + 4 * 5 = 23, and (5,4) on size 4 is 5 + 4 *
        // 7 = 33.
        int index = c.x + c.y * (2 * n - 1);
        BoardTile* view = board->ViewOf(index);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->PT, Point(c.x, c.y));
        EXPECT_EQ(view->Index, index);
        EXPECT_EQ(view->IsHiddenTile(), c.hidden);
        // The two lookups differ on hidden cells: ViewOf hands out the view of any cell on the
        // square, while GetTileByIndex gives null for a hidden one. Code that takes its cell from
        // GetTileByIndex must be ready for null.
        EXPECT_EQ(board->GetTileByIndex(index) == nullptr, c.hidden);
        engine::Vector3 at = view->transform()->localPosition();
        EXPECT_NEAR(at.x, c.px, 1e-3);
        EXPECT_NEAR(at.y, c.py, 1e-3);
        // Picking: hidden or not, a cell's own centre picks it, as does a point just inside
        // the pick radius straight above it (no other centre is that close).
        EXPECT_EQ(board->GetTileByPos(World(c.px, c.py)), view);
        // Sixty units up, the row above is about 92.7 away, sqrt(69.5² + 61.35²), which is still
        // within reach of a pick. The cell itself wins because it is nearer and also because its
        // index is lower.
        EXPECT_EQ(board->GetTileByPos(World(c.px, c.py + 60.0f)), view);
    }
}

TEST_F(BoardViewTest, PickingPrefersTheLowerIndexAndMissesFarPoints) {
    StartMode(GAME_MODE::NORMAL);
    // Scaled and moved by the screen fit: picking works through the container's transform.
    ASSERT_GT(board->BoardRatio(), 0.0f);
    struct PickCase {
        float x, y;
        std::optional<Point> expected;
    };
    // On this row the cell centres end at x = 556, so the first two cases place the pick radius
    // between 99 and 101 container units. In the third case (1,1) and (2,1) are both about 79.5
    // away and (2,2) about 82.7; their indices are 6, 7 and 12, so (1,1) is the answer.
    const PickCase cases[] = {
        {556.0f + 99.0f, 242.7f, Point(4, 2)},    // inside the radius of the edge cell
        {556.0f + 101.0f, 242.7f, std::nullopt},  // just outside it, nothing beyond the edge
        // Between (1,1) and (2,2): both within the radius, (1,1) comes first in the list.
        {278.0f, 160.0f, Point(1, 1)},
        {-400.0f, -400.0f, std::nullopt},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        BoardTile* view = board->GetTileByPos(World(c.x, c.y));
        // A miss is reported as a null view. It is checked apart from the hits because there is no
        // PT to compare.
        if (!c.expected) {
            EXPECT_EQ(view, nullptr);
            continue;
        }
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->PT, *c.expected);
    }
}

// A block held over the board and the cells it should land on, in the order of its tiles. No
// expected value means the drop is refused as a whole, even if one of its tiles lies over a free
// cell.
struct DropCase {
    const char* name;
    std::vector<TYPE> tiles;
    float x, y;                // the block's place in the container (its centre)
    std::vector<Point> taken;  // cells already numbered
    std::optional<std::vector<Point>> expected;
    float scale = 1.0f;  // the block's own scale in the container
};

TEST_F(BoardViewTest, DroppedBlockLandsOnFreeCellsUnderItsTiles) {
    // Size 3, row 2 (unshifted): cells at x = 0, 139, 278, 417, 556.
    const DropCase cases[] = {
        {"one tile on a free cell", {TYPE::NO1}, 278.0f, 242.7f, {}, std::vector<Point>{{2, 2}}},
        {"one tile on a taken cell", {TYPE::NO1}, 278.0f, 242.7f, {{2, 2}}, std::nullopt},
        {"one tile off the board", {TYPE::NO1}, 900.0f, 242.7f, {}, std::nullopt},
        {"two tiles over two free cells",
         {TYPE::NO1, TYPE::NO2},
         347.5f,
         242.7f,
         {},
         std::vector<Point>{{2, 2}, {3, 2}}},
        {"two tiles, second one off the board", {TYPE::NO1, TYPE::NO2}, 625.5f, 242.7f, {}, std::nullopt},
        {"two tiles, first one off the board", {TYPE::NO1, TYPE::NO2}, -69.5f, 242.7f, {}, std::nullopt},
        {"two tiles, second on a taken cell", {TYPE::NO1, TYPE::NO2}, 347.5f, 242.7f, {{3, 2}}, std::nullopt},
        // Drawn twice as wide, the tiles lie over (1, 2) and (3, 2): free, but not a pair.
        {"two tiles with a free cell between them",
         {TYPE::NO1, TYPE::NO2},
         278.0f,
         242.7f,
         {},
         std::nullopt,
         2.0f},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty board again: the second one numbers (2,2), and the fourth
        // expects that cell to be free.
        StartMode(GAME_MODE::NORMAL);
        for (Point p : c.taken) Put(p.x, p.y, TYPE::NO5);
        // The block is made a child of the container, so its local position is in the same units
        // as the cells, whatever scale the screen fit gave the board.
        auto* block = TivraModule::Pool::GetItem<Block>("Block", board->container.Get());
        ASSERT_NE(block, nullptr);
        block->transform()->SetLocalPosition({c.x, c.y, 0});
        ASSERT_EQ(block->GenerateBlock(0, c.tiles, c.tiles.size() > 1, manager), kSuccess);
        block->transform()->SetLocalScale({c.scale, c.scale, 1});
        // The same question is asked twice, once for views and once for model cell indices. Both
        // answers must agree on whether the block fits and on the cell under each tile, or the
        // board on screen and the rules would place it differently.
        std::optional<std::vector<BoardTile*>> targets = manager->CheckTargetBoardTile(*block);
        std::optional<std::vector<int>> cells = manager->CheckTargetCells(*block);
        ASSERT_EQ(targets.has_value(), c.expected.has_value());
        ASSERT_EQ(cells.has_value(), c.expected.has_value());
        if (c.expected) {
            ASSERT_EQ(targets->size(), c.expected->size());
            for (std::size_t i = 0; i < c.expected->size(); ++i) {
                EXPECT_EQ((*targets)[i]->PT, (*c.expected)[i]) << "tile " << i;
                // CellAt turns the expected point into the model's index, so this compares the
                // rules' answer with the view's for the same tile.
                EXPECT_EQ((*cells)[i], CellAt((*c.expected)[i].x, (*c.expected)[i].y));
            }
        }
        block->Abandon();
    }
}

// The array lengths a mode saves: one entry per cell of the square, and two block entries per
// slot. One slot gives 2 entries and three slots give 6.
struct SaveCase {
    GAME_MODE mode;
    std::size_t boardSize, blockSize, slots;
    bool bombs;
};

TEST_F(BoardViewTest, SavesAndUndoSnapshotsRoundTripThroughTheModesData) {
    const SaveCase cases[] = {
        {GAME_MODE::NORMAL, 25, 2, 1, false},
        {GAME_MODE::BLOCK3, 49, 6, 3, false},
        {GAME_MODE::BOMB, 49, 6, 3, true},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << ToInt(c.mode));
        GameData::ResetForTests();
        StartMode(c.mode);
        Put(2, 2, TYPE::NO3);
        Put(1, 2, TYPE::S);
        Put(2, 1, TYPE::NO6);
        if (c.bombs) {
            // SetBomb changes the model only; SyncCell then brings the cell's view up to date. The
            // view's bomb is needed later, when the restored board is compared with what was
            // shown.
            board->Model().SetBomb(CellAt(2, 1), 4, true);
            board->SyncCell(CellAt(2, 1));
        }
        std::vector<Puzzle::OfferedBlock> offers;
        Puzzle::OfferedBlock first;
        first.Id = 0;
        first.tiles = {TYPE::NO1, TYPE::NO2};
        first.rotation = Puzzle::Block::ROTATION::A120;
        offers.push_back(first);
        // Only slots 0 and 2 are offered, leaving a gap at slot 1. The save must place blocks by
        // their Id and not by their position in the list.
        if (c.slots == 3) {
            Puzzle::OfferedBlock last;
            last.Id = 2;
            last.tiles = {TYPE::NO4};
            offers.push_back(last);
        }
        // A reference to the live saved data, so every check below sees what the latest write left
        // there.
        GameData::BlockData& data = *GameData::saveData;

        // The first undo snapshot of a game finds no saved board.
        Puzzle::GameState& state = Offer(offers, TYPE::NO5);
        ASSERT_EQ(SavedGameWriter::WriteUndoSnapshot(state), kSuccess);
        // The board and bomb parts of a snapshot are copied from the last saved turn, and there is
        // none yet. The blocks come from the current offers, so prevBlock is filled even now.
        EXPECT_FALSE(data.prevBoard.has_value());
        EXPECT_FALSE(data.prevBlockBomb.has_value());
        ASSERT_TRUE(data.prevBlock.has_value());
        EXPECT_EQ(data.prevBlock->size(), c.blockSize);

        state.score = 321;
        state.useOfWastebasket = 1;
        state.useOfUndo = 2;
        state.useOfHammer = 3;
        state.difficulty = Puzzle::DIFFICULTY::HARD;
        state.rotationCount = 9;
        ASSERT_EQ(SavedGameWriter::WriteTurn(state), kSuccess);
        ASSERT_TRUE(data.savedBoard.has_value());
        ASSERT_EQ(data.savedBoard->size(), c.boardSize);
        int w = c.mode == GAME_MODE::NORMAL ? 5 : 7;
        // In the saved board a number is stored as itself, S as 7, an empty cell as 0 and a hidden
        // one as -1. Cell (2,2) lies at 2 + 2 * 5 = 12 on the small board and at 2 + 2 * 7 = 16 on
        // the large one.
        EXPECT_EQ((*data.savedBoard)[2 + 2 * w], 3);
        EXPECT_EQ((*data.savedBoard)[1 + 2 * w], 7);
        EXPECT_EQ((*data.savedBoard)[0], -1);
        EXPECT_EQ((*data.savedBoard)[1], 0);
        EXPECT_EQ(data.currentBlockBomb.has_value(), c.bombs);
        if (c.bombs) {
            EXPECT_EQ((*data.currentBlockBomb)[static_cast<std::size_t>(2 + 1 * w)], 4);
        }
        ASSERT_EQ(data.currentBlock->size(), c.blockSize);
        EXPECT_EQ((*data.currentBlock)[0], 1);
        EXPECT_EQ((*data.currentBlock)[1], 2);
        ASSERT_EQ(data.currentBlockRot->size(), c.slots);
        EXPECT_EQ((*data.currentBlockRot)[0], 2);
        if (c.slots == 3) {
            // The block with Id 2 starts at entry 2 * 2 = 4. It has a single tile, so the entry
            // after it is 0. The ids are saved for all three slots, including the one without a
            // block.
            EXPECT_EQ((*data.currentBlock)[4], 4);
            EXPECT_EQ((*data.currentBlock)[5], 0);
            EXPECT_EQ(*data.currentBlockId, (std::vector<std::int32_t>{0, 1, 2}));
        }
        EXPECT_EQ(data.currentScore, 321);
        EXPECT_EQ(data.maxUseNumber, 5);
        EXPECT_EQ(data.currentUseWastebasketCount, 1);
        EXPECT_EQ(data.currentUseUndoCount, 2);
        EXPECT_EQ(data.currentUseHammerCount, 3);
        EXPECT_EQ(data.currentDifficulty, 2);
        EXPECT_EQ(data.rotationCount, 9);

        // The next undo snapshot copies the board saved at the end of the turn before.
        ASSERT_EQ(SavedGameWriter::WriteUndoSnapshot(state), kSuccess);
        // Nothing has changed since the turn was saved, so the snapshot must equal it field by
        // field, with an absent bomb list staying absent in the modes without bombs.
        EXPECT_EQ(data.prevBoard, data.savedBoard);
        EXPECT_EQ(data.prevBlockBomb, data.currentBlockBomb);
        EXPECT_EQ(data.prevBlock, data.currentBlock);
        EXPECT_EQ(data.scoreForUndo, 321);

        // Through the stored text and back onto a fresh board: the same cells are shown.
        GameData::BlockData loaded = GameData::FromJsonText(GameData::ToJsonText(data));
        EXPECT_EQ(loaded.savedBoard, data.savedBoard);
        // What is on screen is noted before the tiles are given up, since the views are then
        // generated anew and must get their numbers from the loaded data alone.
        std::vector<TYPE> shownBefore;
        for (auto& ref : board->Tiles()) shownBefore.push_back(ref->Type());
        board->AbandonAllTiles();
        std::int32_t n = Puzzle::BoardSizeOf(c.mode);
        ASSERT_EQ(board->GenerateEmptyTiles(Point(n, n)), kSuccess);
        // FillTiles loads the model, and SyncFromModel afterwards carries it to the views. A mode
        // without bombs has no countdown list, which is passed as a null pointer.
        ASSERT_EQ(board->Model().FillTiles(*loaded.savedBoard,
                                           loaded.currentBlockBomb ? &*loaded.currentBlockBomb : nullptr),
                  kSuccess);
        ASSERT_EQ(board->SyncFromModel(), kSuccess);
        for (std::size_t i = 0; i < board->Tiles().size(); ++i)
            EXPECT_EQ(board->Tiles()[i]->Type(), shownBefore[i]) << i;
        if (c.bombs) {
            BoardTile* bombed = board->GetTile(2, 1);
            EXPECT_TRUE(bombed->IsHaveBomb());
            EXPECT_EQ(bombed->BombCountDown(), 4);
        }
    }
}

// The first entry of cells matters most: it carries the bomb if there is one, and it is
// overwritten with a 2 between the two turns, so savedBoard and prevBoard differ in exactly that
// cell.
struct SavedTextCase {
    GAME_MODE mode;
    std::vector<std::pair<Point, TYPE>> cells;
    bool bomb;
    const char* arrays;  // the mode's saved text after two turns, from its arrays on
};

// The saved text's counters, the same in every case below.
constexpr const char* kSavedCounters =
    R"({"bestScore":0,"currentScore":345,"prevScore":0,"currentUseWastebasketCount":1,)"
    R"("currentUseUndoCount":1,"currentUseHammerCount":2,"maxUseNumber":5,"tutorialCount":0,)"
    R"("playCount":0,"explosion7Count":0,"lowerScoreCount":0,"upwardMediumScoreCount":0,)"
    R"("downwardMediumScoreCount":0,"higherScoreCount":0,"currentDifficulty":2,)"
    R"("maxUseNumberForUndo":0,"scoreForUndo":120,"rotationCount":3,"totalRemoveBombCount":0,)";

// The saved game's text byte for byte: two turns, each an undo snapshot then the end-of-turn
// save, on a few boards of each mode.
TEST_F(BoardViewTest, TheSavedTextOfTwoTurnsIsTheKnownOne) {
    // In the first case (2,2) is entry 12: savedBoard has the new 2 there and prevBoard the old 3.
    // In the bomb case (2,1) is entry 9: prevBlockBomb still has the countdown 5, while
    // currentBlockBomb is -1 throughout because the number put there later removed the bomb.
    const SavedTextCase cases[] = {
        {GAME_MODE::NORMAL,
         {{Point(2, 2), TYPE::NO3}, {Point(1, 2), TYPE::S}},
         false,
         R"("currentBlock":[1,2],"savedBoard":[-1,0,0,0,-1,0,0,0,0,-1,0,7,2,0,0,0,0,0,0,-1,-1,0,0,0,)"
         R"(-1],"currentBlockRot":[1],"currentBlockId":[0],"currentBlockBomb":null,"makeCount":[0,0,)"
         R"(0,0,0,0],"prevBoard":[-1,0,0,0,-1,0,0,0,0,-1,0,7,3,0,0,0,0,0,0,-1,-1,0,0,0,-1],)"
         R"("prevBlock":[1,2],"prevBlockRot":[1],"prevBlockId":[0],"prevBlockBomb":null,)"
         R"("undoNextBlock":null})"},
        {GAME_MODE::NORMAL,
         {{Point(3, 4), TYPE::S}, {Point(2, 0), TYPE::NO1}, {Point(4, 2), TYPE::NO2}},
         false,
         R"("currentBlock":[1,2],"savedBoard":[-1,0,1,0,-1,0,0,0,0,-1,0,0,0,0,2,0,0,0,0,-1,-1,0,0,2,)"
         R"(-1],"currentBlockRot":[1],"currentBlockId":[0],"currentBlockBomb":null,"makeCount":[0,0,)"
         R"(0,0,0,0],"prevBoard":[-1,0,1,0,-1,0,0,0,0,-1,0,0,0,0,2,0,0,0,0,-1,-1,0,0,7,-1],)"
         R"("prevBlock":[1,2],"prevBlockRot":[1],"prevBlockId":[0],"prevBlockBomb":null,)"
         R"("undoNextBlock":null})"},
        {GAME_MODE::BLOCK3,
         {{Point(3, 3), TYPE::NO5}, {Point(0, 3), TYPE::NO4}},
         false,
         R"("currentBlock":[0,0,1,3,1,4],"savedBoard":[-1,0,0,0,0,-1,-1,-1,0,0,0,0,0,-1,0,0,0,0,0,0,)"
         R"(-1,4,0,0,2,0,0,0,0,0,0,0,0,0,-1,-1,0,0,0,0,0,-1,-1,0,0,0,0,-1,-1],"currentBlockRot":[0,)"
         R"(1,1],"currentBlockId":[0,1,2],"currentBlockBomb":null,"makeCount":[0,0,0,0,0,0],)"
         R"("prevBoard":[-1,0,0,0,0,-1,-1,-1,0,0,0,0,0,-1,0,0,0,0,0,0,-1,4,0,0,5,0,0,0,0,0,0,0,0,0,)"
         R"(-1,-1,0,0,0,0,0,-1,-1,0,0,0,0,-1,-1],"prevBlock":[0,0,1,3,1,4],"prevBlockRot":[0,1,1],)"
         R"("prevBlockId":[0,1,2],"prevBlockBomb":null,"undoNextBlock":null})"},
        {GAME_MODE::BOMB,
         {{Point(2, 1), TYPE::NO6}, {Point(5, 5), TYPE::NO2}},
         true,
         R"("currentBlock":[0,0,1,3,1,4],"savedBoard":[-1,0,0,0,0,-1,-1,-1,0,2,0,0,0,-1,0,0,0,0,0,0,)"
         R"(-1,0,0,0,0,0,0,0,0,0,0,0,0,0,-1,-1,0,0,0,0,2,-1,-1,0,0,0,0,-1,-1],"currentBlockRot":[0,)"
         R"(1,1],"currentBlockId":[0,1,2],"currentBlockBomb":[-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,)"
         R"(-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,)"
         R"(-1,-1,-1,-1,-1,-1,-1,-1],"makeCount":[0,0,0,0,0,0],"prevBoard":[-1,0,0,0,0,-1,-1,-1,0,6,)"
         R"(0,0,0,-1,0,0,0,0,0,0,-1,0,0,0,0,0,0,0,0,0,0,0,0,0,-1,-1,0,0,0,0,2,-1,-1,0,0,0,0,-1,-1],)"
         R"("prevBlock":[0,0,1,3,1,4],"prevBlockRot":[0,1,1],"prevBlockId":[0,1,2],)"
         R"("prevBlockBomb":[-1,-1,-1,-1,-1,-1,-1,-1,-1,5,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,)"
         R"(-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1],)"
         R"("undoNextBlock":null})"},
    };
    for (const SavedTextCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << ToInt(c.mode) << " with " << c.cells.size() << " cells");
        GameData::ResetForTests();
        StartMode(c.mode);
        for (const auto& [at, type] : c.cells) Put(at.x, at.y, type);
        if (c.bomb) {
            board->Model().SetBomb(CellAt(c.cells[0].first.x, c.cells[0].first.y), 5, true);
            board->SyncCell(CellAt(c.cells[0].first.x, c.cells[0].first.y));
        }
        // With three slots the offers are the pairs 1-2, 1-3 and 1-4. Once the first is erased,
        // the second turn saves 0,0,1,3,1,4 with rotations 0,1,1: the remaining blocks keep their
        // slots.
        std::vector<Puzzle::OfferedBlock> offers(c.mode == GAME_MODE::NORMAL ? 1 : 3);
        for (std::size_t i = 0; i < offers.size(); ++i) {
            offers[i].Id = static_cast<std::int32_t>(i);
            offers[i].tiles = {TYPE::NO1,
                               static_cast<TYPE>(static_cast<int>(TYPE::NO2) + static_cast<int>(i))};
            offers[i].rotation = Puzzle::Block::ROTATION::A60;
        }
        SaveTurn(offers, TYPE::NO4, 120, 0, 1, 0, Puzzle::DIFFICULTY::EASY, 2);
        // The board changes before the second turn's snapshot is taken, yet prevBoard must show
        // the old number, because the snapshot copies the saved board and not the one in play.
        Put(c.cells[0].first.x, c.cells[0].first.y, TYPE::NO2);
        if (offers.size() > 1) offers.erase(offers.begin());
        SaveTurn(offers, TYPE::NO5, 345, 1, 1, 2, Puzzle::DIFFICULTY::HARD, 3);
        // The counters open the object and end with a comma, and each case's arrays go on from
        // there and close it. Any change to a field's name, order or number format makes this
        // comparison fail.
        EXPECT_EQ(GameData::ToJsonText(*GameData::saveData), std::string(kSavedCounters) + c.arrays);
    }
}

TEST_F(BoardViewTest, SaveWithoutTheModesDataFailsAndWritesNothing) {
    StartMode(GAME_MODE::NORMAL);
    // The data is dropped after the mode has started, so the state is complete and the missing
    // saved game is the only reason for both writers to fail.
    GameData::saveData.reset();
    EXPECT_NE(SavedGameWriter::WriteTurn(*manager->state), kSuccess);
    EXPECT_NE(SavedGameWriter::WriteUndoSnapshot(*manager->state), kSuccess);
    EXPECT_TRUE(console.Contains("no saved game"));
}

// The expected fit. containerX is minus the ratio times the distance from column 0 to the middle
// column: 0.9324 * 278 = 259.2 on size 3, and 0.6742 * 417 = 281.14 on size 4. rotateAreaY lies
// 242.7 container units below containerY, scaled by the same ratio.
struct FitCase {
    const char* name;
    GAME_MODE mode;
    std::int32_t bannerPixels;  // 0: no ad manager
    bool rich;
    float ratio, containerX, containerY, rotateAreaY;
};

TEST_F(BoardViewTest, FitsTheScreenAroundTheBanner) {
    // 720 x 1280: the width decides the scale unless a tall banner leaves too little height;
    // the width keeps 32 units (48 pixels of 1080) on each side, so the 4-ring board is no
    // longer fitted edge to edge.
    const FitCase cases[] = {
        {"classic, no banner", GAME_MODE::NORMAL, 0, false, 0.9324f, -259.2f, -85.4291f, -311.7163f},
        {"classic, banner shifts the board up", GAME_MODE::NORMAL, 100, false, 0.9324f, -259.2f, -35.4291f,
         -261.7163f},
        {"classic, paying user keeps the room", GAME_MODE::NORMAL, 100, true, 0.9324f, -259.2f, -85.4291f,
         -311.7163f},
        {"block3, no banner", GAME_MODE::BLOCK3, 0, false, 0.6742f, -281.1429f, -151.3577f, -314.9869f},
        {"block3, tall banner shrinks the board", GAME_MODE::BLOCK3, 300, false, 0.6675f, -278.3436f, 0.0f,
         -162.0f},
    };
    engine::Screen::SetSize(720, 1280);
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        StartMode(c.mode);
        if (c.bannerPixels > 0) {
            auto ads = std::make_shared<Ads::ScriptedAdManager>();
            ads->running = true;
            ads->hasBanner = true;
            ads->bannerVisible = true;
            ads->bannerHeight = c.bannerPixels;
            Ads::AdManager::Install(ads);
        }
        bool rich = c.rich;
        Store::Coffero::SetPort([rich] { return rich; });
        // The fit is done again here because the ad manager and the store's answer were installed
        // only after StartMode.
        ASSERT_EQ(board->SetBoardPositionAndScale(false), kSuccess);
        EXPECT_NEAR(board->BoardRatio(), c.ratio, 1e-4);
        EXPECT_NEAR(board->container->localScale().x, c.ratio, 1e-4);
        EXPECT_NEAR(board->container->anchoredPosition().x, c.containerX, 1e-2);
        EXPECT_NEAR(board->container->anchoredPosition().y, c.containerY, 1e-2);
        EXPECT_NEAR(board->rotateArea->anchoredPosition().x, 0.0f, 1e-3);
        EXPECT_NEAR(board->rotateArea->anchoredPosition().y, c.rotateAreaY, 1e-2);
        // The radius is half the 139 spacing in screen scale, so it has to follow the ratio
        // whenever the board is fitted again.
        EXPECT_NEAR(board->boardTileRadius, c.ratio * 69.5f, 1e-2);
        // Cases without a banner install no ad manager, so one left over from the case before
        // would still move or shrink their board.
        Ads::AdManager::ResetForTests();
        Store::Coffero::ResetForTests();
    }
}

TEST_F(BoardViewTest, BombViewsFollowTheModelsCountdown) {
    StartMode(GAME_MODE::BOMB);
    Put(2, 2, TYPE::NO3);
    Put(4, 3, TYPE::NO2);
    board->Model().SetBomb(CellAt(2, 2), 4, true);
    board->SyncCell(CellAt(2, 2));
    // The fourth turn: every bomb one down, then a new one on the only eligible cell.
    engine::Random::ScriptInts({CellAt(4, 3)});
    std::int32_t rotationCount = 3;
    // Starting from NoCell shows that the call itself reported the new bomb's cell.
    int placed = BoardModel::NoCell;
    ASSERT_EQ(Puzzle::TurnRules::AdvanceBombs(board->Model(), rotationCount, &placed), kSuccess);
    engine::Random::ClearScript();
    ASSERT_EQ(placed, CellAt(4, 3));
    // AdvanceBombs has changed the model only. This call copies the countdowns to the views: the
    // old bomb goes from 4 to 3, and the new one shows its full 7, as it is not counted down on
    // the turn it appears.
    ASSERT_EQ(board->ShowBombsFromModel(), kSuccess);
    EXPECT_EQ(board->GetTile(2, 2)->BombCountDown(), 3);
    EXPECT_TRUE(board->GetTile(2, 2)->BombMarkRunning());
    EXPECT_TRUE(board->GetTile(4, 3)->IsHaveBomb());
    EXPECT_EQ(board->GetTile(4, 3)->BombCountDown(), 7);
    // Shown again, nothing counts twice.
    ASSERT_EQ(board->ShowBombsFromModel(), kSuccess);
    EXPECT_EQ(board->GetTile(2, 2)->BombCountDown(), 3);
    // The board's own countdown moves model and views together.
    ASSERT_EQ(board->UpdateBomb(), kSuccess);
    // UpdateBomb takes one more off each bomb, 3 to 2 and 7 to 6, on both sides. Unlike
    // ShowBombsFromModel it is a real countdown step, so calling it twice in a turn would cost
    // two.
    EXPECT_EQ(board->Model().BombCountDown(CellAt(2, 2)), 2);
    EXPECT_EQ(board->GetTile(2, 2)->BombCountDown(), 2);
    EXPECT_EQ(board->GetTile(4, 3)->BombCountDown(), 6);
    EXPECT_FALSE(board->IsExplosionBomb());
    EXPECT_EQ(board->GetExplosionTile(), nullptr);
}

// The two ring functions must list neighbours in the order of BoardTile::DIR, since entry d is
// compared with the link in direction d.
TEST_F(BoardViewTest, ExplosionRingsAreTheCellsNeighbourLinks) {
    for (GAME_MODE mode : {GAME_MODE::NORMAL, GAME_MODE::BLOCK3}) {
        StartMode(mode);
        const int n = Puzzle::BoardSizeOf(mode);
        for (auto& ref : board->Tiles()) {
            BoardTile* cell = ref.Get();
            if (cell->IsHiddenTile()) continue;
            SCOPED_TRACE(testing::Message() << "size " << n << " cell " << cell->PT.x << "," << cell->PT.y);
            // Odd and Even in the function names stand for shifted and unshifted rows, not for y
            // itself. On size 3 the rows with odd y are shifted and use GetOddTiles; on size 4 the
            // rows with even y do.
            std::vector<BoardTile*> ring;
            // A row is drawn shifted when its y has the parity of N.
            if ((cell->PT.y % 2) == (n % 2))
                manager->GetOddTiles(ring, *cell);
            else
                manager->GetEvenTiles(ring, *cell);
            // A ring has six entries even at the edge of the board, so a position in the list
            // keeps its direction. Callers must therefore expect entries without a usable cell.
            ASSERT_EQ(ring.size(), 6u);
            for (int d = 0; d < 6; ++d) EXPECT_EQ(ring[d], cell->Item(static_cast<BoardTile::DIR>(d))) << d;
        }
    }
}

TEST_F(BoardViewTest, MergeClipFramesReachTheCell) {
    StartMode(GAME_MODE::NORMAL);
    BoardTile* cell = board->GetTile(2, 2);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->mergeAnimator);
    auto* handler =
        cell->mergeAnimator->gameObject()->GetComponent<Puzzle::View::MergeAnimationEventHandler>();
    ASSERT_NE(handler, nullptr);
    // The handler is found on the animator's object and passes the clip's events on to its target.
    // With another target, the frames would show and hide the wrong cell.
    EXPECT_EQ(handler->Target(), cell);
    Put(2, 2, TYPE::NO4);
    // The number is put on the cell first, so the clip has something to reveal. Thirty frames are
    // then enough to get past the event that shows the image and the number again.
    cell->AnimateMergeResult();
    // The result hides the tile until frame 15 of the clip shows it again.
    EXPECT_FALSE(cell->tileImg->gameObject()->activeSelf());
    pump.Frames(30);
    EXPECT_TRUE(cell->tileImg->gameObject()->activeSelf());
    EXPECT_TRUE(cell->numberText->gameObject()->activeSelf());
}

}  // namespace
}  // namespace board_test
