#pragma once
// A unit of work with a completion event, and the one over a plain action.
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/diagnostics/AtomicEvent.h"

namespace TivraModule {

class ITask {
  public:
    virtual ~ITask() = default;
    // Adding and removing completion listeners is lock-free and safe on any thread.
    virtual ListenerToken AddOnComplete(std::function<void()> listener) = 0;
    virtual bool RemoveOnComplete(ListenerToken token) = 0;
    virtual bool isDone() const = 0;
    virtual std::int32_t Execute() = 0;
    // The task's type name unless a task says more.
    virtual std::string ToString() const;
};

class FuncTask : public ITask {
  public:
    explicit FuncTask(std::function<void()> func) : func_(std::move(func)) {}

    ListenerToken AddOnComplete(std::function<void()> listener) override {
        return onComplete_.Add(std::move(listener));
    }
    bool RemoveOnComplete(ListenerToken token) override { return onComplete_.Remove(token); }
    bool isDone() const override { return isDone_; }
    // Runs the action, then isDone and the completion event; a failing action is logged
    // and leaves the task not done.
    std::int32_t Execute() override;

  private:
    std::function<void()> func_;
    bool isDone_ = false;
    AtomicEvent<> onComplete_;
};

}  // namespace TivraModule
