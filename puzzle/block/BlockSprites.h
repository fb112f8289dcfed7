#pragma once
// The block's art, drawn once in code and registered by name in the sprite library so the
// "Block" and "BlockTile" templates can name it: white shapes that the images tint.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"

namespace Puzzle::View {

class BlockSprites {
  public:
    static constexpr const char* Hex = "Block/Hex";              // pointy-top hexagon, soft edge, light rim
    static constexpr const char* Indicator = "Block/Indicator";  // a ring of two arrows turning clockwise
    static constexpr const char* Seven = "Block/Seven";          // the seven's star

    // Registers every sprite, each drawn on its first lookup (again after a test cleared the
    // library).
    static void Register();
    static std::vector<std::string> Names();
    // The drawn sprite; nullptr for an unknown name.
    static std::shared_ptr<engine::Sprite> Get(const std::string& name);
};

}  // namespace Puzzle::View
