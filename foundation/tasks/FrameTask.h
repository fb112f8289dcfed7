#pragma once
// The component on the task runner's host object: each frame it runs the actions other
// threads queued for the main thread; each fixed-rate update it steps the managed routines.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/tasks/Routine.h"

namespace TivraModule {

class FrameTask final : public engine::Behaviour {
  public:
    using Action = std::function<void()>;

    // On the main thread the action runs at once (a null one is skipped); from any other
    // thread, and on every thread before the main thread is recorded, it is queued for the
    // next frame's drain, in order. Success (Fail when an action run at once failed).
    static std::int32_t ExecuteOnMainThread(Action action);
    // Actions waiting for the main thread (tests).
    static std::size_t QueuedCount();
    static void ClearQueueForTests();

    // Wraps the routine in a SingleTask and steps that each fixed-rate update.
    std::int32_t StartRoutineManaged(engine::RoutinePtr routine);
    std::size_t ManagedCount() const { return _enumerators.size(); }

    bool paused = false;

  protected:
    void Awake() override;
    void Update() override;
    void FixedUpdate() override;

  private:
    std::vector<engine::RoutinePtr> _enumerators;
};

}  // namespace TivraModule
