// The turn routine: its steps in order with the screen lock held from the first to the last
// on every way a turn can end, its save points, the merge sounds and timings of each mode,
// the end test (full board, out of moves, a bomb at zero) and the classic continue offer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/core/Random.h"
#include "flow/facades/UIUX.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "tests/puzzle/game/GameTable.h"

namespace game_test {
namespace {

using Navlor::ScreenLock;
using T = TYPE;

std::vector<std::string> Without(std::vector<std::string> names, const std::string& prefix) {
    names.erase(
        std::remove_if(names.begin(), names.end(),
                       [&](const std::string& n) { return n.compare(0, prefix.size(), prefix) == 0; }),
        names.end());
    return names;
}

// Every step between the turn's lock and its unlock ran with the lock held.
void ExpectLockedThroughout() {
    bool inTurn = false;
    int turns = 0;
    for (const auto& entry : RecordingZentra::Journal()) {
        if (entry.what == "Lock") {
            inTurn = true;
            ++turns;
        }
        if (inTurn) {
            EXPECT_TRUE(entry.locked) << entry.what << " ran unlocked";
        }
        if (entry.what == "Unlock") inTurn = false;
    }
    EXPECT_FALSE(inTurn) << "a turn never reached its unlock";
    EXPECT_GE(turns, 1);
}

class TurnTest : public GameTable {};

TEST_F(TurnTest, AnOrdinaryTurnRunsItsStepsInOrderUnderTheLock) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    // A 2 dropped beside two 2s: one merge into a 3, 2 x 3 = 6 points.
    auto c = Cells({{2, 2}, {3, 2}, {1, 2}});
    Continue({{{c[1], T::NO2}, {c[2], T::NO2}}, {{T::NO2}}});
    RecordingZentra::Journal().clear();
    bool lockedAfterDrop = false;
    ASSERT_EQ(zentra->PlaceOfferedBlock(0, {c[0]}), Zentra::Success);
    lockedAfterDrop = ScreenLock::IsLock();
    Settle();
    EXPECT_TRUE(lockedAfterDrop);
    EXPECT_EQ(
        RecordingZentra::Names(),
        (std::vector<std::string>{"Lock", "sound:block_put", "PlaceBlock", "Abandon", "SavePrevBoard",
                                  "RemoveUsedBlock", "SaveMaxUseNumberForUndo", "Merge", "sound:slide",
                                  "sound:merge02", "UpdateScore", "UpdateList", "BoardSave", "Unlock"}));
    ExpectLockedThroughout();
    EXPECT_FALSE(ScreenLock::IsLock());
    EXPECT_EQ(zentra->CurrentScore(), 6);
    EXPECT_EQ(Model().Type(c[0]), T::NO3);
    EXPECT_EQ(zentra->CurrentMoveCount(), 1);
    EXPECT_EQ(Saved().currentScore, 6) << "the turn is saved";
    EXPECT_EQ(Saved().maxUseNumberForUndo, 2) << "before the 3 was made";
    EXPECT_TRUE(zentra->IsAvailableUndo());
}

// How a turn ends, by the position it is played on.
struct Ending {
    const char* name;
    GAME_MODE mode;
    bool videoReady;
    // The steps after the bomb countdown or the move count, in order.
    std::vector<std::string> tail;
};

class TurnEndingTest : public GameTable, public ::testing::WithParamInterface<Ending> {};

TEST_P(TurnEndingTest, EveryWayATurnEndsGivesTheLockBack) {
    const Ending& e = GetParam();
    Build(e.mode);
    ads->videoReady = e.videoReady;
    zentra->NewGame(false);
    Settle();
    ScriptedPopup::Script("ClearPopup", std::string("MAIN"));
    ScriptedPopup::Script("OutOfMovesPopup", std::any());
    bool classic = e.mode == GAME_MODE::NORMAL;
    int empty = classic ? Cell(2, 2) : Cell(3, 3);
    // Full board: one free cell and a one-tile block for it.
    Position position{FillExcept({empty}, {T::NO4, T::NO5}), {{T::NO1}}};
    std::string name = e.name;
    int second = Cell(1, 1);
    if (name == "out of moves" || name == "out of moves and a bomb at zero") {
        // Two free cells apart; after the one-tile block only a two-tile block is left.
        position = {FillExcept({empty, second}, {T::NO4, T::NO5}), {{T::NO1}, {T::NO1, T::NO2}}};
    } else if (name == "a bomb at zero") {
        position = {{{Cell(3, 4), T::NO4}}, {{T::NO1}, {T::NO1}}};
    }
    if (name.find("bomb") != std::string::npos) position.bombs = {{Cell(3, 4), 1}};
    Continue(position);
    RecordingZentra::Journal().clear();
    ASSERT_EQ(zentra->PlaceOfferedBlock(0, {empty}), Zentra::Success);
    Settle();
    ExpectLockedThroughout();
    EXPECT_FALSE(ScreenLock::IsLock());
    auto names = Without(Without(RecordingZentra::Names(), "sound:"), "InitUndoData");
    auto from = std::find(names.begin(), names.end(), "SaveMaxUseNumberForUndo");
    ASSERT_NE(from, names.end());
    std::vector<std::string> tail(from + 1, names.end());
    tail = Without(Without(tail, "NewGame"), "ClearAnswer");
    EXPECT_EQ(tail, e.tail);
    if (zentra->IsGameEnded()) {
        EXPECT_EQ(ScriptedPopup::OpenedNames().back(), "ClearPopup");
        EXPECT_EQ(completeLevelLogs, 1);
        EXPECT_EQ(Saved().playCount, 1);
        EXPECT_FALSE(Saved().savedBoard.has_value()) << "the saved game is cleared";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TurnEndingTest,
    ::testing::Values(
        // A full classic board with no continue to offer ends the game at once, unsaved.
        Ending{
            "full board", GAME_MODE::NORMAL, false, {"FullBoard", "ProcessEndGame", "PayReward", "Unlock"}},
        Ending{"full board with a video", GAME_MODE::NORMAL, true, {"ResumePopup", "Unlock"}},
        Ending{"full board in three blocks",
               GAME_MODE::BLOCK3,
               true,
               {"FullBoard", "ProcessEndGame", "PayReward", "Unlock"}},
        Ending{"out of moves",
               GAME_MODE::BLOCK3,
               false,
               {"BoardSave", "OutOfMovesPopup", "Unlock", "ProcessEndGame", "PayReward"}},
        Ending{
            "a bomb at zero",
            GAME_MODE::BOMB,
            false,
            {"UpdateBomb", "BoardSave", "BombAtZero", "Detonate", "ProcessEndGame", "PayReward", "Unlock"}},
        // Both ends in one turn: the popup's close ends the game during the explosion, and
        // the explosion's own end finds it ended: one reward, one result.
        Ending{"out of moves and a bomb at zero",
               GAME_MODE::BOMB,
               false,
               {"UpdateBomb", "BoardSave", "OutOfMovesPopup", "BombAtZero", "ProcessEndGame", "PayReward",
                "Detonate", "Unlock"}}),
    [](const ::testing::TestParamInfo<Ending>& info) {
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

TEST_F(TurnTest, ATurnDroppedHalfWayGivesTheLockBack) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    auto c = Cells({{2, 2}, {3, 2}, {1, 2}});
    Continue({{{c[1], T::NO2}, {c[2], T::NO2}}, {{T::NO2}}});
    ASSERT_EQ(zentra->PlaceOfferedBlock(0, {c[0]}), Zentra::Success);
    Frames(3);
    ASSERT_TRUE(ScreenLock::IsLock()) << "in the merge";
    // The page is left mid-turn: the controller's object goes inactive and its routines stop.
    zentra->gameObject()->SetActive(false);
    Frames(3);
    EXPECT_FALSE(ScreenLock::IsLock());
    EXPECT_FALSE(zentra->IsTurnRunning());
}

TEST_F(TurnTest, ACallWithoutCellsTakesNoLock) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    engine::Ref<Puzzle::View::Block> block(blocks->CurrentBlock());
    engine::StartRoutine(engine::Ref<engine::Object>(zentra), zentra->coPlaceBlock(block, std::nullopt));
    Settle();
    EXPECT_TRUE(console.Contains("coPlaceBlock : parameter targetTiles is null"));
    EXPECT_FALSE(ScreenLock::IsLock());
    EXPECT_EQ(Offers().size(), 1u) << "nothing placed";
}

TEST_F(TurnTest, ADropThatIsNotLegalChangesNothing) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    auto c = Cells({{2, 2}, {3, 2}});
    Continue({{{c[0], T::NO3}}, {{T::NO2}}});
    EXPECT_EQ(zentra->PlaceOfferedBlock(0, {c[0]}), Zentra::Fail) << "taken cell";
    EXPECT_EQ(zentra->PlaceOfferedBlock(1, {c[1]}), Zentra::Fail) << "no such block";
    EXPECT_EQ(zentra->PlaceOfferedBlock(0, {c[1], c[0]}), Zentra::Fail) << "wrong tile count";
    EXPECT_EQ(zentra->PlaceOfferedBlock(0, {Cell(0, 0)}), Zentra::Fail) << "hidden cell";
    EXPECT_EQ(Model().Type(c[1]), T::EMPTY);
    EXPECT_FALSE(ScreenLock::IsLock());
}

// The merge sequence's waits: t2 between levels, t1 after the last fold step, tr for the
// made number.
struct Timing {
    GAME_MODE mode;
    double t1, t2, tr;
};

class MergeTimingTest : public GameTable, public ::testing::WithParamInterface<Timing> {};

TEST_P(MergeTimingTest, AMergeWaitsItsModesTimesAndPlaysItsSounds) {
    const Timing& t = GetParam();
    Build(t.mode);
    zentra->NewGame(false);
    Settle();
    bool classic = t.mode == GAME_MODE::NORMAL;
    int mid = classic ? 2 : 3;
    // Pivot, a neighbour at level 0 and one behind it at level 1: 1s that make a 2, then
    // the 2 joins two 2s: a chain of two merges.
    auto c = Cells({{mid, mid}, {mid + 1, mid}, {mid + 2, mid}, {mid - 1, mid}});
    int above = Model().Neighbours(c[0])[0];
    Continue({{{c[1], T::NO1}, {c[2], T::NO1}, {c[3], T::NO2}, {above, T::NO2}}, {{T::NO1}}});
    RecordingZentra::Journal().clear();
    const double step = 0.001;
    ASSERT_EQ(zentra->PlaceOfferedBlock(0, {c[0]}), Zentra::Success);
    for (int i = 0; i < 4000 && zentra->IsTurnRunning(); ++i) Frame(step);
    auto at = [](const std::string& what, int nth = 0) {
        for (const auto& e : RecordingZentra::Journal())
            if (e.what == what && nth-- == 0) return e.time;
        return -1.0;
    };
    double start = at("Merge");
    EXPECT_NEAR(at("sound:merge01") - start, t.t2 + t.t1, 3 * step);
    EXPECT_NEAR(at("Merge", 1) - at("sound:merge01"), t.tr, 3 * step);
    EXPECT_NEAR(at("sound:combo01") - at("Merge", 1), t.t1, 3 * step);
    EXPECT_GE(at("sound:merge02"), at("sound:combo01"));
    EXPECT_NEAR(at("UpdateScore") - at("sound:merge02"), t.tr, 3 * step);
    // 1 x 3 then 2 x 3, one chain: (3 + 6) x 2.
    EXPECT_EQ(zentra->CurrentScore(), 18);
    EXPECT_EQ(Model().Type(c[0]), T::NO3);
}

INSTANTIATE_TEST_SUITE_P(Modes, MergeTimingTest,
                         ::testing::Values(Timing{GAME_MODE::NORMAL, 0.2, 0.17, 0.43},
                                           Timing{GAME_MODE::BLOCK3, 0.22, 0.187, 0.473},
                                           Timing{GAME_MODE::BOMB, 0.22, 0.187, 0.473}),
                         [](const ::testing::TestParamInfo<Timing>& info) {
                             return std::string(ModeName(info.param.mode));
                         });

// The continue offer of a full classic board: the free continue first, else one video a game.
struct Offer {
    bool freeContinue;
    bool video;
    bool seenAd;
    bool offered;
};

class ContinueOfferTest : public GameTable, public ::testing::WithParamInterface<Offer> {};

TEST_P(ContinueOfferTest, AFullClassicBoardOffersTheContinueByTheMatrix) {
    const Offer& o = GetParam();
    Build(GAME_MODE::NORMAL);
    ads->videoReady = o.video;
    Flow::UIUX::SetFreeContinueUser(o.freeContinue);
    zentra->NewGame(false);
    Settle();
    zentra->haveSeenResumeAd = o.seenAd;
    int empty = Cell(2, 2);
    Continue({FillExcept({empty}, {T::NO4, T::NO5}), {{T::NO1}}});
    RecordingZentra::Journal().clear();
    ASSERT_EQ(zentra->PlaceOfferedBlock(0, {empty}), Zentra::Success);
    Settle();
    EXPECT_EQ(ScriptedPopup::OpenedNames().front() == "ResumePopup", o.offered);
    EXPECT_EQ(zentra->IsGameEnded(), !o.offered);
}

INSTANTIATE_TEST_SUITE_P(Matrix, ContinueOfferTest,
                         ::testing::Values(Offer{true, false, false, true}, Offer{true, false, true, true},
                                           Offer{false, true, false, true}, Offer{false, true, true, false},
                                           Offer{false, false, false, false}),
                         [](const ::testing::TestParamInfo<Offer>& info) {
                             const Offer& o = info.param;
                             return std::string(o.freeContinue ? "free" : "noFree") +
                                    (o.video ? "_video" : "_noVideo") + (o.seenAd ? "_continued" : "_fresh");
                         });

TEST_F(TurnTest, ResumeMakesRoomOnceAGameAndQuitEndsIt) {
    Build(GAME_MODE::NORMAL);
    ads->videoReady = true;
    zentra->NewGame(false);
    Settle();
    int empty = Cell(2, 2);
    Continue({FillExcept({empty}, {T::NO4, T::NO5}), {{T::NO1}}});
    ScriptedPopup::Script("ResumePopup", std::string("RESUME"));
    ASSERT_EQ(zentra->PlaceOfferedBlock(0, {empty}), Zentra::Success);
    Settle();
    EXPECT_TRUE(zentra->haveSeenResumeAd);
    EXPECT_FALSE(zentra->IsGameEnded());
    EXPECT_EQ(randomBoxResets, 1);
    EXPECT_GT(Model().GetEmptyBlockTileCount(), 1) << "the continue's explosion cleared a ring";
    for (const auto& offer : Offers()) EXPECT_EQ(offer.TileCount(), 1) << "one-tile blocks only";
    EXPECT_EQ(Saved().savedBoard, [&] {
        Puzzle::BoardModel::BoardSnapshot snapshot;
        Model().BoardSave(Offers(), snapshot);
        return std::optional<std::vector<std::int32_t>>(snapshot.board);
    }()) << "saved when the explosion ended";

    // The same full board again: the video continue is spent, the game ends.
    Continue({FillExcept({empty}, {T::NO4, T::NO5}), {{T::NO1}}});
    ScriptedPopup::Script("ClearPopup", std::string("MAIN"));
    ASSERT_EQ(zentra->PlaceOfferedBlock(0, {empty}), Zentra::Success);
    Settle();
    EXPECT_TRUE(zentra->IsGameEnded());
    EXPECT_EQ(ScriptedPopup::OpenedNames(), (std::vector<std::string>{"ResumePopup", "ClearPopup"}));
    EXPECT_EQ(pageChanges, (std::vector<std::string>{"MainScene"}));
}

TEST_F(TurnTest, QuitFromTheContinueEndsTheGame) {
    Build(GAME_MODE::NORMAL);
    Flow::UIUX::SetFreeContinueUser(true);
    zentra->NewGame(false);
    Settle();
    int empty = Cell(2, 2);
    Continue({FillExcept({empty}, {T::NO4, T::NO5}), {{T::NO1}}});
    ScriptedPopup::Script("ResumePopup", std::string("QUIT"));
    ASSERT_EQ(zentra->PlaceOfferedBlock(0, {empty}), Zentra::Success);
    Settle();
    EXPECT_TRUE(zentra->IsGameEnded());
    EXPECT_FALSE(zentra->haveSeenResumeAd);
    EXPECT_EQ(randomBoxResets, 1);
    EXPECT_EQ(ScriptedPopup::OpenedNames(), (std::vector<std::string>{"ResumePopup", "ClearPopup"}));
}

}  // namespace
}  // namespace game_test
