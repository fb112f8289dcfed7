// The classic wastebasket button, thrown again and again: each throw discards the block on
// offer and deals one in its place, and the discard never misses its block.
#include <gtest/gtest.h>

#include "puzzle/block/Block.h"
#include "puzzle/board/BlockManager.h"
#include "tests/puzzle/game/GameTable.h"

namespace game_test {
namespace {

using T = TYPE;

class DiscardTest : public GameTable {};

TEST_F(DiscardTest, EveryClassicThrowDiscardsTheBlockOnOfferAndDealsANewOne) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        console.Clear();
        const auto before = Offers();
        ASSERT_EQ(before.size(), 1u);
        zentra->ClickAnimationWastebasket();
        Frames(60);
        Settle();
        EXPECT_FALSE(console.Contains("no current block")) << ::testing::PrintToString(console.Messages());
        EXPECT_EQ(zentra->useOfWastebasket, i + 1);
        ASSERT_EQ(Offers().size(), 1u) << "a new block in its place";
        ASSERT_NE(blocks->CurrentBlock(), nullptr) << "the block on offer is shown";
    }
}

TEST_F(DiscardTest, QuickThrowsEachDiscardOneBlock) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    for (int gap : {1, 5, 20, 31, 32, 40}) {
        SCOPED_TRACE(gap);
        console.Clear();
        const int uses = zentra->useOfWastebasket;
        zentra->ClickAnimationWastebasket();
        Frames(gap);
        zentra->ClickAnimationWastebasket();
        Frames(60);
        Settle();
        EXPECT_FALSE(console.Contains("no current block")) << ::testing::PrintToString(console.Messages());
        EXPECT_EQ(zentra->useOfWastebasket, uses + 2);
        ASSERT_EQ(Offers().size(), 1u);
        ASSERT_NE(blocks->CurrentBlock(), nullptr) << "the block on offer is shown";
    }
}

// An undo while the thrown block is still flying puts another block on offer: the throw's
// end must leave the offer and its view in agreement.
TEST_F(DiscardTest, AnUndoWhileTheThrownBlockFliesLeavesTheOfferShown) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    auto c = Cells({{2, 2}, {3, 2}, {0, 2}});
    Continue({{{c[1], T::NO3}}, {{T::NO1}}});
    ASSERT_EQ(Drop(0, {c[0]}), Zentra::Success);
    ASSERT_TRUE(zentra->IsAvailableUndo());
    console.Clear();
    zentra->ClickAnimationWastebasket();
    Frames(10);
    ASSERT_EQ(zentra->Undo(), Zentra::Success);
    Frames(60);
    Settle();
    EXPECT_FALSE(console.Contains("no current block")) << ::testing::PrintToString(console.Messages());
    ASSERT_EQ(Offers().size(), 1u);
    Puzzle::View::Block* shown = blocks->CurrentBlock();
    ASSERT_NE(shown, nullptr) << "the block on offer is shown";
    EXPECT_EQ(shown->TileTypes(), Offers().front().tiles) << "the view shows the offer";
    EXPECT_EQ(shown->GetId(), Offers().front().Id);
}

// A block dropped on the board while it flies to the wastebasket was played, not thrown: the
// throw's end must neither discard the block dealt after the turn nor charge for it.
TEST_F(DiscardTest, ABlockPlayedWhileItFliesToTheBasketIsNotThrown) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    auto c = Cells({{2, 2}, {0, 2}});
    Continue({{}, {{T::NO1}}});
    const int uses = zentra->useOfWastebasket;
    console.Clear();
    zentra->ClickAnimationWastebasket();
    Frames(5);
    ASSERT_EQ(Drop(0, {c[0]}), Zentra::Success);
    Frames(60);
    Settle();
    EXPECT_EQ(zentra->useOfWastebasket, uses) << "nothing was thrown, nothing charged";
    EXPECT_FALSE(console.Contains("no current block")) << ::testing::PrintToString(console.Messages());
    ASSERT_EQ(Offers().size(), 1u);
    Puzzle::View::Block* shown = blocks->CurrentBlock();
    ASSERT_NE(shown, nullptr) << "the block dealt after the turn is on offer";
    EXPECT_EQ(shown->GetId(), Offers().front().Id);
}

}  // namespace
}  // namespace game_test
