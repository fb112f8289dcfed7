/*
 * Turns finished scores into counters and reads those counters back as the next difficulty.
 * CheckDifficulty belongs to the end of a game and raises at most one counter; SetDifficultyBySet
 * belongs to the start and tests the counters in a fixed order. Neither keeps state of its own:
 * both change the struct the caller passes in.
 */
#include "puzzle/rules/DifficultyRules.h"

#include <limits>
#include <string>

#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"

namespace Puzzle {

namespace {

// Stops at the 32-bit maximum, since one more step would overflow a signed integer.
void Increment(std::int32_t& counter) {
    if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
}

}  // namespace

bool DifficultyRules::CheckDifficulty(DIFFICULTY played, std::int32_t score, std::int32_t prevScore,
                                      DifficultyCounters& counters) {
    return TIVRA_GUARD_ZERO(Game) {
        if (played != DIFFICULTY::MEDIUM) return false;
        // Both bounds belong to the lower side: 350 still counts as low and 2000 is not yet high.
        // Between them 900 after 700 counts upward, while an equal score raises no counter and
        // still returns true.
        if (score <= LOW_SCORE)
            Increment(counters.lowerScoreCount);
        else if (score > HIGH_SCORE)
            Increment(counters.higherScoreCount);
        else if (score > prevScore)
            Increment(counters.upwardMediumScoreCount);
        else if (score < prevScore)
            Increment(counters.downwardMediumScoreCount);
        return true;
    };
}

DIFFICULTY DifficultyRules::SetDifficultyBySet(std::int32_t savedDifficulty, DifficultyCounters& counters,
                                               bool* countersReset) {
    return TIVRA_GUARD(Game, DIFFICULTY::MEDIUM) {
        if (countersReset != nullptr) *countersReset = false;
        // A stored value outside the three difficulties has no block weights: read it as unset.
        if (savedDifficulty != UNSET && (savedDifficulty < static_cast<std::int32_t>(DIFFICULTY::EASY) ||
                                         savedDifficulty > static_cast<std::int32_t>(DIFFICULTY::HARD))) {
            TivraModule::Debugger::Warning("SetDifficultyBySet: unknown saved difficulty " +
                                           std::to_string(savedDifficulty) + "; read as unset");
            savedDifficulty = UNSET;
        }
        if (savedDifficulty != UNSET) return static_cast<DIFFICULTY>(savedDifficulty);
        DIFFICULTY chosen = DIFFICULTY::MEDIUM;
        // The order settles ties: two low scores choose EASY even beside three high ones. The
        // counts are totals since the last reset, not streaks, because CheckDifficulty never
        // lowers one.
        if (counters.lowerScoreCount >= 2)
            chosen = DIFFICULTY::EASY;
        else if (counters.higherScoreCount >= 3)
            chosen = DIFFICULTY::HARD;
        else if (counters.upwardMediumScoreCount >= 4)
            chosen = DIFFICULTY::HARD;
        else if (counters.downwardMediumScoreCount >= 3)
            chosen = DIFFICULTY::EASY;
        if (chosen != DIFFICULTY::MEDIUM) {
            ResetScoreCount(counters);
            if (countersReset != nullptr) *countersReset = true;
        }
        return chosen;
    };
}

}  // namespace Puzzle
