#pragma once
// Turns an ITask into a step routine: the first step executes it, then the routine ends
// once the task is done, waiting a frame per step until then.
#include <memory>
#include <string>

#include "foundation/tasks/ITask.h"
#include "foundation/tasks/RoutineSequence.h"

namespace TivraModule {

class EnumerableTask : public IRoutineSequence {
  public:
    explicit EnumerableTask(std::shared_ptr<ITask> task) : task_(std::move(task)) {}

    const std::shared_ptr<ITask>& task() const { return task_; }
    void SetTask(std::shared_ptr<ITask> task) { task_ = std::move(task); }

    // Each call gives a new routine over the current task.
    engine::RoutinePtr GetEnumerator() override;
    // The wrapped task's text.
    std::string ToString() const;

  private:
    std::shared_ptr<ITask> task_;
};

}  // namespace TivraModule
