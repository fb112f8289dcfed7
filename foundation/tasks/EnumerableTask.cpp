/*
 * Hands out routines that each hold their own reference to the task and their own executed flag,
 * so a later SetTask does not affect a running routine, and a second routine executes the task
 * again.
 */
#include "foundation/tasks/EnumerableTask.h"

#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {
namespace {

class EnumerableTaskRoutine final : public engine::Routine {
  public:
    explicit EnumerableTaskRoutine(std::shared_ptr<ITask> task) : task_(std::move(task)) {}

    bool MoveNext() override {
        if (!task_) throw NullReferenceException("EnumerableTask.task is null");
        if (!executed_) {
            // Set before Execute, so a step after a throwing Execute only polls isDone and does
            // not run the task twice.
            executed_ = true;
            task_->Execute();
        }
        return !task_->isDone();
    }
    const engine::RoutineStep& Current() const override { return current_; }

  private:
    std::shared_ptr<ITask> task_;
    bool executed_ = false;
    engine::RoutineStep current_;
};

}  // namespace

engine::RoutinePtr EnumerableTask::GetEnumerator() {
    return std::make_shared<EnumerableTaskRoutine>(task_);
}

std::string EnumerableTask::ToString() const {
    return task_ ? task_->ToString() : std::string();
}

}  // namespace TivraModule
