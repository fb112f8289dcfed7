#pragma once
// Queries over a text's layout at a screen point.
#include "engine/core/Math.h"

namespace engine {

class Camera;
class Text;

class TextUtilities {
  public:
    // The index (into textInfo().linkInfo) of the link whose characters hold the screen
    // point, -1 when none does. A character's box spans its advance and its line's height.
    // No camera: an overlay canvas's screen space.
    static int FindIntersectingLink(Text* text, Vector2 screenPoint, const Camera* camera);
};

}  // namespace engine
