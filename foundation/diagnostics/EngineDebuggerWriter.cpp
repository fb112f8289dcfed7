/*
 * Sorts a line by level into one of three console calls. The work runs under a guard whose two
 * outputs are the console functions here, so a failure or slow call cannot loop back into the
 * loggers that write through this class. The stack trace setting takes a separate path through the
 * level mapping and is not guarded.
 */
#include "foundation/diagnostics/EngineDebuggerWriter.h"

#include "foundation/diagnostics/LogValue.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {
namespace {

void WriterFailure(const std::exception& failure) {
    engine::Console::LogError(FailureText(failure));
}

void WriterSlow(std::string_view name, float, float elapsed) {
    engine::Console::LogWarning("[Profiler] " + std::string(name) + " took " + FloatText(elapsed) +
                                "s (exceeded 10s)");
}

// The writer's own guard: it must not reach the loggers, which write through it.
const GuardReporter kWriterReporter{&WriterFailure, &WriterSlow};

}  // namespace

std::int32_t EngineDebuggerWriter::Log(LogLevel level, const std::string& text) {
    return GuardRun(kWriterReporter, "Log", TivraConstants::Fail, [&] {
        switch (level) {
            case LogLevel::Verbose:
            case LogLevel::Log:
            case LogLevel::Debug:
                engine::Console::Log(text);
                break;
            case LogLevel::Warning:
                engine::Console::LogWarning(text);
                break;
            case LogLevel::Error:
            case LogLevel::Assert:
                engine::Console::LogError(text);
                break;
            // A level with no console call of its own writes nothing and still answers Success,
            // because Fail is left for a caught exception.
            default:
                break;
        }
        return TivraConstants::Success;
    });
}

// The console is told a kind, not a level, so levels that map to one kind share the setting: a
// mode set for Debug also covers Verbose.
void EngineDebuggerWriter::SetStackTraceLogType(LogLevel level, engine::StackTraceMode mode) {
    engine::Console::SetStackTraceMode(LogLevelMethods::ToLogType(level), mode);
}

}  // namespace TivraModule
