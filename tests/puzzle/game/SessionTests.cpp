// A game's start and continue, the session's events, the stage analytics pair and the
// wastebasket's idle wobble.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/Application.h"
#include "flow/facades/Director.h"
#include "navigation/core/ScreenLock.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "tests/puzzle/game/GameTable.h"

namespace game_test {
namespace {

using T = TYPE;

class SessionTest : public GameTable {
  protected:
    // Every static event as one line, in order.
    std::vector<std::string> events;
    // Each handler turns its event into a line in one shared list, so order across different
    // events can be checked. The handlers capture the fixture and are valid only while it lives.
    // Where Listen is called decides what is seen: events raised before it are not recorded.
    void Listen() {
        Zentra::OnUpdateScore.Add([this](std::int32_t v) { events.push_back(fmt::format("score {}", v)); });
        Zentra::OnUpdateWasteBasketCost.Add(
            [this](std::int32_t v) { events.push_back(fmt::format("basket {}", v)); });
        Zentra::OnUpdateUndoCost.Add(
            [this](std::int32_t v) { events.push_back(fmt::format("undoCost {}", v)); });
        Zentra::OnUpdateHammerCost.Add(
            [this](std::int32_t v) { events.push_back(fmt::format("hammerCost {}", v)); });
        Zentra::OnUpdateUndoButton.Add([this](bool v) { events.push_back(fmt::format("undo {}", v)); });
        Zentra::OnUpdateHammerButton.Add([this](bool v) { events.push_back(fmt::format("hammer {}", v)); });
        Zentra::OnNewGame.Add([this] { events.push_back("newGame"); });
    }
};

TEST_F(SessionTest, ANewGameStartsCleanAndPublishesInOrder) {
    Build(GAME_MODE::NORMAL);
    Listen();
    zentra->NewGame(false);
    Settle();
    // The whole list is compared, so an extra, missing or swapped event fails. Both buttons go off
    // first, then come the score and the three costs at their unused price of 100, and `newGame`
    // is last.
    EXPECT_EQ(events, (std::vector<std::string>{"undo false", "hammer false", "score 0", "basket 100",
                                                "undoCost 100", "hammerCost 100", "newGame"}));
    EXPECT_EQ(Offers().size(), 1u);
    EXPECT_EQ(Flow::Director::playCountByOneSession, 1);
    EXPECT_EQ(zentra->currentDifficulty, Puzzle::DIFFICULTY::MEDIUM);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());

    // A quit from the pause popup starts over silently.
    events.clear();
    // Values a fresh game would not have, so the zeros checked below prove a reset.
    zentra->useOfUndo = 3;
    zentra->currentScore = 50;
    // Passing true leaves out the `newGame` event, but the score and item uses are still reset and
    // the play still counts for the session, from 1 to 2.
    zentra->NewGame(true);
    EXPECT_EQ(std::count(events.begin(), events.end(), "newGame"), 0);
    EXPECT_EQ(zentra->CurrentScore(), 0);
    EXPECT_EQ(zentra->useOfUndo, 0);
    EXPECT_EQ(Flow::Director::playCountByOneSession, 2);
}

TEST_F(SessionTest, AContinueRestoresTheSavedGameButNotTheMoveCount) {
    Build(GAME_MODE::BOMB);
    zentra->NewGame(false);
    Settle();
    // A non-zero count, so the 0 after the continue shows that it was reset and not merely
    // untouched.
    zentra->SetCurrentMoveCount(12);
    // Position has no fields for item uses, so they go into the save before Continue reads it.
    // They give costs of 100 x 4 = 400 for undo, 100 x 2 = 200 for the hammer and 100 for the
    // unused basket.
    Saved().currentUseUndoCount = 2;
    Saved().currentUseHammerCount = 1;
    Saved().currentUseWastebasketCount = 0;
    // Listening starts after the new game, so the list holds only what the continue raises.
    Listen();
    int armed = Cell(3, 3), disarmed = Cell(2, 3);
    // The middle slot is empty, which is why two blocks are on offer afterwards and not three. The
    // last two numbers are the score, 77, and the turn counter, 9.
    Continue({{{armed, T::NO2}, {disarmed, T::NO3}},
              {{T::NO1}, {}, {T::NO1, T::NO2}},
              {{armed, 4}, {disarmed, 0}},
              77,
              9});
    EXPECT_EQ(zentra->CurrentScore(), 77);
    EXPECT_EQ(zentra->rotationCount, 9);
    EXPECT_EQ(zentra->CurrentMoveCount(), 0);
    EXPECT_EQ(zentra->GetUndoCost(), 400);
    EXPECT_EQ(zentra->GetHammerCost(), 200);
    EXPECT_EQ(zentra->GetWastebasketCost(), 100);
    EXPECT_EQ(events, (std::vector<std::string>{"score 77", "basket 100", "undoCost 400", "hammerCost 200"}))
        << "no undo or hammer button event";
    EXPECT_EQ(Model().Type(armed), T::NO2);
    EXPECT_EQ(Model().BombCountDown(armed), 4);
    EXPECT_FALSE(Model().IsHaveBomb(disarmed)) << "a saved countdown of 0 leaves no bomb";
    EXPECT_EQ(Offers().size(), 2u);
    EXPECT_EQ(board->GetTileByIndex(armed)->Type(), T::NO2) << "the cell view follows";
}

TEST_F(SessionTest, TheStageEventsOpenAndCloseOncePerGame) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    // The 3 set here comes back as the move count in the end and pause entries of the clear log.
    zentra->SetCurrentMoveCount(3);
    zentra->EndVROSKStage();
    // The second call must add nothing: both recorders below hold exactly one start and one end.
    zentra->EndVROSKStage();
    EXPECT_EQ(analytics->calls, (std::vector<std::string>{"StartStageEvent(MODE1, 2147483647)",
                                                          "EndStageEvent(true, -1, 0, 2147483647)"}));
    EXPECT_EQ(clearLog->calls,
              (std::vector<std::string>{"OnStartGame(" + zentra->authorInfo() + ", 1, 999, true)",
                                        "OnEndGame(true, 3, 999, 0)"}));
    // `rfind` with position 0 looks only at the start of the string, so this is a prefix check.
    EXPECT_EQ(zentra->authorInfo().rfind("000_NORMAL/000_PLAY", 0), 0u) << zentra->authorInfo();

    // A pause is still logged after the stage has ended, with the same move count.
    engine::Application::SetPaused(true);
    engine::Application::SetPaused(false);
    EXPECT_EQ(clearLog->calls.back(), "OnPause(3, 999, 0)");

    // The tutorials open and close nothing.
    analytics->calls.clear();
    // Set before the new game, because neither its start nor its end may reach the analytics.
    zentra->mode = Puzzle::PLAY_MODE::TUTORIAL;
    zentra->NewGame(false);
    zentra->EndVROSKStage();
    EXPECT_TRUE(analytics->calls.empty());
}

TEST_F(SessionTest, TheBasketBouncesEverySixSecondsOnAFullEnoughBoard) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    // The time stamp of the last bounce serves as the bounce detector: 0 means none yet, and a
    // changed value means another one.
    auto bounces = [&] { return zentra->wastebasketAnimationTimeStamp; };
    // 15 of 19 cells: below 80 percent, no bounce.
    auto filled = FillExcept(Cells({{2, 2}, {1, 2}, {3, 2}, {2, 1}}), {T::NO4, T::NO5});
    // Four cells stay empty: 15 / 19 is about 79 percent. Adding the 6 below makes 16 / 19, about
    // 84 percent, and crosses the limit.
    SetBoard(filled);
    Frames(8 * 60);
    EXPECT_EQ(bounces(), 0.0f);
    // 16 of 19: at once (8 s have passed), then every 6 s of play.
    SetBoard({{Cell(2, 2), T::NO6}});
    Frame();
    float first = bounces();
    EXPECT_GT(first, 8.0f);
    EXPECT_TRUE(zentra->wastebasketAnimationTweener.IsActive());
    // Five seconds after the first bounce is still inside the interval, so the stamp must not
    // move.
    Frames(5 * 60);
    EXPECT_EQ(bounces(), first);
    // One frame more than a second brings the total just past 6 s, so rounding in the summed frame
    // times cannot hide the bounce. The tolerance of 0.05 s is three frames.
    Frames(61);
    EXPECT_NEAR(bounces(), first + 6.0f, 0.05f);
    // DeleteEvent clears the stamp and also stops the running animation.
    zentra->DeleteEvent();
    EXPECT_EQ(bounces(), 0.0f);
    EXPECT_FALSE(zentra->wastebasketAnimationTweener.IsActive());
}

}  // namespace
}  // namespace game_test
