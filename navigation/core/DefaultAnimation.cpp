/*
 * Plays a popup's opening as a curtain fade and a three-step scale of the body, with targets and
 * timings that ReadProperties takes from the template. AnimationIn packs the steps into a function
 * and hands it to GuardedPlay, whose status it returns; AnimationOut only reports success.
 */
#include "navigation/core/DefaultAnimation.h"

#include <functional>
#include <utility>

#include "engine/core/TemplateProperties.h"
#include "engine/tween/TweenAwait.h"
#include "engine/tween/Tweens.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/NavigationGuard.h"

namespace Navlor {

engine::Task<std::int32_t> DefaultAnimation::AnimationIn() {
    std::function<engine::Task<void>()> play = [this] {
        // The curtain is optional, and its fade is not part of the awaited sequence below.
        if (engine::Image* image = curtain_.Get()) {
            image->SetColor(engine::Color::clear());
            engine::Tweens::ColorTo(image, {0, 0, 0, inCurtainAlpha_}, inCurtainDuration_);
        }
        engine::RectTransform* body = root_.Get();
        if (body == nullptr) throw TivraModule::NullReferenceException("DefaultAnimation._root is null");
        body->SetLocalScale({0, 0, 0});
        engine::Sequence sequence = engine::Tweens::CreateSequence();
        sequence.SetId(kSequenceId);
        // The shares 0.48, 0.32 and 0.2 add up to 1, so the default 0.25 seconds split into 0.12,
        // 0.08 and 0.05.
        sequence.Append(engine::Tweens::Scale(body, 1.02f, 0.48f * inDuration_));
        sequence.Append(engine::Tweens::Scale(body, 0.995f, 0.32f * inDuration_));
        sequence.Append(engine::Tweens::Scale(body, 1.0f, 0.2f * inDuration_));
        sequence.Play();
        return engine::AwaitTween(sequence);
    };
    return GuardedPlay("AnimationIn", std::move(play));
}

engine::Task<std::int32_t> DefaultAnimation::AnimationOut() {
    co_return TivraConstants::Success;
}

void DefaultAnimation::ReadProperties(const engine::TemplateProperties& properties) {
    curtain_ = properties.GetReference<engine::Image>("_curtain");
    root_ = properties.GetReference<engine::RectTransform>("_root");
    // The current value is passed as the fallback for each number.
    inCurtainAlpha_ = properties.Get<float>("_inCurtainAlpha", inCurtainAlpha_);
    inCurtainDuration_ = properties.Get<float>("_inCurtainDuration", inCurtainDuration_);
    inDuration_ = properties.Get<float>("_inDuration", inDuration_);
}

}  // namespace Navlor
