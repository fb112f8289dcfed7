/*
 * Moves a popup's body between the centre and a point one screen away. Awake measures the screen
 * into pixelSize, and both animations turn their direction into an offset through
 * GetTargetPosition. Awake therefore has to come before the first slide: while pixelSize is (0,
 * 0), every edge yields the centre and the body doesn't travel.
 */
#include "navigation/periphery/SlideAnimation.h"

#include <functional>
#include <utility>

#include "engine/core/Random.h"
#include "engine/core/TemplateProperties.h"
#include "engine/render/Camera.h"
#include "engine/tween/TweenAwait.h"
#include "engine/tween/Tweens.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/NavigationGuard.h"

namespace Navlor {

void SlideAnimation::Awake() {
    pixelSize = GetPixelSize();
}

engine::Vector2 SlideAnimation::GetPixelSize() {
    return NAVLOR_GUARD(engine::Vector2{}) {
        engine::Camera* camera = engine::Camera::main();
        if (camera == nullptr) throw TivraModule::NullReferenceException("Camera.main is null");
        float near = camera->nearClipPlane();
        engine::Vector3 low = camera->ViewportToScreenPoint({0, 0, near});
        engine::Vector3 high = camera->ViewportToScreenPoint({1, 1, near});
        // Subtracting the two opposite corners gives the size even when the camera's view doesn't
        // begin at zero: corners at x = 100 and x = 900 give a width of 800.
        return engine::Vector2{high.x - low.x, high.y - low.y};
    };
}

engine::Vector2 SlideAnimation::GetTargetPosition(DIRECTION direction) {
    return NAVLOR_GUARD(engine::Vector2{}) {
        // RANDOM is swapped for a drawn number before the switch, whose cases handle only the
        // edges, numbered from LEFT = 1 to DOWN = 4.
        if (direction == DIRECTION::RANDOM) direction = static_cast<DIRECTION>(engine::Random::Range(1, 5));
        switch (direction) {
            case DIRECTION::LEFT:
                // The offset is one full screen along a single axis. At 1080 by 1920, LEFT gives
                // (-1080, 0) and UP gives (0, 1920).
                return engine::Vector2{-pixelSize.x, 0};
            case DIRECTION::RIGHT:
                return engine::Vector2{pixelSize.x, 0};
            case DIRECTION::UP:
                return engine::Vector2{0, pixelSize.y};
            case DIRECTION::DOWN:
                return engine::Vector2{0, -pixelSize.y};
            default:
                // A number outside the enum, such as 7 from a template, means no offset, so the
                // body stays at the centre.
                return engine::Vector2{0, 0};
        }
    };
}

engine::Task<std::int32_t> SlideAnimation::AnimationIn() {
    std::function<engine::Task<void>()> play = [this] {
        engine::RectTransform* body = root.Get();
        if (body == nullptr) throw TivraModule::NullReferenceException("SlideAnimation._root is null");
        // The body jumps to the edge first, since the tween is told only where to end.
        body->SetAnchoredPosition(GetTargetPosition(inDirection));
        engine::Tween sliding = engine::Tweens::AnchorPos(body, engine::Vector2{0, 0}, inDuration);
        sliding.SetEase(inEaseType);
        return engine::AwaitTween(sliding);
    };
    return GuardedPlay("AnimationIn", std::move(play));
}

engine::Task<std::int32_t> SlideAnimation::AnimationOut() {
    std::function<engine::Task<void>()> play = [this] {
        engine::RectTransform* body = root.Get();
        if (body == nullptr) throw TivraModule::NullReferenceException("SlideAnimation._root is null");
        // Puts the body at rest before leaving, in case an opening slide was cut short.
        body->SetAnchoredPosition({0, 0});
        // The callback holds a reference it can test, not the raw pointer, because the body may be
        // destroyed before the slide ends.
        engine::Ref<engine::RectTransform> rested = body;
        engine::Tween sliding = engine::Tweens::AnchorPos(body, GetTargetPosition(outDirection), outDuration);
        sliding.SetEase(outEaseType);
        // The hidden popup rests at the centre, ready for its next opening.
        sliding.OnComplete([rested] {
            if (engine::RectTransform* back = rested.Get()) back->SetAnchoredPosition({0, 0});
        });
        return engine::AwaitTween(sliding);
    };
    return GuardedPlay("AnimationOut", std::move(play));
}

void SlideAnimation::ReadProperties(const engine::TemplateProperties& properties) {
    root = properties.GetReference<engine::RectTransform>("_root");
    // Unlike the durations and eases, a missing direction falls back to 0, which is RANDOM, and
    // not to the field's present value.
    inDirection = static_cast<DIRECTION>(properties.Get<std::int32_t>("_inDirection", 0));
    inDuration = properties.Get<float>("_inDuration", inDuration);
    inEaseType = static_cast<engine::Ease>(
        properties.Get<std::int32_t>("_inEaseType", static_cast<std::int32_t>(inEaseType)));
    outDirection = static_cast<DIRECTION>(properties.Get<std::int32_t>("_outDirection", 0));
    outDuration = properties.Get<float>("_outDuration", outDuration);
    outEaseType = static_cast<engine::Ease>(
        properties.Get<std::int32_t>("_outEaseType", static_cast<std::int32_t>(outEaseType)));
}

}  // namespace Navlor
