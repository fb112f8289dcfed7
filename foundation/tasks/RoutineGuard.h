#pragma once
// The operation guard for step routines. A failure raised by any step is logged in the
// style and the routine reports that it has finished; the slow-call check covers the
// routine's last step (the code after its last wait), timed from that step's start.
// Inside a generator routine the same is written by guarding the code after the last
// `co_yield` with GuardRun.
#include <string>

#include "engine/tasks/Routine.h"
#include "foundation/diagnostics/OperationGuard.h"

namespace TivraModule {

engine::RoutinePtr GuardRoutine(GuardStyle style, std::string name, engine::RoutinePtr routine);

}  // namespace TivraModule
