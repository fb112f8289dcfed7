#pragma once
// The nested-routine stack the combinators run a routine through, and the routine that
// waits for a pending engine operation (a web download).
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/tasks/Routine.h"

namespace TivraModule {

// Advances while the operation is not done; its current value is the operation.
class WebRequestEnumerator final : public engine::Routine {
  public:
    explicit WebRequestEnumerator(engine::AsyncOperationPtr www);
    bool MoveNext() override;
    const engine::RoutineStep& Current() const override { return current_; }
    const engine::AsyncOperationPtr& Operation() const { return www_; }

  private:
    engine::AsyncOperationPtr www_;
    engine::RoutineStep current_;
};

using RoutineStack = std::vector<engine::RoutinePtr>;

// One step: advance the top routine; a nested routine it yields is pushed (not itself), a
// pending operation is pushed wrapped; a finished top is popped. Waits are not honoured:
// the caller waits one frame after every step. A failure of the top routine passes on.
void StepRoutineStack(RoutineStack& stack);

}  // namespace TivraModule
