#pragma once
// The engine's graphics quality: a named level chosen by index, and the fixed-DPI
// resolution factor that the renderer takes as its render-scale hint. Thread-safe.
#include <string>
#include <vector>

namespace engine {

class QualitySettings {
  public:
    static constexpr float kDefaultFixedDPIFactor = 1.0f;
    // The fixed DPI the factor scales: a factor of dpi x s / 1000 renders at scale s.
    static constexpr float kTargetDPI = 1000.0f;

    // Index 0 "Medium", 1 "Low".
    static const std::vector<std::string>& names();
    static int GetQualityLevel();
    // An index outside names() is refused with a warning.
    static void SetQualityLevel(int index);

    static float resolutionScalingFixedDPIFactor();
    // A factor that is not finite or not positive is refused with a warning.
    static void SetResolutionScalingFixedDPIFactor(float factor);
    // The render-scale hint: target DPI x factor over the screen's dpi, at most 1.
    static float RenderScale();

    static void ResetForTests();
};

}  // namespace engine
