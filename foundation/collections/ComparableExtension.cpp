/*
 * Rounds a float by splitting it into floor and fraction, and compares floats within a tolerance
 * that grows with their size; neither function keeps state.
 */
#include "foundation/collections/ComparableExtension.h"

#include <cmath>
#include <limits>

namespace TivraModule::Utility {

std::int32_t ComparableExtension::RoundToInt(float f) {
    return GuardTiming(GuardStyle::Utility, "RoundToInt", [&]() -> std::int32_t {
        double value = static_cast<double>(f);
        if (std::isnan(value)) return 0;
        double lower = std::floor(value);
        double fraction = value - lower;
        double rounded = lower;
        if (fraction > 0.5) {
            rounded = lower + 1.0;
        } else if (fraction == 0.5) {
            // For -2.5 the floor is -3, fmod gives -1, so the result is -2.
            rounded = std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
        }
        // Must precede the cast, which is undefined out of range; infinities also end here, since
        // their NaN fraction fails both tests above.
        if (rounded >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
        if (rounded <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
        return static_cast<std::int32_t>(rounded);
    });
}

bool ComparableExtension::Approximately(float f, float otherFlot) {
    return GuardTiming(GuardStyle::Utility, "Approximately", [&] {
        const float epsilon = std::numeric_limits<float>::denorm_min();
        float larger = std::fmax(std::fabs(f), std::fabs(otherFlot));
        // Without the denormal floor, 0 against 0 would fail the strict comparison below.
        float tolerance = std::fmax(1e-6f * larger, epsilon * 8.0f);
        return std::fabs(otherFlot - f) < tolerance;
    });
}

}  // namespace TivraModule::Utility
