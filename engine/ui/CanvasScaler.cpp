/*
 * Turns the screen size and dpi into a scale factor above 0, and prompts the canvas on the same
 * object to lay itself out again. ComputeScaleFactor reads the settings and changes nothing;
 * Handle goes through Canvas::UpdateRootLayout and does nothing without a canvas. ReadProperties
 * stores settings without calling Handle, so the canvas is not told of the new values there.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/TemplateProperties.h"
#include "engine/ui/Canvas.h"

namespace engine {

float CanvasScaler::ComputeScaleFactor(float screenWidth, float screenHeight, float dpi) const {
    float factor = 1.0f;
    switch (mode_) {
        case ScaleMode::ConstantPixelSize:
            factor = scaleFactor_;
            break;
        case ScaleMode::ConstantPhysicalSize:
            // Canvas units are points: 72 to the inch.
            factor = dpi > 0 ? dpi / 72.0f : 1.0f;
            break;
        case ScaleMode::ScaleWithScreenSize: {
            // Written as !(x > 0) so that NaN is refused along with 0 and negatives; the factor
            // then stays 1 and no log or division sees a bad size.
            if (!(reference_.x > 0) || !(reference_.y > 0) || !(screenWidth > 0) || !(screenHeight > 0))
                break;
            // With a 720 x 1280 reference, a 1440 x 1280 screen gives wide 2 and tall 1: Expand
            // takes 1, Shrink takes 2, and a blend at 0.5 takes 2^0.5, about 1.41.
            float wide = screenWidth / reference_.x, tall = screenHeight / reference_.y;
            if (match_ == ScreenMatchMode::Expand) {
                factor = std::min(wide, tall);
            } else if (match_ == ScreenMatchMode::Shrink) {
                factor = std::max(wide, tall);
            } else {
                // A blend of the two in log space, so halving and doubling weigh the same.
                float t = Mathf::Clamp01(matchWidthOrHeight_);
                factor = std::pow(2.0f, Mathf::LerpUnclamped(std::log2(wide), std::log2(tall), t));
            }
            break;
        }
    }
    // Also catches a constant scaleFactor_ of 0 or below, which the setter stores unchecked.
    if (!std::isfinite(factor) || factor <= 0) factor = 1.0f;
    return factor;
}

void CanvasScaler::Handle() {
    if (auto* canvas = GetComponent<Canvas>()) canvas->UpdateRootLayout();
}

void CanvasScaler::ReadProperties(const TemplateProperties& p) {
    // A missing key keeps the current mode, while an unknown name selects ScaleWithScreenSize.
    if (p.Has("uiScaleMode")) {
        std::string mode = p.GetString("uiScaleMode");
        mode_ = mode == "ConstantPixelSize"      ? ScaleMode::ConstantPixelSize
                : mode == "ConstantPhysicalSize" ? ScaleMode::ConstantPhysicalSize
                                                 : ScaleMode::ScaleWithScreenSize;
    }
    reference_ = p.GetVector2("referenceResolution", reference_);
    if (p.Has("screenMatchMode")) {
        std::string match = p.GetString("screenMatchMode");
        match_ = match == "Expand"   ? ScreenMatchMode::Expand
                 : match == "Shrink" ? ScreenMatchMode::Shrink
                                     : ScreenMatchMode::MatchWidthOrHeight;
    }
    matchWidthOrHeight_ = p.Get<float>("matchWidthOrHeight", matchWidthOrHeight_);
    scaleFactor_ = p.Get<float>("scaleFactor", scaleFactor_);
    referencePixelsPerUnit_ = p.Get<float>("referencePixelsPerUnit", referencePixelsPerUnit_);
}

}  // namespace engine
