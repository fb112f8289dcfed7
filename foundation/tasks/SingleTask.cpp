/*
 * Steps one routine to its end through a nested-routine stack and raises a completion event on the
 * step after the stack runs empty. The task and the step routines it hands out share one state
 * object, so the event and the stored routine are reachable from both, while each step routine has
 * its own stack.
 */
#include "foundation/tasks/SingleTask.h"

#include "foundation/diagnostics/OperationGuard.h"

namespace TivraModule {

struct SingleTask::State {
    engine::RoutinePtr enumerator;
    AtomicEvent<> onComplete;
};

namespace {

class SingleTaskRoutine final : public engine::Routine {
  public:
    explicit SingleTaskRoutine(std::shared_ptr<SingleTask::State> state) : state_(std::move(state)) {}

    bool MoveNext() override {
        if (finished_) return false;
        if (!started_) {
            started_ = true;
            if (state_->enumerator) stack_.push_back(state_->enumerator);
        }
        if (!stack_.empty()) {
            StepRoutineStack(stack_);
            // Returned even when that step emptied the stack: a routine that ends on its first
            // MoveNext completes the task on the second call.
            return true;  // one frame between steps
        }
        finished_ = true;
        // Cleared before the event, so handlers already see a null enumerator().
        state_->enumerator.reset();
        stack_.clear();
        GuardRun(GuardStyle::ProfiledPlatform, "GetEnumerator", [&] { state_->onComplete.Raise(); });
        return false;
    }
    const engine::RoutineStep& Current() const override { return current_; }

  private:
    std::shared_ptr<SingleTask::State> state_;
    RoutineStack stack_;
    bool started_ = false;
    bool finished_ = false;
    engine::RoutineStep current_;
};

}  // namespace

SingleTask::SingleTask(engine::RoutinePtr routine) : state_(std::make_shared<State>()) {
    state_->enumerator = std::move(routine);
}

engine::RoutinePtr SingleTask::GetEnumerator() {
    return std::make_shared<SingleTaskRoutine>(state_);
}
AtomicEvent<>& SingleTask::onComplete() {
    return state_->onComplete;
}
engine::RoutinePtr SingleTask::enumerator() const {
    return state_->enumerator;
}

}  // namespace TivraModule
