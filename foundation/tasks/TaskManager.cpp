/*
 * Turns delayed actions into small step routines and hands them to the task runner, which has the
 * engine step them. Both routines return true while waiting and run their action in the step that
 * returns false. Work for the main thread takes another path, straight to FrameTask without
 * touching the runner.
 */
#include "foundation/tasks/TaskManager.h"

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/tasks/FrameTask.h"
#include "foundation/tasks/TaskRunner.h"

namespace TivraModule {
namespace {

// Waits `frames` empty steps, then runs the action.
class YieldThenAction final : public engine::Routine {
  public:
    YieldThenAction(TaskManager::Action action, int frames) : action_(std::move(action)), frames_(frames) {}
    bool MoveNext() override {
        if (done_) return false;
        // With frames 2, the first two calls return true and the third runs the action; with 0 or
        // a negative count the first call runs it.
        if (waited_ < frames_) {
            ++waited_;
            return true;
        }
        // Set before the action, so a MoveNext made while it runs returns false instead of running
        // it twice.
        done_ = true;
        GuardRun(GuardStyle::ProfiledPlatform, "yieldThenAction", [&] {
            if (action_) action_();
        });
        return false;
    }
    const engine::RoutineStep& Current() const override { return current_; }

  private:
    TaskManager::Action action_;
    int frames_;
    int waited_ = 0;
    bool done_ = false;
    engine::RoutineStep current_;
};

// One wait of scaled seconds, then the action.
class WaitThenAction final : public engine::Routine {
  public:
    // The wait is in place from construction, because it has to be readable through Current as
    // soon as the first MoveNext returns true.
    WaitThenAction(TaskManager::Action action, float seconds)
        : action_(std::move(action)), current_(engine::WaitSeconds{seconds}) {}
    bool MoveNext() override {
        if (done_) return false;
        if (!waited_) {
            waited_ = true;
            return true;
        }
        done_ = true;
        // Drops the wait, so Current no longer offers it once the routine has ended.
        current_ = std::monostate{};
        GuardRun(GuardStyle::ProfiledPlatform, "waitThenAction", [&] {
            if (action_) action_();
        });
        return false;
    }
    const engine::RoutineStep& Current() const override { return current_; }

  private:
    TaskManager::Action action_;
    bool waited_ = false;
    bool done_ = false;
    engine::RoutineStep current_;
};

}  // namespace

std::int32_t TaskManager::DoNextFrame(Action action, int frames) {
    return GuardRun(GuardStyle::ProfiledPlatform, "DoNextFrame", TivraConstants::Fail, [&] {
        TaskRunner::Instance().Run(std::make_shared<YieldThenAction>(std::move(action), frames));
        return TivraConstants::Success;
    });
}

std::int32_t TaskManager::DoSecondsAfter(Action action, float seconds) {
    return GuardRun(GuardStyle::ProfiledPlatform, "DoSecondsAfter", TivraConstants::Fail, [&] {
        TaskRunner::Instance().Run(std::make_shared<WaitThenAction>(std::move(action), seconds));
        return TivraConstants::Success;
    });
}

engine::RoutineHandle TaskManager::StartRoutine(engine::RoutinePtr routine) {
    return GuardRun(GuardStyle::ProfiledPlatform, "StartRoutine",
                    [&] { return TaskRunner::Instance().Run(std::move(routine)); });
}

std::int32_t TaskManager::ExecuteOnMainThread(Action action) {
    return FrameTask::ExecuteOnMainThread(std::move(action));
}

}  // namespace TivraModule
