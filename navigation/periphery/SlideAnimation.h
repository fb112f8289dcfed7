#pragma once
// A popup that slides in from a screen edge and out to one; the random edge is drawn anew
// on every slide, so opening and closing may use different edges.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/Ease.h"
#include "engine/ui/RectTransform.h"
#include "navigation/core/PopupInterfaces.h"

namespace Navlor {

class SlideAnimation : public engine::Behaviour, public IPopupAnimation {
  public:
    enum class DIRECTION : std::int32_t { RANDOM = 0, LEFT = 1, RIGHT = 2, UP = 3, DOWN = 4 };

    void Awake() override;
    engine::Task<std::int32_t> AnimationIn() override;
    engine::Task<std::int32_t> AnimationOut() override;

    // The screen's size in pixels through the main camera; (0, 0) without one.
    engine::Vector2 GetPixelSize();
    // The off-screen anchored position for an edge.
    engine::Vector2 GetTargetPosition(DIRECTION direction);

    engine::Ref<engine::RectTransform> root;
    DIRECTION inDirection = DIRECTION::RANDOM;
    float inDuration = 0.5f;
    engine::Ease inEaseType = engine::Ease::OutBack;
    DIRECTION outDirection = DIRECTION::RANDOM;
    float outDuration = 0.5f;
    engine::Ease outEaseType = engine::Ease::InBack;
    engine::Vector2 pixelSize{0, 0};

    // "_root" (reference), "_inDirection", "_inDuration", "_inEaseType", "_outDirection",
    // "_outDuration", "_outEaseType".
    void ReadProperties(const engine::TemplateProperties& properties) override;
};

}  // namespace Navlor
