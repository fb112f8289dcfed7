// The operation guard over awaitable operations and step routines.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/core/Time.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/RoutineGenerator.h"
#include "engine/tasks/Scheduler.h"
#include "foundation/diagnostics/ManagedThread.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraTime.h"
#include "foundation/tasks/AwaitableGuard.h"
#include "foundation/tasks/RoutineGuard.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/FramePump.h"

namespace {

using TivraModule::GuardAsync;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

// The thread that runs SetUp is recorded as the main thread before the doubles go in, so lines
// logged from a test body carry the "M|frame|" prefix. The guard's output is then read back
// through sandbox.reporter.
class GuardedAsyncTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox.RecordMainThread();
        sandbox.InstallDoubles();
    }

    testing_support::FramePump pump;
    foundation_doubles::LoggerSandbox sandbox;
};

// Waits one frame before it decides its outcome, so the failure is thrown after a real suspension
// and not while the task is being created.
engine::Task<int> Restore(bool fails) {
    co_await engine::NextFrame();
    if (fails) throw TivraModule::InvalidOperationException("store gone");
    co_return TivraConstants::Success;
}

TEST_F(GuardedAsyncTest, TimesTheWholeAwaitIncludingItsWaits) {
    struct Row {
        double frameSeconds;
        bool fails;
        int result;
        bool slow;
    };
    // The first two rows sit on both sides of the limit: 10.0 seconds is not slow and 10.01 is, so
    // the threshold has to be exceeded, not just reached. The last two repeat this for a failing
    // body.
    const Row rows[] = {
        {10.0, false, TivraConstants::Success, false},
        {10.01, false, TivraConstants::Success, true},
        {10.01, true, TivraConstants::Fail, true},
        {10.0, true, TivraConstants::Fail, false},
    };
    for (auto& row : rows) {
        TivraModule::TivraTime::ResetForTests();
        sandbox.reporter->Clear();
        // The lambda only forwards to Restore, which takes the flag by value, so the suspended
        // coroutine holds its own copy and does not depend on the closure.
        auto body = [fails = row.fails]() { return Restore(fails); };
        engine::Task<int> task = GuardAsync(GuardStyle::Game, "Restore", TivraConstants::Fail, body);
        EXPECT_FALSE(task.IsCompleted());
        pump.Frame(row.frameSeconds);  // the main thread reads the clock once a frame
        engine::Scheduler::DrainForTests();
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_EQ(task.Result(), row.result);  // completes normally, also after a failure
        auto texts = sandbox.reporter->Texts();
        // A failure and a slow run are reported separately: the row {10.01, true} expects 1 + 1 =
        // 2 texts, while {10.0, false} expects none.
        std::size_t expected = (row.fails ? 1u : 0u) + (row.slow ? 1u : 0u);
        ASSERT_EQ(texts.size(), expected) << row.frameSeconds;
        if (row.fails) {
            EXPECT_NE(texts[0].find("[ERROR]_TivraModule::InvalidOperationException: store gone"),
                      std::string::npos);
        }
        // The warning is looked up from the back because a failing row has its error text in front
        // of it.
        if (row.slow) {
            EXPECT_EQ(
                texts.back(),
                "M|" + std::to_string(engine::Time::frameCount()) +
                    "|[WARNING]_[Profiler] Restore took 10.01s (exceeded TivraConstants.ExecThresholds)\n");
        }
    }
}

// Fails after its wait in every run, so the void guard has an exception to absorb.
engine::Task<void> Sleepy() {
    co_await engine::NextFrame();
    throw TivraModule::DivideByZeroException();
}

TEST_F(GuardedAsyncTest, VoidAndZeroValueFormsLetTheirAwaitersGoOn) {
    auto voidBody = [] { return Sleepy(); };
    // A void task has no result to replace, so no fallback is passed here. The string form below
    // gets none either, unlike the int form above, which names TivraConstants::Fail.
    engine::Task<void> done = GuardAsync(GuardStyle::ProfiledPlatform, "Sleep", voidBody);
    auto textBody = []() -> engine::Task<std::string> {
        co_await engine::NextFrame();
        throw TivraModule::NullReferenceException();
    };
    engine::Task<std::string> text = GuardAsync(GuardStyle::InlinePlatform, "Name", textBody);
    pump.Frame();
    engine::Scheduler::DrainForTests();
    ASSERT_TRUE(done.IsCompletedSuccessfully());
    ASSERT_TRUE(text.IsCompletedSuccessfully());
    EXPECT_EQ(text.Result(), "");
    // Two lines are one per failure; neither body ran long enough to add a slowness warning.
    EXPECT_EQ(sandbox.reporter->Lines().size(), 2u);
}

engine::RoutineGenerator SlowRoutine(testing_support::FramePump& pump, bool fails) {
    pump.clock().Advance(20.0);  // before the last wait: not timed
    co_yield nullptr;
    pump.clock().Advance(10.01);
    if (fails) throw TivraModule::InvalidOperationException("late");
}

TEST_F(GuardedAsyncTest, RoutineGuardTimesTheCodeAfterTheLastWaitAndEndsOnFailure) {
    const bool rows[] = {false, true};
    for (bool fails : rows) {
        TivraModule::TivraTime::ResetForTests();
        sandbox.reporter->Clear();
        std::string prefix;
        // A separate thread makes the logger write a "T" prefix with the thread's id. An exception
        // leaving this lambda would end the process, so the guard has to absorb the failing row.
        std::thread([&] {
            prefix = "T" + std::to_string(TivraModule::ManagedThread::CurrentId()) + "|";
            auto guarded =
                TivraModule::GuardRoutine(GuardStyle::InlinePlatform, "Reward", SlowRoutine(pump, fails));
            int steps = 0;
            while (guarded->MoveNext()) ++steps;
            // The single yield gives one true from MoveNext. The next call returns false whether
            // the routine finishes or throws, so both rows count one step.
            EXPECT_EQ(steps, 1);
        }).join();
        auto lines = sandbox.reporter->Lines();
        ASSERT_EQ(lines.size(), fails ? 2u : 1u);
        EXPECT_EQ(lines.back().text, prefix + "[WARNING]_[Profiler] Reward took 10.01s (exceeded 10s)\n");
        if (fails) {
            EXPECT_EQ(lines[0].failure, "late");  // local logging is off: the line is the bare prefix
        }
    }
}

}  // namespace
