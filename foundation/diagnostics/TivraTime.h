#pragma once
// The pausable clock the operation guard reads: seconds of a stopwatch that stops while
// the application is paused. On the main thread it is read at most once per frame.
namespace TivraModule {

class TivraTime {
  public:
    // Seconds since the stopwatch started (on first use), paused time excluded. The main
    // thread (TivraLogger's recorded id) gets the value read at its first call this frame;
    // other threads, and every thread before the main thread is recorded, read it live.
    static float UnscaledTime();

    // Paused stops the stopwatch if it runs; resumed starts it if it is stopped.
    static void UpdateStopwatch(bool paused);

    // After-first-scene-load start-up hook: the persistent scene object "TivraTime" whose
    // component follows the application's pause and resume.
    static void CreateSceneNode();

    // A fresh stopwatch from zero, running, and no cached reading (tests; also run when the
    // frame loop is reset for tests).
    static void ResetForTests();
};

}  // namespace TivraModule
