#pragma once
// The store's own drawn art, registered by name like the kit's: coin piles of rising size
// for the coin packs and a chest of coins for the bundle.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"

namespace Screens::StorePopups {

class StoreSprites {
  public:
    // "Store/Coins1" (a few coins) to "Store/Coins5" (a heap).
    static std::string CoinPile(int size);
    static constexpr const char* Bundle = "Store/Bundle";

    // Draws on the first call and (re-)registers every call.
    static void Register();
    static std::vector<std::string> Names();
    static std::shared_ptr<engine::Sprite> Get(const std::string& name);
};

}  // namespace Screens::StorePopups
