#pragma once
// The orientation rules of the account popups: the root canvas's reference resolution and
// the name part of the consent template.
#include <string>

#include "engine/render/Display.h"

namespace engine {
class Component;
}

namespace Backend {

class PopupUtility {
  public:
    static constexpr float kLongSide = 1136;
    static constexpr float kShortSide = 640;
    // 1136 x 640 for either landscape, else 640 x 1136, on the context's canvas scaler.
    static void UpdateUIWithOrientation(engine::Component* context, engine::ScreenOrientation orientation);
    // "portrait" or "landscape"; any other value asserts and gives "portrait".
    static std::string ConvertOrientationToNoDirectionName(engine::ScreenOrientation orientation);
};

}  // namespace Backend
