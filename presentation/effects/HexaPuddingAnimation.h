#pragma once
// A decorative wobble (soft objects): the width and, a little later, the height swing to
// `targetScale` and back, endlessly or once; hiding puts the resting scale back.
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/tasks/Routine.h"
#include "engine/tween/Ease.h"

namespace Screens {

class HexaPuddingAnimation : public engine::Behaviour {
  public:
    HexaPuddingAnimation();

    engine::Vector2 targetScale{1.02f, 0.97f};
    float duration = 1.2f;
    bool playOnce = false;
    float yDelay = 0.5f;
    engine::Ease ease = engine::Ease::InOutQuad;
    // The scale the object had when it was made.
    engine::Vector3 originalScale{1, 1, 1};

    // Adds the wobble to the object when it has none and starts it; the component, or
    // null for no object.
    static HexaPuddingAnimation* Do(engine::GameObject* target);

    // "targetScale", "duration", "playOnce", "yDelay", "ease" (an easing name).
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    void StartWobble();
    engine::RoutineHandle routine_;
};

}  // namespace Screens
