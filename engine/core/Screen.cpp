/*
 * Holds the screen's size, dpi, safe area and full-screen flag in one mutex-guarded state that
 * getters copy from and setters write to. Setters check their values before taking the lock, so a
 * refused call leaves the old value in place. The full-screen flag is only stored here; nothing in
 * this code touches a window.
 */
#include "engine/core/Screen.h"

#include <fmt/format.h>

#include <cmath>
#include <mutex>
#include <optional>

#include "engine/core/Console.h"
#include "engine/core/TestResets.h"

namespace engine {
namespace {

struct ScreenState {
    std::mutex mutex;
    int width = Screen::kDefaultWidth;
    int height = Screen::kDefaultHeight;
    float dpi = Screen::kDefaultDpi;
    // Empty means no area was set, and safeArea() then derives one from the size.
    std::optional<ScreenRect> safeArea;
    bool fullScreen = false;
};

ScreenState& State() {
    // The first call to State() registers the reset, once, so a test run that never touches the
    // screen has nothing to reset here.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("engine::Screen", &Screen::ResetForTests);
    static ScreenState* state = new ScreenState();  // never destroyed: read during exit
    return *state;
}

}  // namespace

int Screen::width() {
    std::lock_guard lock(State().mutex);
    return State().width;
}

int Screen::height() {
    std::lock_guard lock(State().mutex);
    return State().height;
}

float Screen::dpi() {
    std::lock_guard lock(State().mutex);
    return State().dpi;
}

ScreenRect Screen::safeArea() {
    std::lock_guard lock(State().mutex);
    ScreenState& state = State();
    if (state.safeArea) return *state.safeArea;
    // Follows the current size: the defaults give {0, 0, 720, 1280}, and a later SetSize changes
    // the result. An area that was set stays as it is. Both sides are read under one lock, so they
    // come from the same SetSize.
    return ScreenRect{0.0f, 0.0f, static_cast<float>(state.width), static_cast<float>(state.height)};
}

void Screen::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        Console::LogWarning(fmt::format("Screen: size {} x {} refused", width, height));
        return;
    }
    std::lock_guard lock(State().mutex);
    State().width = width;
    State().height = height;
}

void Screen::SetDpi(float dpi) {
    if (!std::isfinite(dpi) || dpi <= 0.0f) {
        Console::LogWarning(fmt::format("Screen: dpi {} refused", dpi));
        return;
    }
    std::lock_guard lock(State().mutex);
    State().dpi = dpi;
}

void Screen::SetSafeArea(ScreenRect area) {
    // Zero width or height is accepted, and the area is not compared with the screen size.
    if (!std::isfinite(area.x) || !std::isfinite(area.y) || !std::isfinite(area.width) ||
        !std::isfinite(area.height) || area.width < 0.0f || area.height < 0.0f) {
        Console::LogWarning("Screen: safe area refused (not finite or negative size)");
        return;
    }
    std::lock_guard lock(State().mutex);
    State().safeArea = area;
}

bool Screen::fullScreen() {
    std::lock_guard lock(State().mutex);
    return State().fullScreen;
}

void Screen::SetFullScreen(bool fullScreen) {
    std::lock_guard lock(State().mutex);
    State().fullScreen = fullScreen;
}

void Screen::ClearSafeArea() {
    std::lock_guard lock(State().mutex);
    State().safeArea.reset();
}

void Screen::ResetForTests() {
    std::lock_guard lock(State().mutex);
    ScreenState& state = State();
    state.width = kDefaultWidth;
    state.height = kDefaultHeight;
    state.dpi = kDefaultDpi;
    state.safeArea.reset();
    state.fullScreen = false;
}

}  // namespace engine
