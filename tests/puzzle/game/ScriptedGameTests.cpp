// Short games of each mode from a set position, with the deals and the bomb's cell fixed,
// their scores and boards worked out by hand turn by turn.
#include <gtest/gtest.h>

#include "engine/core/Random.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/rules/MergeRules.h"
#include "tests/puzzle/game/GameTable.h"

namespace game_test {
namespace {

using T = TYPE;
using DIR = Puzzle::ConstData::DIR;

class ScriptedGameTest : public GameTable {
  protected:
    int Next(int cell, DIR dir) { return Model().Neighbours(cell)[static_cast<std::size_t>(dir)]; }
};

TEST_F(ScriptedGameTest, Classic) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    int c = Cell(2, 2);
    int ru = Next(c, DIR::RU), r = Next(c, DIR::R), rd = Next(c, DIR::RD), l = Next(c, DIR::L),
        lu = Next(c, DIR::LU);
    // 1 _ 1 around the centre, a 2 up left, a 3 down right.
    Continue({{{r, T::NO1}, {l, T::NO1}, {lu, T::NO2}, {rd, T::NO3}}, {{T::NO1}}});

    // 1 on the centre: three 1s make a 2 there. 1 x 3 = 3.
    Saved().undoNextBlock = std::vector<std::int32_t>{2, 0};
    ASSERT_EQ(Drop(0, {c}), Zentra::Success);
    EXPECT_EQ(zentra->CurrentScore(), 3);
    EXPECT_EQ(Model().Type(c), T::NO2);
    EXPECT_EQ(Model().Type(r), T::EMPTY);
    EXPECT_EQ(Offers().at(0).tiles, (std::vector<TYPE>{T::NO2}));

    // 2 up right: with the centre and the one up left, three 2s make a 3 there. +6.
    Saved().undoNextBlock = std::vector<std::int32_t>{3, 0};
    ASSERT_EQ(Drop(0, {ru}), Zentra::Success);
    EXPECT_EQ(zentra->CurrentScore(), 9);
    EXPECT_EQ(Model().Type(ru), T::NO3);
    EXPECT_EQ(Model().Type(c), T::EMPTY);
    EXPECT_EQ(Model().Type(lu), T::EMPTY);

    // 3 on the right: with up right and down right, three 3s make a 4. +9.
    ASSERT_EQ(Drop(0, {r}), Zentra::Success);
    EXPECT_EQ(zentra->CurrentScore(), 18);
    EXPECT_EQ(Model().Type(r), T::NO4);
    EXPECT_EQ(Model().GetEmptyBlockTileCount(), 18) << "only the 4 is left";
    EXPECT_EQ(zentra->CurrentMoveCount(), 3);
    EXPECT_EQ(Saved().currentScore, 18);
    EXPECT_EQ(achievements->calls.back(), "ReportScoreAchievement(18)");
}

TEST_F(ScriptedGameTest, ThreeBlocks) {
    Build(GAME_MODE::BLOCK3);
    zentra->NewGame(false);
    Settle();
    int c = Cell(3, 3);
    int r = Next(c, DIR::R), l = Next(c, DIR::L), lu = Next(c, DIR::LU);
    int ll = Next(l, DIR::L);
    std::vector<int> pair = Puzzle::MergeRules::BlockTargets(Model(), lu, Puzzle::Block::ROTATION::A0, 2);
    ASSERT_EQ(pair.size(), 2u);
    int x = pair[1];
    int y = Next(x, DIR::RU);
    ASSERT_NE(y, Puzzle::BoardModel::NoCell);
    Continue({{{r, T::NO2}, {ll, T::NO3}, {y, T::NO4}}, {{T::NO2}, {T::NO2}, {T::NO3, T::NO4}}});

    // A 2 beside a 2: no merge.
    ASSERT_EQ(Drop(0, {c}), Zentra::Success);
    EXPECT_EQ(zentra->CurrentScore(), 0);
    // A 2 on the left: three 2s make a 3 there. 2 x 3 = 6.
    ASSERT_EQ(Drop(0, {l}), Zentra::Success);
    EXPECT_EQ(zentra->CurrentScore(), 6);
    EXPECT_EQ(Model().Type(l), T::NO3);
    EXPECT_EQ(Offers().size(), 1u) << "the three blocks are used one by one";
    // 3 and 4: the 3 joins the left 3 and its neighbour into a 4, which hands over to the
    // placed 4; with the 4 above it three 4s make a 5. One chain: (9 + 12) x 2 = 42.
    std::vector<std::string> sounds;
    ASSERT_EQ(Drop(0, pair), Zentra::Success);
    EXPECT_EQ(zentra->CurrentScore(), 48);
    EXPECT_EQ(Model().Type(x), T::NO5);
    EXPECT_EQ(Model().Type(lu), T::EMPTY);
    EXPECT_EQ(Model().Type(l), T::EMPTY);
    EXPECT_EQ(RecordingZentra::Names("sound:combo"), (std::vector<std::string>{"sound:combo01"}));
    EXPECT_EQ(Offers().size(), 3u) << "a new row once the last block is used";
}

TEST_F(ScriptedGameTest, Bombs) {
    Build(GAME_MODE::BOMB);
    zentra->NewGame(false);
    Settle();
    int c = Cell(3, 3);
    int r = Next(c, DIR::R), l = Next(c, DIR::L);
    int far = Cell(1, 1);
    // A 1 with a bomb at 2 on the right; turn 3 of the game.
    Continue({{{r, T::NO1}}, {{T::NO1}, {T::NO1}, {T::NO3}}, {{r, 2}}, 0, 2});

    ASSERT_EQ(Drop(0, {c}), Zentra::Success);
    EXPECT_EQ(zentra->CurrentScore(), 0);
    EXPECT_EQ(Model().BombCountDown(r), 1);
    EXPECT_EQ(zentra->rotationCount, 3);

    // Three 1s with the bomb among them: 1 x 3, tripled for the bomb = 9. Turn 4 brings a
    // new bomb with countdown 7 on the only numbered cell, the merged 2.
    engine::Random::ScriptInts({l});
    ASSERT_EQ(Drop(0, {l}), Zentra::Success);
    EXPECT_EQ(zentra->CurrentScore(), 9);
    EXPECT_EQ(Model().Type(l), T::NO2);
    EXPECT_FALSE(Model().IsHaveBomb(r));
    EXPECT_TRUE(Model().IsHaveBomb(l));
    EXPECT_EQ(Model().BombCountDown(l), 7);
    EXPECT_EQ(Saved().totalRemoveBombCount, 1);
    EXPECT_EQ(RecordingZentra::Names("SaveTotalRemoveBombCount").size(), 1u)
        << "saved at the merge with the bomb";

    ASSERT_EQ(Drop(0, {far}), Zentra::Success);
    EXPECT_EQ(zentra->CurrentScore(), 9);
    EXPECT_EQ(Model().BombCountDown(l), 6);
    EXPECT_EQ(zentra->rotationCount, 5);
    EXPECT_FALSE(zentra->IsGameEnded());
    EXPECT_EQ(Saved().rotationCount, 5);
}

}  // namespace
}  // namespace game_test
