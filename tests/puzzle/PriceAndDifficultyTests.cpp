// Item prices, reward coins and the difficulty adaptation.
#include <gtest/gtest.h>

#include "puzzle/rules/DifficultyRules.h"
#include "puzzle/rules/PriceRules.h"

namespace {

using Puzzle::DIFFICULTY;
using Puzzle::DifficultyCounters;
using Puzzle::DifficultyRules;
using Puzzle::PriceRules;

// The cost is 100 doubled once per earlier use, so 5 uses give 100 * 32 = 3200. It stops rising at
// 23 uses (838860800), and the largest int32 count must give that same cap, so the use count can't
// be fed unchecked into a shift or product.
TEST(PuzzlePriceRules, DoublesWithEachUseUpToTheCap) {
    struct Case {
        std::int32_t uses, cost;
    };
    for (Case c :
         {Case{0, 100}, Case{1, 200}, Case{2, 400}, Case{5, 3200}, Case{10, 102400}, Case{22, 419430400},
          Case{23, 838860800}, Case{24, 838860800}, Case{30, 838860800}, Case{2147483647, 838860800}})
        EXPECT_EQ(c.cost, PriceRules::CalculateCost(c.uses)) << c.uses;
    // The event limit is separate from the price cap: the price is already flat from 23 uses, yet
    // 24 still raises the event and 25 does not.
    EXPECT_TRUE(PriceRules::RaisesCostEvent(24));
    EXPECT_FALSE(PriceRules::RaisesCostEvent(25));
}

// Coins grow more slowly as the score rises: the first 60 points bring 21 coins, while the 9000
// points from 1000 to 10000 bring 900.
TEST(PuzzlePriceRules, RewardCoinsInSinglePrecision) {
    struct Case {
        std::int32_t score, coins;
    };
    // Most scores come in pairs one point apart, such as 60 and 61, so a shifted band edge or a
    // changed rounding shows up as a coin too many or too few.
    for (Case c :
         {Case{0, 0}, Case{60, 21}, Case{61, 21}, Case{100, 33}, Case{101, 33}, Case{150, 45}, Case{151, 45},
          Case{350, 85}, Case{351, 85}, Case{1000, 183}, Case{1001, 183}, Case{10000, 1083}})
        EXPECT_EQ(c.coins, PriceRules::GetClearRewardCoin(c.score)) << c.score;
}

struct CountCase {
    // Becomes the suffix of the generated test name, so it must be unique in its suite and hold
    // only letters, digits or underscores.
    const char* name;
    DIFFICULTY played;
    std::int32_t score, prevScore;
    // Says that the game was eligible, not that a counter moved: a medium game equal to the
    // previous score returns true and leaves all four at zero.
    bool counted;
    // As the rows show, the four values run low, upward, downward, high.
    DifficultyCounters after;
};

class PuzzleDifficultyCounting : public ::testing::TestWithParam<CountCase> {};

TEST_P(PuzzleDifficultyCounting, OnlyMediumGamesCount) {
    const CountCase& c = GetParam();
    // Starts at all zeros, so the expected counters are exactly what one call adds.
    DifficultyCounters counters;
    EXPECT_EQ(c.counted, DifficultyRules::CheckDifficulty(c.played, c.score, c.prevScore, counters));
    EXPECT_EQ(c.after, counters);
}

// 350 is the last low score and 2001 the first high one. Both rows also beat their previous score
// of 0, yet upward stays 0: a low or high score is counted as that alone, and the comparison with
// the previous game applies only between the two limits.
INSTANTIATE_TEST_SUITE_P(
    Scores, PuzzleDifficultyCounting,
    ::testing::Values(CountCase{"low", DIFFICULTY::MEDIUM, 350, 0, true, {1, 0, 0, 0}},
                      CountCase{"equalToPrevious", DIFFICULTY::MEDIUM, 351, 351, true, {0, 0, 0, 0}},
                      CountCase{"upward", DIFFICULTY::MEDIUM, 2000, 1000, true, {0, 1, 0, 0}},
                      CountCase{"downward", DIFFICULTY::MEDIUM, 2000, 2500, true, {0, 0, 1, 0}},
                      CountCase{"high", DIFFICULTY::MEDIUM, 2001, 0, true, {0, 0, 0, 1}},
                      CountCase{"easyGame", DIFFICULTY::EASY, 100, 0, false, {0, 0, 0, 0}},
                      CountCase{"hardGame", DIFFICULTY::HARD, 5000, 0, false, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

struct ChoiceCase {
    const char* name;
    DifficultyCounters counters;
    DIFFICULTY chosen;
};

class PuzzleDifficultyChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(PuzzleDifficultyChoice, InOrderAndClearsForEasyOrHard) {
    const ChoiceCase& c = GetParam();
    // A copy, because the parameter is const and the rule may clear the counters it is given.
    DifficultyCounters counters = c.counters;
    bool reset = false;
    EXPECT_EQ(c.chosen, DifficultyRules::SetDifficultyBySet(DifficultyRules::UNSET, counters, &reset));
    EXPECT_EQ(c.chosen != DIFFICULTY::MEDIUM, reset);
    // Choosing EASY or HARD wipes all four counters, not just the one that reached its limit;
    // MEDIUM keeps them so they can go on building up.
    EXPECT_EQ(c.chosen != DIFFICULTY::MEDIUM ? DifficultyCounters{} : c.counters, counters);
}

// The limits are 2 low, 3 high, 4 upward and 3 downward, tested in that order. {1, 4, 3, 2}
// reaches both upward and downward and gives HARD because upward comes first; {1, 3, 2, 2} is one
// short of each limit and stays MEDIUM.
INSTANTIATE_TEST_SUITE_P(Counters, PuzzleDifficultyChoice,
                         ::testing::Values(ChoiceCase{"twoLow", {2, 0, 0, 0}, DIFFICULTY::EASY},
                                           ChoiceCase{"lowBeforeHigh", {2, 4, 0, 3}, DIFFICULTY::EASY},
                                           ChoiceCase{"threeHigh", {1, 0, 5, 3}, DIFFICULTY::HARD},
                                           ChoiceCase{"fourUpward", {1, 4, 3, 2}, DIFFICULTY::HARD},
                                           ChoiceCase{"threeDownward", {1, 3, 3, 2}, DIFFICULTY::EASY},
                                           ChoiceCase{"belowEveryLimit", {1, 3, 2, 2}, DIFFICULTY::MEDIUM}),
                         [](const ::testing::TestParamInfo<ChoiceCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(PuzzleDifficultyRules, AnUnknownSavedDifficultyReadsAsUnset) {
    for (std::int32_t stored : {3, 5, 9, 99, -2, -99}) {
        SCOPED_TRACE(stored);
        // Two low games make the counters choose EASY, which tells this path apart from a plain
        // fallback to MEDIUM. They are rebuilt for each stored value because the choice clears
        // them.
        DifficultyCounters low{2, 0, 0, 0};
        bool reset = false;
        // Chosen from the counters as for an unset one, never cast to a difficulty with no weights.
        EXPECT_EQ(DIFFICULTY::EASY, DifficultyRules::SetDifficultyBySet(stored, low, &reset));
        EXPECT_TRUE(reset);
    }
}

TEST(PuzzleDifficultyRules, ASavedDifficultyIsKeptAndAnEasyGameIsFollowedByAMediumOne) {
    // Every limit is passed here, so the counters alone would give EASY; getting HARD shows that
    // the saved value wins and leaves them untouched.
    DifficultyCounters counters{5, 5, 5, 5};
    EXPECT_EQ(DIFFICULTY::HARD, DifficultyRules::SetDifficultyBySet(2, counters));
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((DifficultyCounters{5, 5, 5, 5}), counters);

    // Two low medium games, not in a row: the next is EASY, then MEDIUM again.
    DifficultyCounters mode;
    DifficultyRules::CheckDifficulty(DIFFICULTY::MEDIUM, 100, 0, mode);
    // 900 lies between the low and high limits and beats 100, so it counts as upward and the low
    // count stays at 1.
    DifficultyRules::CheckDifficulty(DIFFICULTY::MEDIUM, 900, 100, mode);
    EXPECT_EQ(DIFFICULTY::MEDIUM, DifficultyRules::SetDifficultyBySet(DifficultyRules::UNSET, mode));
    // The second low game. The MEDIUM choice in between cleared nothing, so low reaches 2.
    DifficultyRules::CheckDifficulty(DIFFICULTY::MEDIUM, 200, 900, mode);
    EXPECT_EQ(DIFFICULTY::EASY, DifficultyRules::SetDifficultyBySet(DifficultyRules::UNSET, mode));
    DifficultyRules::CheckDifficulty(DIFFICULTY::EASY, 100, 200, mode);  // not counted
    // The EASY choice emptied the counters and the easy game added nothing, so no limit is
    // reached.
    EXPECT_EQ(DIFFICULTY::MEDIUM, DifficultyRules::SetDifficultyBySet(DifficultyRules::UNSET, mode));
}

}  // namespace
