#pragma once
// The play page's drawn art, in the kit's way: painted once in code, registered by name in
// the sprite library. White shapes are tinted by their images.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"

namespace Screens {

class PlaySprites {
  public:
    static constexpr const char* Pause = "Play/Pause";
    static constexpr const char* Wastebasket = "Play/Wastebasket";
    static constexpr const char* Undo = "Play/Undo";
    static constexpr const char* Hammer = "Play/Hammer";
    static constexpr const char* BoardSize = "Play/BoardSize";
    static constexpr const char* GiftButton = "Play/GiftButton";  // the gift box on a gold disc
    static constexpr const char* ItemBg = "Play/ItemBg";          // the item buttons' tinted tile
    static constexpr const char* Bar = "Play/Bar";                // the bars' rounded strip

    static void Register();
    static std::vector<std::string> Names();
    static std::shared_ptr<engine::Sprite> Get(const std::string& name);
};

}  // namespace Screens
