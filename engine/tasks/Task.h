#pragma once
// Task<T>: a C++20 coroutine that starts eagerly on the main thread. Awaiting a finished
// task does not suspend; a pending one resumes its awaiter from the scheduler's queue.
// Dropping a Task detaches it: the coroutine runs on to its end. A failure reaches the
// awaiter as the thrown exception; one nobody observes is reported to the console when
// the task is dropped or forgotten.
#include <coroutine>
#include <exception>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "engine/tasks/OperationCanceled.h"
#include "engine/tasks/TaskState.h"

namespace engine {

template <typename T = void>
class Task;

namespace detail {

template <typename T>
class TaskPromiseBase {
  public:
    TaskPromiseBase() : state_(std::make_shared<TaskState<T>>()) {}
    ~TaskPromiseBase() {
        // Only a frame destroyed while suspended (an abandoned chain at reset) gets here pending.
        if (!state_->IsCompleted()) state_->Abandon();
    }
    TaskPromiseBase(const TaskPromiseBase&) = delete;
    TaskPromiseBase& operator=(const TaskPromiseBase&) = delete;

    Task<T> get_return_object();
    std::suspend_never initial_suspend() noexcept { return {}; }
    // The frame ends itself; the result lives on in the shared state.
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { state_->TrySetException(std::current_exception()); }

  protected:
    std::shared_ptr<TaskState<T>> state_;
};

template <typename T>
class TaskPromise final : public TaskPromiseBase<T> {
  public:
    void return_value(T value) { this->state_->TrySetValue(std::move(value)); }
};

template <>
class TaskPromise<void> final : public TaskPromiseBase<void> {
  public:
    void return_void() { state_->TrySetValue(); }
};

template <typename T>
class TaskAwaiterBase {
  public:
    explicit TaskAwaiterBase(std::shared_ptr<TaskState<T>> state) : state_(std::move(state)) {}
    bool await_ready() const noexcept { return !state_ || state_->IsCompleted(); }
    void await_suspend(std::coroutine_handle<> awaiter) { state_->AddContinuation(awaiter); }

  protected:
    TaskState<T>& Checked() {
        if (!state_) throw std::logic_error("Awaited an empty task");
        return *state_;
    }
    std::shared_ptr<TaskState<T>> state_;
};

// Awaiting an lvalue task leaves its result in place.
template <typename T>
class TaskRefAwaiter final : public TaskAwaiterBase<T> {
  public:
    using TaskAwaiterBase<T>::TaskAwaiterBase;
    decltype(auto) await_resume() { return this->Checked().Value(); }
};

// Awaiting a temporary task moves its result out.
template <typename T>
class TaskMoveAwaiter final : public TaskAwaiterBase<T> {
  public:
    using TaskAwaiterBase<T>::TaskAwaiterBase;
    T await_resume() {
        if constexpr (std::is_void_v<T>)
            this->Checked().Value();
        else
            return std::move(this->Checked().Value());
    }
};

// Resumes once the task ends, whatever the outcome; throws nothing (WhenAll).
class SettleAwaiter {
  public:
    explicit SettleAwaiter(std::shared_ptr<TaskStateBase> state) : state_(std::move(state)) {}
    bool await_ready() const noexcept { return !state_ || state_->IsCompleted(); }
    void await_suspend(std::coroutine_handle<> awaiter) { state_->AddContinuation(awaiter); }
    void await_resume() const noexcept {}

  private:
    std::shared_ptr<TaskStateBase> state_;
};

}  // namespace detail

template <typename T>
class Task {
  public:
    using promise_type = detail::TaskPromise<T>;
    using value_type = T;

    Task() = default;
    explicit Task(std::shared_ptr<detail::TaskState<T>> state) : state_(std::move(state)) {
        if (state_) state_->AcquireHandle();
    }
    Task(Task&& other) noexcept : state_(std::move(other.state_)) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Release();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Release(); }

    bool IsValid() const { return state_ != nullptr; }
    // Ended in any way: succeeded, faulted or cancelled.
    bool IsCompleted() const { return state_ && state_->IsCompleted(); }
    bool IsCompletedSuccessfully() const { return Is(detail::TaskStatus::Succeeded); }
    bool IsFaulted() const { return Is(detail::TaskStatus::Faulted); }
    bool IsCanceled() const { return Is(detail::TaskStatus::Canceled); }

    // The failure (OperationCanceled when cancelled), or null; marks it observed.
    std::exception_ptr Exception() const { return state_ ? state_->Exception() : nullptr; }
    // For a completed task: its value, or its failure rethrown. Throws std::logic_error
    // while pending.
    decltype(auto) Result() const {
        if (!state_) throw std::logic_error("Result of an empty task");
        return state_->Value();
    }

    // Fire and forget: runs on; a failure nobody observes is reported to the console.
    void Forget() && {
        if (!state_) return;
        state_->Forget();
        Release();
    }

    detail::TaskRefAwaiter<T> operator co_await() & { return detail::TaskRefAwaiter<T>(state_); }
    detail::TaskMoveAwaiter<T> operator co_await() && { return detail::TaskMoveAwaiter<T>(state_); }

    // For awaitables built on tasks (WhenAll and the like).
    const std::shared_ptr<detail::TaskState<T>>& SharedState() const { return state_; }

    template <typename U = T>
    requires(!std::is_void_v<U>) static Task FromResult(U&& value) {
        auto state = std::make_shared<detail::TaskState<T>>();
        state->TrySetValue(std::forward<U>(value));
        return Task(std::move(state));
    }
    static Task Completed() requires std::is_void_v<T> {
        auto state = std::make_shared<detail::TaskState<void>>();
        state->TrySetValue();
        return Task(std::move(state));
    }
    static Task FromException(std::exception_ptr error) {
        auto state = std::make_shared<detail::TaskState<T>>();
        state->TrySetException(std::move(error));
        return Task(std::move(state));
    }
    static Task FromCanceled() {
        auto state = std::make_shared<detail::TaskState<T>>();
        state->TrySetCanceled();
        return Task(std::move(state));
    }

  private:
    bool Is(detail::TaskStatus status) const { return state_ && state_->Status() == status; }
    void Release() {
        if (state_) state_->ReleaseHandle();
        state_.reset();
    }
    std::shared_ptr<detail::TaskState<T>> state_;
};

template <typename T>
Task<T> detail::TaskPromiseBase<T>::get_return_object() {
    return Task<T>(state_);
}

template <typename T>
void Forget(Task<T> task) {
    std::move(task).Forget();
}

}  // namespace engine
