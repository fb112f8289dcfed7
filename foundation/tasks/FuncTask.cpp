/*
 * Runs a stored action under the operation guard and names a task by its dynamic type.
 */
#include <typeinfo>

#include "engine/core/TypeName.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/tasks/ITask.h"

namespace TivraModule {

std::string ITask::ToString() const {
    return engine::Demangle(typeid(*this).name());
}

std::int32_t FuncTask::Execute() {
    return GuardRun(GuardStyle::ProfiledPlatform, "Execute", TivraConstants::Fail, [&] {
        if (func_) func_();
        // Set before the event, so listeners that ask isDone see true.
        isDone_ = true;
        onComplete_.Raise();
        return TivraConstants::Success;
    });
}

}  // namespace TivraModule
