#pragma once
// The small popups' drawn icons, painted in code the kit's way and registered by name in
// the sprite library: the gift icons a server message names and the achievement trophy.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"

namespace Screens {

class SmallPopupSprites {
  public:
    static constexpr const char* Coins = "icon_coins";           // a heap of coins
    static constexpr const char* RemoveAds = "icon_remove-ads";  // "AD" crossed out
    static constexpr const char* DoubleCoin = "icon_2xcoin";     // a coin with an "x2" tag
    static constexpr const char* Trophy = "SmallPopups/Trophy";

    // Draws on the first call and (re-)registers every call.
    static void Register();
    static std::vector<std::string> Names();
    static std::shared_ptr<engine::Sprite> Get(const std::string& name);
};

}  // namespace Screens
