#pragma once
// The score of one turn: each merged group is worth number x size (sevens by a fixed table),
// runs of merges up the number ladder form chains worth their sum times the factorial of
// their length, and every bomb removed triples the total. Sums and products are taken in
// 64 bits and saturate at 2147483647, so a score never wraps.
#include <cstdint>
#include <vector>

#include "puzzle/rules/MergeRules.h"

namespace Puzzle {

class TurnScore {
  public:
    static constexpr std::int32_t SCORE_MAX = 2147483647;
    // By group size 0 to 6; six cells and more score the last entry.
    static constexpr std::int32_t SEVEN_SCORES[7] = {0, 0, 0, 42, 70, 175, 420};

    static std::int64_t GroupValue(const MergedTypeCount& group);
    // The merges' points before the bomb factor; 0 for an empty list.
    static std::int32_t CalculateMergedScoreSum(const std::vector<MergedTypeCount>& mergedTypeCounts);
    // sum x 3^bombs.
    static std::int32_t ApplyBombFactor(std::int32_t sum, std::int32_t bombs);
    static std::int32_t TurnScoreOf(const std::vector<MergedTypeCount>& mergedTypeCounts, std::int32_t bombs);
    // current + add, kept within the 32-bit range.
    static std::int32_t AddScore(std::int32_t current, std::int64_t add);
};

}  // namespace Puzzle
