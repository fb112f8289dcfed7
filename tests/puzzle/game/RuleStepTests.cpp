// The controller's turn and the rules agree: a turn played on the table ends with the
// score, the cells and the bombs that the rules' own turn functions give for the same
// position (the views only replay what the rules decided).
#include <gtest/gtest.h>

#include <string>

#include "puzzle/board/Board.h"
#include "puzzle/rules/TurnRules.h"
#include "tests/puzzle/game/GameTable.h"

namespace game_test {
namespace {

using T = TYPE;

// One row of the table. `name` becomes the test's suffix, and `rotationCount` is the saved turn
// counter before the turn is played.
struct RuleTurn {
    const char* name;
    GAME_MODE mode;
    std::int32_t rotationCount;
};

class RuleStepTest : public GameTable, public ::testing::WithParamInterface<RuleTurn> {};

// Plays the same turn twice from one position, first through TurnRules on a copy of the model and
// then through the controller, and compares score, cells and bombs.
TEST_P(RuleStepTest, TheTableEndsWhereTheRulesSay) {
    const RuleTurn& r = GetParam();
    Build(r.mode);
    zentra->NewGame(false);
    Settle();
    bool classic = r.mode == GAME_MODE::NORMAL;
    // The middle cell is (2, 2) on the classic board of size 3 and (3, 3) on the boards of size 4.
    int mid = classic ? 2 : 3;
    auto c = Cells({{mid, mid}, {mid + 1, mid}, {mid - 1, mid}});
    // The dropped S completes a row of three, with a 3 beside the middle cell. In bomb mode that 3
    // also carries a bomb at 5.
    Position position{{{c[1], T::S}, {c[2], T::S}, {Cell(mid, mid + 1), T::NO3}}, {{T::S}}};
    position.score = 100;
    position.rotationCount = r.rotationCount;
    if (r.mode == GAME_MODE::BOMB) position.bombs = {{Cell(mid, mid + 1), 5}};
    if (r.mode == GAME_MODE::BLOCK3) position.blocks = {{T::S}, {T::NO1}, {T::NO2}};
    Continue(position);

    // The rules' own turn on a copy of the model.
    Puzzle::BoardModel expected = Model();
    // Both copies are taken before the drop, which changes the model and the offer. The front
    // block is the one Drop(0, ...) places.
    Puzzle::OfferedBlock block = Offers().front();
    Puzzle::TurnResult result;
    ASSERT_EQ(Puzzle::TurnRules::PlayTurn(expected, {c[0]}, block, nullptr, result), Zentra::Success);
    std::int32_t rotation = r.rotationCount;
    // AdvanceBombs moves the local counter on as well as the bombs in `expected`; the last check
    // compares that counter with the controller's.
    if (r.mode == GAME_MODE::BOMB) Puzzle::TurnRules::AdvanceBombs(expected, rotation);
    ASSERT_GT(result.explosionScore, 0) << "the sevens explode and their ring scores";

    ASSERT_EQ(Drop(0, {c[0]}), Zentra::Success);
    // The continued 100 plus both parts of the rules' score, so points counted twice or left out
    // by the controller show up here.
    EXPECT_EQ(zentra->CurrentScore(), 100 + result.explosionScore + result.turnScore);
    for (int cell = 0; cell < expected.CellCount(); ++cell) {
        // Hidden cells of the grid are not part of the playable board and are left out of the
        // comparison.
        if (expected.IsHiddenTile(cell)) continue;
        EXPECT_EQ(Model().Type(cell), expected.Type(cell)) << "cell " << cell;
        EXPECT_EQ(Model().IsHaveBomb(cell), expected.IsHaveBomb(cell)) << "cell " << cell;
        // A countdown is compared only where the rules leave a bomb; the check above has already
        // matched which cells have one.
        if (expected.IsHaveBomb(cell)) {
            EXPECT_EQ(Model().BombCountDown(cell), expected.BombCountDown(cell)) << "cell " << cell;
            EXPECT_EQ(board->Tiles()[static_cast<std::size_t>(cell)]->BombCountDown(),
                      expected.BombCountDown(cell))
                << "the view shows the rules' countdown";
        }
    }
    // Only in bomb mode was the local counter advanced, so the other modes have nothing to
    // compare.
    if (r.mode == GAME_MODE::BOMB) {
        EXPECT_EQ(zentra->rotationCount, rotation);
    }
}

// The two bomb rows differ in the counter: 1 goes to 2, while 3 goes to 4, the turn on which a new
// bomb arrives.
INSTANTIATE_TEST_SUITE_P(Turns, RuleStepTest,
                         ::testing::Values(RuleTurn{"classicSevens", GAME_MODE::NORMAL, 0},
                                           RuleTurn{"threeBlocksSevens", GAME_MODE::BLOCK3, 0},
                                           RuleTurn{"bombsSevens", GAME_MODE::BOMB, 1},
                                           RuleTurn{"bombsSevensWithANewBomb", GAME_MODE::BOMB, 3}),
                         [](const ::testing::TestParamInfo<RuleTurn>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace game_test
