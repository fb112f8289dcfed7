#pragma once
// The platform logger of the game's own code and the platform modules: plain lines,
// warnings, errors with stack traces, errors carrying a failure object, critical lines and
// slow-call warnings. Lines are written locally when their level reaches the current level;
// warnings, errors and critical lines are also forwarded to the listeners (the crash
// reporter) once the start-up gate allows it, whatever the level.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Console.h"
#include "foundation/diagnostics/AtomicEvent.h"
#include "foundation/diagnostics/DebuggerPorts.h"
#include "foundation/diagnostics/LogLevel.h"
#include "foundation/diagnostics/LogValue.h"

namespace TivraModule {

class TivraLogger {
  public:
    static constexpr const char* WarningPrefix = "[WARNING]_";
    static constexpr const char* ErrorPrefix = "[ERROR]_";
    static constexpr const char* CriticalPrefix = "[CRITICAL]_";

    using AllowedLogEvent = AtomicEvent<LogLevel, const std::string&>;
    using AllowedLogWithExceptionEvent = AtomicEvent<LogLevel, const std::string&, const std::exception&>;

    // Every log operation answers a status code (TivraConstants).
    // prefix + text at Log; never forwarded.
    static std::int32_t Log(std::string_view text);
    // prefix + "[WARNING]_" + text + "\n" at Warning, forwarded as it is. A listener's
    // failure passes to the caller.
    static std::int32_t LogWarning(std::string_view text);
    // prefix + "[ERROR]_" + text + "\n" + the stack trace (2 lines cut) at Error, forwarded.
    static std::int32_t LogError(std::string_view text);
    // A failure to read the game's own packaged files or saved data: prefix + "[ERROR]_" + text
    // through the console's data-failure line, which reaches stderr whatever the level, and
    // forwarded like an error.
    static std::int32_t LogDataFailure(std::string_view text);
    // prefix + the failure's full text at Error; forwarded with the failure object (the line
    // is the bare prefix when the level does not admit Error). Fail if anything escapes.
    static std::int32_t LogError(const std::exception& failure);
    // A leading failure object is split off; the rest go to the critical-log sender and
    // make the line prefix + "[CRITICAL]_" + values joined by ", " + "\n" + the full call
    // stack, written and forwarded at Error. Fail if anything escapes.
    template <typename... Values>
    static std::int32_t Critical(Values&&... values) {
        return CriticalValues(std::vector<LogValue>{LogValue(std::forward<Values>(values))...});
    }
    static std::int32_t CriticalValues(std::vector<LogValue> values);
    // "[Profiler]" + caller + " took " + t + "s exceeded (10s)" through LogWarning when more
    // than 10 seconds passed since startTime.
    static std::int32_t LogProfiling(float startTime, std::string_view caller);
    // prefix + text at Warning when the level reaches the current one and the category is
    // allowed (the set is empty, so never); Fail when filtered. Never forwarded.
    static std::int32_t LogWithCategory(std::string_view category, LogLevel level, std::string_view text);
    static bool IsAllowedCategory(std::string_view category);

    static void SetCurrentLogLevel(LogLevel level);
    static LogLevel CurrentLogLevel();
    // Setting it switches the engine console on or off with it, then sets the level: Log
    // when on, Silent when off.
    static bool EnableLocalLog();
    static void SetEnableLocalLog(bool enable);
    // Setting the gate also initialises: level from the switch, empty category set.
    static std::shared_ptr<IDebuggerInitializer> DebuggerInitializer();
    static void SetDebuggerInitializer(std::shared_ptr<IDebuggerInitializer> gate);
    static void SetStackTraceLogType(LogLevel level, engine::StackTraceMode mode);

    static AllowedLogEvent& OnSendAllowedLog();
    static AllowedLogWithExceptionEvent& OnSendAllowedLogWithException();

    // Forwards through the gate: Fail without a gate or while it answers blocked.
    static std::int32_t InvokeSendAllowedLog(LogLevel level, const std::string& text);
    static std::int32_t InvokeSendAllowedLog(LogLevel level, const std::string& text,
                                             const std::exception& failure);

    // The main thread is the one that called OnRuntimeMethodLoad (before the splash screen);
    // -1 until then, and every caller counts as another thread.
    static int MainThreadId();
    static void OnRuntimeMethodLoad();
    static bool IsMainThread();
    static std::string GetLogPrefix();
    static std::string BuildStackTrace(int skipLine);

    // Back to the state at class load (tests).
    static void ResetForTests();
};

}  // namespace TivraModule
