/*
 * Forwards each logging call to the module logger inside a shared guard helper and turns the
 * outcome into a status code. The helper's failures and slow calls are reported through this
 * class's own Warning, so they take the same road as its other lines. Reading the local switch is
 * the one call that goes straight through without the guard.
 */
#include "foundation/diagnostics/KorvaneDebugger.h"

#include <string>

#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/LogValue.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace Korvane::Diagnostics {
namespace {

using TivraModule::LogLevel;
using TivraModule::TivraConstants;
using ModuleDebugger = TivraModule::Debugger;

// The facade guards itself with its own Warning as the output.
void FacadeFailure(const std::exception& failure) {
    Debugger::Warning(TivraModule::FailureText(failure));
}

// The unnamed float is the start time, which this text does not need. The 10s is fixed wording;
// the limit tested is TivraConstants::ExecThreshold, so change the two together.
void FacadeSlow(std::string_view name, float, float elapsed) {
    Debugger::Warning("[Profiler] " + std::string(name) + " took " + TivraModule::FloatText(elapsed) +
                      "s (exceeded 10s)");
}

const TivraModule::GuardReporter kFacadeReporter{&FacadeFailure, &FacadeSlow};

// The body's own result is dropped: Success means that nothing was thrown, not that a line was
// written, since a level or switch may have held it back. A std::exception gives Fail; anything
// else thrown is passed on to the caller.
template <typename F>
std::int32_t Facade(std::string_view name, F&& body) {
    return TivraModule::GuardRun(kFacadeReporter, name, TivraConstants::Fail, [&] {
        body();
        return TivraConstants::Success;
    });
}

}  // namespace

std::int32_t Debugger::Log(std::string_view text) {
    // Runs under two guards, this one and Verbose's, so a call over the time limit is reported
    // under both names.
    return Facade("Log", [&] { Verbose(text); });
}
std::int32_t Debugger::Verbose(std::string_view text) {
    return Facade("Verbose", [&] { ModuleDebugger::Log(LogLevel::Verbose, text); });
}
std::int32_t Debugger::Debug(std::string_view text) {
    return Facade("Debug", [&] { ModuleDebugger::Log(LogLevel::Debug, text); });
}
std::int32_t Debugger::Info(std::string_view text) {
    return Facade("Info", [&] { ModuleDebugger::Log(LogLevel::Info, text); });
}
std::int32_t Debugger::Warning(std::string_view text) {
    return Facade("Warning", [&] { ModuleDebugger::Log(LogLevel::Warning, text); });
}
std::int32_t Debugger::Error(std::string_view text) {
    return Facade("Error", [&] { ModuleDebugger::Log(LogLevel::Error, text); });
}
// The names cross here: LogWarning is the module logger's Warning, while Warning above is its Log
// at Warning level. LogError and Error differ in the same way, so the pairs are not
// interchangeable.
std::int32_t Debugger::LogWarning(std::string_view text) {
    return Facade("LogWarning", [&] { ModuleDebugger::Warning(text); });
}
std::int32_t Debugger::LogError(std::string_view text) {
    return Facade("LogError", [&] { ModuleDebugger::Error(text); });
}
std::int32_t Debugger::Assert(bool condition, std::string_view text) {
    return Facade("Assert", [&] { ModuleDebugger::Assert(condition, text); });
}
std::int32_t Debugger::AssertInspector(const engine::Object* component) {
    return Facade("AssertInspector", [&] { ModuleDebugger::AssertInspector(component); });
}
std::int32_t Debugger::SetCurrentLogLevel(LogLevel level) {
    return Facade("SetCurrentLogLevel", [&] { ModuleDebugger::SetCurrentLogLevel(level); });
}
bool Debugger::EnableLocalLog() {
    return ModuleDebugger::EnableLocalLog();
}
void Debugger::SetEnableLocalLog(bool enable) {
    // The setter returns void, so the status is dropped; a caught failure shows up just in the
    // warning.
    Facade("EnableLocalLog", [&] { ModuleDebugger::SetEnableLocalLog(enable); });
}

}  // namespace Korvane::Diagnostics
