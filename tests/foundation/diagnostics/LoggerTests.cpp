// The two loggers: level gating, line formats, thread prefixes and forwarding through the
// start-up gate.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Console.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/EngineDebuggerWriter.h"
#include "foundation/diagnostics/LoggerCore.h"
#include "foundation/diagnostics/ManagedThread.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using engine::LogType;
using TivraModule::Debugger;
using TivraModule::LogLevel;
using TivraModule::LogLevelMethods;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

// Drives the two static loggers, TivraLogger and Debugger, and compares what reaches the console
// with what reaches the recording reporter and sender. A call has two separate outlets: the
// current level governs the console, while the installed gate governs forwarding, so a silenced
// logger can still forward. Levels, gates and listeners are static, which is why the tests set the
// level or install the doubles before logging. The trace has three frames so that cutting the
// logger's two leaves exactly "frame2\n" in the expected texts.
constexpr const char* kTrace = "frame0\nframe1\nframe2\n";

class LoggerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fixed trace makes error and assert texts comparable in full; a real one would change
        // with each build.
        engine::Console::SetStackTraceProvider([](bool, int) { return std::string(kTrace); });
        sandbox.RecordMainThread();
    }
    // The provider belongs to the console, not to the fixture, so it is removed here to keep the
    // fixed trace out of later tests.
    void TearDown() override { engine::Console::SetStackTraceProvider(nullptr); }

    testing_support::FramePump pump;
    foundation_doubles::LoggerSandbox sandbox;
    testing_support::CapturingConsole console;
};

std::string WorkerPrefix() {
    std::string prefix;
    // The thread is joined before the string is read, so the capture by reference needs no lock.
    std::thread([&] { prefix = "T" + std::to_string(TivraModule::ManagedThread::CurrentId()) + "|"; }).join();
    return prefix;
}

TEST(LogLevelTable, MapsLevelsAndKinds) {
    struct Row {
        LogLevel level;
        LogType kind;
        char prefix;
    };
    const Row rows[] = {
        {LogLevel::Verbose, LogType::Log, 'V'}, {LogLevel::Log, LogType::Log, 'L'},
        {LogLevel::Debug, LogType::Log, 'D'},   {LogLevel::Warning, LogType::Warning, 'W'},
        {LogLevel::Error, LogType::Error, 'E'}, {LogLevel::Info, LogType::Log, 'I'},
        {LogLevel::Assert, LogType::Log, 'A'},  {LogLevel::Critical, LogType::Log, 'C'},
        {LogLevel::Silent, LogType::Log, 'S'},
    };
    for (auto& row : rows) {
        EXPECT_EQ(LogLevelMethods::ToLogType(row.level), row.kind) << LogLevelMethods::Name(row.level);
        EXPECT_EQ(LogLevelMethods::ToPrefix(row.level), row.prefix);
    }
    // The way back is not an inverse: the Assert and Exception kinds both become the level Log.
    EXPECT_EQ(LogLevelMethods::FromLogType(LogType::Error), LogLevel::Error);
    EXPECT_EQ(LogLevelMethods::FromLogType(LogType::Warning), LogLevel::Warning);
    EXPECT_EQ(LogLevelMethods::FromLogType(LogType::Assert), LogLevel::Log);
    EXPECT_EQ(LogLevelMethods::FromLogType(LogType::Exception), LogLevel::Log);
}

TEST(LogLevelTable, SilentLetsOnlySilentThrough) {
    // The first argument is the current level and the second the line's own. A line passes when it
    // ranks at least as high, so Assert fails against Critical, and Silent passes against Silent.
    EXPECT_TRUE(LogLevelMethods::Admits(LogLevel::Error, LogLevel::Info));  // Info ranks above Error
    EXPECT_FALSE(LogLevelMethods::Admits(LogLevel::Critical, LogLevel::Assert));
    EXPECT_FALSE(LogLevelMethods::Admits(LogLevel::Silent, LogLevel::Critical));
    EXPECT_TRUE(LogLevelMethods::Admits(LogLevel::Silent, LogLevel::Silent));
}

TEST(EngineDebuggerWriterTest, RoutesLevelsToConsoleOutputs) {
    engine::Console::Reset();
    testing_support::CapturingConsole console;
    TivraModule::EngineDebuggerWriter writer;
    // The cast value lies outside the named levels and must still return Success without a line in
    // the three outputs checked.
    const LogLevel levels[] = {LogLevel::Verbose,        LogLevel::Log,      LogLevel::Debug,
                               LogLevel::Warning,        LogLevel::Error,    LogLevel::Info,
                               LogLevel::Assert,         LogLevel::Critical, LogLevel::Silent,
                               static_cast<LogLevel>(-1)};
    for (auto level : levels)
        EXPECT_EQ(writer.Log(level, LogLevelMethods::Name(level)), TivraConstants::Success);
    EXPECT_EQ(console.Messages(LogType::Log), (std::vector<std::string>{"Verbose", "Log", "Debug"}));
    EXPECT_EQ(console.Messages(LogType::Warning), (std::vector<std::string>{"Warning"}));
    // Assert goes to the error output here although ToLogType maps it to the Log kind. Info,
    // Critical and Silent show up in none of the three lists.
    EXPECT_EQ(console.Messages(LogType::Error), (std::vector<std::string>{"Error", "Assert"}));
}

TEST_F(LoggerTest, TivraLoggerWritesOnlyLevelsReachingTheCurrentOne) {
    struct Row {
        LogLevel current;
        bool log, warning, error;
    };
    // Info ranks above Error, so choosing it as the current level hides even errors, just as
    // Silent does.
    const Row rows[] = {
        {LogLevel::Verbose, true, true, true},  {LogLevel::Log, true, true, true},
        {LogLevel::Warning, false, true, true}, {LogLevel::Error, false, false, true},
        {LogLevel::Info, false, false, false},  {LogLevel::Silent, false, false, false},
    };
    for (auto& row : rows) {
        // Captured lines pile up across rows, so without this the counts of one would fail from
        // the second row on.
        console.Clear();
        TivraLogger::SetCurrentLogLevel(row.current);
        TivraLogger::Log("plain");
        TivraLogger::LogWarning("warn");
        TivraLogger::LogError("err");
        SCOPED_TRACE(LogLevelMethods::Name(row.current));
        EXPECT_EQ(console.Count(LogType::Log), row.log ? 1u : 0u);
        EXPECT_EQ(console.Count(LogType::Warning), row.warning ? 1u : 0u);
        EXPECT_EQ(console.Count(LogType::Error), row.error ? 1u : 0u);
    }
}

TEST_F(LoggerTest, LinesCarryFramePrefixOnMainThreadAndThreadIdElsewhere) {
    // Three pumped frames give the number in "M|3|"; a prefix that ignored the frame count would
    // still read 0.
    pump.Frames(3);
    TivraLogger::LogWarning("x");
    TivraLogger::LogError("y");
    TivraLogger::Log("z");
    std::string worker;
    std::thread([&] {
        // The id has to be taken inside the thread that logs, since it belongs to that thread. The
        // join makes the string readable afterwards.
        worker = "T" + std::to_string(TivraModule::ManagedThread::CurrentId()) + "|";
        TivraLogger::Log("w");
        Debugger::Debug("d");
    }).join();
    // Warnings and errors get a tag and a line break after the text, while the plain line "z"
    // below has neither.
    EXPECT_EQ(console.Messages(LogType::Warning), (std::vector<std::string>{"M|3|[WARNING]_x\n"}));
    // The stack trace loses the logger's own two frames.
    EXPECT_EQ(console.Messages(LogType::Error), (std::vector<std::string>{"M|3|[ERROR]_y\nframe2\n"}));
    EXPECT_EQ(console.Messages(LogType::Log),
              (std::vector<std::string>{"M|3|z", worker + "w", worker + "d"}));
}

TEST_F(LoggerTest, BeforeTheMainThreadIsRecordedEveryLineCarriesTheThreadId) {
    // Resetting both loggers undoes the RecordMainThread call from SetUp, so this thread is
    // treated like any other.
    TivraLogger::ResetForTests();
    Debugger::ResetForTests();
    std::string self = "T" + std::to_string(TivraModule::ManagedThread::CurrentId()) + "|";
    EXPECT_EQ(TivraLogger::GetLogPrefix(), self);
    EXPECT_EQ(Debugger::GetLogPrefix(), self);
    EXPECT_NE(WorkerPrefix(), self);
}

TEST(StackTraceCut, CutsWholeLinesAndStopsWhenNoneAreLeft) {
    struct Row {
        const char* trace;
        int skip;
        const char* expected;
    };
    // Each cut removes text up to and including one line break. "a\nb\nc" with 2 leaves "c";
    // "only" has no break and stays whole; "a\nb\n" with 5 is empty after two cuts and the other
    // three do nothing.
    const Row rows[] = {
        {"only", 2, "only"}, {"a\nb\nc", 2, "c"}, {"a\nb\nc", 0, "a\nb\nc"},
        {"a\nb\n", 5, ""},   {"a\nb", 1, "b"},
    };
    for (auto& row : rows) {
        // The provider refers to the loop's row, so it is replaced on each pass and dropped after
        // the loop, before the rows go away.
        engine::Console::SetStackTraceProvider([&](bool, int) { return std::string(row.trace); });
        EXPECT_EQ(TivraLogger::BuildStackTrace(row.skip), row.expected) << row.trace;
        EXPECT_EQ(Debugger::BuildStackTrace(row.skip), row.expected) << row.trace;
    }
    engine::Console::SetStackTraceProvider(nullptr);
}

TEST_F(LoggerTest, ForwardsNothingWithoutGateOrWhileBlockedAndNeverLater) {
    auto reporter = std::make_shared<foundation_doubles::RecordingCrashReporter>();
    // A reporter is connected from the start, so its empty list shows that lines were held back
    // and not that nobody was listening.
    TivraModule::CrashReporterHook::InitCrashlytics(reporter);
    TivraLogger::LogWarning("no gate yet");
    Debugger::Warning("no gate yet");

    auto gate = std::make_shared<foundation_doubles::ScriptedGate>(true);
    TivraLogger::SetDebuggerInitializer(gate);
    Debugger::SetDebuggerInitializer(gate);
    TivraLogger::LogError("blocked");
    TivraLogger::LogError(TivraModule::InvalidOperationException("blocked"));
    TivraLogger::Critical("blocked");
    Debugger::Error("blocked");
    Debugger::Assert(false, "blocked");
    EXPECT_TRUE(reporter->Lines().empty());
    // Five calls were made while blocked, and each should ask the gate. The bound is a minimum
    // because a call may ask more than once.
    EXPECT_GE(gate->Asked(), 5);

    gate->SetBlocked(false);
    Debugger::Warning("open");
    // The single entry shows that refused lines are dropped, not queued until the gate opens.
    EXPECT_EQ(reporter->Texts(), (std::vector<std::string>{"open"}));
}

TEST_F(LoggerTest, ForwardingIgnoresTheLevelButNeverCarriesPlainLines) {
    sandbox.InstallDoubles();
    console.Clear();
    // Each logger has its own level, so both switches are turned off; the three expected lines
    // then arrive although neither logger admits them.
    TivraLogger::SetEnableLocalLog(false);  // level Silent, console off
    Debugger::SetEnableLocalLog(false);
    TivraLogger::Log("plain");
    Debugger::Log("plain");
    Debugger::Verbose("plain");
    Debugger::Debug("plain");
    Debugger::Info("plain");
    TivraLogger::LogWarning("w");
    Debugger::Warning("dw");
    Debugger::Error("de");
    EXPECT_TRUE(console.Lines().empty());
    auto lines = sandbox.reporter->Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].level, LogLevel::Warning);
    // TivraLogger forwards its decorated line with prefix and tag, whereas Debugger forwards the
    // bare text, as "dw" shows.
    EXPECT_EQ(lines[0].text, "M|0|[WARNING]_w\n");
    EXPECT_EQ(lines[1].text, "dw");
    EXPECT_EQ(lines[2].level, LogLevel::Error);
    EXPECT_EQ(lines[2].text, "de");
}

TEST_F(LoggerTest, DebuggerWritesThePrefixButForwardsTheBareText) {
    sandbox.InstallDoubles();
    // The level is set explicitly so that the warning is certain to be admitted and the console
    // text can be compared with the forwarded one.
    Debugger::SetCurrentLogLevel(LogLevel::Verbose);
    pump.Frames(2);
    Debugger::Warning("x y");
    EXPECT_EQ(console.Messages(LogType::Warning), (std::vector<std::string>{"M|2|x y"}));
    EXPECT_EQ(sandbox.reporter->Texts(), (std::vector<std::string>{"x y"}));
}

TEST_F(LoggerTest, ErrorWithFailureForwardsTheObjectAndOnlyThePrefixWhenErrorIsNotAdmitted) {
    sandbox.InstallDoubles();
    TivraLogger::SetEnableLocalLog(true);  // level Log
    TivraModule::InvalidOperationException failure("broken");
    TivraLogger::LogError(failure);
    TivraLogger::SetEnableLocalLog(false);
    // Error is no longer admitted, so the descriptive text is left out, but the failure object
    // still travels with the bare prefix "M|0|".
    TivraLogger::LogError(failure);
    auto lines = sandbox.reporter->Lines();
    ASSERT_EQ(lines.size(), 2u);
    // Searching backwards from position 0 is a starts-with test; whatever follows the message is
    // left unchecked.
    EXPECT_EQ(lines[0].text.rfind("M|0|TivraModule::InvalidOperationException: broken", 0), 0u)
        << lines[0].text;
    EXPECT_EQ(lines[0].failure, "broken");
    EXPECT_EQ(lines[1].text, "M|0|");
    EXPECT_EQ(lines[1].failure, "broken");
}

TEST_F(LoggerTest, CriticalSplitsALeadingFailureAndJoinsTheRest) {
    sandbox.InstallDoubles();
    TivraLogger::SetCurrentLogLevel(LogLevel::Log);
    // The two answers differ by the script-only flag, so finding "full0" in the result proves that
    // Critical asks for the complete trace.
    engine::Console::SetStackTraceProvider(
        [](bool scriptOnly, int) { return std::string(scriptOnly ? kTrace : "full0\nfull1\n"); });
    // A failure in first place is taken out of the arguments: the sender gets "a" and "3", and the
    // reporter receives the failure beside the text.
    TivraLogger::Critical(TivraModule::InvalidOperationException("why"), "a", 3);
    // The null argument reaches the sender as an absent value but joins as empty text, which
    // leaves the trailing ", " in "a, 3, ".
    TivraLogger::Critical("a", 3, nullptr);

    auto calls = sandbox.sender->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::vector<std::optional<std::string>>{"a", "3"}));
    EXPECT_EQ(calls[1], (std::vector<std::optional<std::string>>{"a", "3", std::nullopt}));
    auto lines = sandbox.reporter->Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_EQ(lines[0].text, "M|0|[CRITICAL]_a, 3\nfull0\nfull1\n");  // the call stack is not cut
    EXPECT_EQ(lines[0].failure, "why");
    EXPECT_EQ(lines[1].text, "M|0|[CRITICAL]_a, 3, \nfull0\nfull1\n");
    EXPECT_FALSE(lines[1].failure.has_value());
    EXPECT_EQ(console.Messages(LogType::Error).size(), 2u);
}

TEST_F(LoggerTest, DebuggerCriticalShowsNothingLocallyButForwardsAtError) {
    sandbox.InstallDoubles();
    // Verbose is the most permissive level, so the empty console cannot be put down to level
    // gating.
    Debugger::SetCurrentLogLevel(LogLevel::Verbose);
    console.Clear();
    engine::Console::SetStackTraceProvider([](bool, int) { return std::string("full\n"); });
    EXPECT_EQ(Debugger::Critical("a", 2.5f), TivraConstants::Success);
    EXPECT_TRUE(console.Lines().empty());
    EXPECT_EQ(sandbox.sender->Calls().size(), 1u);
    auto lines = sandbox.reporter->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    // The float prints as "2.5", the trace is uncut, and the text has neither tag nor thread
    // prefix.
    EXPECT_EQ(lines[0].text, "a, 2.5\nfull\n");
}

TEST_F(LoggerTest, DebuggerAssertTurnsBlanksIntoUnderscoresWithoutThreadPrefix) {
    sandbox.InstallDoubles();
    Debugger::SetCurrentLogLevel(LogLevel::Verbose);
    // A condition that holds produces no line, so two entries are expected from three calls.
    Debugger::Assert(true, "fine");
    Debugger::Assert(false, "a b");
    // This form takes no condition and reports outright. The path shrinks to the file name without
    // its extension, giving "Board_View.Load(L:42)_" before the message.
    Debugger::Assert("went wrong", "Load", "/src/screens/Board View.cpp", 42);
    auto lines = sandbox.reporter->Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, LogLevel::Assert);
    // Tag, level and console kind differ for an assert: the text says WARNING, the reporter sees
    // Assert and the console files it under errors.
    EXPECT_EQ(lines[0].text, "[WARNING]_a_b\nframe2\n");
    EXPECT_EQ(lines[1].text, "[WARNING]_Board_View.Load(L:42)_went_wrong\nframe2\n");
    EXPECT_EQ(console.Messages(LogType::Error),
              (std::vector<std::string>{"[WARNING]_a_b\nframe2\n",
                                        "[WARNING]_Board_View.Load(L:42)_went_wrong\nframe2\n"}));
}

TEST_F(LoggerTest, LocalLogSwitchSetsLevelsAndTheConsole) {
    TivraLogger::SetEnableLocalLog(true);
    Debugger::SetEnableLocalLog(true);
    // The same switch opens the two loggers to different depths: Log for TivraLogger, the lower
    // Verbose for Debugger.
    EXPECT_EQ(TivraLogger::CurrentLogLevel(), LogLevel::Log);
    EXPECT_EQ(Debugger::CurrentLogLevel(), LogLevel::Verbose);
    EXPECT_TRUE(engine::Console::IsEnabled());
    TivraLogger::SetEnableLocalLog(false);
    Debugger::SetEnableLocalLog(false);
    EXPECT_EQ(TivraLogger::CurrentLogLevel(), LogLevel::Silent);
    EXPECT_EQ(Debugger::CurrentLogLevel(), LogLevel::Silent);
    EXPECT_FALSE(engine::Console::IsEnabled());  // nothing at all reaches the console
}

TEST_F(LoggerTest, InstallingTheGateInitialisesFromTheSwitch) {
    Debugger::SetDebuggerInitializer(std::make_shared<foundation_doubles::ScriptedGate>());
    TivraLogger::SetDebuggerInitializer(std::make_shared<foundation_doubles::ScriptedGate>());
    // Both lines come from Debugger, since TivraLogger adds no plain line when its gate is
    // installed. They appear although the level they announce is Silent.
    EXPECT_EQ(console.Messages(LogType::Log),
              (std::vector<std::string>{"[Debugger] Initializing...",
                                        "[Debugger] Initialized with LogLevel: Silent"}));
    EXPECT_EQ(TivraLogger::CurrentLogLevel(), LogLevel::Silent);
    EXPECT_FALSE(TivraLogger::IsAllowedCategory("net"));
    // No category has been allowed, so the call is refused with Fail even for an error.
    EXPECT_EQ(TivraLogger::LogWithCategory("net", LogLevel::Error, "x"), TivraConstants::Fail);
    EXPECT_EQ(Debugger::LogWithCategory("net", LogLevel::Error, "x"), TivraConstants::Fail);
}

TEST_F(LoggerTest, RegisterLogCallbackRefusesAnEmptyHandler) {
    // An empty handler is answered with Fail and an error line on the console, not with an
    // exception.
    EXPECT_EQ(Debugger::RegisterLogCallback(nullptr), TivraConstants::Fail);
    EXPECT_EQ(console.Messages(LogType::Error),
              (std::vector<std::string>{
                  "Korvane.Diagnostics.Debugger.Application::RegisterLogCallback - invalid handle"}));
    std::atomic<int> seen{0};
    engine::EventToken token = 0;
    EXPECT_EQ(Debugger::RegisterLogCallback([&](const std::string&, const std::string&, LogType) { ++seen; },
                                            &token),
              TivraConstants::Success);
    engine::Console::Log("x");
    // The handler refers to the local counter, so it must be removed before the test ends or a
    // later line would touch a dead variable.
    engine::Console::RemoveListener(token);
    EXPECT_EQ(seen.load(), 1);
}

TEST_F(LoggerTest, AListenerFailurePassesOutOfTextFormsOnly) {
    sandbox.InstallDoubles();
    TivraLogger::OnSendAllowedLog().Add(
        [](LogLevel, const std::string&) { throw std::runtime_error("listener"); });
    Debugger::OnSendAllowedLog().Add(
        [](LogLevel, const std::string&) { throw std::runtime_error("listener"); });
    TivraLogger::OnSendAllowedLogWithException().Add(
        [](LogLevel, const std::string&, const std::exception&) { throw std::runtime_error("listener"); });
    // Listeners run inside the logging call, so their exception reaches the caller of the text
    // forms.
    EXPECT_THROW(TivraLogger::LogWarning("x"), std::runtime_error);
    EXPECT_THROW(TivraLogger::LogError("x"), std::runtime_error);
    // The form taking a failure catches the listener's exception and turns it into Fail.
    EXPECT_EQ(TivraLogger::LogError(std::runtime_error("f")), TivraConstants::Fail);
    // Debugger absorbs the same exception in both calls, so callers need no handler of their own.
    EXPECT_NO_THROW(Debugger::Warning("x"));
    EXPECT_NO_THROW(Debugger::Critical("x"));
}

TEST_F(LoggerTest, ListenersChangeWhileOtherThreadsLog) {
    sandbox.InstallDoubles();
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::atomic<int> delivered{0};
    std::vector<std::thread> loggers;
    for (int i = 0; i < 4; ++i) {
        loggers.emplace_back([&] {
            while (!stop) {
                TivraLogger::LogWarning("w");
                Debugger::Error("e");
                // Counted after both calls, so a finished round stands for exactly two forwarded
                // lines.
                ++rounds;
            }
        });
    }
    // Listeners come and go until every logging thread has been busy for a while.
    for (int i = 0; i < 300 || rounds.load() < 400; ++i) {
        auto token = TivraLogger::OnSendAllowedLog().Add([&](LogLevel, const std::string&) { ++delivered; });
        auto other = Debugger::OnSendAllowedLog().Add([&](LogLevel, const std::string&) { ++delivered; });
        // Flipping the level adds contention without changing the total, because forwarding does
        // not depend on it.
        TivraLogger::SetCurrentLogLevel(i % 2 ? LogLevel::Silent : LogLevel::Warning);
        TivraLogger::OnSendAllowedLog().Remove(token);
        Debugger::OnSendAllowedLog().Remove(other);
    }
    stop = true;
    // The joins let each thread finish its current round, so the counters and the reporter are
    // final when compared.
    for (auto& t : loggers) t.join();
    EXPECT_EQ(TivraLogger::OnSendAllowedLog().Count(), 1u);  // the crash reporter's
    EXPECT_EQ(Debugger::OnSendAllowedLog().Count(), 1u);
    // No line may be lost or doubled: 400 rounds, for example, must give 800 entries.
    EXPECT_EQ(sandbox.reporter->Lines().size(), static_cast<std::size_t>(rounds.load()) * 2);
}

}  // namespace
