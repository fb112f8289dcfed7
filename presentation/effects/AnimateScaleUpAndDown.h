#pragma once
// A decorative pulse (calls to action): while shown, the object grows to `upScale` and
// back, then rests, over and over; it starts from its resting scale each time it is shown.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

namespace Screens {

class AnimateScaleUpAndDown : public engine::Behaviour {
  public:
    AnimateScaleUpAndDown();

    engine::Vector3 upScale{1.1f, 1.1f, 1.0f};
    float duration = 0.45f;
    float breakTime = 1.0f;
    // The scale the object had when it was made.
    engine::Vector3 orgScale{1, 1, 1};
    engine::Sequence seq;

    // "upScale", "duration", "breakTime".
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { seq.Kill(); }
};

}  // namespace Screens
