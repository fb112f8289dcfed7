/*
 * Keeps the registered module contexts and initialises them as one step of the start-up. InitAsync
 * wraps InitBody in a guard; InitBody hands the step runner a callback that calls
 * InitializeContext once per index. Each context moves the progress on by an equal share. Contexts
 * must be added before InitAsync starts, as the number of steps is fixed there.
 */
#include "platform/core/Module.h"

#include <fmt/format.h>

#include <typeinfo>
#include <vector>

#include "engine/core/TestResets.h"
#include "engine/core/TypeName.h"
#include "foundation/diagnostics/Checks.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/AwaitableGuard.h"
#include "platform/core/AsyncUtility.h"

namespace TivraPlatform {
namespace {

// Never destroyed: contexts live for the process, and some are engine objects whose
// registry may already be gone when static destructors run.
std::vector<std::shared_ptr<IModuleContext>>& Contexts() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::Module", &Module::ResetForTests);
    static auto* contexts = new std::vector<std::shared_ptr<IModuleContext>>();
    return *contexts;
}

// This is a plain function, not a coroutine: the work is over when it returns its completed task,
// so the progress reference is not held across a suspension.
engine::Task<void> InitializeContext(int index, float share, const ProgressReporter& progress) {
    // The copied pointer keeps the context valid even if its Initialize adds another one and the
    // vector reallocates.
    std::shared_ptr<IModuleContext> context = TivraModule::Checks::At(Contexts(), index);
    TivraModule::Checks::NotNull(context, "Module context");
    // typeid on a reference to a polymorphic type gives the derived class, which is the name
    // wanted in the log.
    IModuleContext& target = *context;
    TivraModule::TivraLogger::Log(fmt::format("RunActions: Module.InitAsync: Called {0}: {1}", index,
                                              engine::Demangle(typeid(target).name())));
    target.Initialize();
    ReportProgress(progress, share * static_cast<float>(index + 1));
    return engine::Task<void>::Completed();
}

engine::Task<void> InitBody(ProgressReporter progress) {
    const auto count = static_cast<int>(Contexts().size());
    // With no contexts a single dummy step reports 1.0, so the progress still completes and the
    // division below never sees zero.
    if (count == 0) {
        AsyncUtility::Callback only = [progress](int) {
            ReportProgress(progress, 1.0f);
            return engine::Task<void>::Completed();
        };
        engine::Task<std::int32_t> run = AsyncUtility::RunActions("Module.InitAsync Empty", 1, only);
        co_await run;
        co_return;
    }
    // With four contexts the share is 0.25, and the second one (index 1) reports 0.25 * 2 = 0.5.
    const float share = 1.0f / static_cast<float>(count);
    AsyncUtility::Callback each = [progress, share](int index) {
        return InitializeContext(index, share, progress);
    };
    engine::Task<std::int32_t> run = AsyncUtility::RunActions("Module.InitAsync", count, each);
    co_await run;
}

}  // namespace

void Module::AddModuleContext(std::shared_ptr<IModuleContext> context) {
    // A null pointer is accepted here and meets its check only in InitializeContext.
    Contexts().push_back(std::move(context));
}

engine::Task<void> Module::InitAsync(ProgressReporter progress) {
    return TivraModule::GuardAsync(TivraModule::GuardStyle::ProfiledPlatform, "InitAsync",
                                   [progress] { return InitBody(progress); });
}

std::size_t Module::Count() {
    return Contexts().size();
}

void Module::ResetForTests() {
    Contexts().clear();
}

}  // namespace TivraPlatform
