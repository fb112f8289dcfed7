/*
 * Runs a popup's opening and closing as tweens started together, of which only the body's scale
 * tween is awaited; curtain and fade tweens run beside it and don't hold up the result.
 * ReadProperties has to fill the fields before Awake, because Awake uses the root and the fade
 * flags to prepare the canvas group that both directions rely on.
 */
#include "navigation/periphery/ScaleAnimation.h"

#include <functional>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/tween/TweenAwait.h"
#include "engine/tween/Tweens.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/NavigationGuard.h"

namespace Navlor {

void ScaleAnimation::Awake() {
    NAVLOR_GUARD_ZERO() {
        engine::RectTransform* body = root.Get();
        if (body == nullptr) return;
        canvasGroup = body->gameObject()->GetComponent<engine::CanvasGroup>();
        // A group already on the body is reused, and one is added only if a direction fades.
        // Otherwise the reference may stay null, and the animations then skip the fade.
        if (!canvasGroup && (inFadeRoot || outFadeRoot)) {
            canvasGroup = body->gameObject()->AddComponent<engine::CanvasGroup>();
        }
    };
}

engine::Task<std::int32_t> ScaleAnimation::AnimationIn() {
    std::function<engine::Task<void>()> play = [this] {
        if (engine::Image* image = curtain.Get()) {
            // Cleared first, so that a reopened popup doesn't start with the curtain still dark
            // from last time.
            image->SetColor(engine::Color::clear());
            engine::Tweens::ColorTo(image, {0, 0, 0, inCurtainAlpha}, inCurtainDuration);
        }
        engine::RectTransform* body = root.Get();
        // The curtain and the group are optional, but the body is not: its tween supplies the task
        // to wait for.
        if (body == nullptr) throw TivraModule::NullReferenceException("ScaleAnimation._root is null");
        if (engine::CanvasGroup* group = canvasGroup.Get(); group != nullptr && inFadeRoot) {
            group->SetAlpha(0.0f);
            engine::Tweens::Fade(group, 1.0f, inDuration);
        }
        // The tween is given only its end value, so the start size must be in place before it is
        // created.
        body->SetLocalScale(inStartScale);
        engine::Tween scaling = engine::Tweens::Scale(body, engine::Vector3{1, 1, 1}, inDuration);
        scaling.SetEase(inEaseType);
        return engine::AwaitTween(scaling);
    };
    return GuardedPlay("AnimationIn", std::move(play));
}

engine::Task<std::int32_t> ScaleAnimation::AnimationOut() {
    std::function<engine::Task<void>()> play = [this] {
        if (engine::Image* image = curtain.Get()) {
            // Closing times the curtain with outDuration, the same as the body, whereas opening
            // gives it a duration of its own.
            engine::Tweens::ColorTo(image, engine::Color::clear(), outDuration);
        }
        if (engine::CanvasGroup* group = canvasGroup.Get(); group != nullptr && outFadeRoot) {
            engine::Tweens::Fade(group, 0.0f, outDuration);
        }
        engine::RectTransform* body = root.Get();
        if (body == nullptr) throw TivraModule::NullReferenceException("ScaleAnimation._root is null");
        engine::Tween scaling = engine::Tweens::Scale(body, outEndScale, outDuration);
        scaling.SetEase(outEaseType);
        return engine::AwaitTween(scaling);
    };
    return GuardedPlay("AnimationOut", std::move(play));
}

void ScaleAnimation::ReadProperties(const engine::TemplateProperties& properties) {
    curtain = properties.GetReference<engine::Image>("_curtain");
    root = properties.GetReference<engine::RectTransform>("_root");
    // The field's present value is the fallback, so a key the template leaves out changes nothing:
    // without "_inDuration" it stays at 0.25 unless set before.
    inCurtainAlpha = properties.Get<float>("_inCurtainAlpha", inCurtainAlpha);
    inCurtainDuration = properties.Get<float>("_inCurtainDuration", inCurtainDuration);
    inStartScale = properties.GetVector3("_inStartScale", inStartScale);
    inDuration = properties.Get<float>("_inDuration", inDuration);
    // Eases travel as plain integers, so the fallback is cast to a number and the answer back to
    // the enum.
    inEaseType = static_cast<engine::Ease>(
        properties.Get<std::int32_t>("_inEaseType", static_cast<std::int32_t>(inEaseType)));
    inFadeRoot = properties.Get<bool>("_inFadeRoot", inFadeRoot);
    outEndScale = properties.GetVector3("_outEndScale", outEndScale);
    outDuration = properties.Get<float>("_outDuration", outDuration);
    outEaseType = static_cast<engine::Ease>(
        properties.Get<std::int32_t>("_outEaseType", static_cast<std::int32_t>(outEaseType)));
    outFadeRoot = properties.Get<bool>("_outFadeRoot", outFadeRoot);
}

}  // namespace Navlor
