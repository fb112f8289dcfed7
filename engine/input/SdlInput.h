#pragma once
// Feeds SDL's mouse, finger and key events to Input. SDL's y runs down from the top of
// the window; Input's up from the bottom of the screen.
union SDL_Event;

namespace engine {

class SdlInput {
  public:
    // True when the event was an input event (and was queued).
    static bool HandleEvent(const SDL_Event& event);
};

}  // namespace engine
