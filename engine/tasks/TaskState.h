#pragma once
// The shared result of one task, apart from its coroutine frame: frames end on their own
// at their final suspend, so nothing ever destroys a suspended frame that something will
// resume. Continuations are queued on the scheduler, never resumed inline.
#include <coroutine>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine::detail {

enum class TaskStatus { Pending, Succeeded, Faulted, Canceled };

// "Type: message" of a caught failure, for log lines.
std::string DescribeException(const std::exception_ptr& error);

class TaskStateBase {
  public:
    TaskStateBase() = default;
    ~TaskStateBase();
    TaskStateBase(const TaskStateBase&) = delete;
    TaskStateBase& operator=(const TaskStateBase&) = delete;

    TaskStatus Status() const { return status_; }
    bool IsCompleted() const { return status_ != TaskStatus::Pending; }

    // Resumed from the scheduler's queue once this completes.
    void AddContinuation(std::coroutine_handle<> handle);

    // An OperationCanceled failure makes the task cancelled rather than faulted.
    bool TrySetException(std::exception_ptr error);
    bool TrySetCanceled();
    // Nothing will complete this any more: its awaiters are destroyed, not resumed.
    void Abandon();

    // Reading the failure counts as observing it.
    std::exception_ptr Exception();
    void ThrowIfFailed();
    void MarkObserved() { observed_ = true; }

    // Task handles: when the last one goes, an unobserved failure is reported.
    void AcquireHandle() { ++handles_; }
    void ReleaseHandle();
    void Forget();

  protected:
    void Finish(TaskStatus status);

  private:
    void ReportIfUnobserved();

    TaskStatus status_ = TaskStatus::Pending;
    std::exception_ptr error_;
    std::coroutine_handle<> first_;
    std::vector<std::coroutine_handle<>> more_;
    int handles_ = 0;
    bool observed_ = false;
    bool detached_ = false;  // forgotten, or its last handle dropped
    bool reported_ = false;
};

template <typename T>
class TaskState final : public TaskStateBase {
  public:
    template <typename U>
    bool TrySetValue(U&& value) {
        if (IsCompleted()) return false;
        value_.emplace(std::forward<U>(value));
        Finish(TaskStatus::Succeeded);
        return true;
    }
    T& Value() {
        ThrowIfFailed();
        if (!value_) throw std::logic_error("Task result read before it completed");
        return *value_;
    }

  private:
    std::optional<T> value_;
};

template <>
class TaskState<void> final : public TaskStateBase {
  public:
    bool TrySetValue() {
        if (IsCompleted()) return false;
        Finish(TaskStatus::Succeeded);
        return true;
    }
    void Value() {
        ThrowIfFailed();
        if (!IsCompleted()) throw std::logic_error("Task result read before it completed");
    }
};

}  // namespace engine::detail
