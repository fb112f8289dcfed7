#pragma once
// A popup opening that fades the curtain in and scales the body from a start size to one,
// optionally fading the body too; closing runs the other way to an end size.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/Ease.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "navigation/core/PopupInterfaces.h"

namespace Navlor {

class ScaleAnimation : public engine::Behaviour, public IPopupAnimation {
  public:
    void Awake() override;
    engine::Task<std::int32_t> AnimationIn() override;
    engine::Task<std::int32_t> AnimationOut() override;

    // Configuration as a template sets it.
    engine::Ref<engine::Image> curtain;
    engine::Ref<engine::RectTransform> root;
    float inCurtainAlpha = 0.75f;
    float inCurtainDuration = 0.125f;
    engine::Vector3 inStartScale{0, 0, 0};
    float inDuration = 0.25f;
    engine::Ease inEaseType = engine::Ease::OutBack;
    bool inFadeRoot = false;
    engine::Vector3 outEndScale{0, 0, 0};
    float outDuration = 0.0f;
    engine::Ease outEaseType = engine::Ease::Linear;
    bool outFadeRoot = false;
    engine::Ref<engine::CanvasGroup> canvasGroup;

    // "_curtain", "_root" (references), "_inCurtainAlpha", "_inCurtainDuration",
    // "_inStartScale", "_inDuration", "_inEaseType", "_inFadeRoot", "_outEndScale",
    // "_outDuration", "_outEaseType", "_outFadeRoot".
    void ReadProperties(const engine::TemplateProperties& properties) override;
};

}  // namespace Navlor
