/*
 * Runs an empty operation under GuardTiming and leaves the passed table unread.
 */
#include "foundation/diagnostics/TraceListener.h"

#include "foundation/diagnostics/OperationGuard.h"

namespace TivraModule {

void TraceListener::Init(const Table&) {
    GuardTiming(GuardStyle::WarningOnlyPlatform, "Init", [] {});
}

}  // namespace TivraModule
