#pragma once
// The difficulty adaptation: finished medium games are counted by their score, and the next
// game's difficulty is chosen from those counters, which start again whenever EASY or HARD
// is chosen, so an easy or hard game is always followed by a medium one.
#include <cstdint>

#include "puzzle/rules/RuleTypes.h"

namespace Puzzle {

// The four counters of one mode's saved game.
struct DifficultyCounters {
    std::int32_t lowerScoreCount = 0;
    std::int32_t upwardMediumScoreCount = 0;
    std::int32_t downwardMediumScoreCount = 0;
    std::int32_t higherScoreCount = 0;

    bool operator==(const DifficultyCounters&) const = default;
};

class DifficultyRules {
  public:
    static constexpr std::int32_t LOW_SCORE = 350;
    static constexpr std::int32_t HIGH_SCORE = 2000;
    static constexpr std::int32_t UNSET = -1;  // a fresh save's currentDifficulty

    // At the end of a game, before prevScore takes the final score. True when the game was
    // played at MEDIUM and so counted (then write the saved game).
    static bool CheckDifficulty(DIFFICULTY played, std::int32_t score, std::int32_t prevScore,
                                DifficultyCounters& counters);
    // A new game passes -1, a continue its saved value, which is used as it comes. When EASY
    // or HARD is chosen from the counters they are cleared and `countersReset` is set (then
    // write the saved game).
    static DIFFICULTY SetDifficultyBySet(std::int32_t savedDifficulty, DifficultyCounters& counters,
                                         bool* countersReset = nullptr);
    static void ResetScoreCount(DifficultyCounters& counters) { counters = DifficultyCounters{}; }
};

}  // namespace Puzzle
