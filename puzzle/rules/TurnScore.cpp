/*
 * Scores a turn from the ordered list of its merges: each group gets a value, neighbouring groups
 * that climb by one number are summed into a chain, and each chain is multiplied by the factorial
 * of its length. The bomb factor is applied to that total afterwards. Intermediate values are
 * 64-bit and capped at each step, which makes the final casts to 32 bits lossless.
 */
#include "puzzle/rules/TurnScore.h"

#include <limits>

#include "foundation/diagnostics/OperationGuard.h"

namespace Puzzle {

namespace {

constexpr std::int64_t kMax = TurnScore::SCORE_MAX;

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r = a + b;  // both stay within kMax before the add, so no 64-bit overflow
    return r > kMax ? kMax : r;
}

// The limit is tested by division, so the product is formed only when it is known to fit; a zero
// or negative factor returns first, which also keeps the division valid.
std::int64_t SaturatingMul(std::int64_t a, std::int64_t b) {
    if (a <= 0 || b <= 0) return 0;  // scores are never negative
    if (a > kMax / b) return kMax;
    return a * b;
}

}  // namespace

std::int64_t TurnScore::GroupValue(const MergedTypeCount& group) {
    if (group.count <= 0) return 0;
    // Three sevens give 42 and eight give 420; the index is held at 6 to stay inside the table.
    if (group.type == Tile::TYPE::S) return SEVEN_SCORES[group.count < 7 ? group.count : 6];
    std::int64_t number = ToInt(group.type);
    if (number <= 0) return 0;
    return SaturatingMul(number, group.count);
}

// Order matters. Three 2s, three 3s, then three 5s give (6 + 9) x 2! = 30 for the chain and 15 x
// 1! for the lone group, 45 in all.
std::int32_t TurnScore::CalculateMergedScoreSum(const std::vector<MergedTypeCount>& mergedTypeCounts) {
    return TIVRA_GUARD_ZERO(Game) {
        std::int64_t total = 0;
        std::int64_t chainSum = 0;
        std::int64_t chainLength = 0;
        auto close = [&] {
            if (chainLength == 0) return;
            std::int64_t factorial = 1;
            for (std::int64_t k = 2; k <= chainLength; ++k) factorial = SaturatingMul(factorial, k);
            total = SaturatingAdd(total, SaturatingMul(chainSum, factorial));
        };
        for (std::size_t i = 0; i < mergedTypeCounts.size(); ++i) {
            // A chain goes on only when the number is exactly one higher than the last; an equal
            // number or a jump starts a new one. The test on i guards the look back at i - 1.
            bool continues =
                i > 0 && ToInt(mergedTypeCounts[i].type) == ToInt(mergedTypeCounts[i - 1].type) + 1;
            if (!continues) {
                close();
                chainSum = 0;
                chainLength = 0;
            }
            chainSum = SaturatingAdd(chainSum, GroupValue(mergedTypeCounts[i]));
            ++chainLength;
        }
        // The last chain has no following group to end it, so it is added here; for an empty list
        // this does nothing.
        close();
        return static_cast<std::int32_t>(total);
    };
}

std::int32_t TurnScore::ApplyBombFactor(std::int32_t sum, std::int32_t bombs) {
    std::int64_t score = sum < 0 ? 0 : sum;
    // Stops early at zero or at the cap, where more tripling changes nothing, so a huge bomb count
    // costs few rounds. A sum of 20 with 2 bombs gives 180.
    for (std::int32_t b = 0; b < bombs && score > 0 && score < kMax; ++b) score = SaturatingMul(score, 3);
    return static_cast<std::int32_t>(score);
}

std::int32_t TurnScore::TurnScoreOf(const std::vector<MergedTypeCount>& mergedTypeCounts,
                                    std::int32_t bombs) {
    return ApplyBombFactor(CalculateMergedScoreSum(mergedTypeCounts), bombs);
}

std::int32_t TurnScore::AddScore(std::int32_t current, std::int64_t add) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    // Clamp the addend first so the 64-bit sum itself cannot overflow.
    if (add > kMax) add = kMax;
    // The addend may be negative, so the lower bound is held as well.
    if (add < kMin) add = kMin;
    std::int64_t r = static_cast<std::int64_t>(current) + add;
    if (r > kMax) return SCORE_MAX;
    if (r < kMin) return static_cast<std::int32_t>(kMin);
    return static_cast<std::int32_t>(r);
}

}  // namespace Puzzle
