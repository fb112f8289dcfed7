#pragma once
// Runs work on the main thread later: after frames, after seconds of game time, as a step
// routine, or from another thread at the next frame.
#include <cstdint>
#include <functional>

#include "engine/tasks/Routine.h"

namespace TivraModule {

class TaskManager {
  public:
    using Action = std::function<void()>;

    // After `frames` frames (0: inside the call); the action runs under the guard of the
    // routine's last step ("yieldThenAction"), a failure ends the routine.
    static std::int32_t DoNextFrame(Action action, int frames);
    // After `seconds` of scaled game time (stalls while time is stopped); "waitThenAction".
    static std::int32_t DoSecondsAfter(Action action, float seconds);
    static engine::RoutineHandle StartRoutine(engine::RoutinePtr routine);
    // At once on the main thread, otherwise queued for the runner's next frame. Does not
    // create the runner.
    static std::int32_t ExecuteOnMainThread(Action action);
};

}  // namespace TivraModule
