#pragma once
// The base of the result popups: the crown over the score and its drop for a new best.
#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"
#include "navigation/core/PopupHandler.h"

namespace Screens {

class BaseClearPopup : public Navlor::PopupHandler {
  public:
    static constexpr float CrownRise = 300.0f;
    static constexpr float CrownDelay = 0.3f;
    static constexpr float CrownDrop = 0.5f;

    engine::Ref<engine::RectTransform> crown;

    // Lifts the crown, shows it and drops it back with a bounce; a drop still running ends
    // first, so the crown always comes to rest where it belongs.
    void AnimateCrown();
};

}  // namespace Screens
