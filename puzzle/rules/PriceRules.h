#pragma once
// The coin arithmetic of a game: the price of the three items (100 x 2^uses, held at the
// price of 23 uses from there on) and the coins a final score earns. Both are computed in
// single precision as the game always has, so 60 points pay 21 coins and 1000 pay 183.
#include <cstdint>

namespace Puzzle {

class PriceRules {
  public:
    static constexpr std::int32_t COST_BASE = 100;  // COSTUNDO, COSTWASTEBASKET, COSTHAMMER
    // WASTEBASKET_USE_LIMIT, UNDO_USE_LIMIT, HAMMER_USE_LIMIT
    static constexpr std::int32_t USE_LIMIT = 24;
    static constexpr std::int32_t COST_MAX = 838860800;

    // The cost of an item used `uses` times in this game.
    static std::int32_t CalculateCost(std::int32_t uses);
    // After a use, the item's cost event is raised only while its use count is 24 or less.
    static bool RaisesCostEvent(std::int32_t uses) { return uses <= USE_LIMIT; }
    // Coins earned by a final score, before the coin2x doubling.
    static std::int32_t GetClearRewardCoin(std::int32_t score);

  private:
    static std::int32_t RewardCoin(std::int32_t score);
};

}  // namespace Puzzle
