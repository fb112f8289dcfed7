// The decorative loops: rocking, turning and pulsing while their object is shown.
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "presentation/effects/AnimateRocking.h"
#include "presentation/effects/AnimateScaleUpAndDown.h"
#include "presentation/effects/EffectsModule.h"
#include "presentation/effects/Shining.h"

namespace Screens {

AnimateRocking::AnimateRocking() {
    EffectsModule::RegisterTypes();
}

void AnimateRocking::OnEnable() {
    // Starts at one end of the swing, so the yoyo covers 10 to -10 degrees, 0.5 s each way and 1 s
    // for the round trip.
    transform()->SetLocalEulerAngles({0, 0, 10});
    tweener.Kill();
    // The direct way from 10 to -10 (through 0), never round the back.
    tweener = engine::Tweens::LocalRotate(transform(), {0, 0, -10}, 0.5f, engine::RotateMode::WholeTurn)
                  .SetEase(engine::Ease::Linear)
                  .SetLoops(-1, engine::LoopType::Yoyo);
}

void AnimateRocking::OnDisable() {
    tweener.Kill();
}

Shining::Shining() {
    EffectsModule::RegisterTypes();
}

void Shining::OnEnable() {
    tweener.Kill();
    // -360 over 20 s is a steady 18 degrees per second; from a start at 0 the restart lands on the
    // same orientation, so no jump shows.
    tweener = engine::Tweens::LocalRotate(transform(), {0, 0, -360}, 20.0f, engine::RotateMode::WholeTurn)
                  .SetEase(engine::Ease::Linear)
                  .SetLoops(-1, engine::LoopType::Restart);
}

void Shining::OnDisable() {
    tweener.Kill();
}

AnimateScaleUpAndDown::AnimateScaleUpAndDown() {
    EffectsModule::RegisterTypes();
}

void AnimateScaleUpAndDown::ReadProperties(const engine::TemplateProperties& properties) {
    upScale = properties.GetVector3("upScale", upScale);
    duration = properties.Get<float>("duration", duration);
    breakTime = properties.Get<float>("breakTime", breakTime);
}

void AnimateScaleUpAndDown::Awake() {
    // Taken once, before a pulse can change it; OnEnable and the second half of the pulse return
    // to it.
    orgScale = transform()->localScale();
}

void AnimateScaleUpAndDown::OnEnable() {
    seq.Kill();
    // A pulse killed by hiding stops at whatever scale it had reached, so the next one first goes
    // back to rest.
    transform()->SetLocalScale(orgScale);
    seq = engine::Tweens::CreateSequence();
    seq.Insert(0, engine::Tweens::Scale(transform(), upScale, duration).SetEase(engine::Ease::OutQuad));
    // Begins as the growth ends: with duration 0.5 and breakTime 1, it grows until 0.5 s, shrinks
    // until 1 s and rests until 2 s before looping.
    seq.Insert(duration,
               engine::Tweens::Scale(transform(), orgScale, duration).SetEase(engine::Ease::OutQuad));
    seq.AppendInterval(breakTime);
    seq.SetLoops(-1, engine::LoopType::Restart);
}

void AnimateScaleUpAndDown::OnDisable() {
    seq.Kill();
}

}  // namespace Screens
