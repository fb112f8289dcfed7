#pragma once
// The desktop window and its event pump: quit, minimise/restore and focus become
// the application's events. The render system draws into it (RenderSystem::OpenWindow).
#include <string>

#include "engine/render/RenderDevice.h"

struct SDL_Window;

namespace engine {

class SdlWindow {
  public:
    SdlWindow() = default;
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // False when there is plainly no display to open a window on (no X or Wayland display
    // named, or SDL told to use its offscreen or dummy driver): such a window would be invisible.
    static bool DisplayAvailable();
    // A width or height of 0 fits a 9:16 window to about 90 % of the display's height.
    bool Open(const std::string& title, int width, int height, RenderPath path = RenderPath::Auto);
    // Handles pending window events; true while the window lives.
    void PumpEvents();
    // Desktop full screen at the display's size, or back to the window.
    void SetFullScreen(bool fullScreen);
    bool IsOpen() const { return window_ != nullptr; }

  private:
    SDL_Window* window_ = nullptr;
};

}  // namespace engine
