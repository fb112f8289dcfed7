/*
 * Keeps one shared logger state, a LoggerCore and a listener event, behind static methods. A
 * warning or error takes two independent paths: Log writes it when the core admits its level, and
 * InvokeSendAllowedLog raises it to the listeners when the core's gate is open, so a line filtered
 * locally can still be forwarded. Setting the gate runs Initialize, which derives the level from
 * the local-log flag and loads the categories. Log operations swallow exceptions, while most
 * set-up operations run in operation guards.
 */
#include "foundation/diagnostics/Debugger.h"

#include <fmt/format.h>

#include "engine/core/Startup.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/AnalyticsPorts.h"
#include "foundation/diagnostics/LoggerCore.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace TivraModule {
namespace {

struct DebuggerState {
    LoggerCore core;
    Debugger::AllowedLogEvent onSendAllowedLog;
};

DebuggerState& S() {
    // A local static is initialised once even when threads race, so the reset is registered a
    // single time, on first use of the state.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::Debugger", &Debugger::ResetForTests);
    static auto* state = new DebuggerState();  // never destroyed: logging may happen during exit
    return *state;
}

// The log operations' own catch-all: a failure is swallowed and answered with Fail.
template <typename F>
std::int32_t Swallow(F&& body) {
    try {
        return body();
    } catch (...) {
        return TivraConstants::Fail;
    }
}

// Both kinds of slash count as separators. "src/Panel.view.cpp" first loses its folder and then
// its last extension, giving "Panel.view". Cutting the folder first keeps a dot in a folder name
// from being taken for the start of the extension.
std::string FileNameWithoutExtension(std::string_view path) {
    auto slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    auto dot = path.find_last_of('.');
    if (dot != std::string_view::npos) path = path.substr(0, dot);
    return std::string(path);
}

void RecordMainThreadAtStartup() {
    Debugger::OnRuntimeMethodLoad();
}

}  // namespace

ENGINE_STARTUP_HOOK(BeforeSplashScreen, RecordMainThreadAtStartup);

std::int32_t Debugger::Log(LogLevel level, std::string_view text) {
    return Swallow([&] {
        // The level is tested before the prefix and text are joined, so a filtered line costs no
        // string building.
        if (S().core.Admits(level)) S().core.Write(level, GetLogPrefix() + std::string(text));
        return TivraConstants::Success;
    });
}

std::int32_t Debugger::Warning(std::string_view text) {
    return Swallow([&] {
        // The status of both steps is dropped, so Success does not tell whether the line was
        // written or forwarded.
        Log(LogLevel::Warning, text);
        InvokeSendAllowedLog(LogLevel::Warning, std::string(text));
        return TivraConstants::Success;
    });
}

std::int32_t Debugger::Error(std::string_view text) {
    return Swallow([&] {
        Log(LogLevel::Error, text);
        InvokeSendAllowedLog(LogLevel::Error, std::string(text));
        return TivraConstants::Success;
    });
}

std::int32_t Debugger::CriticalValues(const std::vector<LogValue>& values) {
    return Swallow([&] {
        std::string joined;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The separator goes before each value but the first: a, b and c give "a, b, c", and
            // an empty list gives an empty text.
            if (i > 0) joined += ", ";
            joined += values[i].TextOrEmpty();
        }
        Log(LogLevel::Critical, joined);
        // The sender gets the separate values, not the joined text. If it throws, the operation
        // ends here with Fail and the listeners are not told.
        CriticalLogSender::SendCriticalLog(values);
        InvokeSendAllowedLog(LogLevel::Error, joined + "\n" + engine::Console::StackTrace(false, 0));
        return TivraConstants::Success;
    });
}

std::int32_t Debugger::Assert(bool condition, std::string_view text) {
    return Swallow([&] {
        if (condition) return TivraConstants::Success;
        // This line goes straight to the core's Write, without the Admits test and the prefix that
        // Log applies. The text "disk full" becomes "[WARNING]_disk_full", followed by the trace
        // on the next lines.
        std::string line = std::string(WarningPrefix) + UnderscoreBlanks(text) + "\n" + BuildStackTrace(2);
        S().core.Write(LogLevel::Assert, line);
        InvokeSendAllowedLog(LogLevel::Assert, line);
        return TivraConstants::Success;
    });
}

std::int32_t Debugger::Assert(std::string_view message, std::string_view methodName,
                              std::string_view filePath, int lineNumber) {
    return Swallow([&] {
        return Assert(false, fmt::format("{}.{}(L:{}) {}", FileNameWithoutExtension(filePath), methodName,
                                         lineNumber, message));
    });
}

std::int32_t Debugger::LogAssert(std::string_view line) {
    return Swallow([&] {
        std::string text(line);
        S().core.Write(LogLevel::Assert, text);
        InvokeSendAllowedLog(LogLevel::Assert, text);
        return TivraConstants::Success;
    });
}

std::int32_t Debugger::LogWithCategory(std::string_view category, LogLevel level, std::string_view text) {
    return Swallow([&] {
        // The level is tested here as well because Log answers Success for a filtered line, while
        // this method must answer Fail.
        if (!S().core.Admits(level) || !S().core.IsAllowedCategory(category)) return TivraConstants::Fail;
        return Log(level, text);
    });
}

std::int32_t Debugger::InvokeSendAllowedLog(LogLevel level, const std::string& text) {
    return Swallow([&] {
        // Lines that arrive while the gate is closed are dropped, not kept for later.
        if (!S().core.GateOpen()) return TivraConstants::Fail;
        // Listeners run on the logging thread, so a slow one delays the caller. If one throws, the
        // rest are skipped and Swallow answers Fail.
        S().onSendAllowedLog.Raise(level, text);
        return TivraConstants::Success;
    });
}

std::int32_t Debugger::SetCurrentLogLevel(LogLevel level) {
    return GuardRun(GuardStyle::WarningOnlyPlatform, "SetCurrentLogLevel", TivraConstants::Fail, [&] {
        S().core.level.store(level);
        return TivraConstants::Success;
    });
}

LogLevel Debugger::CurrentLogLevel() {
    return S().core.level.load();
}

bool Debugger::EnableLocalLog() {
    return S().core.enableLocalLog.load();
}

void Debugger::SetEnableLocalLog(bool enable) {
    S().core.enableLocalLog.store(enable);
    SetCurrentLogLevel(enable ? LogLevel::Verbose : LogLevel::Silent);
}

std::shared_ptr<IDebuggerInitializer> Debugger::DebuggerInitializer() {
    return S().core.gate.load();
}

// Every call runs Initialize again, even for the same gate or a null one.
void Debugger::SetDebuggerInitializer(std::shared_ptr<IDebuggerInitializer> gate) {
    S().core.gate.store(std::move(gate));
    Initialize();
}

std::int32_t Debugger::Initialize() {
    return GuardRun(GuardStyle::WarningOnlyPlatform, "Initialize", TivraConstants::Fail, [&] {
        engine::Console::Log("[Debugger] Initializing...");
        // Catch part only, as the level's set-up cannot take long.
        GuardCatch(GuardStyle::WarningOnlyPlatform, TivraConstants::Fail, [&] {
            // The level comes from the flag alone, so one chosen earlier through
            // SetCurrentLogLevel, such as Info, is replaced by Verbose or Silent.
            SetCurrentLogLevel(S().core.enableLocalLog.load() ? LogLevel::Verbose : LogLevel::Silent);
            return TivraConstants::Success;
        });
        engine::Console::Log("[Debugger] Initialized with LogLevel: " +
                             LogLevelMethods::Name(CurrentLogLevel()));
        InitializeCategories();
        return TivraConstants::Success;
    });
}

std::int32_t Debugger::InitializeCategories() {
    return GuardRun(GuardStyle::WarningOnlyPlatform, "InitializeCategories", TivraConstants::Fail, [&] {
        S().core.LoadCategories();
        return TivraConstants::Success;
    });
}

std::int32_t Debugger::RegisterLogCallback(engine::Console::Listener handler, engine::EventToken* token) {
    return GuardRun(GuardStyle::WarningOnlyPlatform, "RegisterLogCallback", TivraConstants::Fail, [&] {
        if (!handler) {
            engine::Console::LogError(
                "Korvane.Diagnostics.Debugger.Application::RegisterLogCallback - invalid handle");
            return TivraConstants::Fail;
        }
        // The token is written only after the listener is added; with a null handler the caller's
        // variable stays untouched. Passing no token pointer is allowed.
        auto added = engine::Console::AddListener(std::move(handler));
        if (token != nullptr) *token = added;
        return TivraConstants::Success;
    });
}

std::int32_t Debugger::OnLogCallbackHandler(const std::string&, const std::string&, engine::LogType kind) {
    return GuardRun(GuardStyle::WarningOnlyPlatform, "OnLogCallbackHandler", TivraConstants::Fail, [&] {
        (void)LogLevelMethods::FromLogType(kind);
        return TivraConstants::Success;
    });
}

void Debugger::AssertInspector(const engine::Object*) {}

std::int32_t Debugger::SetStackTraceLogType(LogLevel level, engine::StackTraceMode mode) {
    return GuardRun(GuardStyle::WarningOnlyPlatform, "SetStackTraceLogType", TivraConstants::Fail, [&] {
        // One load serves both the test and the call, so a writer swapped meanwhile cannot turn
        // null in between. Without a writer nothing is set and the answer is still Success.
        auto writer = S().core.writer.load();
        if (writer) writer->SetStackTraceLogType(level, mode);
        return TivraConstants::Success;
    });
}

Debugger::AllowedLogEvent& Debugger::OnSendAllowedLog() {
    return S().onSendAllowedLog;
}

std::int32_t Debugger::OnRuntimeMethodLoad() {
    return GuardRun(GuardStyle::WarningOnlyPlatform, "OnRuntimeMethodLoad", TivraConstants::Fail, [&] {
        S().core.RecordMainThread();
        return TivraConstants::Success;
    });
}

int Debugger::MainThreadId() {
    return S().core.mainThreadId.load();
}

std::string Debugger::GetLogPrefix() {
    // If the prefix cannot be built the fallback is empty, so Log still writes the bare text.
    return GuardCatch(GuardStyle::WarningOnlyPlatform, std::string(), [&] { return S().core.Prefix(); });
}

std::string Debugger::BuildStackTrace(int skipLine) {
    // A failure here gives an empty trace, so Assert still writes its message.
    return GuardCatch(GuardStyle::WarningOnlyPlatform, std::string(),
                      [&] { return CutStackTraceLines(engine::Console::StackTrace(true, 0), skipLine); });
}

void Debugger::ResetForTests() {
    S().core.Reset();
    // Clear drops all listeners but does not restart the token count, so a token kept from before
    // the reset cannot match a listener added later.
    S().onSendAllowedLog.Clear();
}

}  // namespace TivraModule
