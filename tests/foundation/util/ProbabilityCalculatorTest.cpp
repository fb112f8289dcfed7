/*
 * Tests weighted random selection over shared items that report their own weight and over pairs of
 * weight and value. FixedDraw replaces chance with a chosen number, so each draw maps to one known
 * item and the requested range can be checked. The second test covers lists for which no weighted
 * draw is possible, where the log line matters as much as the returned value.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/util/ProbabilityCalculator.h"
#include "tests/foundation/collections/LogCapture.h"

using TivraModule::Utility::IProbabilityItem;
using TivraModule::Utility::IRandomGenerator;
using TivraModule::Utility::ProbabilityCalculator;

namespace {

struct Prize : IProbabilityItem {
    Prize(std::string n, int w) : name(std::move(n)), weight(w) {}
    std::int32_t Probability() const override { return weight; }
    std::string name;
    int weight;
};

// Answers one fixed draw and remembers the range it was asked for.
class FixedDraw : public IRandomGenerator {
  public:
    explicit FixedDraw(std::int32_t value) : value_(value) {}
    std::int32_t Next() override { return value_; }
    // Records the upper bound so the test can confirm that it equals the sum of the weights. The
    // fixed value is an offset from the minimum.
    std::int32_t Next(std::int32_t minValue, std::int32_t maxValue) override {
        askedMax = maxValue;
        return minValue + value_;
    }
    double NextDouble() override { return 0; }
    std::int32_t askedMax = -1;

  private:
    std::int32_t value_;
};

}  // namespace

class ProbabilityCalculatorTest : public LogCaptureTest {};

TEST_F(ProbabilityCalculatorTest, WeightedPick) {
    using Items = std::vector<std::shared_ptr<Prize>>;
    Items items{std::make_shared<Prize>("zero", 0), std::make_shared<Prize>("three", 3),
                std::make_shared<Prize>("one", 1)};
    struct Case {
        int draw;
        const char* picked;
    };
    // The weights 0, 3 and 1 give running totals 0, 3 and 4. Draws 0 to 2 fall below 3 and pick
    // "three", draw 3 falls below 4 and picks "one", and the zero weight can't be picked.
    const Case cases[] = {{0, "three"}, {1, "three"}, {2, "three"}, {3, "one"}};
    for (const auto& c : cases) {
        FixedDraw draw(c.draw);
        auto picked = ProbabilityCalculator::Calculate(items, &draw);
        ASSERT_NE(nullptr, picked) << c.draw;
        EXPECT_EQ(c.picked, picked->name) << c.draw;
        EXPECT_EQ(4, draw.askedMax);
    }

    using Pairs = std::vector<std::pair<int, std::string>>;
    FixedDraw three(3);
    // Draw 3 is not below the running total 3 reached at "b", so it moves on to "c".
    EXPECT_EQ("c", ProbabilityCalculator::Calculate(Pairs{{0, "a"}, {3, "b"}, {1, "c"}}, &three));
    // Without a generator the engine's source draws.
    engine::Random::ScriptInts({1});
    // The scripted 1 is past the first weight of 1, so the second item is taken.
    EXPECT_EQ("b", ProbabilityCalculator::Calculate(Pairs{{1, "a"}, {1, "b"}}));
    EXPECT_EQ(0u, LineCount());
}

TEST_F(ProbabilityCalculatorTest, EmptyZeroSumAndOverflow) {
    using Pairs = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ("", ProbabilityCalculator::Calculate(Pairs{}));
    auto asserts = Lines(TivraModule::LogLevel::Assert);
    ASSERT_EQ(1u, asserts.size());
    EXPECT_NE(std::string::npos, asserts[0].find("아이템이_없습니다._체크하고_수정해주세요."));

    // Lines are cleared between the steps so that each count covers one call only.
    ClearLines();
    // A zero sum still returns an item, the first, but reports it with an assert line.
    EXPECT_EQ("first", ProbabilityCalculator::Calculate(Pairs{{0, "first"}, {0, "second"}}));
    asserts = Lines(TivraModule::LogLevel::Assert);
    ASSERT_EQ(1u, asserts.size());
    EXPECT_NE(std::string::npos, asserts[0].find("확률_합계가_0이어서"));

    ClearLines();
    // INT_MAX plus 1 does not fit in a 32-bit sum, so the call warns and returns the default value
    // instead of drawing from a wrapped total.
    EXPECT_EQ("", ProbabilityCalculator::Calculate(Pairs{{INT_MAX, "a"}, {1, "b"}}));
    ExpectOneWarning("OverflowException");

    ClearLines();
    std::vector<std::shared_ptr<Prize>> none;
    // For shared items the default returned on an empty list is a null pointer.
    EXPECT_EQ(nullptr, ProbabilityCalculator::Calculate(none));
    EXPECT_EQ(1u, Lines(TivraModule::LogLevel::Assert).size());
}
