#pragma once
// Press feedback: a pressed control grows by `onDownScale` over `tweenDuration` and goes
// back to its resting scale when released or left. Nothing happens while the button on the
// same object is not interactable.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/input/PointerEventData.h"
#include "engine/tasks/Routine.h"

namespace Screens {

class ButtonScaleUp : public engine::Behaviour,
                      public engine::IPointerDownHandler,
                      public engine::IPointerUpHandler,
                      public engine::IPointerEnterHandler,
                      public engine::IPointerExitHandler {
  public:
    ButtonScaleUp();

    engine::Vector3 onDownScale{1.1f, 1.1f, 1.1f};
    float tweenDuration = 0.1f;
    // What grows, when not this object.
    engine::Ref<engine::Transform> overrideTargetTransform;

    virtual bool IsAnimationBlocked() const;
    bool isPressed() const { return pressed_; }
    // The transform that grows and its resting scale.
    engine::Transform* target() const { return target_.Get(); }
    engine::Vector3 onUpScale() const { return onUpScale_; }

    void OnPointerDown(engine::PointerEventData& data) override;
    void OnPointerUp(engine::PointerEventData& data) override;
    void OnPointerEnter(engine::PointerEventData& data) override;
    void OnPointerExit(engine::PointerEventData& data) override;

    // "onDownScale", "tweenDuration", "overrideTargetTransform" (a reference).
    void ReadProperties(const engine::TemplateProperties& properties) override;

  protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    void ScaleUp();
    void ScaleDown();
    void ScaleTo(engine::Vector3 from, engine::Vector3 to);

    engine::Ref<engine::Transform> target_;
    engine::Vector3 onUpScale_{1, 1, 1};
    bool pressed_ = false;
    engine::RoutineHandle routine_;
};

}  // namespace Screens
