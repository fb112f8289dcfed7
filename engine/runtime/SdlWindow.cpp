/*
 * Owns the desktop window and the SDL video subsystem behind it, and feeds SDL's events to the
 * application and the input code. Open starts the subsystem, creates the window and hands it to
 * the render system; the destructor undoes this in reverse. PumpEvents has to be called regularly,
 * as quit, pause and focus changes reach the application through it.
 */
#include "engine/runtime/SdlWindow.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/input/SdlInput.h"
#include "engine/render/RenderSystem.h"

namespace engine {

SdlWindow::~SdlWindow() {
    // A failed Open has already shut the video subsystem down, so there is nothing left to undo.
    if (window_ == nullptr) return;
    RenderSystem::Close();  // the renderer goes before its window
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

// A variable set to an empty string counts as not set.
bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0;
}

bool IsInvisibleDriver(const char* driver) {
    return driver != nullptr && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
}

// Portrait 9:16 at about 90 % of the usable height, narrowed if the display is narrower.
void FitToDisplay(int& width, int& height) {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        width = 405;
        height = 720;
        return;
    }
    // With 1920 x 1040 usable this gives 936 high and 526 wide. With only 500 x 1040, 526 exceeds
    // the limit of 450, so the window becomes 450 x 800.
    height = std::max(160, usable.h * 9 / 10);
    width = height * 9 / 16;
    if (width > usable.w * 9 / 10) {
        width = std::max(90, usable.w * 9 / 10);
        height = width * 16 / 9;
    }
}

}  // namespace

bool SdlWindow::DisplayAvailable() {
    // A driver named outright decides alone, before the display variables are looked at.
    if (IsSet("SDL_VIDEODRIVER")) return !IsInvisibleDriver(std::getenv("SDL_VIDEODRIVER"));
#if defined(__linux__)
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

bool SdlWindow::Open(const std::string& title, int width, int height, RenderPath path) {
    // SDL counts these calls, so each failing path below has to give its own one back.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Console::LogWarning(std::string("No display for a window: ") + SDL_GetError());
        return false;
    }
    // SDL may have settled on an invisible driver by itself, which is only known after the start.
    if (IsInvisibleDriver(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    if (width <= 0 || height <= 0) FitToDisplay(width, height);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        Console::LogWarning(std::string("Window could not be created: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    // A missing renderer is only a warning: the window stays open and its events still arrive.
    if (!RenderSystem::OpenWindow(window_, path)) {
        Console::LogWarning("The window has no renderer; nothing will be drawn");
    } else {
        RenderDevice* device = RenderSystem::device();
        Console::Log(fmt::format("Window open: {} x {}, renderer {}", device->width(), device->height(),
                                 device->name()));
    }
    return true;
}

void SdlWindow::SetFullScreen(bool fullScreen) {
    if (window_ == nullptr) return;
    if (SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Console::LogWarning(std::string("Full screen could not be changed: ") + SDL_GetError());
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
                // A minimised window can come back maximised, so both events end the pause.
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
