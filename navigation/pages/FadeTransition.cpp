/*
 * Runs a fade as a coroutine that rewrites the overlay image's alpha once per frame until it
 * reaches the end value. Both directions share Fade and differ only in start colour, end value and
 * the sense of the ramp. FadeImage supplies the overlay, building it if needed, and Fade shows it
 * at the start and hides it on success and on failure alike.
 */
#include "navigation/pages/FadeTransition.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/tasks/Awaitables.h"
#include "engine/ui/RectTransform.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/NavigationGuard.h"

namespace Navlor {

namespace {

constexpr int kSortingOrder = 1000;

engine::Color WithAlpha(engine::Color color, float alpha) {
    color.a = alpha;
    return color;
}

}  // namespace

FadeTransition::FadeTransition(float duration) : duration_(duration) {}

// Callers test the result for null. The two references are stored last, so an exception during
// building leaves neither of them pointing at the new objects.
engine::Image* FadeTransition::FadeImage() {
    return NAVLOR_GUARD_ZERO()->engine::Image* {
        if (_fadeImage && _fadeCanvas) return _fadeImage.Get();
        // Half an overlay (one part destroyed) is dropped and built again whole.
        if (engine::Canvas* old = _fadeCanvas.Get()) engine::Destroy(old->gameObject());
        if (engine::Image* old = _fadeImage.Get()) engine::Destroy(old->gameObject());

        engine::GameObject* root = engine::GameObject::Create("[FadeTransition]");
        root->AddComponent<engine::RectTransform>();
        auto* canvas = root->AddComponent<engine::Canvas>();
        canvas->SetRenderMode(engine::RenderMode::ScreenSpaceOverlay);
        canvas->SetSortingOrder(kSortingOrder);

        engine::GameObject* child = engine::GameObject::Create("Image");
        auto* rect = child->AddComponent<engine::RectTransform>();
        rect->SetParent(root->transform(), false);
        rect->SetLocalScale({1, 1, 1});
        rect->SetLocalPosition({0, 0, 0});
        // Anchors at opposite corners with no extra size stretch the image over the whole canvas.
        rect->SetAnchors({0, 0}, {1, 1});
        rect->SetSizeDelta({0, 0});
        auto* image = child->AddComponent<engine::Image>();
        image->SetColor(_fadeInColor);
        // Hidden until a direction starts.
        root->SetActive(false);

        _fadeCanvas = canvas;
        _fadeImage = image;
        return image;
    };
}

// The given alpha is kept only in _fadeColor; the two fade end points are forced to 0 and 1. The
// image keeps its current alpha, so a change made at alpha 0.3 alters the tint without a jump in
// the fade.
void FadeTransition::SetFadeColor(engine::Color color) {
    GuardRun(GuardStyle::Utility, "FadeColor", [&] {
        _fadeColor = color;
        engine::Image* image = FadeImage();
        if (image == nullptr) throw TivraModule::NullReferenceException("FadeTransition.FadeImage is null");
        image->SetColor(WithAlpha(color, image->color().a));
        _fadeInColor = WithAlpha(color, 0);
        _fadeOutColor = WithAlpha(color, 1);
    });
}

engine::Task<std::int32_t> FadeTransition::TransitionOut(IPageHandler*) {
    return Fade(true);
}

engine::Task<std::int32_t> FadeTransition::TransitionIn(IPageHandler*) {
    return Fade(false);
}

// The guard steps are written out by hand because co_await has to stand in this coroutine itself,
// not in a lambda passed to a guard.
engine::Task<std::int32_t> FadeTransition::Fade(bool out) {
    float guardStart = GuardStart();
    std::int32_t result = TivraConstants::Fail;
    // Declared outside the try block so that the catch block can still hide the canvas.
    engine::Ref<engine::Canvas> canvasRef;
    try {
        double start = engine::Time::time();
        double fadeTime = static_cast<double>(duration_) * 0.5;
        engine::Image* image = FadeImage();
        if (image == nullptr) throw TivraModule::NullReferenceException("FadeTransition.FadeImage is null");
        engine::Ref<engine::Image> imageRef(image);
        canvasRef = _fadeCanvas;
        // The start colour goes on before activation, so the overlay does not appear with the
        // alpha left by an earlier fade.
        image->SetColor(out ? _fadeInColor : _fadeOutColor);
        if (engine::Canvas* canvas = canvasRef.Get()) canvas->gameObject()->SetActive(true);
        for (;;) {
            image = imageRef.Get();
            // Destroyed with its scene mid-fade: end rather than wait for an alpha that never comes.
            if (image == nullptr)
                throw TivraModule::NullReferenceException("FadeTransition.FadeImage was destroyed");
            float alpha = image->color().a;
            // The negated comparisons also end the loop when alpha is not a number. As the test
            // comes before the write, the final alpha stays up for one awaited frame before the
            // canvas is hidden.
            if (out ? !(alpha < 1.0f) : !(alpha > 0.0f)) break;
            double elapsed = engine::Time::time() - start;
            // A zero, negative or non-finite duration jumps straight to the end.
            double t = (fadeTime > 0 && std::isfinite(fadeTime)) ? elapsed / fadeTime : 1.0;
            // With a duration of 1, fadeTime is 0.5; after 0.125 seconds t is 0.25, giving alpha
            // 0.25 on the way out and 0.75 on the way in. A late frame at 0.6 gives 1.2, clamped
            // to 1, so the loop's end value is reached exactly.
            float clamped = static_cast<float>(std::clamp(std::isfinite(t) ? t : 1.0, 0.0, 1.0));
            image->SetColor(WithAlpha(image->color(), out ? clamped : 1.0f - clamped));
            engine::Task<void> frame = engine::NextFrame();
            co_await frame;
        }
        if (engine::Canvas* canvas = canvasRef.Get()) canvas->gameObject()->SetActive(false);
        result = TivraConstants::Success;
    } catch (const std::exception& failure) {
        ReportFailure(failure);
        // A failed fade must not leave the screen covered.
        if (engine::Canvas* canvas = canvasRef.Get()) canvas->gameObject()->SetActive(false);
    }
    GuardEnd(out ? "TransitionOut" : "TransitionIn", guardStart);
    co_return result;
}

}  // namespace Navlor
