/*
 * Supplies the parts of the guard that need the loggers and the clock, keeping both out of the
 * header's templates. A style picks a pair of functions from a table, one for a caught failure and
 * one for a slow call. The guard takes a start time before the body and passes it back for the
 * check afterwards.
 */
#include "foundation/diagnostics/OperationGuard.h"

#include <string>

#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/LogValue.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/diagnostics/TivraTime.h"

namespace TivraModule {
namespace {

std::string GameSlowText(std::string_view name, float elapsed) {
    return "[Profiler] " + std::string(name) + " took " + FloatText(elapsed) +
           "s (exceeded TivraConstants.ExecThresholds)";
}

std::string PlatformSlowText(std::string_view name, float elapsed) {
    return "[Profiler] " + std::string(name) + " took " + FloatText(elapsed) + "s (exceeded 10s)";
}

void LogErrorText(const std::exception& failure) {
    TivraLogger::LogError(FailureText(failure));
}
// Passes the exception itself rather than its text, so the logger receives a failure object.
void LogErrorFailure(const std::exception& failure) {
    TivraLogger::LogError(failure);
}
void DebuggerWarningText(const std::exception& failure) {
    Debugger::Warning(FailureText(failure));
}
void LogWarningText(const std::exception& failure) {
    TivraLogger::LogWarning(FailureText(failure));
}

void GameSlow(std::string_view name, float, float elapsed) {
    TivraLogger::LogWarning(GameSlowText(name, elapsed));
}
void UtilitySlow(std::string_view name, float, float elapsed) {
    Debugger::Warning(GameSlowText(name, elapsed));
}
// Hands over the start time, not the elapsed one, since LogProfiling takes the start.
void ProfiledSlow(std::string_view name, float start, float) {
    TivraLogger::LogProfiling(start, name);
}
void InlineSlow(std::string_view name, float, float elapsed) {
    TivraLogger::LogWarning(PlatformSlowText(name, elapsed));
}

// Rows are picked by the enumerator's number, so their order must match GuardStyle; a new style
// needs its row at the same position.
const GuardReporter kReporters[] = {
    {&LogErrorText, &GameSlow},            // Game
    {&DebuggerWarningText, &UtilitySlow},  // Utility
    {&LogErrorFailure, &ProfiledSlow},     // ProfiledPlatform
    {&LogErrorFailure, &InlineSlow},       // InlinePlatform
    {&LogWarningText, &InlineSlow},        // WarningOnlyPlatform
    {&LogErrorFailure, &GameSlow},         // LogSender
};

}  // namespace

const GuardReporter& GuardReporterOf(GuardStyle style) {
    auto index = static_cast<std::size_t>(style);
    // A value outside the table falls back to the Game row.
    if (index >= std::size(kReporters)) index = 0;
    return kReporters[index];
}

namespace guard_detail {

float Now() {
    return TivraTime::UnscaledTime();
}

void CheckSlow(const GuardReporter& reporter, std::string_view name, float start) {
    // Must read the same clock as Now: a start of 100 and a reading of 112.5 give 12.5. An elapsed
    // time equal to the threshold gives no warning. The guard calls this outside its catch, so an
    // exception from the reporter reaches the caller.
    float elapsed = TivraTime::UnscaledTime() - start;
    if (elapsed > TivraConstants::ExecThreshold) reporter.slow(name, start, elapsed);
}

}  // namespace guard_detail
}  // namespace TivraModule
