#pragma once
// One frame of the engine in a fixed order: input, network pump, fixed updates (0..n),
// updates, routines and tasks due, late updates, render, end of frame, destruction.
#include <functional>

namespace engine {

enum class FramePhase {
    Input = 0,
    Network,
    FixedUpdate,
    Update,
    Routines,
    LateUpdate,
    Render,
    EndOfFrame,
    Destroy,
    Count
};

using PhaseHookId = unsigned long;

class FrameLoop {
  public:
    static constexpr double kFixedStep = 0.02;
    static constexpr double kMaxDelta = 1.0 / 3.0;
    static constexpr int kMaxFixedSteps = 17;

    // Hooks of one phase run in ascending order, then in the order added.
    static PhaseHookId AddHook(FramePhase phase, std::function<void()> hook, int order = 0);
    static void RemoveHook(PhaseHookId id);
    // Engine modules' own hooks: installed once, kept across ResetForTests.
    static PhaseHookId AddSystemHook(FramePhase phase, std::function<void()> hook, int order = 0);
    // Adds an unnamed reset to engine::TestResets (kept for callers that add theirs here).
    static void AddResetListener(std::function<void()> listener);

    // Runs one whole frame with the given unscaled delta in seconds.
    static void RunFrame(double unscaledDelta);
    static bool InFrame();
    static FramePhase CurrentPhase();

    // Runs every test reset (engine::TestResets), the loop's own hooks and timing among them.
    static void ResetForTests();
};

}  // namespace engine
