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

    bool Open(const std::string& title, int width, int height, RenderPath path = RenderPath::Auto);
    // Handles pending window events; true while the window lives.
    void PumpEvents();
    bool IsOpen() const { return window_ != nullptr; }

  private:
    SDL_Window* window_ = nullptr;
};

}  // namespace engine
