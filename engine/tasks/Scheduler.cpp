#include "engine/tasks/Scheduler.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <queue>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/MainThread.h"
#include "engine/core/Time.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/RoutineRunner.h"
#include "engine/tasks/TaskState.h"

namespace engine {
namespace {

using detail::WaitKind;
using WaitId = std::uint64_t;

constexpr double kTimeEpsilon = 1e-9;

struct WaitEntry {
    WaitKind kind;
    std::shared_ptr<detail::TaskState<void>> state;
    int frame = 0;  // registered during or after this frame: not due before the next one
    std::function<bool()> predicate;
    CancellationRegistration registration;
};

struct DueEntry {
    double due;
    WaitId id;
    bool operator>(const DueEntry& other) const {
        return due > other.due || (due == other.due && id > other.id);
    }
};
using DueHeap = std::priority_queue<DueEntry, std::vector<DueEntry>, std::greater<DueEntry>>;

// Worker threads started on demand; never joined (they idle until the process ends).
struct WorkerPool {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> jobs;
    int threads = 0;
    int busy = 0;
    int inFlight = 0;  // queued or running
};

struct SchedulerState {
    bool installed = false;
    bool draining = false;
    bool destroying = false;
    std::deque<std::coroutine_handle<>> ready;
    std::vector<std::coroutine_handle<>> graveyard;

    WaitId lastId = 0;
    std::unordered_map<WaitId, WaitEntry> waits;
    std::vector<WaitId> nextFrame;
    std::vector<WaitId> endOfFrame;
    std::vector<WaitId> conditions;
    DueHeap scaled;
    DueHeap unscaled;

    std::mutex remoteMutex;
    std::vector<std::function<void()>> remote;
    std::atomic<std::size_t> remoteCount{0};
};

SchedulerState& S() {
    static SchedulerState* state = new SchedulerState();  // outlives static objects at exit
    return *state;
}

WorkerPool& Pool() {
    static WorkerPool* pool = new WorkerPool();
    return *pool;
}

void RunGuarded(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        Console::LogException("Main-thread action failed: " +
                              detail::DescribeException(std::current_exception()));
    }
}

void RunRemoteActions() {
    auto& s = S();
    if (s.remoteCount.load() == 0) return;
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard lock(s.remoteMutex);
        actions.swap(s.remote);
        s.remoteCount.store(0);
    }
    for (auto& action : actions) RunGuarded(action);
}

void Drain() {
    auto& s = S();
    if (s.draining) return;  // a nested drain would deepen the stack; the outer loop picks it up
    s.draining = true;
    for (;;) {
        RunRemoteActions();
        if (s.ready.empty()) break;
        auto handle = s.ready.front();
        s.ready.pop_front();
        handle.resume();
    }
    s.draining = false;
}

// Takes the entry out first: completing may run code that registers or cancels waits.
std::shared_ptr<detail::TaskState<void>> TakeEntry(WaitId id) {
    auto& s = S();
    auto it = s.waits.find(id);
    if (it == s.waits.end()) return nullptr;
    auto state = std::move(it->second.state);
    s.waits.erase(it);
    return state;
}

void CompleteWait(WaitId id) {
    if (auto state = TakeEntry(id)) state->TrySetValue();
}

void CancelWait(WaitId id) {
    if (auto state = TakeEntry(id)) state->TrySetCanceled();
}

void ProcessFrameList(std::vector<WaitId>& list) {
    auto& s = S();
    int frame = Time::frameCount();
    auto ids = std::move(list);
    list.clear();
    std::vector<WaitId> keep;
    for (WaitId id : ids) {
        auto it = s.waits.find(id);
        if (it == s.waits.end()) continue;
        if (it->second.frame >= frame)
            keep.push_back(id);
        else
            CompleteWait(id);
    }
    list.insert(list.end(), keep.begin(), keep.end());
}

void ProcessDelays(DueHeap& heap, double now) {
    auto& s = S();
    int frame = Time::frameCount();
    std::vector<DueEntry> notYet;
    while (!heap.empty() && heap.top().due <= now + kTimeEpsilon) {
        DueEntry top = heap.top();
        heap.pop();
        auto it = s.waits.find(top.id);
        if (it == s.waits.end()) continue;  // cancelled
        if (it->second.frame >= frame)
            notYet.push_back(top);
        else
            CompleteWait(top.id);
    }
    for (auto& e : notYet) heap.push(e);
}

void ProcessConditions() {
    auto& s = S();
    int frame = Time::frameCount();
    auto ids = std::move(s.conditions);
    s.conditions.clear();
    std::vector<WaitId> keep;
    for (WaitId id : ids) {
        auto it = s.waits.find(id);
        if (it == s.waits.end()) continue;
        if (it->second.frame >= frame) {
            keep.push_back(id);
            continue;
        }
        auto predicate = it->second.predicate;  // the entry may go while it runs
        bool done = false;
        try {
            done = predicate();
        } catch (...) {
            if (auto state = TakeEntry(id)) state->TrySetException(std::current_exception());
            continue;
        }
        if (done)
            CompleteWait(id);
        else if (s.waits.count(id) != 0)
            keep.push_back(id);
    }
    s.conditions.insert(s.conditions.begin(), keep.begin(), keep.end());
}

void OnRoutinesPhase() {
    auto& s = S();
    RunRemoteActions();
    ProcessFrameList(s.nextFrame);
    ProcessDelays(s.scaled, Time::time());
    ProcessDelays(s.unscaled, Time::unscaledTime());
    ProcessConditions();
    Drain();
    detail::RoutineRunner::Step(FramePhase::Routines);
    Drain();
}

void OnEndOfFramePhase() {
    auto& s = S();
    RunRemoteActions();
    // Waits registered while these resume belong to the next frame's end.
    auto ids = std::move(s.endOfFrame);
    s.endOfFrame.clear();
    for (WaitId id : ids) CompleteWait(id);
    Drain();
    detail::RoutineRunner::Step(FramePhase::EndOfFrame);
    Drain();
}

void WaitForWorkers() {
    auto& pool = Pool();
    std::unique_lock lock(pool.mutex);
    pool.idle.wait(lock, [&pool] { return pool.inFlight == 0; });
}

// Between tests: nothing left may resume into the next test, and no frame may leak.
void ResetAll() {
    auto& s = S();
    WaitForWorkers();
    RunRemoteActions();
    detail::RoutineRunner::Reset();
    auto waits = std::move(s.waits);
    s.waits.clear();
    s.nextFrame.clear();
    s.endOfFrame.clear();
    s.conditions.clear();
    s.scaled = DueHeap();
    s.unscaled = DueHeap();
    for (auto& entry : waits) entry.second.state->Abandon();
    waits.clear();
    while (!s.ready.empty()) {
        auto handle = s.ready.front();
        s.ready.pop_front();
        detail::DestroyAbandoned(handle);
    }
    RunRemoteActions();
}

void EnsureInstalled() {
    auto& s = S();
    if (s.installed) return;
    s.installed = true;
    MainThread::Id();  // records the main thread if nothing did yet
    FrameLoop::AddSystemHook(FramePhase::Routines, OnRoutinesPhase);
    FrameLoop::AddSystemHook(FramePhase::EndOfFrame, OnEndOfFramePhase);
    FrameLoop::AddResetListener(ResetAll);
}

// Installed before main: work posted from another thread must be drained even when the
// main thread has not touched the scheduler yet.
const bool kInstalledAtStart = (EnsureInstalled(), true);

void WorkerLoop() {
    auto& pool = Pool();
    std::unique_lock lock(pool.mutex);
    for (;;) {
        pool.wake.wait(lock, [&pool] { return !pool.jobs.empty(); });
        auto job = std::move(pool.jobs.front());
        pool.jobs.pop_front();
        ++pool.busy;
        lock.unlock();
        job();
        job = nullptr;  // its captures go before the main thread is told
        lock.lock();
        --pool.busy;
    }
}

}  // namespace

void Scheduler::DrainForTests() {
    EnsureInstalled();
    Drain();
}

void Scheduler::PostToMainThread(std::function<void()> action) {
    if (!action) return;
    auto& s = S();
    std::lock_guard lock(s.remoteMutex);
    s.remote.push_back(std::move(action));
    s.remoteCount.store(s.remote.size());
}

std::size_t Scheduler::PendingWaitCount() {
    return S().waits.size();
}

std::size_t Scheduler::QueuedCount() {
    return S().ready.size();
}

namespace detail {

void EnsureSchedulerInstalled() {
    EnsureInstalled();
}

void ScheduleResume(std::coroutine_handle<> handle) {
    if (!handle) return;
    if (!MainThread::IsCurrent()) {
        Scheduler::PostToMainThread([handle] { ScheduleResume(handle); });
        return;
    }
    EnsureInstalled();
    S().ready.push_back(handle);
}

void DestroyAbandoned(std::coroutine_handle<> handle) {
    auto& s = S();
    if (!handle) return;
    s.graveyard.push_back(handle);
    if (s.destroying) return;
    s.destroying = true;
    while (!s.graveyard.empty()) {
        auto h = s.graveyard.back();
        s.graveyard.pop_back();
        h.destroy();
    }
    s.destroying = false;
}

void RunOnMainThread(std::function<void()> action) {
    if (!action) return;
    if (MainThread::IsCurrent())
        RunGuarded(action);
    else
        Scheduler::PostToMainThread(std::move(action));
}

std::shared_ptr<TaskState<void>> RegisterWait(WaitKind kind, double seconds, std::function<bool()> predicate,
                                              const CancellationToken& token) {
    auto state = std::make_shared<TaskState<void>>();
    if (!MainThread::IsCurrent()) {
        state->TrySetException(
            std::make_exception_ptr(std::logic_error("Frame waits belong to the main thread")));
        return state;
    }
    if (token.IsCancellationRequested()) {
        state->TrySetCanceled();
        return state;
    }
    if (kind == WaitKind::Condition && !predicate) {
        state->TrySetException(
            std::make_exception_ptr(std::invalid_argument("WaitUntil without a predicate")));
        return state;
    }
    EnsureInstalled();
    auto& s = S();
    if (!(seconds >= 0)) seconds = 0;  // also NaN
    WaitId id = ++s.lastId;
    WaitEntry entry{kind, state, Time::frameCount(), std::move(predicate), {}};
    s.waits.emplace(id, std::move(entry));
    switch (kind) {
        case WaitKind::NextFrame:
            s.nextFrame.push_back(id);
            break;
        case WaitKind::EndOfFrame:
            s.endOfFrame.push_back(id);
            break;
        case WaitKind::ScaledDelay:
            s.scaled.push({Time::time() + seconds, id});
            break;
        case WaitKind::UnscaledDelay:
            s.unscaled.push({Time::unscaledTime() + seconds, id});
            break;
        case WaitKind::Condition:
            s.conditions.push_back(id);
            break;
    }
    if (token.CanBeCanceled()) {
        // A cancel from another thread takes effect on the main thread; by then the wait
        // may be gone, which the id lookup tolerates.
        auto registration = token.Register([id] {
            if (MainThread::IsCurrent())
                CancelWait(id);
            else
                Scheduler::PostToMainThread([id] { CancelWait(id); });
        });
        auto it = s.waits.find(id);
        if (it != s.waits.end()) it->second.registration = std::move(registration);
    }
    return state;
}

void StartWorkerJob(std::function<void()> work, std::function<void()> complete) {
    EnsureInstalled();
    auto& pool = Pool();
    auto job = [work = std::move(work), complete = std::move(complete)]() mutable {
        work();
        work = nullptr;
        Scheduler::PostToMainThread(std::move(complete));
        auto& p = Pool();
        std::lock_guard lock(p.mutex);
        if (--p.inFlight == 0) p.idle.notify_all();
    };
    std::lock_guard lock(pool.mutex);
    ++pool.inFlight;
    pool.jobs.push_back(std::move(job));
    int idleThreads = pool.threads - pool.busy - static_cast<int>(pool.jobs.size()) + 1;
    const int maxThreads = std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
    if (idleThreads <= 0 && pool.threads < maxThreads) {
        ++pool.threads;
        std::thread(WorkerLoop).detach();
    }
    pool.wake.notify_one();
}

}  // namespace detail
}  // namespace engine
