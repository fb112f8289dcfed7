#pragma once
// The running application's state and events: playing, pause, focus, quit.
#include <functional>

#include "engine/core/Event.h"

namespace engine {

class Application {
  public:
    static bool isPlaying();
    static void SetPlaying(bool playing);
    // Running inside a development editor: never in our builds; tests set it.
    static bool isEditor();
    static void SetEditorForTests(bool editor);

    static bool isFocused();
    static bool isPaused();
    // Raised by the platform driver (window minimised and restored, focus moves).
    static void SetPaused(bool paused);
    static void SetFocused(bool focused);

    // Asks to quit: every wantsToQuit handler is asked at the end of the frame; any
    // false answer vetoes. A quit that goes ahead raises quitting once.
    static void Quit();
    // Quits with the program's exit status (0 unless a quit gave one).
    static void Quit(int exitCode);
    static int exitCode();
    static bool QuitRequested();
    static bool HasQuit();
    // Runs the deferred quit decision; the frame loop's owner calls it once a frame.
    static void ProcessQuitRequest();

    // Frames a second the windowed loop paces to; -1 (or anything not positive) is the
    // platform's default of 60. Headless runs keep their own pacing.
    static int targetFrameRate();
    static void SetTargetFrameRate(int framesPerSecond);

    static Event<bool>& focusChanged();
    static Event<bool>& pauseChanged();
    static Event<>& quitting();
    static EventToken AddWantsToQuit(std::function<bool()> handler);
    static void RemoveWantsToQuit(EventToken token);

    static void ResetForTests();
};

}  // namespace engine
