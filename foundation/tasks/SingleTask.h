#pragma once
// Runs one routine to its end, following the routines it nests, one stack step per frame,
// then raises its completion event.
#include <memory>

#include "foundation/diagnostics/AtomicEvent.h"
#include "foundation/tasks/RoutineSequence.h"
#include "foundation/tasks/RoutineStack.h"

namespace TivraModule {

class SingleTask : public IRoutineSequence {
  public:
    using WebRequestEnumerator = TivraModule::WebRequestEnumerator;

    explicit SingleTask(engine::RoutinePtr routine);

    // The step routine; it keeps the task's state alive on its own.
    engine::RoutinePtr GetEnumerator() override;
    AtomicEvent<>& onComplete();
    // The routine being run; cleared when it ends.
    engine::RoutinePtr enumerator() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace TivraModule
