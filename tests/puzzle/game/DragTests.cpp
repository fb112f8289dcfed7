// Dragging through the headless screen and the engine's input: from the tray onto the
// board (a pair on every board size), onto the wastebasket with and without the coins, and
// below the limit line.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

using T = TYPE;

class DragTest : public GameTable {
  protected:
    DragTest() : GameTable(true), input(screen->pump()) {}

    static engine::Vector2 Flat(engine::Vector3 v) { return {v.x, v.y}; }

    Puzzle::View::Block* Current() { return blocks->CurrentBlock(); }

    // Presses the block and moves the finger in steps to `target` (screen pixels) and lets
    // go there.
    void DragFingerTo(engine::Vector2 target) {
        Puzzle::View::Block* block = Current();
        ASSERT_NE(block, nullptr);
        engine::Vector2 from = Flat(block->transform()->position());
        input.Down(from);
        screen->Frame();
        for (int i = 1; i <= 6; ++i) {
            input.Move({from.x + (target.x - from.x) * i / 6.0f, from.y + (target.y - from.y) * i / 6.0f});
            screen->Frame();
        }
        input.Up(target);
        screen->Frame();
    }

    // The same, steering the block's first tile (drawn above the finger) onto `target`.
    void DragBlockTo(engine::Vector2 target) {
        Puzzle::View::Block* block = Current();
        ASSERT_NE(block, nullptr);
        engine::Vector2 finger = Flat(block->transform()->position());
        input.Down(finger);
        screen->Frame();
        for (int i = 1; i <= 6; ++i) {
            engine::Vector2 tile = Flat(block->Tiles().at(0)->transform()->position());
            finger = {finger.x + (target.x - tile.x) * i / 6.0f, finger.y + (target.y - tile.y) * i / 6.0f};
            input.Move(finger);
            screen->Frame();
            if (!block->isActiveAndEnabled() || block->GameManager() == nullptr) break;
        }
        engine::Vector2 tile = Flat(block->Tiles().at(0)->transform()->position());
        finger = {finger.x + target.x - tile.x, finger.y + target.y - tile.y};
        input.Move(finger);
        screen->Frame();
        input.Up(finger);
        screen->Frame();
    }

    testing_support::InputDriver input;
};

TEST_F(DragTest, ABlockDraggedFromTheTrayOntoAFreeCellIsPlaced) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    auto c = Cells({{2, 2}, {3, 2}, {1, 2}});
    Continue({{{c[1], T::NO3}}, {{T::NO1}}});
    engine::Vector2 target = Flat(board->GetTileByIndex(c[0])->transform()->position());
    DragBlockTo(target);
    Settle();
    EXPECT_EQ(Model().Type(c[0]), T::NO1);
    EXPECT_EQ(board->GetTileByIndex(c[0])->Type(), T::NO1);
    EXPECT_EQ(zentra->CurrentMoveCount(), 1);
    EXPECT_EQ(RecordingZentra::Names("Lock").size(), 1u);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    EXPECT_EQ(Offers().size(), 1u) << "the next block";
}

TEST_F(DragTest, ABlockDroppedOnTheBasketIsPaidForOrComesBack) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    engine::Vector2 basket = normalBasket->ScreenCentre();

    // Too few coins: the basket shuts, the block stays on offer.
    SetCoins(50);
    auto before = Offers();
    DragFingerTo(basket);
    Settle();
    EXPECT_EQ(Coins(), 50);
    EXPECT_EQ(zentra->useOfWastebasket, 0);
    EXPECT_EQ(Offers(), before);
    EXPECT_TRUE(economy.empty());

    SetCoins(150);
    int coinEvents = 0;
    Zentra::OnUpdateCoin.Add([&](bool, bool, bool) { ++coinEvents; });
    DragFingerTo(basket);
    Settle();
    EXPECT_EQ(Coins(), 50);
    EXPECT_EQ(zentra->useOfWastebasket, 1);
    EXPECT_EQ(zentra->GetWastebasketCost(), 200);
    EXPECT_EQ(coinEvents, 1);
    EXPECT_EQ(economy, (std::vector<std::string>{"USE_WASTE_BASKET coin -100"}));
    EXPECT_EQ(Offers().size(), 1u);
    EXPECT_EQ(normalBasket->CurrentState(), Puzzle::View::Wastebasket::CloseState);
    EXPECT_EQ(Model().GetEmptyBlockTileCount(), 19) << "nothing placed";
}

TEST_F(DragTest, HoveringOverTheBasketOpensItAndShrinksTheBlock) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    Puzzle::View::Block* block = Current();
    engine::Vector2 from = Flat(block->transform()->position());
    engine::Vector2 basket = normalBasket->ScreenCentre();
    input.Down(from);
    screen->Frame();
    for (int i = 1; i <= 4; ++i) {
        input.Move({from.x + (basket.x - from.x) * i / 4.0f, from.y + (basket.y - from.y) * i / 4.0f});
        screen->Frame();
    }
    Frames(30);
    EXPECT_TRUE(zentra->isBlockOverWastebasket);
    EXPECT_EQ(normalBasket->CurrentState(), Puzzle::View::Wastebasket::OpenState);
    EXPECT_FLOAT_EQ(block->transform()->localScale().x, block->scale * 0.5f);
    EXPECT_FLOAT_EQ(block->Tiles().at(0)->tileImg->color().a, 0.5f);
    // Away again: the block's own look, the basket shut.
    input.Move({from.x, from.y + 300});
    screen->Frame();
    Frames(30);
    EXPECT_FALSE(zentra->isBlockOverWastebasket);
    EXPECT_EQ(normalBasket->CurrentState(), Puzzle::View::Wastebasket::CloseState);
    EXPECT_FLOAT_EQ(block->transform()->localScale().x, block->scale);
    input.Up({from.x, from.y + 300});
    Settle();
}

TEST_F(DragTest, ABlockDraggedBelowTheLimitLineIsLetGoAtOnce) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    Puzzle::View::Block* block = Current();
    engine::Vector2 from = Flat(block->transform()->position());
    input.Down(from);
    screen->Frame();
    input.Move({from.x, from.y - 20});
    screen->Frame();
    EXPECT_EQ(zentra->selectedBlock.Get(), block) << "still held above the line";
    // The tiles go below the limit line at 40 pixels while the finger is still down.
    for (float y = from.y - 40; y > -200; y -= 40) {
        input.Move({from.x, y});
        screen->Frame();
    }
    EXPECT_EQ(zentra->selectedBlock.Get(), nullptr) << "let go as if the finger had been lifted";
    input.Up({from.x, -200});
    Settle();
    EXPECT_EQ(zentra->CurrentMoveCount(), 0);
    EXPECT_EQ(Offers().size(), 1u);
}

// A pair steered with its first tile onto a cell, on every board size and in every
// direction: while dragged it takes the board's cell spacing, and it lands on that cell and
// the neighbour its rotation points at.
class PairDropTest : public DragTest, public ::testing::WithParamInterface<int> {};

TEST_P(PairDropTest, APairLandsOnNeighboursWhateverTheBoardSize) {
    using ROT = Puzzle::Block::ROTATION;
    const int size = GetParam();
    Build(GAME_MODE::NORMAL);
    // A small screen keeps the frames cheap; the page's canvas scaler keeps its layout.
    screen->Resize(180, 320);
    UsePlayPageLayout();
    zentra->BOARD_SIZE = {size, size};
    zentra->NewGame(false);
    Settle();
    for (ROT rotation : {ROT::A0, ROT::A60, ROT::A120, ROT::A180, ROT::A240, ROT::A300}) {
        SCOPED_TRACE(testing::Message() << "size " << size << " rotation " << Puzzle::ToInt(rotation));
        Continue({{}, {{T::NO1, T::NO2}}});
        Puzzle::View::Block* block = Current();
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->Tiles().size(), 2u);
        block->GetRotateSavedZ60(rotation);
        const int first = Cell(size - 1, size - 1);
        const int second = Model().PairCell(first, rotation);
        ASSERT_NE(second, Puzzle::BoardModel::NoCell);
        const engine::Vector2 target = Flat(board->GetTileByIndex(first)->transform()->position());
        const engine::Vector2 neighbour = Flat(board->GetTileByIndex(second)->transform()->position());

        engine::Vector2 finger = Flat(block->transform()->position());
        input.Down(finger);
        screen->Frame();
        for (int step = 0; step < 3; ++step) {
            engine::Vector2 tile = Flat(block->Tiles().at(0)->transform()->position());
            finger = {finger.x + target.x - tile.x, finger.y + target.y - tile.y};
            input.Move(finger);
            screen->Frame();
        }
        engine::Vector2 t0 = Flat(block->Tiles().at(0)->transform()->position());
        engine::Vector2 t1 = Flat(block->Tiles().at(1)->transform()->position());
        // Within 2 % of the cells' spacing: rows lie 121.35 apart where a turned pair's
        // tiles lie 120.4.
        const float spacing = std::hypot(neighbour.x - target.x, neighbour.y - target.y);
        EXPECT_NEAR(t0.x, target.x, 0.02f * spacing);
        EXPECT_NEAR(t0.y, target.y, 0.02f * spacing);
        EXPECT_NEAR(t1.x, neighbour.x, 0.02f * spacing) << "the dragged pair is spaced as the board's cells";
        EXPECT_NEAR(t1.y, neighbour.y, 0.02f * spacing) << "the dragged pair is spaced as the board's cells";
        input.Up(finger);
        screen->Frame();
        Settle();
        EXPECT_EQ(Model().Type(first), T::NO1);
        EXPECT_EQ(Model().Type(second), T::NO2);
        EXPECT_EQ(Model().GetPlacedTile().size(), 2u);
        // The next block is back at the tray's own size.
        if (Puzzle::View::Block* next = Current()) {
            EXPECT_FLOAT_EQ(next->transform()->localScale().x, 1.0f);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PairDropTest, ::testing::Values(3, 4, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "size" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace game_test
