/*
 * Creates the single runner on first use, attaches it to a host object and starts, steps or stops
 * routines through that host's FrameTask. Run hands a routine to the engine's scheduler,
 * RunManaged gives it to the FrameTask itself, and RunSync needs no host because it loops on the
 * calling thread. The slot owns the runner while the component sits on the host object, so calls
 * check the component reference before using it.
 */
#include "foundation/tasks/TaskRunner.h"

#include <fmt/format.h>

#include <memory>
#include <typeinfo>

#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/TestResets.h"
#include "engine/core/TypeName.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace TivraModule {
namespace {

// The local static registers the reset no later than the first use of the slot, even when that
// comes before the namespace-scope constant below is initialised.
std::unique_ptr<TaskRunner>& Slot() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::TaskRunner", &TaskRunner::ResetForTests);
    static std::unique_ptr<TaskRunner> instance;
    return instance;
}

const bool kResetRegistered = [] {
    engine::TestResets::Add("TivraModule::TaskRunner", &TaskRunner::ResetForTests);
    return true;
}();

std::string RoutineText(const engine::RoutinePtr& routine) {
    return routine ? engine::Demangle(typeid(*routine).name()) : std::string("null");
}

}  // namespace

TaskRunner& TaskRunner::Instance() {
    (void)kResetRegistered;
    auto& slot = Slot();
    if (slot) return *slot;
    // Stored before the host is set up, so a nested Instance call made meanwhile gets this runner
    // and not a second one.
    slot.reset(new TaskRunner());
    engine::GameObject* host = engine::GameObject::Find("TaskRunner");
    // A host found by name is reused as it is; only one created here during play is made
    // persistent.
    if (host == nullptr) {
        host = engine::GameObject::Create("TaskRunner");
        if (host != nullptr && engine::Application::isPlaying()) {
            engine::DontDestroyOnLoad(host);
            host->SetHideFlags(engine::HideFlags::DontSave);
        }
    }
    if (host != nullptr) slot->_runner = host->AddComponent<FrameTask>();
    return *slot;
}

bool TaskRunner::HostUsable() const {
    // Run and RunManaged need all three conditions; pausing, resuming and stopping only need the
    // component to exist, so they also reach a disabled one.
    FrameTask* task = _runner.Get();
    return task != nullptr && task->enabled() && !task->IsBeingDestroyed();
}

engine::RoutineHandle TaskRunner::Run(engine::RoutinePtr routine) {
    return GuardRun(GuardStyle::ProfiledPlatform, "Run", [&] {
        if (!HostUsable()) {
            TivraLogger::LogWarning(
                fmt::format("TaskRunner._runner is null?. Run Failed : {}", RoutineText(routine)));
            return engine::RoutineHandle();
        }
        FrameTask* task = _runner.Get();
        // HostUsable does not ask whether the host object is active, so it is switched on before
        // the start.
        task->gameObject()->SetActive(true);
        return engine::StartRoutine(engine::Ref<engine::Object>(task), std::move(routine));
    });
}

engine::RoutineHandle TaskRunner::Run(IRoutineSequence& sequence) {
    return Run(sequence.GetEnumerator());
}

std::int32_t TaskRunner::RunSync(engine::RoutinePtr routine) {
    return GuardRun(GuardStyle::ProfiledPlatform, "RunSync", TivraConstants::Fail, [&] {
        if (routine) {
            // Current is not read here, so waits and yielded routines are skipped; a routine that
            // needs a later frame to make progress would keep this loop running.
            while (routine->MoveNext()) {
            }
        }
        return TivraConstants::Success;
    });
}

std::int32_t TaskRunner::RunSync(IRoutineSequence& sequence) {
    return RunSync(sequence.GetEnumerator());
}

std::int32_t TaskRunner::RunManaged(engine::RoutinePtr routine) {
    return GuardRun(GuardStyle::ProfiledPlatform, "RunManaged", TivraConstants::Fail, [&] {
        if (!HostUsable()) return TivraConstants::Fail;
        FrameTask* task = _runner.Get();
        task->gameObject()->SetActive(true);
        return task->StartRoutineManaged(std::move(routine));
    });
}

std::int32_t TaskRunner::RunManaged(IRoutineSequence& sequence) {
    return RunManaged(sequence.GetEnumerator());
}

std::int32_t TaskRunner::PauseManaged() {
    return GuardRun(GuardStyle::ProfiledPlatform, "PauseManaged", TivraConstants::Fail, [&] {
        if (FrameTask* task = _runner.Get()) task->paused = true;
        return TivraConstants::Success;
    });
}

std::int32_t TaskRunner::ResumeManaged() {
    return GuardRun(GuardStyle::ProfiledPlatform, "ResumeManaged", TivraConstants::Fail, [&] {
        if (FrameTask* task = _runner.Get()) task->paused = false;
        return TivraConstants::Success;
    });
}

std::int32_t TaskRunner::Stop() {
    return GuardRun(GuardStyle::ProfiledPlatform, "Stop", TivraConstants::Fail, [&] {
        if (FrameTask* task = _runner.Get()) engine::StopAll(task);
        return TivraConstants::Success;
    });
}

std::int32_t TaskRunner::Destroy() {
    return GuardRun(GuardStyle::ProfiledPlatform, "Destroy", TivraConstants::Fail, [&] {
        Stop();
        if (FrameTask* task = _runner.Get()) {
            engine::GameObject* host = task->gameObject();
            if (engine::Application::isPlaying())
                engine::Destroy(host);
            else
                engine::DestroyImmediate(host);
        }
        // Forgotten last: this runner goes with it.
        auto forgotten = std::move(Slot());
        // The result is formed before forgotten leaves scope and deletes this runner; nothing
        // after that may touch a member.
        return TivraConstants::Success;
    });
}

std::int32_t TaskRunner::ExecuteOnMainThread(FrameTask::Action action) {
    return FrameTask::ExecuteOnMainThread(std::move(action));
}

void TaskRunner::ResetForTests() {
    // The host object is left alone; an Instance call that finds it by name adds a new FrameTask
    // to it.
    Slot().reset();
    FrameTask::ClearQueueForTests();
}

}  // namespace TivraModule
