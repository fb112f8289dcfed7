// The turn score: group values, chains, the seven table, the bomb factor and saturation.
#include <gtest/gtest.h>

#include <vector>

#include "puzzle/rules/TurnScore.h"

namespace {

using Puzzle::MergedTypeCount;
using Puzzle::TurnScore;
using TYPE = Puzzle::Tile::TYPE;

struct ScoreCase {
    const char* name;
    std::vector<MergedTypeCount> merges;
    // The value before bombs; turnScore is the same sum after the bomb factor.
    std::int32_t sum;
    std::int32_t bombs;
    std::int32_t turnScore;
};

class PuzzleTurnScoreTable : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(PuzzleTurnScoreTable, SumAndBombFactor) {
    const ScoreCase& c = GetParam();
    EXPECT_EQ(c.sum, TurnScore::CalculateMergedScoreSum(c.merges));
    EXPECT_EQ(c.turnScore, TurnScore::TurnScoreOf(c.merges, c.bombs));
}

// A group is worth its number times its size, except sevens, which use a table. Groups whose
// numbers rise by one form a chain that multiplies their sum: by 2 for two groups, (18 + 42) * 2 =
// 120, and by 6 for three, (3 + 6 + 12) * 6 = 126. A repeated number or a gap gives no multiplier,
// and bombs without merges score 0.
INSTANTIATE_TEST_SUITE_P(
    WorkedValues, PuzzleTurnScoreTable,
    ::testing::Values(
        ScoreCase{"twos", {{TYPE::NO2, 3}}, 6, 0, 6},
        ScoreCase{"notChained", {{TYPE::NO2, 3}, {TYPE::NO5, 4}}, 26, 0, 26},
        ScoreCase{"chainOfThree", {{TYPE::NO1, 3}, {TYPE::NO2, 3}, {TYPE::NO3, 4}}, 126, 0, 126},
        ScoreCase{"sixIntoSeven", {{TYPE::NO6, 3}, {TYPE::S, 3}}, 120, 0, 120},
        ScoreCase{"fourSevens", {{TYPE::S, 4}}, 70, 0, 70},
        ScoreCase{"eightSevens", {{TYPE::S, 8}}, 420, 0, 420},
        ScoreCase{"twoBombs", {{TYPE::NO4, 3}}, 12, 2, 108},
        ScoreCase{"sameNumberTwice", {{TYPE::NO1, 3}, {TYPE::NO1, 3}}, 6, 0, 6},
        ScoreCase{"gapBreaksTheChain", {{TYPE::NO2, 3}, {TYPE::NO4, 3}}, 18, 0, 18},
        ScoreCase{
            "chainAcrossTiles", {{TYPE::NO2, 3}, {TYPE::NO3, 3}, {TYPE::NO4, 3}}, (6 + 9 + 12) * 6, 0, 162},
        ScoreCase{"empty", {}, 0, 3, 0}),
    [](const ::testing::TestParamInfo<ScoreCase>& info) { return std::string(info.param.name); });

TEST(PuzzleTurnScore, SevensByGroupSize) {
    // Indexed by size - 3, as the smallest group here has three tiles. The value stops growing at
    // six tiles.
    const std::int32_t expected[] = {42, 70, 175, 420, 420, 420};
    for (std::int32_t size = 3; size <= 8; ++size)
        EXPECT_EQ(expected[size - 3], TurnScore::CalculateMergedScoreSum({{TYPE::S, size}})) << size;
}

// The factor is 3 to the power of the bomb count, so no bombs leave 12 as it is and four give 12 *
// 81 = 972.
TEST(PuzzleTurnScore, EachBombTriples) {
    for (std::int32_t bombs = 0; bombs <= 4; ++bombs) {
        std::int32_t factor = 1;
        for (std::int32_t b = 0; b < bombs; ++b) factor *= 3;
        EXPECT_EQ(12 * factor, TurnScore::ApplyBombFactor(12, bombs)) << bombs;
    }
}

TEST(PuzzleTurnScore, SaturatesInsteadOfWrapping) {
    EXPECT_EQ(TurnScore::SCORE_MAX, TurnScore::ApplyBombFactor(1000, 30));
    // 3 to the power of 61 is too large even for 64 bits, so the clamp has to act during the
    // multiplication and not just on the final product.
    EXPECT_EQ(TurnScore::SCORE_MAX, TurnScore::ApplyBombFactor(1, 61));
    // Long chains of huge groups: each chain of seven is worth millions.
    std::vector<MergedTypeCount> merges;
    // Four hundred chains in one turn make the running total pass the maximum, so the sum over
    // chains must saturate as well.
    for (int k = 0; k < 400; ++k)
        for (int t = 1; t <= 7; ++t) merges.emplace_back(static_cast<TYPE>(t), 61);
    EXPECT_EQ(TurnScore::SCORE_MAX, TurnScore::CalculateMergedScoreSum(merges));
    // Either operand may be the one near the maximum, so both orders are tried; the ordinary sum
    // below must stay exact.
    EXPECT_EQ(TurnScore::SCORE_MAX, TurnScore::AddScore(TurnScore::SCORE_MAX - 5, 100));
    EXPECT_EQ(TurnScore::SCORE_MAX, TurnScore::AddScore(7, TurnScore::SCORE_MAX));
    EXPECT_EQ(150, TurnScore::AddScore(100, 50));
}

}  // namespace
