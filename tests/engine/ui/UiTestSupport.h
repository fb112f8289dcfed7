#pragma once
// Shared helpers of the UI tests: colour comparison with a tolerance for rounding and
// blending, and the screen pixel of a point given in canvas units from the screen centre.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Color32.h"

namespace ui_test {

inline ::testing::AssertionResult Near(engine::Color32 actual, engine::Color expected, int tolerance = 4) {
    engine::Color32 e = engine::Color32::FromColor(expected);
    auto off = [&](int a, int b) { return std::abs(a - b) > tolerance; };
    if (off(actual.r, e.r) || off(actual.g, e.g) || off(actual.b, e.b) || off(actual.a, e.a)) {
        return ::testing::AssertionFailure()
               << "pixel (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b) << ", "
               << int(actual.a) << ") expected (" << int(e.r) << ", " << int(e.g) << ", " << int(e.b) << ", "
               << int(e.a) << ")";
    }
    return ::testing::AssertionSuccess();
}

}  // namespace ui_test
