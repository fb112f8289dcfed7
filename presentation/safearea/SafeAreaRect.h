#pragma once
// Edge moves on a safe-area rectangle ({x, y, width, height}, y upward): moving one edge
// keeps the other, and the pixel-to-ratio conversion.
#include "engine/core/Math.h"

namespace TivraModule {

struct SafeAreaRect {
    static float YMin(const engine::Rect& r) { return r.y; }
    static float YMax(const engine::Rect& r) { return r.y + r.height; }
    // The bottom edge moves to `value`; the top edge stays.
    static void SetYMin(engine::Rect& r, float value) {
        r.height += r.y - value;
        r.y = value;
    }
    // The top edge moves to `value`; the bottom edge stays.
    static void SetYMax(engine::Rect& r, float value) { r.height = value - r.y; }
    // x and width over the screen width, y and height over the screen height; a
    // non-positive screen size leaves that axis as it is.
    static engine::Rect ToRatio(const engine::Rect& pixels, int screenWidth, int screenHeight);
    // The engine's safe area and screen size in pixels.
    static engine::Rect DeviceSafeArea();
};

}  // namespace TivraModule
