#pragma once
// The screen the game draws on: the window's size, or a settable size for headless and
// offscreen runs. Thread-safe.

namespace engine {

struct ScreenRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    bool operator==(const ScreenRect&) const = default;
};

class Screen {
  public:
    static constexpr int kDefaultWidth = 720;
    static constexpr int kDefaultHeight = 1280;
    static constexpr float kDefaultDpi = 96.0f;

    static int width();
    static int height();
    static float dpi();
    // The whole screen unless a safe area was set (notches, rounded corners).
    static ScreenRect safeArea();

    // Non-positive sizes and non-positive or non-finite dpi are refused with a warning.
    static void SetSize(int width, int height);
    static void SetDpi(float dpi);
    static void SetSafeArea(ScreenRect area);
    // Whether the window covers the display; the desktop window applies it at its next frame.
    static bool fullScreen();
    static void SetFullScreen(bool fullScreen);
    static void ClearSafeArea();

    static void ResetForTests();
};

}  // namespace engine
