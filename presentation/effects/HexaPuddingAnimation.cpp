/*
 * Wobbles an object's scale with two tweens, one for width and a delayed one for height. OnEnable
 * goes through Do, which finds the component already there and starts the routine; calling Do on
 * an object without one adds it and lets OnEnable do the same. Awake must capture the resting
 * scale first, because both the one-shot return and OnDisable go back to it.
 */
#include "presentation/effects/HexaPuddingAnimation.h"

#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/tasks/RoutineGenerator.h"
#include "engine/tween/Tweens.h"
#include "presentation/effects/EffectsModule.h"

namespace Screens {

namespace {

// One axis of the local scale as a tweened value, keyed to the transform so that killing
// the transform's tweens stops it.
engine::Tween ScaleAxis(engine::Transform* t, int axis, float to, float duration) {
    return engine::Tweens::To<float>(
        t, [t, axis] { return axis == 0 ? t->localScale().x : t->localScale().y; },
        [t, axis](float v) {
            // The current vector is read again on each step, because the other axis may be
            // tweening at the same time and must keep its value.
            engine::Vector3 s = t->localScale();
            (axis == 0 ? s.x : s.y) = v;
            t->SetLocalScale(s);
        },
        to, duration);
}

engine::RoutineGenerator Wobble(engine::Ref<HexaPuddingAnimation> self) {
    engine::Transform* t = self->transform();
    engine::Tweens::Kill(t);
    const float half = self->duration / 2;
    // A single loop goes only as far as the target; -1 yoyos without end.
    const int loops = self->playOnce ? 1 : -1;
    ScaleAxis(t, 0, self->targetScale.x, half).SetEase(self->ease).SetLoops(loops, engine::LoopType::Yoyo);
    co_yield engine::WaitSeconds{self->yDelay};
    // t is a raw pointer, so nothing may use it if the component has gone during the wait.
    if (!self) co_return;
    engine::Tween height = ScaleAxis(t, 1, self->targetScale.y, half)
                               .SetEase(self->ease)
                               .SetLoops(loops, engine::LoopType::Yoyo);
    if (self->playOnce) {
        const engine::Vector3 rest = self->originalScale;
        // With duration 1.2 and yDelay 0.5, height runs from 0.5 s to 1.1 s, then the whole scale
        // returns by 1.7 s.
        height.OnComplete([t, rest, half] { engine::Tweens::Scale(t, rest, half); });
    }
}

}  // namespace

HexaPuddingAnimation::HexaPuddingAnimation() {
    EffectsModule::RegisterTypes();
}

void HexaPuddingAnimation::ReadProperties(const engine::TemplateProperties& properties) {
    targetScale = properties.GetVector2("targetScale", targetScale);
    duration = properties.Get<float>("duration", duration);
    playOnce = properties.Get<bool>("playOnce", playOnce);
    yDelay = properties.Get<float>("yDelay", yDelay);
    if (auto named = engine::ParseEase(properties.Get<std::string>("ease", ""))) ease = *named;
}

void HexaPuddingAnimation::Awake() {
    originalScale = transform()->localScale();
}

void HexaPuddingAnimation::OnEnable() {
    Do(gameObject());
}

void HexaPuddingAnimation::OnDisable() {
    // The routine stops first; left waiting, it would start the height tween after the scale had
    // been restored.
    engine::StopRoutine(routine_);
    engine::Tweens::Kill(transform());
    transform()->SetLocalScale(originalScale);
}

HexaPuddingAnimation* HexaPuddingAnimation::Do(engine::GameObject* target) {
    if (target == nullptr) return nullptr;
    auto* wobble = target->GetComponent<HexaPuddingAnimation>();
    // Adding it to a shown object starts it through its own OnEnable.
    if (wobble == nullptr) return target->AddComponent<HexaPuddingAnimation>();
    wobble->StartWobble();
    return wobble;
}

void HexaPuddingAnimation::StartWobble() {
    engine::StopRoutine(routine_);
    routine_ = engine::StartRoutine(engine::Ref<engine::Object>(this),
                                    Wobble(engine::Ref<HexaPuddingAnimation>(this)));
}

}  // namespace Screens
