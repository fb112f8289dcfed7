/*
 * Keeps the last text set in a process-wide string and also hands it to SDL when a real video
 * driver is running. Reads ask SDL first and fall back to the kept string.
 */
#include "engine/input/Clipboard.h"

#include <SDL.h>

#include <string_view>

#include "engine/core/Console.h"
#include "engine/core/TestResets.h"

namespace engine {

namespace {

std::string& Kept() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("engine::Clipboard", &Clipboard::ResetForTests);
    static std::string text;
    return text;
}

}  // namespace

bool Clipboard::UsesSystemClipboard() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    std::string_view name(driver);
    return name != "offscreen" && name != "dummy";
}

void Clipboard::SetText(const std::string& text) {
    // Stored before the driver check, so GetText has something to return headless or when SDL
    // gives null.
    Kept() = text;
    if (!UsesSystemClipboard()) return;
    if (SDL_SetClipboardText(text.c_str()) != 0)
        Console::LogWarning(std::string("Clipboard: the text could not be copied: ") + SDL_GetError());
}

std::string Clipboard::GetText() {
    if (!UsesSystemClipboard()) return Kept();
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return Kept();
    std::string out(text);
    // SDL allocates the returned string, so it is copied first and then freed here.
    SDL_free(text);
    return out;
}

void Clipboard::ResetForTests() {
    Kept().clear();
}

}  // namespace engine
