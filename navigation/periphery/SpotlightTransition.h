#pragma once
// A page transition that covers the screen in black with a circular hole: on the way out
// the hole shrinks to nothing, on the way in it grows until the screen is uncovered. The
// overlay "[SpotlightTransition]" is built on first use and hidden between directions.
#include <cstdint>
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "navigation/pages/PageInterfaces.h"
#include "navigation/periphery/CutoutMaskUI.h"

namespace Navlor {

class SpotlightTransition : public IPageTransition {
  public:
    static constexpr int kCircleRadius = 300;
    static inline const engine::Color MASKED{1, 1, 1, 1};
    static inline const engine::Color TRANSPARENT{0, 0, 0, 0};

    explicit SpotlightTransition(float duration);

    engine::Task<std::int32_t> TransitionIn(IPageHandler* page) override;
    engine::Task<std::int32_t> TransitionOut(IPageHandler* outPage) override;

    float Duration() const { return duration_; }
    // The circle image, built with the whole overlay when absent.
    engine::Image* MaskImage();
    engine::Canvas* canvas() const { return _canvas.Get(); }
    CutoutMaskUI* background() const { return _bgImage.Get(); }
    engine::Vector2 inSizeDelta() const { return _inSizeDelta; }
    engine::Vector2 outSizeDelta() const { return _outSizeDelta; }

    // A (2r) x (2r) single-channel texture, opaque strictly inside the circle of radius r.
    static std::shared_ptr<engine::Texture2D> GetCircleTexture(std::int32_t radius);

  private:
    engine::Task<std::int32_t> Run(bool out);

    float duration_;
    engine::Ref<engine::Canvas> _canvas;
    engine::Ref<engine::Image> _maskImage;
    engine::Ref<CutoutMaskUI> _bgImage;
    engine::Vector2 _inSizeDelta{1300, 1300};
    engine::Vector2 _outSizeDelta{0, 0};
};

}  // namespace Navlor
