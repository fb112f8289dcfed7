/*
 * Turns a use count into an item price and a final score into coins, with no state kept between
 * calls: the public methods run inside an error guard and do the sums in single-precision floats.
 */
#include "puzzle/rules/PriceRules.h"

#include "foundation/diagnostics/OperationGuard.h"

namespace Puzzle {

std::int32_t PriceRules::CalculateCost(std::int32_t uses) {
    return TIVRA_GUARD(Game, COST_MAX) {
        // Tested before the shift, because shifting a 32-bit value by 32 or more is undefined; 24
        // uses and up all cost 100 x 8388608 = 838860800.
        if (uses >= USE_LIMIT) return COST_MAX;
        if (uses < 0) uses = 0;
        // 100 x 2^uses in single precision; exact below the limit.
        float cost = static_cast<float>(COST_BASE) * static_cast<float>(1u << static_cast<unsigned>(uses));
        return static_cast<std::int32_t>(cost);
    };
}

std::int32_t PriceRules::GetClearRewardCoin(std::int32_t score) {
    return TIVRA_GUARD_ZERO(Game) {
        return RewardCoin(score);
    };
}

// The added constants make the brackets meet: 100 points give 33 and 101 give 33.25, cut to 33, so
// a better score does not pay less at a seam.
std::int32_t PriceRules::RewardCoin(std::int32_t score) {
    float s = static_cast<float>(score);
    float coins;
    if (score <= 60)
        coins = s * 0.35f;
    else if (score <= 100)
        coins = s * 0.3f + 3.0f;
    else if (score <= 150)
        coins = s * 0.25f + 8.0f;
    else if (score <= 350)
        coins = s * 0.2f + 15.0f;
    else if (score <= 1000)
        coins = s * 0.15f + 33.0f;
    else
        coins = s * 0.1f + 83.0f;
    // Truncation toward zero; every score's coins fit easily in 32 bits.
    return static_cast<std::int32_t>(coins);
}

}  // namespace Puzzle
