#pragma once
// The main-thread queue every task continuation resumes from, and the frame, time and
// condition waits behind the awaitables. It installs its own frame hooks on first use:
// the queue is drained until empty in the routines phase (after the waits due this frame)
// and again at the end of the frame. Tasks and their awaits belong to the main thread.
#include <coroutine>
#include <cstddef>
#include <functional>
#include <memory>

namespace engine {

class CancellationToken;

class Scheduler {
  public:
    // Runs main-thread actions and queued continuations until none are left. Tests call
    // it between frames; it does not advance frame or time waits.
    static void DrainForTests();
    // Thread-safe; the action runs on the main thread at the next drain (this frame's
    // routines phase at the latest).
    static void PostToMainThread(std::function<void()> action);
    // Frame, time and condition waits still registered (a cancelled one leaves at once).
    static std::size_t PendingWaitCount();
    // Continuations queued and not yet resumed.
    static std::size_t QueuedCount();
};

namespace detail {

template <typename T>
class TaskState;

enum class WaitKind { NextFrame, EndOfFrame, ScaledDelay, UnscaledDelay, Condition };

// Installs the frame hooks (idempotent).
void EnsureSchedulerInstalled();
void ScheduleResume(std::coroutine_handle<> handle);
// Destroys a suspended frame nothing will resume any more (iteratively: one may lead to more).
void DestroyAbandoned(std::coroutine_handle<> handle);
// Now when on the main thread, else posted to it.
void RunOnMainThread(std::function<void()> action);
// The wait's task: completed when due, cancelled through the token (and unregistered).
std::shared_ptr<TaskState<void>> RegisterWait(WaitKind kind, double seconds, std::function<bool()> predicate,
                                              const CancellationToken& token);
// `work` runs on a worker thread, then `complete` on the main thread.
void StartWorkerJob(std::function<void()> work, std::function<void()> complete);

}  // namespace detail
}  // namespace engine
