/*
 * Turns pointer events into scale changes of one transform. Awake fixes that transform and its
 * resting scale, the handlers choose between growing and shrinking, and both go through ScaleTo,
 * which keeps at most one Blend routine running. The pressed state outlives a pointer exit, so a
 * finger that slides off and back on makes the control grow again.
 */
#include "presentation/effects/ButtonScaleUp.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"
#include "engine/tasks/RoutineGenerator.h"
#include "engine/ui/widgets/Button.h"
#include "presentation/effects/EffectsModule.h"

namespace Screens {

namespace {

// The arguments are taken by value because the routine goes on after its caller has returned. The
// target is tested again after each pause, as it may have been destroyed between frames.
engine::RoutineGenerator Blend(engine::Ref<engine::Transform> target, engine::Vector3 from,
                               engine::Vector3 to, float duration) {
    double elapsed = 0;
    while (elapsed < duration) {
        if (!target) co_return;
        const float t = std::clamp(static_cast<float>(elapsed / duration), 0.0f, 1.0f);
        target->SetLocalScale(engine::Vector3::Lerp(from, to, t));
        co_yield nullptr;
        elapsed += engine::Time::deltaTime();
    }
    // The loop ends before the blend reaches 1, so the final scale is set here. With a duration of
    // 0.1 and frames of 0.04 s, the blend takes 0, 0.4 and 0.8, then elapsed is 0.12 and this line
    // lands on the end value.
    if (target) target->SetLocalScale(to);
}

}  // namespace

ButtonScaleUp::ButtonScaleUp() {
    EffectsModule::RegisterTypes();
}

void ButtonScaleUp::ReadProperties(const engine::TemplateProperties& properties) {
    onDownScale = properties.GetVector3("onDownScale", onDownScale);
    tweenDuration = properties.Get<float>("tweenDuration", tweenDuration);
    if (auto* t = properties.GetReference<engine::Transform>("overrideTargetTransform"))
        overrideTargetTransform = t;
}

void ButtonScaleUp::Awake() {
    // The target is chosen only here; an override assigned later has no effect. The scale it has
    // at this moment becomes the resting scale that the other methods return to.
    target_ = overrideTargetTransform ? overrideTargetTransform : engine::Ref<engine::Transform>(transform());
    onUpScale_ = target_->localScale();
}

void ButtonScaleUp::OnEnable() {
    // OnDisable can stop a blend halfway, so the resting scale is put back when the object is
    // shown again.
    if (target_) target_->SetLocalScale(onUpScale_);
}

void ButtonScaleUp::OnDisable() {
    engine::StopRoutine(routine_);
}

bool ButtonScaleUp::IsAnimationBlocked() const {
    // An object without a Button is never blocked.
    auto* button = GetComponent<engine::Button>();
    return button != nullptr && !button->IsInteractable();
}

void ButtonScaleUp::OnPointerDown(engine::PointerEventData& /*data*/) {
    if (IsAnimationBlocked()) return;
    pressed_ = true;
    ScaleUp();
}

void ButtonScaleUp::OnPointerEnter(engine::PointerEventData& data) {
    if (IsAnimationBlocked()) return;
    // pressed_ is cleared on release and not on exit, which is how a returning pointer is told
    // from one that merely passes over.
    if (pressed_ && data.eligibleForClick) ScaleUp();
}

void ButtonScaleUp::OnPointerUp(engine::PointerEventData& /*data*/) {
    if (IsAnimationBlocked()) return;
    pressed_ = false;
    ScaleDown();
}

void ButtonScaleUp::OnPointerExit(engine::PointerEventData& /*data*/) {
    if (IsAnimationBlocked()) return;
    ScaleDown();
}

void ButtonScaleUp::ScaleUp() {
    if (!target_) return;
    const engine::Vector3 to = engine::Vector3::Scale(target_->localScale(), onDownScale);
    if (tweenDuration <= 0) {
        engine::StopRoutine(routine_);
        target_->SetLocalScale(to);
        return;
    }
    target_->SetLocalScale(onUpScale_);
    ScaleTo(onUpScale_, to);
}

void ButtonScaleUp::ScaleDown() {
    if (!target_) return;
    // With a zero or negative duration the scale is set directly. The running routine is stopped
    // first, or its next step would overwrite it.
    if (tweenDuration <= 0) {
        engine::StopRoutine(routine_);
        target_->SetLocalScale(onUpScale_);
        return;
    }
    // Shrinking starts from the current scale, so a release in mid-growth turns round without a
    // jump.
    ScaleTo(target_->localScale(), onUpScale_);
}

void ButtonScaleUp::ScaleTo(engine::Vector3 from, engine::Vector3 to) {
    engine::StopRoutine(routine_);
    routine_ =
        engine::StartRoutine(engine::Ref<engine::Object>(this), Blend(target_, from, to, tweenDuration));
}

}  // namespace Screens
