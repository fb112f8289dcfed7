// Bot games of every mode on every board size, each block dragged by the finger through the
// engine's input: the bot picks a legal placement, turns the block to its rotation, steers
// the block's first tile onto the placement's first cell and lets go. Every drop must land
// where it was aimed, on cells that keep the block's shape as it was drawn when it was let go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "navigation/core/ScreenLock.h"
#include "puzzle/block/Block.h"
#include "puzzle/block/BlockTile.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "tests/puzzle/game/GameTable.h"
#include "tests/support/InputDriver.h"

namespace game_test {
namespace {

struct SizeRun {
    GAME_MODE mode;
    int size;
    unsigned seed;
};

// Enough turns to meet every rotation and the board's edges, few enough to stay quick.
constexpr int kTurns = 12;

class BotDragTest : public GameTable, public ::testing::WithParamInterface<SizeRun> {
  protected:
    BotDragTest() : GameTable(true), input(screen->pump()) {}

    static engine::Vector2 Flat(engine::Vector3 v) { return {v.x, v.y}; }
    engine::Vector2 CellAt(int cell) { return Flat(board->GetTileByIndex(cell)->transform()->position()); }

    // Presses the block, steers its first tile onto `target` and lets go; answers where the
    // tiles were at the release.
    std::vector<engine::Vector2> DragTileOnto(Puzzle::View::Block& block, engine::Vector2 target) {
        // Pressed on its first tile, as a finger would.
        engine::Vector2 finger = Flat(block.Tiles().at(0)->transform()->position());
        input.Down(finger);
        screen->Frame();
        // A first nudge picks the block up (it then rides above the finger), then steer.
        finger.y += 2.0f;
        input.Move(finger);
        screen->Frame();
        for (int step = 0; step < 2; ++step) {
            engine::Vector2 tile = Flat(block.Tiles().at(0)->transform()->position());
            finger = {finger.x + target.x - tile.x, finger.y + target.y - tile.y};
            input.Move(finger);
            screen->Frame();
        }
        std::vector<engine::Vector2> tiles;
        for (const auto& tile : block.Tiles()) tiles.push_back(Flat(tile->transform()->position()));
        input.Up(finger);
        screen->Frame();
        return tiles;
    }

    testing_support::InputDriver input;
};

TEST_P(BotDragTest, EveryDropLandsWhereItWasAimedAndKeepsTheBlocksShape) {
    const SizeRun& run = GetParam();
    Build(run.mode);
    // A small screen keeps the frames cheap; the page's canvas scaler keeps its layout.
    screen->Resize(180, 320);
    UsePlayPageLayout();
    // The bot never throws a block away: the classic basket is put away in the three-block
    // modes (it sits over their third slot), the three-block one out of reach (the table has
    // it over the board's top corner).
    normalBasket->gameObject()->SetActive(run.mode == GAME_MODE::NORMAL);
    if (auto* rect = dynamic_cast<engine::RectTransform*>(block3Basket->transform()))
        rect->SetAnchoredPosition({0.0f, -5000.0f});
    zentra->BOARD_SIZE = {run.size, run.size};
    engine::Random::Seed(run.seed);
    std::mt19937 bot(run.seed);
    ScriptedPopup::SetDefault("ClearPopup", std::string("RETRY"));
    ScriptedPopup::SetDefault("OutOfMovesPopup", std::any());
    ScriptedPopup::SetDefault("ResumePopup", std::string("RESUME"));
    ScriptedPopup::SetDefault("RatePopup", std::any(true));
    zentra->NewGame(false);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(Model().BoardSize(), Point(run.size, run.size));

    // The cells the turn put the block's numbers on, read when the tiles are placed (before
    // any merge changes them).
    Puzzle::BoardModel before;
    std::vector<int> placed;
    Zentra::SetStepObserver([&](std::string_view step) {
        RecordingZentra::Journal().push_back({std::string(step), 0.0, Navlor::ScreenLock::IsLock()});
        if (step != "PlaceBlock") return;
        for (int cell = 0; cell < Model().CellCount(); ++cell)
            if (before.Type(cell) == TYPE::EMPTY && Puzzle::Tile::IsNumber(Model().Type(cell)))
                placed.push_back(cell);
    });

    int pairs = 0;
    for (int turn = 0; turn < kTurns && !zentra->IsGameEnded(); ++turn) {
        SCOPED_TRACE(testing::Message() << "turn " << turn);
        auto placements = zentra->LegalPlacements();
        ASSERT_FALSE(placements.empty());
        const auto pick =
            placements[std::uniform_int_distribution<std::size_t>(0, placements.size() - 1)(bot)];
        const Puzzle::OfferedBlock offer = Offers().at(static_cast<std::size_t>(pick.block));
        Puzzle::View::Block* block = blocks->BlockById(offer.Id);
        ASSERT_NE(block, nullptr);
        // A new block takes no touch while it slides into its slot.
        ASSERT_TRUE(screen->pump().Until([&] { return !block->isLock; }, 100, 0.1));
        if (block->Rotation() != pick.rotation) {
            block->GetRotateSavedZ60(pick.rotation);
            screen->Frame();  // the event system picks by what was drawn
        }

        before = Model();
        placed.clear();
        const std::vector<engine::Vector2> tiles = DragTileOnto(*block, CellAt(pick.cells.front()));
        ASSERT_TRUE(Settle());
        ASSERT_FALSE(Navlor::ScreenLock::IsLock());

        std::vector<int> sorted = pick.cells;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(placed, sorted) << "the drop did not land where it was aimed";
        if (pick.cells.size() == 2) {
            ++pairs;
            // The shape as drawn: the two cells lie as the two tiles lay when let go.
            engine::Vector2 cells{CellAt(pick.cells[1]).x - CellAt(pick.cells[0]).x,
                                  CellAt(pick.cells[1]).y - CellAt(pick.cells[0]).y};
            engine::Vector2 drawn{tiles[1].x - tiles[0].x, tiles[1].y - tiles[0].y};
            // Within 2 % of the spacing: rows lie 121.35 apart where a turned pair's tiles
            // lie 120.4.
            const float spacing = std::hypot(cells.x, cells.y);
            EXPECT_NEAR(cells.x, drawn.x, 0.02f * spacing);
            EXPECT_NEAR(cells.y, drawn.y, 0.02f * spacing);
            // And the rules' own word for it.
            EXPECT_EQ(Model().PairCell(pick.cells[0], pick.rotation), pick.cells[1]);
        }
    }
    EXPECT_GT(pairs, 0) << "no pair was dropped: the run checked no shape";
}

INSTANTIATE_TEST_SUITE_P(
    ModesAndSizes, BotDragTest,
    ::testing::Values(SizeRun{GAME_MODE::NORMAL, 3, 3u}, SizeRun{GAME_MODE::NORMAL, 4, 4u},
                      SizeRun{GAME_MODE::NORMAL, 5, 5u}, SizeRun{GAME_MODE::BLOCK3, 3, 6u},
                      SizeRun{GAME_MODE::BLOCK3, 4, 7u}, SizeRun{GAME_MODE::BLOCK3, 5, 8u},
                      SizeRun{GAME_MODE::BOMB, 3, 9u}, SizeRun{GAME_MODE::BOMB, 4, 10u},
                      SizeRun{GAME_MODE::BOMB, 5, 11u}),
    [](const ::testing::TestParamInfo<SizeRun>& info) {
        return std::string(ModeName(info.param.mode)) + "_size" + std::to_string(info.param.size);
    });

}  // namespace
}  // namespace game_test
