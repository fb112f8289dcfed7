/*
 * Turns log calls into prefixed lines with two independent outlets: local output, filtered by
 * level, and the two listener events, raised only while the gate is open. Plain and category lines
 * use the first outlet alone. The settings, the gate, the main-thread id and the events sit in one
 * process-wide state that the static methods share, so a change through one setter affects logging
 * on every thread. A start-up hook records the main thread before the splash screen.
 */
#include "foundation/diagnostics/TivraLogger.h"

#include "engine/core/Console.h"
#include "engine/core/Startup.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/AnalyticsPorts.h"
#include "foundation/diagnostics/LoggerCore.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraTime.h"

namespace TivraModule {
namespace {

struct LoggerState {
    LoggerCore core;
    TivraLogger::AllowedLogEvent onSendAllowedLog;
    TivraLogger::AllowedLogWithExceptionEvent onSendAllowedLogWithException;
};

LoggerState& S() {
    // The static local registers the reset once, on the first access to the state.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::TivraLogger", &TivraLogger::ResetForTests);
    static auto* state = new LoggerState();  // never destroyed: logging may happen during exit
    return *state;
}

// The texts "a", "" and "b" give "a, , b": an empty value keeps its place in the line. No values
// give "".
std::string JoinValues(const std::vector<LogValue>& values) {
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0) joined += ", ";
        joined += values[i].TextOrEmpty();
    }
    return joined;
}

void RecordMainThreadAtStartup() {
    TivraLogger::OnRuntimeMethodLoad();
}

}  // namespace

// The thread that runs this hook becomes the main thread, both for IsMainThread and for
// TivraTime's per-frame cache.
ENGINE_STARTUP_HOOK(BeforeSplashScreen, RecordMainThreadAtStartup);

std::int32_t TivraLogger::Log(std::string_view text) {
    S().core.Write(LogLevel::Log, S().core.Prefix() + std::string(text));
    return TivraConstants::Success;
}

std::int32_t TivraLogger::LogWarning(std::string_view text) {
    std::string line = S().core.Prefix() + WarningPrefix + std::string(text) + "\n";
    S().core.Write(LogLevel::Warning, line);
    // Runs even when the level kept the line from being written. The forwarding status is dropped,
    // so Success does not mean that a listener was reached.
    InvokeSendAllowedLog(LogLevel::Warning, line);
    return TivraConstants::Success;
}

std::int32_t TivraLogger::LogError(std::string_view text) {
    // The trace is built before the level is consulted because the listeners receive it too, so
    // each call costs a stack capture even when local logging is silent.
    std::string line = S().core.Prefix() + ErrorPrefix + std::string(text) + "\n" + BuildStackTrace(2);
    S().core.Write(LogLevel::Error, line);
    InvokeSendAllowedLog(LogLevel::Error, line);
    return TivraConstants::Success;
}

std::int32_t TivraLogger::LogDataFailure(std::string_view text) {
    std::string line = S().core.Prefix() + ErrorPrefix + std::string(text);
    engine::Console::LogDataFailure(line);
    InvokeSendAllowedLog(LogLevel::Error, line);
    return TivraConstants::Success;
}

std::int32_t TivraLogger::LogError(const std::exception& failure) {
    try {
        std::string line = S().core.Prefix();
        // The full text is built only when it will be written.
        if (S().core.Admits(LogLevel::Error)) {
            line += FailureText(failure);
            S().core.Write(LogLevel::Error, line);
        }
        InvokeSendAllowedLog(LogLevel::Error, line, failure);
        return TivraConstants::Success;
    } catch (...) {
        // A throwing listener also ends here, so a caller already handling a failure gets a status
        // code and not a second exception.
        return TivraConstants::Fail;
    }
}

std::int32_t TivraLogger::CriticalValues(std::vector<LogValue> values) {
    try {
        std::exception_ptr failure;
        // Only the first value is examined; a failure object further back stays among the ordinary
        // values.
        if (!values.empty() && values.front().IsFailure()) {
            failure = values.front().Failure();
            // The pointer is taken before the erase destroys the value that held it. The sender
            // and the joined text then see only the rest: a failure followed by "a" yields just
            // "a".
            values.erase(values.begin());
        }
        CriticalLogSender::SendCriticalLog(values);
        std::string line = S().core.Prefix() + CriticalPrefix + JoinValues(values) + "\n" +
                           engine::Console::StackTrace(false, 0);
        S().core.Write(LogLevel::Error, line);
        if (failure) {
            try {
                // Rethrowing is how an exception_ptr yields the std::exception reference the event
                // needs. An object not derived from std::exception passes this handler and reaches
                // the outer catch: the line is already written, but the answer is Fail.
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                InvokeSendAllowedLog(LogLevel::Error, line, e);
            }
        } else {
            InvokeSendAllowedLog(LogLevel::Error, line);
        }
        return TivraConstants::Success;
    } catch (...) {
        return TivraConstants::Fail;
    }
}

std::int32_t TivraLogger::LogProfiling(float startTime, std::string_view caller) {
    try {
        // startTime must be an earlier TivraTime::UnscaledTime reading, since both ends have to
        // come from the same pausable clock. A start of 2 and a reading of 12.5 give 10.5 and a
        // warning; exactly 10 gives none.
        float elapsed = TivraTime::UnscaledTime() - startTime;
        if (elapsed > 10.0f) {
            LogWarning("[Profiler]" + std::string(caller) + " took " + FloatText(elapsed) + "s " +
                       "exceeded (10s)");
        }
    } catch (const std::exception& e) {
        LogWarning("LogProfiling Exception" + FailureText(e));
    }
    return TivraConstants::Success;
}

std::int32_t TivraLogger::LogWithCategory(std::string_view category, LogLevel level, std::string_view text) {
    auto& core = S().core;
    // The level passed in only filters; the line itself is written as Warning. That is why Warning
    // must be admitted as well, and a line refused at that point answers Fail.
    if (!LogLevelMethods::Admits(core.level.load(), level) || !core.IsAllowedCategory(category) ||
        !core.Admits(LogLevel::Warning)) {
        return TivraConstants::Fail;
    }
    core.Write(LogLevel::Warning, core.Prefix() + std::string(text));
    return TivraConstants::Success;
}

bool TivraLogger::IsAllowedCategory(std::string_view category) {
    return S().core.IsAllowedCategory(category);
}

void TivraLogger::SetCurrentLogLevel(LogLevel level) {
    S().core.level.store(level);
}
LogLevel TivraLogger::CurrentLogLevel() {
    return S().core.level.load();
}

bool TivraLogger::EnableLocalLog() {
    return S().core.enableLocalLog.load();
}

void TivraLogger::SetEnableLocalLog(bool enable) {
    S().core.enableLocalLog.store(enable);
    engine::Console::SetEnabled(enable);
    // Unconditional: a level chosen earlier through SetCurrentLogLevel is overwritten, even if the
    // switch keeps its value.
    S().core.level.store(enable ? LogLevel::Log : LogLevel::Silent);
}

std::shared_ptr<IDebuggerInitializer> TivraLogger::DebuggerInitializer() {
    return S().core.gate.load();
}

void TivraLogger::SetDebuggerInitializer(std::shared_ptr<IDebuggerInitializer> gate) {
    S().core.gate.store(std::move(gate));
    // The level is derived again from the switch, so setting a gate also discards a level chosen
    // through SetCurrentLogLevel.
    S().core.level.store(S().core.enableLocalLog.load() ? LogLevel::Log : LogLevel::Silent);
    S().core.LoadCategories();
}

void TivraLogger::SetStackTraceLogType(LogLevel level, engine::StackTraceMode mode) {
    // One local copy is both tested and used, so replacing the writer meanwhile cannot turn it
    // null in between. Without a writer the setting is dropped, not kept for a later one.
    auto writer = S().core.writer.load();
    if (writer) writer->SetStackTraceLogType(level, mode);
}

TivraLogger::AllowedLogEvent& TivraLogger::OnSendAllowedLog() {
    return S().onSendAllowedLog;
}

TivraLogger::AllowedLogWithExceptionEvent& TivraLogger::OnSendAllowedLogWithException() {
    return S().onSendAllowedLogWithException;
}

std::int32_t TivraLogger::InvokeSendAllowedLog(LogLevel level, const std::string& text) {
    // A line refused here is not queued, so listeners do not get it when the gate opens later.
    if (!S().core.GateOpen()) return TivraConstants::Fail;
    S().onSendAllowedLog.Raise(level, text);
    return TivraConstants::Success;
}

std::int32_t TivraLogger::InvokeSendAllowedLog(LogLevel level, const std::string& text,
                                               const std::exception& failure) {
    if (!S().core.GateOpen()) return TivraConstants::Fail;
    // This is a separate event: a listener subscribed only to OnSendAllowedLog does not hear of
    // errors that carry a failure object.
    S().onSendAllowedLogWithException.Raise(level, text, failure);
    return TivraConstants::Success;
}

int TivraLogger::MainThreadId() {
    return S().core.mainThreadId.load();
}
void TivraLogger::OnRuntimeMethodLoad() {
    S().core.RecordMainThread();
}
bool TivraLogger::IsMainThread() {
    return S().core.IsMainThread();
}
std::string TivraLogger::GetLogPrefix() {
    return S().core.Prefix();
}

std::string TivraLogger::BuildStackTrace(int skipLine) {
    return CutStackTraceLines(engine::Console::StackTrace(true, 0), skipLine);
}

void TivraLogger::ResetForTests() {
    S().core.Reset();
    // Subscriptions go too, so a test that listens must subscribe again after a reset.
    S().onSendAllowedLog.Clear();
    S().onSendAllowedLogWithException.Clear();
}

}  // namespace TivraModule
