#pragma once
// The engine console: every log line of the process goes through here. Thread-safe;
// the log-message event is raised on the thread that logged.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Event.h"

namespace engine {

enum class LogType { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };
enum class StackTraceMode { None = 0, ScriptOnly = 1, Full = 2 };

const char* LogTypeName(LogType type);

class Console {
  public:
    using Listener =
        std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;
    using StackTraceProvider = std::function<std::string(bool scriptOnly, int skipFrames)>;

    static void Log(std::string_view message);
    static void LogWarning(std::string_view message);
    static void LogError(std::string_view message);
    static void LogAssertion(std::string_view message);
    static void LogException(std::string_view message);
    static void Write(LogType type, std::string_view message);
    // A failure to read the game's own packaged files or its saved data: an error line with no
    // stack trace that reaches stderr even while the console is switched off (the log level turns
    // it off), so damaged data never fails silently. Listeners get it only while the console is on.
    // A line already written is not written again (until ForgetDataFailures or Reset).
    static void LogDataFailure(std::string_view message);
    static void ForgetDataFailures();

    // Per kind: whether a stack trace is attached to the line and its listeners.
    static void SetStackTraceMode(LogType type, StackTraceMode mode);
    static StackTraceMode GetStackTraceMode(LogType type);

    // The console's own switch: when off, nothing is written and no listener is raised.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    // Writing to stderr can be switched off (tests keep listeners, lose the noise).
    static void SetEchoToStderr(bool echo);

    // Raised on any thread. Returns a token for RemoveListener.
    static EventToken AddListener(Listener listener);
    static void RemoveListener(EventToken token);

    // The current call's stack trace as text; replaceable for tests.
    static std::string StackTrace(bool scriptOnly = true, int skipFrames = 0);
    static void SetStackTraceProvider(StackTraceProvider provider);  // empty: the default backtrace()

    // Back to defaults (tests).
    static void Reset();
};

}  // namespace engine
