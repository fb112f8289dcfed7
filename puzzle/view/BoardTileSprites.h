#pragma once
// The board cell's art, drawn once in code and registered by name in the sprite library,
// so the "BoardTile" template can name it: white shapes the images tint, plus the few
// pieces that carry their own colour (the seven's ring, the bomb, the aim, the warnings).
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"

namespace Puzzle::View {

class BoardTileSprites {
  public:
    // Names as templates write them.
    static constexpr const char* Hex = "BoardTile/Hex";          // rounded hexagon, soft edge, light shading
    static constexpr const char* Slot = "BoardTile/Slot";        // the empty cell's well
    static constexpr const char* Shadow = "BoardTile/Shadow";    // placement shadow: rim and dim fill
    static constexpr const char* Pad = "BoardTile/Pad";          // a small rounded bar
    static constexpr const char* Aim = "BoardTile/Aim";          // the hammer's target ring
    static constexpr const char* Bomb = "BoardTile/Bomb";        // bomb disc with a fuse and a light face
    static constexpr const char* Warning = "BoardTile/Warning";  // red glowing ring
    static constexpr const char* Dot = "BoardTile/Dot";          // help marker badge
    static constexpr const char* Glow = "BoardTile/Glow";        // soft radial glow
    static constexpr const char* SevenRing = "BoardTile/SevenRing";

    // Draws the sprites on the first call and (re-)registers them every call: cheap, and a
    // test that cleared the library gets them back.
    static void Register();
    static std::vector<std::string> Names();
    // The drawn sprite (drawing it if needed); nullptr for an unknown name.
    static std::shared_ptr<engine::Sprite> Get(const std::string& name);
};

}  // namespace Puzzle::View
