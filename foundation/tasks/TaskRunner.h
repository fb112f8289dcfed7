#pragma once
// The one task runner: a persistent host object "TaskRunner" whose FrameTask drains the
// main-thread queue every frame and steps managed routines; routines started through it
// run on the engine's scheduler, hosted by that component. Created on first use.
#include <cstdint>

#include "engine/core/Object.h"
#include "engine/tasks/Routine.h"
#include "foundation/tasks/FrameTask.h"
#include "foundation/tasks/RoutineSequence.h"

namespace TivraModule {

class TaskRunner final {
  public:
    static TaskRunner& Instance();

    // Starts the routine on the host component (first step inside the call). Without a
    // live, enabled host: the warning "TaskRunner._runner is null?. Run Failed : {0}" and
    // an invalid handle.
    engine::RoutineHandle Run(engine::RoutinePtr routine);
    engine::RoutineHandle Run(IRoutineSequence& sequence);
    // Steps the routine to its end now, on the calling thread, ignoring its waits.
    std::int32_t RunSync(engine::RoutinePtr routine);
    std::int32_t RunSync(IRoutineSequence& sequence);
    std::int32_t RunManaged(engine::RoutinePtr routine);
    std::int32_t RunManaged(IRoutineSequence& sequence);
    std::int32_t PauseManaged();
    std::int32_t ResumeManaged();
    // Stops every routine the engine runs on the host (the managed list stays).
    std::int32_t Stop();
    // Stop, then the host goes (at once outside play, at the end of the frame in play) and
    // the runner is forgotten; the next Instance makes a new one.
    std::int32_t Destroy();
    static std::int32_t ExecuteOnMainThread(FrameTask::Action action);

    FrameTask* runner() const { return _runner.Get(); }

    // Forgets the runner and the queued actions (tests; also when the frame loop resets).
    static void ResetForTests();

    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

  private:
    TaskRunner() = default;
    bool HostUsable() const;

    engine::Ref<FrameTask> _runner;
};

}  // namespace TivraModule
