// Dragging through the headless screen and the engine's input: from the tray onto the
// board, onto the wastebasket with and without the coins, and below the limit line.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace game_test
