/*
 * Translates SDL events into calls that queue input on Input. HandleEvent picks a branch by event
 * type; the helpers above it convert positions to screen pixels and SDL's buttons and keys to the
 * engine's numbers. Nothing is kept between events, and events that would count twice or have no
 * counterpart are dropped on the way.
 */
#include "engine/input/SdlInput.h"

#include <SDL.h>

#include "engine/core/Screen.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

// Window points to screen pixels (the drawable may be larger than the window).
Vector2 ToScreen(Uint32 windowId, int x, int y) {
    // Both scales stay 1 when the window is not found or reports no size, which also avoids a
    // division by zero.
    float sx = 1, sy = 1;
    if (SDL_Window* window = SDL_GetWindowFromID(windowId)) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        if (w > 0) sx = static_cast<float>(Screen::width()) / static_cast<float>(w);
        if (h > 0) sy = static_cast<float>(Screen::height()) / static_cast<float>(h);
    }
    // With an 800x600 window and a 1600x1200 screen, the point (100, 50) scales to (200, 100) and
    // flips to (200, 1100).
    return {static_cast<float>(x) * sx, static_cast<float>(Screen::height()) - static_cast<float>(y) * sy};
}

// SDL gives finger positions as fractions of the window, so no window size is needed: (0.25, 0.25)
// on a 1600x1200 screen becomes (400, 900).
Vector2 FingerToScreen(float nx, float ny) {
    return {nx * static_cast<float>(Screen::width()), (1.0f - ny) * static_cast<float>(Screen::height())};
}

// The results match the values of InputButton, while SDL numbers middle before right, so the
// number cannot be passed through. Other buttons give -1, which HandleEvent drops.
int MouseButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

KeyCode MapKey(SDL_Keycode key) {
    // These three ranges rely on both SDL's codes and KeyCode's enumerators being consecutive:
    // SDLK_c is SDLK_a + 2, so it maps to KeyCode::A + 2, which is C. A key inserted inside a
    // range of KeyCode would shift the ones after it.
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + static_cast<int>(key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + static_cast<int>(key - SDLK_0));
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + static_cast<int>(key - SDLK_F1));
    }
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:  // Android's back key
            return KeyCode::Escape;
        case SDLK_RETURN:
            return KeyCode::Return;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        case SDLK_LEFTBRACKET:
            return KeyCode::LeftBracket;
        case SDLK_RIGHTBRACKET:
            return KeyCode::RightBracket;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        default:
            return KeyCode::None;
    }
}

}  // namespace

// The result depends on the event type alone: a dropped event, such as a key repeat or an unknown
// button, still gives true.
bool SdlInput::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID) return true;  // the finger events carry it
            Input::QueueMouseMove(ToScreen(event.motion.windowID, event.motion.x, event.motion.y));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // SDL can also make mouse events from touches; without this test a tap would be queued
            // both as a button and as a touch.
            if (event.button.which == SDL_TOUCH_MOUSEID) return true;
            int button = MouseButton(event.button.button);
            if (button < 0) return true;
            Input::QueueMouseButton(button, event.type == SDL_MOUSEBUTTONDOWN,
                                    ToScreen(event.button.windowID, event.button.x, event.button.y));
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            TouchPhase phase = event.type == SDL_FINGERDOWN ? TouchPhase::Began
                               : event.type == SDL_FINGERUP ? TouchPhase::Ended
                                                            : TouchPhase::Moved;
            // Finger ids are 64-bit; keep them small and non-negative (negatives are the mouse's).
            int id = static_cast<int>(static_cast<Uint64>(event.tfinger.fingerId) & 0x3FFFFFFF);
            Input::QueueTouch(id, phase, FingerToScreen(event.tfinger.x, event.tfinger.y));
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Holding a key makes SDL send further key-down events marked as repeats. Dropping
            // them leaves one down and one up for each press.
            if (event.key.repeat != 0) return true;
            KeyCode key = MapKey(event.key.keysym.sym);
            // An unmapped key is consumed but not queued, so None does not reach Input as a key.
            if (key != KeyCode::None) Input::QueueKey(key, event.type == SDL_KEYDOWN);
            return true;
        }
        case SDL_TEXTINPUT:
            // Only a focused text field reads it; desktop SDL delivers it without asking.
            if (Input::textInputActive()) Input::QueueText(event.text.text);
            return true;
        default:
            return false;
    }
}

}  // namespace engine
