#include "foundation/tasks/FrameTask.h"

#include <fmt/format.h>

#include <deque>
#include <mutex>

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/SingleTask.h"

namespace TivraModule {
namespace {

// The one lock of the foundation: held for an enqueue, and by the main thread only long
// enough to take the whole queue. Actions run outside it, so an action may wait for a
// thread that is queueing without a deadlock.
struct MainThreadQueue {
    std::mutex lockingObject;
    std::deque<FrameTask::Action> executeOnMainThreadQueue;
};

MainThreadQueue& Q() {
    static auto* queue = new MainThreadQueue();
    return *queue;
}

}  // namespace

std::int32_t FrameTask::ExecuteOnMainThread(Action action) {
    if (TivraLogger::IsMainThread()) {
        return GuardRun(GuardStyle::ProfiledPlatform, "ExecuteOnMainThread", TivraConstants::Fail, [&] {
            if (action) action();
            return TivraConstants::Success;
        });
    }
    return GuardRun(GuardStyle::ProfiledPlatform, "ExecuteOnMainThread", TivraConstants::Fail, [&] {
        std::size_t length = 0;
        {
            std::lock_guard lock(Q().lockingObject);
            Q().executeOnMainThreadQueue.push_back(std::move(action));
            length = Q().executeOnMainThreadQueue.size();
        }
        TivraLogger::Log(fmt::format("FrameTask.ExecuteOnMainThread Registered: {}", length));
        return TivraConstants::Success;
    });
}

std::size_t FrameTask::QueuedCount() {
    std::lock_guard lock(Q().lockingObject);
    return Q().executeOnMainThreadQueue.size();
}

void FrameTask::ClearQueueForTests() {
    std::lock_guard lock(Q().lockingObject);
    Q().executeOnMainThreadQueue.clear();
}

std::int32_t FrameTask::StartRoutineManaged(engine::RoutinePtr routine) {
    return GuardRun(GuardStyle::ProfiledPlatform, "StartRoutineManaged", TivraConstants::Fail, [&] {
        SingleTask task(std::move(routine));
        _enumerators.push_back(task.GetEnumerator());
        return TivraConstants::Success;
    });
}

void FrameTask::Awake() {
    _enumerators.clear();
    paused = false;
}

void FrameTask::Update() {
    GuardRun(GuardStyle::ProfiledPlatform, "Update", [&] {
        std::deque<Action> batch;
        {
            std::lock_guard lock(Q().lockingObject);
            batch.swap(Q().executeOnMainThreadQueue);
        }
        // Actions queued while this batch runs wait for the next frame.
        while (!batch.empty()) {
            TivraLogger::Log(fmt::format("FrameTask.Update Trying Action: {}", batch.size()));
            Action action = std::move(batch.front());
            batch.pop_front();
            if (!action) continue;
            try {
                action();
            } catch (const std::exception& failure) {
                TivraLogger::LogWarning("FrameTask.Update Exception: " + FailureText(failure));
            } catch (...) {
                TivraLogger::LogWarning("FrameTask.Update Exception: unknown failure");
            }
        }
    });
}

void FrameTask::FixedUpdate() {
    if (paused) return;
    // Routines added by a step are stepped from the next update on.
    std::size_t count = _enumerators.size();
    std::vector<engine::RoutinePtr> finished;
    for (std::size_t i = 0; i < count && i < _enumerators.size(); ++i) {
        engine::RoutinePtr routine = _enumerators[i];
        if (!routine) continue;
        // A failing routine is logged and dropped; the others still step in this update.
        bool more =
            GuardRun(GuardStyle::ProfiledPlatform, "FixedUpdate", false, [&] { return routine->MoveNext(); });
        if (!more) finished.push_back(routine);
    }
    for (auto& done : finished) {
        for (auto it = _enumerators.begin(); it != _enumerators.end(); ++it) {
            if (*it == done) {
                _enumerators.erase(it);
                break;
            }
        }
    }
}

}  // namespace TivraModule
