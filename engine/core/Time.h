#pragma once
// Frame time as the frame loop last set it. Read on the main thread.
namespace engine {

class Time {
  public:
    static int frameCount();
    static double time();       // scaled seconds since start
    static double deltaTime();  // scaled, clamped delta of this frame (fixed step inside FixedUpdate)
    static double unscaledTime();
    static double unscaledDeltaTime();
    static double fixedDeltaTime();
    static double fixedTime();
    static double realtimeSinceStartup();  // live, from the clock
    static double timeScale();
    static void SetTimeScale(double scale);  // 0 stops scaled time; negatives are refused
    static double maximumDeltaTime();
    static bool inFixedTimeStep();

    static void ResetForTests();

  private:
    friend class FrameLoop;
    struct State {
        int frameCount = 0;
        double time = 0;
        double deltaTime = 0;
        double unscaledTime = 0;
        double unscaledDeltaTime = 0;
        double fixedTime = 0;
        double fixedAccumulator = 0;
        double timeScale = 1;
        bool inFixedTimeStep = false;
    };
    static State& S();
};

}  // namespace engine
