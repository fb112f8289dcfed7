#pragma once
// The module's guard: navigation logs caught failures through Debugger.Warning. Coroutine
// bodies cannot sit inside the guard's lambda, so they report through the calls below.
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "engine/tasks/Task.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace Navlor {

using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

#define NAVLOR_GUARD(fallback) TIVRA_GUARD(Utility, (fallback))
#define NAVLOR_GUARD_ZERO() TIVRA_GUARD_ZERO(Utility)
#define NAVLOR_GUARD_STATUS() TIVRA_GUARD(Utility, ::TivraModule::TivraConstants::Fail)

// A failure caught inside a coroutine, logged as the guard would.
void ReportFailure(const std::exception& failure);
// The guard's start time and its slow-call check, for coroutine bodies.
float GuardStart();
void GuardEnd(std::string_view operation, float start);
// Runs `play` (which starts a tween and hands back the wait for it) under the guard and
// awaits it: Success once it ends, Fail with the failure logged when either step throws.
engine::Task<std::int32_t> GuardedPlay(std::string operation, std::function<engine::Task<void>()> play);

}  // namespace Navlor
