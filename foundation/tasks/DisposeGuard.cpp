#include "foundation/tasks/DisposeGuard.h"

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraModule {

DisposeGuard::DisposeGuard(const std::function<void()>& start, std::function<void()> end)
    : end_(std::move(end)) {
    if (start) start();
}

DisposeGuard::~DisposeGuard() {
    try {
        DisposeGuard::Dispose();
    } catch (...) {
        // Only a failing log listener gets here; a destructor must not throw.
    }
}

std::int32_t DisposeGuard::Dispose() {
    return GuardRun(GuardStyle::ProfiledPlatform, "Dispose", TivraConstants::Fail, [&] {
        if (end_) end_();
        return TivraConstants::Success;
    });
}

}  // namespace TivraModule
