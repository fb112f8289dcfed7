// The turn holds the screen lock on every frame from its first step to its last, whatever
// its merges and explosions do inside; the back key and every item action do nothing
// meanwhile, and the undo button ends in the state undo really has.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "navigation/core/EscapeButtonHandler.h"
#include "navigation/core/ScreenLock.h"
#include "puzzle/board/Board.h"
#include "puzzle/view/BoardTile.h"
#include "tests/puzzle/game/GameTable.h"
#include "tests/support/InputDriver.h"

namespace game_test {
namespace {

using Navlor::ScreenLock;
using T = TYPE;

// Counts a back press only if the turn is still running when the press arrives. PressBack runs two
// frames, so a turn may end inside one, and a press delivered after that is not counted.
class CountingEscape : public Navlor::IEscapeListener {
  public:
    void OnEscape() override {
        if (turnRunning && turnRunning()) ++escapes;
    }
    std::function<bool()> turnRunning;
    int escapes = 0;
};

struct LockedTurn {
    const char* name;
    GAME_MODE mode;
    // Decides between the last two cases, which share one full classic board: false ends the game,
    // true brings the continue offer.
    bool videoReady;
};

class TurnLockTest : public GameTable, public ::testing::WithParamInterface<LockedTurn> {
  protected:
    // Builds the board, the offered blocks and, for the bomb case, the bombs. A name that matches
    // no branch gets the full board, which is how "end of game" and "continue offer" are served.
    Position PositionFor(const std::string& name) {
        bool classic = GetParam().mode == GAME_MODE::NORMAL;
        int empty = classic ? Cell(2, 2) : Cell(3, 3);
        auto c = Cells({{2, 2}, {3, 2}, {1, 2}});
        if (name == "no merge") return {{{c[1], T::NO4}}, {{T::NO2}}};
        if (name == "merge chain") {
            auto d = Cells({{2, 1}, {3, 1}});
            return {{{c[1], T::NO2}, {c[2], T::NO2}, {d[0], T::NO3}, {d[1], T::NO3}}, {{T::NO2}}};
        }
        if (name == "three sevens") return {{{c[1], T::S}, {c[2], T::S}}, {{T::S}}};
        // The bomb starts at 1, so this one turn brings it to zero. The 1 is dropped on another
        // cell, and a second block stays on offer.
        if (name == "bomb explosion")
            return {{{Cell(3, 4), T::NO4}}, {{T::NO1}, {T::NO1}}, {{Cell(3, 4), 1}}};
        // The end of the game, or the continue offer with a video ready: a full board.
        return {FillExcept({empty}, {T::NO4, T::NO5}), {{T::NO1}}};
    }
    // Must agree with PositionFor: the cell returned here is the one that position leaves free for
    // the first offered block.
    int DropCell(const std::string& name) {
        bool classic = GetParam().mode == GAME_MODE::NORMAL;
        if (name == "no merge" || name == "merge chain" || name == "three sevens") return Cell(2, 2);
        return classic ? Cell(2, 2) : Cell(3, 3);
    }
};

TEST_P(TurnLockTest, TheLockHoldsOnEveryFrameAndNothingElseActs) {
    const LockedTurn& t = GetParam();
    Build(t.mode);
    ads->videoReady = t.videoReady;
    zentra->NewGame(false);
    Settle();
    ScriptedPopup::Script("ClearPopup", std::string("MAIN"));
    ScriptedPopup::Script("OutOfMovesPopup", std::any());
    Continue(PositionFor(t.name));

    CountingEscape escape;
    escape.turnRunning = [this] { return zentra->IsTurnRunning(); };
    Navlor::EscapeButtonHandler::Instance()->PushListener(&escape);
    std::vector<bool> undoButton;
    Zentra::OnUpdateUndoButton.Add([&](bool usable) { undoButton.push_back(usable); });
    testing_support::InputDriver input(*pump);
    // Item counts are read before the drop and compared at the end, so a refused action that still
    // used up an item would show.
    const auto hammerUses = zentra->useOfHammer;
    const auto undoUses = zentra->useOfUndo;
    const auto basketUses = zentra->useOfWastebasket;

    ASSERT_EQ(zentra->PlaceOfferedBlock(0, {DropCell(t.name)}), Zentra::Success);
    int frames = 0;
    int refusals = 0;
    // Each pass checks the lock once and then runs two frames, so the limit of 2000 means at most
    // 1000 passes. A turn stopped by the limit fails the assertion after the loop.
    while (zentra->IsTurnRunning() && frames < 2000) {
        ASSERT_TRUE(ScreenLock::IsLock()) << "unlocked mid-turn at frame " << frames;
        // Every item action, on a numbered cell where there is one.
        Puzzle::View::BoardTile* target = nullptr;
        // Searched again on each pass because merges change the cells' types. The last numbered
        // tile wins; with none, target stays null and the hammer call is skipped.
        for (const auto& tile : board->Tiles())
            if (tile && Puzzle::Tile::IsNumber(Model().Type(tile->Index))) target = tile.Get();
        // No frame runs between this count and the next one, so the difference holds just the
        // lines logged by the four item calls.
        const auto before = console.Lines().size();
        zentra->TurnHammerMode();
        if (target != nullptr) zentra->UseHammer(target);
        zentra->ClickAnimationWastebasket();
        EXPECT_EQ(zentra->Undo(), Zentra::Fail);
        refusals += static_cast<int>(console.Lines().size() - before);
        EXPECT_EQ(zentra->item_mode, Puzzle::ITEM_MODE::NONE);
        input.PressBack();  // two frames
        frames += 2;
    }
    ASSERT_FALSE(zentra->IsTurnRunning());
    Settle();

    if (std::string(t.name) == "three sevens") {
        EXPECT_EQ(Model().Type(Cell(2, 2)), T::EMPTY) << "the sevens exploded";
    }
    // A turn that was over before the first check makes no passes, so there are no refusals to
    // expect.
    if (frames > 0) {
        EXPECT_GE(refusals, 1) << "each refusal is logged";
    }
    EXPECT_EQ(escape.escapes, 0) << "the back key reached the page mid-turn";
    EXPECT_EQ(zentra->useOfHammer, hammerUses);
    EXPECT_EQ(zentra->useOfUndo, undoUses);
    EXPECT_EQ(zentra->useOfWastebasket, basketUses);
    // Only the last reported state has to match; the button may change during the turn. A game
    // that has ended, or a button that was never updated, is left out.
    if (!undoButton.empty() && !zentra->IsGameEnded()) {
        EXPECT_EQ(undoButton.back(), zentra->IsAvailableUndo());
    }
    // The handler was given the address of a local object, so it must let go of it before the test
    // returns.
    Navlor::EscapeButtonHandler::Instance()->RemoveListener(&escape);
}

INSTANTIATE_TEST_SUITE_P(Turns, TurnLockTest,
                         ::testing::Values(LockedTurn{"no merge", GAME_MODE::NORMAL, false},
                                           LockedTurn{"merge chain", GAME_MODE::NORMAL, false},
                                           LockedTurn{"three sevens", GAME_MODE::NORMAL, false},
                                           LockedTurn{"bomb explosion", GAME_MODE::BOMB, false},
                                           LockedTurn{"end of game", GAME_MODE::NORMAL, false},
                                           LockedTurn{"continue offer", GAME_MODE::NORMAL, true}),
                         [](const ::testing::TestParamInfo<LockedTurn>& info) {
                             std::string n = info.param.name;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so "merge chain" becomes "merge_chain".
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });

}  // namespace
}  // namespace game_test
