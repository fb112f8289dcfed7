#pragma once
// What a task awaits: frames, time, conditions, engine operations and worker threads.
// Each takes an optional token; a cancelled wait leaves the scheduler at once and throws
// OperationCanceled into its awaiter. Write `co_await Delay(1.0, token);` and keep the
// expression that simple (pass a named lambda to WaitUntil, not one written inline).
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/core/AsyncOperation.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/Scheduler.h"
#include "engine/tasks/Task.h"

namespace engine {

// The routines phase of the next frame.
Task<void> NextFrame(CancellationToken token = {});
// The end-of-frame phase of this frame (the next one when already past it or outside a frame).
Task<void> EndOfFrame(CancellationToken token = {});
// Seconds of scaled time (stalls while the time scale is 0); resumed in a later frame.
Task<void> Delay(double seconds, CancellationToken token = {});
// Seconds of unscaled time.
Task<void> DelayUnscaled(double seconds, CancellationToken token = {});
// Done at once when the predicate already holds, else checked once a frame.
Task<void> WaitUntil(std::function<bool()> predicate, CancellationToken token = {});
Task<void> WaitWhile(std::function<bool()> predicate, CancellationToken token = {});
// Until the operation is done (at once for a null or finished one).
Task<void> WaitFor(AsyncOperationPtr operation, CancellationToken token = {});

namespace detail {

// Keeps the task it awaits alive, so `co_await operation;` needs no named task.
class OwnedTaskAwaiter {
  public:
    explicit OwnedTaskAwaiter(Task<void> task) : task_(std::move(task)), inner_(task_.SharedState()) {}
    bool await_ready() const noexcept { return inner_.await_ready(); }
    void await_suspend(std::coroutine_handle<> awaiter) { inner_.await_suspend(awaiter); }
    void await_resume() { inner_.await_resume(); }

  private:
    Task<void> task_;
    TaskMoveAwaiter<void> inner_;
};

}  // namespace detail

// `co_await operation;` for any engine operation held by shared_ptr.
template <typename Op>
requires std::derived_from<Op, AsyncOperation> detail::OwnedTaskAwaiter operator co_await(
    const std::shared_ptr<Op>& operation) {
    return detail::OwnedTaskAwaiter(WaitFor(operation));
}

// Runs fn on a worker thread; the awaiter resumes on the main thread with its result or
// its failure. fn must not touch main-thread state.
template <typename F>
auto RunOnWorker(F fn) -> Task<std::invoke_result_t<F&>> {
    using R = std::invoke_result_t<F&>;
    struct Job {
        explicit Job(F f) : fn(std::move(f)) {}
        F fn;
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
        std::exception_ptr error;
        std::shared_ptr<detail::TaskState<R>> state = std::make_shared<detail::TaskState<R>>();
    };
    auto job = std::make_shared<Job>(std::move(fn));
    Task<R> task(job->state);
    auto work = [job] {
        try {
            if constexpr (std::is_void_v<R>) {
                job->fn();
                job->result = true;
            } else {
                job->result.emplace(job->fn());
            }
        } catch (...) {
            job->error = std::current_exception();
        }
    };
    auto complete = [job] {
        if (job->error)
            job->state->TrySetException(job->error);
        else if constexpr (std::is_void_v<R>)
            job->state->TrySetValue();
        else
            job->state->TrySetValue(std::move(*job->result));
    };
    detail::StartWorkerJob(std::move(work), std::move(complete));
    return task;
}

}  // namespace engine
