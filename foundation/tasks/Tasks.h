#pragma once
// Combinators of step routines: SerialTasks runs its registered routines one after
// another, ParallelTasks interleaves them (one stack step of one routine per frame, in
// turn). Both follow nested routines and wait one frame between steps; waits of seconds
// inside them are not honoured. Each is used once.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/diagnostics/AtomicEvent.h"
#include "foundation/tasks/ITask.h"
#include "foundation/tasks/RoutineSequence.h"
#include "foundation/tasks/RoutineStack.h"

namespace TivraModule {

class Tasks : public IRoutineSequence {
  public:
    ~Tasks() override = default;

    // Each registers one routine and answers a status; null is a caught argument failure
    // (Fail, nothing registered).
    std::int32_t Add(std::shared_ptr<ITask> task);
    // An empty combinator is reported ("Avoid to Register zero size tasks") and still
    // registered. Its step routine is taken now.
    std::int32_t Add(IRoutineSequence* sequence);
    std::int32_t Add(const std::shared_ptr<IRoutineSequence>& sequence) { return Add(sequence.get()); }
    std::int32_t Add(engine::RoutinePtr routine);

    bool isRunning() const;
    int registeredTasks() const;
    AtomicEvent<>& onComplete();

    struct State;

  protected:
    Tasks();
    std::shared_ptr<State> state_;
};

class SerialTasks final : public Tasks {
  public:
    using WebRequestEnumerator = TivraModule::WebRequestEnumerator;
    SerialTasks() = default;
    engine::RoutinePtr GetEnumerator() override;
};

class ParallelTasks final : public Tasks {
  public:
    ParallelTasks() = default;
    engine::RoutinePtr GetEnumerator() override;
};

}  // namespace TivraModule
