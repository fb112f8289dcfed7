#include "engine/runtime/SdlWindow.h"

#include <SDL.h>
#include <fmt/format.h>

#include <string>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/input/SdlInput.h"
#include "engine/render/RenderSystem.h"

namespace engine {

SdlWindow::~SdlWindow() {
    if (window_ == nullptr) return;
    RenderSystem::Close();  // the renderer goes before its window
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlWindow::Open(const std::string& title, int width, int height, RenderPath path) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Console::LogWarning(std::string("No display for a window: ") + SDL_GetError());
        return false;
    }
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        Console::LogWarning(std::string("Window could not be created: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (!RenderSystem::OpenWindow(window_, path)) {
        Console::LogWarning("The window has no renderer; nothing will be drawn");
    } else {
        RenderDevice* device = RenderSystem::device();
        Console::Log(fmt::format("Window open: {} x {}, renderer {}", device->width(), device->height(),
                                 device->name()));
    }
    return true;
}

void SdlWindow::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) {
            Application::Quit();
        } else if (event.type == SDL_WINDOWEVENT) {
            switch (event.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                    Application::SetPaused(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    Application::SetPaused(false);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    Application::SetFocused(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    Application::SetFocused(false);
                    break;
                default:
                    break;
            }
        } else {
            SdlInput::HandleEvent(event);
        }
    }
}

}  // namespace engine
