#pragma once
// The achievement overlay, the free item, push message and update popups: their
// components, the templates of the same names and their drawn icons.
#include "engine/core/Transform.h"

namespace Screens {

class SmallPopupsModule {
  public:
    // Idempotent for the components; the kit's and the icons' sprites are registered again
    // every call (a test may have cleared the sprite library).
    static void Install();

    // The achievement banner under `parent` (a canvas of its own when null), hidden and
    // registered with the overlay manager as "AchieveOverlay", as an overlay parent does
    // for the overlays it holds. The object, or null when the template is missing.
    static engine::GameObject* AddAchieveOverlay(engine::Transform* parent = nullptr);
};

}  // namespace Screens
