#pragma once
// A page transition that covers the screen with one colour: transparent to opaque on the
// way out, opaque to transparent on the way in, each over half the duration of the game
// clock. The overlay canvas "[FadeTransition]" is built on first use and again after it
// was destroyed, and is hidden between directions.
#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "navigation/pages/PageInterfaces.h"

namespace Navlor {

class FadeTransition : public IPageTransition {
  public:
    explicit FadeTransition(float duration);

    engine::Task<std::int32_t> TransitionIn(IPageHandler* page) override;
    engine::Task<std::int32_t> TransitionOut(IPageHandler* outPage) override;

    engine::Color FadeColor() const { return _fadeColor; }
    void SetFadeColor(engine::Color color);

    float Duration() const { return duration_; }
    // The overlay image, built when absent.
    engine::Image* FadeImage();
    // The overlay's canvas, or null before first use or after it was destroyed.
    engine::Canvas* FadeCanvas() const { return _fadeCanvas.Get(); }

  private:
    engine::Task<std::int32_t> Fade(bool out);

    float duration_;
    engine::Ref<engine::Image> _fadeImage;
    engine::Ref<engine::Canvas> _fadeCanvas;
    engine::Color _fadeColor{0, 0, 0, 1};
    engine::Color _fadeInColor{0, 0, 0, 0};
    engine::Color _fadeOutColor{0, 0, 0, 1};
};

}  // namespace Navlor
