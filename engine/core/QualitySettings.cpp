/*
 * Keeps the quality level and the fixed-DPI factor in one state behind a mutex. The setters check
 * their argument before they lock, so a refused value leaves the state as it was. The render scale
 * is worked out on each call from the stored factor and the screen's dpi.
 */
#include "engine/core/QualitySettings.h"

#include <fmt/format.h>

#include <cmath>
#include <mutex>

#include "engine/core/Console.h"
#include "engine/core/Screen.h"
#include "engine/core/TestResets.h"

namespace engine {
namespace {

struct QualityState {
    // Not recursive: a method that holds it must not call another method here that locks.
    std::mutex mutex;
    int level = 0;
    float fixedDPIFactor = QualitySettings::kDefaultFixedDPIFactor;
};

QualityState& State() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("engine::QualitySettings", &QualitySettings::ResetForTests);
    static QualityState* state = new QualityState();  // never destroyed: read during exit
    return *state;
}

}  // namespace

const std::vector<std::string>& QualitySettings::names() {
    static const std::vector<std::string> levels{"Medium", "Low"};
    return levels;
}

int QualitySettings::GetQualityLevel() {
    std::lock_guard lock(State().mutex);
    return State().level;
}

void QualitySettings::SetQualityLevel(int index) {
    // With two names, 0 and 1 pass; -1 and 2 are refused.
    if (index < 0 || static_cast<std::size_t>(index) >= names().size()) {
        Console::LogWarning(fmt::format("QualitySettings: level {} refused", index));
        return;
    }
    std::lock_guard lock(State().mutex);
    State().level = index;
}

float QualitySettings::resolutionScalingFixedDPIFactor() {
    std::lock_guard lock(State().mutex);
    return State().fixedDPIFactor;
}

void QualitySettings::SetResolutionScalingFixedDPIFactor(float factor) {
    // NaN <= 0 is false, so only the isfinite test stops NaN.
    if (!std::isfinite(factor) || factor <= 0.0f) {
        Console::LogWarning(fmt::format("QualitySettings: fixed-DPI factor {} refused", factor));
        return;
    }
    std::lock_guard lock(State().mutex);
    State().fixedDPIFactor = factor;
}

float QualitySettings::RenderScale() {
    // At 400 dpi a factor of 0.2 gives 1000 * 0.2 / 400 = 0.5; a factor of 1 gives 2.5, cut to 1.
    const float scale = kTargetDPI * resolutionScalingFixedDPIFactor() / Screen::dpi();  // dpi is never 0
    return scale < 1.0f ? scale : 1.0f;
}

void QualitySettings::ResetForTests() {
    std::lock_guard lock(State().mutex);
    State().level = 0;
    State().fixedDPIFactor = kDefaultFixedDPIFactor;
}

}  // namespace engine
