#pragma once
// The module logger of the utility and UI modules. Lines are written locally when their
// level reaches the current level; warnings, errors, assertions and critical lines are
// forwarded to the listeners as their bare text once the start-up gate allows it. Its log
// operations swallow their own failures (answering Fail), so a logger never logs about itself.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/Object.h"
#include "foundation/diagnostics/AtomicEvent.h"
#include "foundation/diagnostics/DebuggerPorts.h"
#include "foundation/diagnostics/LogLevel.h"
#include "foundation/diagnostics/LogValue.h"

namespace TivraModule {

class Debugger {
  public:
    static constexpr const char* WarningPrefix = "[WARNING]_";
    using AllowedLogEvent = AtomicEvent<LogLevel, const std::string&>;

    // prefix + text at the level; Success also when filtered.
    static std::int32_t Log(LogLevel level, std::string_view text);
    static std::int32_t Log(std::string_view text) { return Log(LogLevel::Verbose, text); }
    static std::int32_t Verbose(std::string_view text) { return Log(LogLevel::Verbose, text); }
    static std::int32_t Debug(std::string_view text) { return Log(LogLevel::Debug, text); }
    static std::int32_t Info(std::string_view text) { return Log(LogLevel::Info, text); }
    // Written with the prefix; forwarded as the bare text.
    static std::int32_t Warning(std::string_view text);
    static std::int32_t LogWarning(std::string_view text) { return Warning(text); }
    static std::int32_t Error(std::string_view text);
    static std::int32_t LogError(std::string_view text) { return Error(text); }
    // Values joined by ", " at Critical (which the engine writer shows nowhere), the values to
    // the critical-log sender, then joined + "\n" + the full call stack forwarded at Error.
    template <typename... Values>
    static std::int32_t Critical(Values&&... values) {
        return CriticalValues(std::vector<LogValue>{LogValue(std::forward<Values>(values))...});
    }
    static std::int32_t CriticalValues(const std::vector<LogValue>& values);
    // On a false condition: "[WARNING]_" + the text with blanks as "_" + "\n" + the stack
    // trace (2 lines cut), without the thread prefix, written and forwarded at Assert.
    static std::int32_t Assert(bool condition, std::string_view text);
    // Assert(false, ...) of "{file}.{method}(L:{line}) {message}", the file without folder
    // and extension. TIVRA_DEBUGGER_ASSERT(message) fills in the place.
    static std::int32_t Assert(std::string_view message, std::string_view methodName,
                               std::string_view filePath, int lineNumber);
    // Writes and forwards a prepared line at Assert, unchanged.
    static std::int32_t LogAssert(std::string_view line);
    // Log(level, text) when the level reaches the current one and the category is allowed
    // (never: the set is empty); Fail otherwise.
    static std::int32_t LogWithCategory(std::string_view category, LogLevel level, std::string_view text);
    static std::int32_t InvokeSendAllowedLog(LogLevel level, const std::string& text);

    static std::int32_t SetCurrentLogLevel(LogLevel level);
    static LogLevel CurrentLogLevel();
    // Setting it sets the level: Verbose when on, Silent when off.
    static bool EnableLocalLog();
    static void SetEnableLocalLog(bool enable);
    // Setting the gate also initialises (two "[Debugger]" lines on the engine console).
    static std::shared_ptr<IDebuggerInitializer> DebuggerInitializer();
    static void SetDebuggerInitializer(std::shared_ptr<IDebuggerInitializer> gate);
    static std::int32_t Initialize();
    static std::int32_t InitializeCategories();

    // Subscribes to the engine's console-message event (raised on any thread). A null
    // handler writes the invalid-handle error and answers Fail.
    static std::int32_t RegisterLogCallback(engine::Console::Listener handler,
                                            engine::EventToken* token = nullptr);
    static std::int32_t OnLogCallbackHandler(const std::string& text, const std::string& stackTrace,
                                             engine::LogType kind);
    static void AssertInspector(const engine::Object* component);
    static std::int32_t SetStackTraceLogType(LogLevel level, engine::StackTraceMode mode);

    static AllowedLogEvent& OnSendAllowedLog();

    // Records the calling thread as this logger's main thread (before the splash screen).
    static std::int32_t OnRuntimeMethodLoad();
    static int MainThreadId();
    static std::string GetLogPrefix();
    static std::string BuildStackTrace(int skipLine);

    // Back to the state at class load (tests).
    static void ResetForTests();
};

}  // namespace TivraModule

#define TIVRA_DEBUGGER_ASSERT(message) \
    ::TivraModule::Debugger::Assert((message), __func__, __FILE__, __LINE__)
