/*
 * Tests how console messages reach listeners and stderr, and what stack trace they carry. A
 * message passes the on/off switch, gets a trace according to the mode of its kind, and is handed
 * to listeners on the thread that logged it. Data failures take a path of their own: they reach
 * stderr even when the console is off, but the same one is written once. The settings belong to
 * the whole process, so the fixture resets them after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "engine/core/Console.h"
#include "tests/support/CapturingConsole.h"

namespace {

using engine::Console;
using engine::LogType;
using engine::StackTraceMode;

class ConsoleTest : public ::testing::Test {
  protected:
    void TearDown() override { Console::Reset(); }
};

TEST_F(ConsoleTest, KindsReachListenersWithTracesByMode) {
    testing_support::CapturingConsole capture;
    // The provider returns the name of what it was asked for, so the trace text shows which mode
    // was applied.
    Console::SetStackTraceProvider([](bool scriptOnly, int) { return scriptOnly ? "script" : "full"; });
    Console::SetStackTraceMode(LogType::Log, StackTraceMode::None);
    Console::SetStackTraceMode(LogType::Error, StackTraceMode::Full);
    Console::Log("plain");
    Console::LogWarning("careful");
    Console::LogError("broken");
    Console::LogAssertion("assert");
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].type, LogType::Log);
    EXPECT_EQ(lines[0].stackTrace, "");
    // No mode was set for warnings here, so this is the default: script frames only.
    EXPECT_EQ(lines[1].stackTrace, "script");
    EXPECT_EQ(lines[2].type, LogType::Error);
    EXPECT_EQ(lines[2].stackTrace, "full");
    EXPECT_EQ(lines[3].type, LogType::Assert);
}

TEST_F(ConsoleTest, SwitchedOffConsoleRaisesNothing) {
    testing_support::CapturingConsole capture;
    // Messages logged while it is off are dropped, not kept for later: only "shown" arrives.
    Console::SetEnabled(false);
    Console::LogError("hidden");
    Console::SetEnabled(true);
    Console::Log("shown");
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"shown"});
}

// Damaged data must never fail silently: the level that switches the console off leaves
// this one line on stderr, without a trace; with the console on it is an ordinary error line.
TEST_F(ConsoleTest, DataFailuresReachStderrEvenWithTheConsoleOff) {
    testing_support::CapturingConsole capture;
    Console::SetStackTraceProvider([](bool, int) { return std::string("trace"); });
    Console::SetEchoToStderr(true);
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "console on" : "console off");
        capture.Clear();
        // A data failure already written is remembered. Without this call the second round would
        // write nothing.
        Console::ForgetDataFailures();
        Console::SetEnabled(on);
        ::testing::internal::CaptureStderr();
        Console::LogError("an ordinary error");
        Console::LogDataFailure("Template 'Block': not valid JSON in 'Templates/Block.json'");
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("Error: Template 'Block': not valid JSON in 'Templates/Block.json'\n"),
                  std::string::npos)
            << err;
        // The ordinary error appears on stderr just in the round where the console is on, unlike
        // the data failure above.
        EXPECT_EQ(err.find("an ordinary error") != std::string::npos, on) << err;
        auto lines = capture.Lines();
        // Listeners get nothing while the console is off. When it is on they get the ordinary
        // error first and then the data failure.
        ASSERT_EQ(lines.size(), on ? 2u : 0u);
        if (on) {
            EXPECT_EQ(lines[1].type, LogType::Error);
            // Stays empty although the provider would return "trace".
            EXPECT_EQ(lines[1].stackTrace, "");
        }
    }
    // The same damage read again is not written again.
    ::testing::internal::CaptureStderr();
    Console::LogDataFailure("Template 'Block': not valid JSON in 'Templates/Block.json'");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Puts the echo back to what the environment variable asks for.
    Console::SetEchoToStderr(getenv("TIVRA_TEST_ECHO") != nullptr);
}

TEST_F(ConsoleTest, ListenerIsRaisedOnTheLoggingThread) {
    // Written on the worker thread and read after join, so no lock is needed.
    std::thread::id seenOn;
    auto token = Console::AddListener(
        [&](const std::string&, const std::string&, LogType) { seenOn = std::this_thread::get_id(); });
    std::thread::id worker;
    std::thread t([&] {
        worker = std::this_thread::get_id();
        Console::Log("from worker");
    });
    t.join();
    // The listener refers to a local variable, so it must be gone before the test returns.
    Console::RemoveListener(token);
    EXPECT_EQ(seenOn, worker);
}

}  // namespace

// Exported (not in the anonymous namespace) so backtrace() can name it; never inlined,
// cloned or tail-called, so its frame exists in optimised builds too.
__attribute__((noipa)) std::string TraceFromNamedCaller() {
    std::string trace = Console::StackTrace(true);
    // An empty statement the optimiser may not remove or move. It keeps the call above from
    // becoming the function's last act, which could turn it into a jump and lose this frame.
    asm volatile("" ::: "memory");
    return trace;
}

TEST(ConsoleTraceTest, DefaultStackTraceStartsAtTheCaller) {
    std::string trace = TraceFromNamedCaller();
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // none of the console's own frames may come first.
    EXPECT_EQ(trace.rfind("TraceFromNamedCaller", 0), 0u) << trace;
}
