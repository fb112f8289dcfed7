#include "engine/tasks/Scheduler.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <queue>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/MainThread.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/tasks/CancellationToken.h"
#include "engine/tasks/RoutineRunner.h"
#include "engine/tasks/TaskState.h"

namespace engine {
namespace {

using detail::WaitKind;

// A wait's slot and its number: numbers only grow (registration order), so a reference
// to a wait that is gone never matches the later wait in its slot.
struct WaitId {
    std::uint64_t number = 0;
    std::uint32_t slot = 0;
};

constexpr double kTimeEpsilon = 1e-9;

struct WaitEntry {
    std::shared_ptr<detail::TaskState<void>> state;  // null while the slot is free
    int frame = 0;  // registered during or after this frame: not due before the next one
    std::uint64_t number = 0;
    std::function<bool()> predicate;
    CancellationRegistration registration;
};

struct DueEntry {
    double due;
    WaitId id;
    bool operator>(const DueEntry& other) const {
        return due > other.due || (due == other.due && id.number > other.id.number);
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
    // Resumed in order from `readyHead`; emptied whenever the drain catches up, so the
    // queue keeps its storage from frame to frame.
    std::vector<std::coroutine_handle<>> ready;
    std::size_t readyHead = 0;
    std::vector<std::coroutine_handle<>> graveyard;

    // Waits live in reused slots: a frame wait re-registered every frame costs no node.
    std::uint64_t lastNumber = 0;
    std::vector<WaitEntry> waits;
    std::vector<std::uint32_t> freeSlots;
    std::size_t liveWaits = 0;
    std::vector<WaitId> nextFrame;
    // Scratch lists of the frame-list pass, kept for their storage.
    std::vector<WaitId> frameIds;
    std::vector<WaitId> frameKeep;
    bool processingFrameList = false;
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
        if (s.readyHead == s.ready.size()) break;
        auto handle = s.ready[s.readyHead++];
        if (s.readyHead == s.ready.size()) {
            s.ready.clear();
            s.readyHead = 0;
        }
        handle.resume();
    }
    s.draining = false;
}

WaitEntry* FindWait(WaitId id) {
    auto& s = S();
    if (id.slot >= s.waits.size()) return nullptr;
    WaitEntry& entry = s.waits[id.slot];
    if (!entry.state || entry.number != id.number) return nullptr;
    return &entry;
}

// Takes the entry out first: completing may run code that registers or cancels waits.
std::shared_ptr<detail::TaskState<void>> TakeEntry(WaitId id) {
    auto& s = S();
    WaitEntry* entry = FindWait(id);
    if (entry == nullptr) return nullptr;
    auto state = std::move(entry->state);
    entry->state.reset();
    // What the entry held goes once the slot is free again (the registration first):
    // letting it go may run code that registers waits.
    auto predicate = std::move(entry->predicate);
    auto registration = std::move(entry->registration);
    entry->predicate = nullptr;
    s.freeSlots.push_back(id.slot);
    --s.liveWaits;
    return state;
}

void CompleteWait(WaitId id) {
    if (auto state = TakeEntry(id)) state->TrySetValue();
}

void CancelWait(WaitId id) {
    if (auto state = TakeEntry(id)) state->TrySetCanceled();
}

void ProcessFrameList(std::vector<WaitId>& list, std::vector<WaitId>& ids, std::vector<WaitId>& keep) {
    int frame = Time::frameCount();
    ids.clear();
    ids.swap(list);
    keep.clear();
    for (WaitId id : ids) {
        WaitEntry* entry = FindWait(id);
        if (entry == nullptr) continue;
        if (entry->frame >= frame)
            keep.push_back(id);
        else
            CompleteWait(id);
    }
    list.insert(list.end(), keep.begin(), keep.end());
}

void ProcessFrameList(std::vector<WaitId>& list) {
    auto& s = S();
    if (s.processingFrameList) {
        std::vector<WaitId> ids, keep;
        ProcessFrameList(list, ids, keep);
        return;
    }
    s.processingFrameList = true;
    ProcessFrameList(list, s.frameIds, s.frameKeep);
    s.processingFrameList = false;
}

void ProcessDelays(DueHeap& heap, double now) {
    int frame = Time::frameCount();
    std::vector<DueEntry> notYet;
    while (!heap.empty() && heap.top().due <= now + kTimeEpsilon) {
        DueEntry top = heap.top();
        heap.pop();
        WaitEntry* entry = FindWait(top.id);
        if (entry == nullptr) continue;  // cancelled
        if (entry->frame >= frame)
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
        WaitEntry* entry = FindWait(id);
        if (entry == nullptr) continue;
        if (entry->frame >= frame) {
            keep.push_back(id);
            continue;
        }
        auto predicate = entry->predicate;  // the entry may go while it runs
        bool done = false;
        try {
            done = predicate();
        } catch (...) {
            if (auto state = TakeEntry(id)) state->TrySetException(std::current_exception());
            continue;
        }
        if (done)
            CompleteWait(id);
        else if (FindWait(id) != nullptr)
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
    s.freeSlots.clear();
    s.liveWaits = 0;
    s.nextFrame.clear();
    s.endOfFrame.clear();
    s.conditions.clear();
    s.scaled = DueHeap();
    s.unscaled = DueHeap();
    for (auto& entry : waits) {
        if (entry.state) entry.state->Abandon();
    }
    waits.clear();
    while (s.readyHead < s.ready.size()) {
        auto handle = s.ready[s.readyHead++];
        detail::DestroyAbandoned(handle);
    }
    s.ready.clear();
    s.readyHead = 0;
    RunRemoteActions();
}

void EnsureInstalled() {
    auto& s = S();
    if (s.installed) return;
    s.installed = true;
    MainThread::Id();  // records the main thread if nothing did yet
    FrameLoop::AddSystemHook(FramePhase::Routines, OnRoutinesPhase);
    FrameLoop::AddSystemHook(FramePhase::EndOfFrame, OnEndOfFramePhase);
    TestResets::Add("engine::Scheduler", &ResetAll);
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
    return S().liveWaits;
}

std::size_t Scheduler::QueuedCount() {
    return S().ready.size() - S().readyHead;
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
    std::uint32_t slot = 0;
    if (!s.freeSlots.empty()) {
        slot = s.freeSlots.back();
        s.freeSlots.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(s.waits.size());
        s.waits.emplace_back();
    }
    WaitId id{++s.lastNumber, slot};
    WaitEntry& entry = s.waits[slot];
    entry.state = state;
    entry.frame = Time::frameCount();
    entry.number = id.number;
    entry.predicate = std::move(predicate);
    ++s.liveWaits;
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
        if (WaitEntry* registered = FindWait(id)) registered->registration = std::move(registration);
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
