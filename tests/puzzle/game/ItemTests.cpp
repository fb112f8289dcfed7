// The coin items: prices and their events, undo (availability, what it restores, what it
// keeps for the next deal), the hammer and the wastebasket, and how they touch undo.
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "navigation/core/ScreenLock.h"
#include "puzzle/block/Block.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/rules/PriceRules.h"
#include "tests/puzzle/game/GameTable.h"

namespace game_test {
namespace {

using T = TYPE;

class ItemTest : public GameTable {};

// The expected cost is 100 x 2^uses: 5 uses give 3200 and 23 give 100 x 8388608 = 838860800. The
// rows for 24 and 30 expect that same figure, since two more doublings would already be
// 3355443200, past the 32-bit limit.
TEST_F(ItemTest, EachItemCostsDoubleItsUsesHeldFromTheTwentyThirdOn) {
    Build(GAME_MODE::NORMAL);
    struct Row {
        std::int32_t uses, cost;
    };
    const Row rows[] = {{0, 100},     {1, 200},        {2, 400},        {5, 3200},
                        {10, 102400}, {23, 838860800}, {24, 838860800}, {30, 838860800}};
    for (const Row& row : rows) {
        // The counters are written directly, with no item used, so each cost has to be
        // recalculated by its own call before the getters are read.
        zentra->useOfUndo = zentra->useOfHammer = zentra->useOfWastebasket = row.uses;
        zentra->CalculateCostOfUndo();
        zentra->CalculateCostOfHammer();
        zentra->CalculateCostOfWastebasket();
        EXPECT_EQ(zentra->GetUndoCost(), row.cost) << row.uses;
        EXPECT_EQ(zentra->GetHammerCost(), row.cost) << row.uses;
        EXPECT_EQ(zentra->GetWastebasketCost(), row.cost) << row.uses;
    }
}

TEST_F(ItemTest, CostEventsStopAfterTheTwentyFifthUse) {
    Build(GAME_MODE::BLOCK3);
    zentra->NewGame(false);
    Settle();
    std::vector<std::int32_t> costs;
    // Subscribed after the new game has settled, so the hammer cost of 100 that a new game
    // publishes is not in the list and the first entry is the cost after one use.
    Zentra::OnUpdateHammerCost.Add([&](std::int32_t cost) { costs.push_back(cost); });
    // With nothing to keep, every playable cell gets a number. The 26 blows below each need a
    // filled cell of their own, more than the 19 cells of the classic board could give.
    std::vector<std::pair<int, TYPE>> cells = FillExcept({}, {T::NO4, T::NO5});
    SetBoard(cells);
    for (int use = 0; use < 26; ++use)
        zentra->UseHammer(board->GetTileByIndex(cells[static_cast<std::size_t>(use)].first));
    Settle();
    // Events and counting part ways here: 26 blows raise 24 events, from 200 after the first use
    // up to the held cost, while the use counter and its saved copy run on to 26.
    ASSERT_EQ(costs.size(), 24u) << "raised for uses 1 to 24 only";
    EXPECT_EQ(costs.front(), 200);
    EXPECT_EQ(costs.back(), 838860800);
    EXPECT_EQ(zentra->GetHammerCost(), 838860800);
    EXPECT_EQ(zentra->useOfHammer, 26);
    EXPECT_EQ(Saved().currentUseHammerCount, 26) << "saved with the board";
}

TEST_F(ItemTest, UndoTakesBackTheLastTurnOnceAndKeepsTheOfferedBlockForNext) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    EXPECT_FALSE(zentra->IsAvailableUndo()) << "right after a new game";
    EXPECT_EQ(zentra->Undo(), Zentra::Fail);

    // c[0] is the empty middle cell that takes the drop; c[1] and c[2] are its right and left
    // neighbours, so a 2 dropped between two 2s merges at once.
    auto c = Cells({{2, 2}, {3, 2}, {1, 2}});
    Continue({{{c[1], T::NO2}, {c[2], T::NO2}}, {{T::NO2}}, {}, 10});
    EXPECT_EQ(zentra->Undo(), Zentra::Fail) << "a continue brings no snapshot";
    EXPECT_EQ(Model().Type(c[1]), T::NO2) << "a refused undo leaves the board";
    std::vector<bool> undoButton;
    Zentra::OnUpdateUndoButton.Add([&](bool usable) { undoButton.push_back(usable); });
    std::vector<std::int32_t> scores;
    Zentra::OnUpdateScore.Add([&](std::int32_t score) { scores.push_back(score); });
    // Three 2s score 2 x 3 = 6 on top of the 10 continued with, hence 16. The button listener was
    // added after the continue, so its single `true` comes from this turn.
    ASSERT_EQ(Drop(0, {c[0]}), Zentra::Success);
    EXPECT_EQ(zentra->CurrentScore(), 16);
    EXPECT_EQ(undoButton, (std::vector<bool>{true}));
    ASSERT_TRUE(zentra->IsAvailableUndo());
    // Copied by value before the undo, because the undo puts the earlier block back on offer. The
    // replay at the end is compared with this copy.
    const std::vector<TYPE> offeredAfterTurn = Offers().at(0).tiles;
    const std::int32_t turnsBefore = zentra->rotationCount;

    // Undo restores the score, cells, offer and turn counter, but its own use is kept: the counter
    // goes to 1 and the next undo costs 200. Only one step can be taken back, so the button goes
    // off again.
    ASSERT_EQ(zentra->Undo(), Zentra::Success);
    Settle();
    EXPECT_EQ(zentra->CurrentScore(), 10);
    EXPECT_EQ(scores.back(), 10);
    EXPECT_EQ(Model().Type(c[0]), T::EMPTY);
    EXPECT_EQ(Model().Type(c[1]), T::NO2);
    EXPECT_EQ(Model().Type(c[2]), T::NO2);
    ASSERT_EQ(Offers().size(), 1u);
    EXPECT_EQ(Offers()[0].tiles, (std::vector<TYPE>{T::NO2})) << "the block of the taken-back turn";
    EXPECT_EQ(zentra->rotationCount, turnsBefore - 1);
    EXPECT_EQ(zentra->useOfUndo, 1);
    EXPECT_EQ(zentra->GetUndoCost(), 200);
    EXPECT_EQ(Saved().currentScore, 10);
    EXPECT_EQ(undoButton.back(), false);
    EXPECT_FALSE(zentra->IsAvailableUndo()) << "right after an undo";
    EXPECT_EQ(zentra->CurrentMoveCount(), 1) << "the move count is not taken back";

    // Replaying the turn deals the block that was on offer when undo was used.
    ASSERT_EQ(Drop(0, {c[0]}), Zentra::Success);
    // The deal after the replay must equal the block seen before the undo, so undoing cannot be
    // used to draw a different one. An absent saved block and an empty one both count as used up.
    ASSERT_EQ(Offers().size(), 1u);
    EXPECT_EQ(Offers()[0].tiles, offeredAfterTurn);
    EXPECT_FALSE(Saved().undoNextBlock.has_value() && !Saved().undoNextBlock->empty()) << "used once";
}

TEST_F(ItemTest, UndoInBombModeRestoresTheCountdownsAndTheTurnCounter) {
    Build(GAME_MODE::BOMB);
    zentra->NewGame(false);
    Settle();
    // `bomb` lies next to the drop cell and `far` away from it. The dropped 1 meets no other 1, so
    // nothing merges and only the bomb step changes the rest of the board.
    int bomb = Cell(3, 4);
    int far = Cell(1, 1);
    int drop = Cell(3, 3);
    // Turn 4 of the game: the countdown goes 5 -> 4 and a new bomb comes.
    Continue({{{bomb, T::NO4}, {far, T::NO5}}, {{T::NO1}, {T::NO1}, {T::NO2}}, {{bomb, 5}}, 0, 3});
    // Several numbered cells could take the new bomb, so the random draw is fixed to `far` before
    // the drop that uses it.
    engine::Random::ScriptInts({far});
    ASSERT_EQ(Drop(0, {drop}), Zentra::Success);
    EXPECT_EQ(zentra->rotationCount, 4);
    EXPECT_EQ(Model().BombCountDown(bomb), 4);
    EXPECT_TRUE(Model().IsHaveBomb(far)) << "the fourth turn's bomb";
    // A new bomb is not counted down in the turn that brings it: it stands at 7 while the older
    // one has already gone from 5 to 4.
    EXPECT_EQ(Model().BombCountDown(far), 7);

    ASSERT_EQ(zentra->Undo(), Zentra::Success);
    Settle();
    EXPECT_EQ(zentra->rotationCount, 3);
    EXPECT_EQ(Model().BombCountDown(bomb), 5);
    EXPECT_FALSE(Model().IsHaveBomb(far));
    EXPECT_EQ(Model().Type(drop), T::EMPTY);
    // The used block is back in the row, so all three are on offer again.
    EXPECT_EQ(Offers().size(), 3u);

    // The replayed turn is the fourth again: the bomb comes again.
    engine::Random::ScriptInts({far});
    // The old bomb ends at 4 and not 3, which shows that the replay counts down from the restored
    // 5.
    ASSERT_EQ(Drop(0, {drop}), Zentra::Success);
    EXPECT_TRUE(Model().IsHaveBomb(far));
    EXPECT_EQ(Model().BombCountDown(bomb), 4);
}

TEST_F(ItemTest, TheHammerClearsUndoAndAThrowKeepsIt) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    // The 1 dropped on c[0] lands beside the 3 on c[1] without merging. These are the only two
    // tiles on the board, which the hammer part below relies on.
    auto c = Cells({{2, 2}, {3, 2}, {0, 2}});
    Continue({{{c[1], T::NO3}}, {{T::NO1}}});
    ASSERT_EQ(Drop(0, {c[0]}), Zentra::Success);
    ASSERT_TRUE(zentra->IsAvailableUndo());

    // The wastebasket button throws the classic block: undo stays.
    std::vector<std::int32_t> basketCosts;
    Zentra::OnUpdateWasteBasketCost.Add([&](std::int32_t cost) { basketCosts.push_back(cost); });
    zentra->ClickAnimationWastebasket();
    // One second of small frames lets the throw's animation play before the rest is settled.
    Frames(60);
    Settle();
    EXPECT_EQ(zentra->useOfWastebasket, 1);
    EXPECT_EQ(basketCosts, (std::vector<std::int32_t>{200}));
    EXPECT_EQ(Offers().size(), 1u) << "a new block in its place";
    EXPECT_TRUE(zentra->IsAvailableUndo());
    EXPECT_EQ(Saved().currentUseWastebasketCount, 1);

    // The hammer: the cell empties, undo goes.
    std::vector<bool> hammerButton;
    Zentra::OnUpdateHammerButton.Add([&](bool usable) { hammerButton.push_back(usable); });
    zentra->TurnHammerMode();
    EXPECT_EQ(zentra->item_mode, Puzzle::ITEM_MODE::HAMMER);
    zentra->UseHammer(board->GetTileByIndex(c[0]));
    // The blow and the return to ITEM_MODE::NONE are separate calls, made in this order with the
    // same tile.
    zentra->ResetHammer(board->GetTileByIndex(c[0]));
    Settle();
    EXPECT_EQ(zentra->item_mode, Puzzle::ITEM_MODE::NONE);
    EXPECT_EQ(Model().Type(c[0]), T::EMPTY);
    EXPECT_FALSE(zentra->IsAvailableUndo()) << "right after a hammer blow";
    EXPECT_EQ(zentra->GetHammerCost(), 200);
    // The 3 on c[1] is still there, so the hammer has something left to hit.
    EXPECT_TRUE(zentra->IsAvailableHammer());
    // The last tile: nothing left to smash.
    zentra->UseHammer(board->GetTileByIndex(c[1]));
    Settle();
    EXPECT_FALSE(zentra->IsAvailableHammer());
    EXPECT_EQ(hammerButton.back(), false);
    EXPECT_EQ(Saved().currentUseHammerCount, 2);
}

TEST_F(ItemTest, TheWastebasketButtonDoesNothingInTheThreeBlockModes) {
    Build(GAME_MODE::BLOCK3);
    zentra->NewGame(false);
    Settle();
    // `auto` drops the reference that Offers() returns, so this is a real copy; a reference would
    // compare the offer with itself.
    auto before = Offers();
    zentra->ClickAnimationWastebasket();
    // Runs as long as the throw in the classic test, so an unchanged offer is not just one looked
    // at too early.
    Frames(60);
    EXPECT_TRUE(console.Contains("three-block modes have no current block"));
    EXPECT_EQ(Offers(), before);
    EXPECT_EQ(zentra->useOfWastebasket, 0);
}

}  // namespace
}  // namespace game_test
