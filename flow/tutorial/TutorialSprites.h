#pragma once
// The tutorial boards' art, drawn once in code and registered by name in the sprite library
// so the "TutorialBoard" and "BombTutorialBoard" templates can name it.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Sprite.h"

namespace Flow {

class TutorialSprites {
  public:
    static constexpr const char* Finger = "Tutorial/Finger";  // a pointing hand, fingertip up
    static constexpr const char* Panel = "Tutorial/Panel";    // rounded card, nine-sliced
    static constexpr const char* Frame = "Tutorial/Frame";    // glowing rounded ring, nine-sliced

    // Registers every sprite, each drawn on its first lookup (again after a test cleared the
    // library).
    static void Register();
    static std::vector<std::string> Names();
    static std::shared_ptr<engine::Sprite> Get(const std::string& name);
};

}  // namespace Flow
