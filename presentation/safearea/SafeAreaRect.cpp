/*
 * Reads the device's safe area and scales pixel rectangles to screen fractions, each axis on its
 * own.
 */
#include "presentation/safearea/SafeAreaRect.h"

#include "engine/core/Screen.h"

namespace TivraModule {

// On a 1000 x 2000 screen, {0, 100, 1000, 1800} becomes {0, 0.05, 1, 0.9}. The size checks prevent
// a division by zero.
engine::Rect SafeAreaRect::ToRatio(const engine::Rect& pixels, int screenWidth, int screenHeight) {
    engine::Rect r = pixels;
    if (screenWidth > 0) {
        float w = static_cast<float>(screenWidth);
        r.x /= w;
        r.width /= w;
    }
    if (screenHeight > 0) {
        float h = static_cast<float>(screenHeight);
        r.y /= h;
        r.height /= h;
    }
    return r;
}

engine::Rect SafeAreaRect::DeviceSafeArea() {
    engine::ScreenRect s = engine::Screen::safeArea();
    return {s.x, s.y, s.width, s.height};
}

}  // namespace TivraModule
