// The operation guard, status codes, Assertion.Check and the pausable clock it reads.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/LogValue.h"
#include "foundation/diagnostics/ManagedThread.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/diagnostics/TivraResult.h"
#include "foundation/diagnostics/TivraTime.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::LogLevel;
using TivraModule::TivraConstants;
using TivraModule::TivraTime;

// Fixes what a log line depends on: the stack trace, the receiving reporter, the log levels and
// the clock. Time passes only when a test moves the pump's clock, so durations are exact and
// nothing really waits.
class GuardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fixed three-frame trace makes the text after a message predictable; the assertion test
        // relies on the frame names.
        engine::Console::SetStackTraceProvider(
            [](bool, int) { return std::string("frame0\nframe1\nframe2\n"); });
        // The thread running the test becomes the main thread, so its lines start with "M|" while
        // those of workers start with "T", their id and "|".
        sandbox.RecordMainThread();
        sandbox.InstallDoubles();
        TivraModule::TivraLogger::SetCurrentLogLevel(LogLevel::Log);
        TivraModule::Debugger::SetCurrentLogLevel(LogLevel::Verbose);
    }
    // The provider is set through a static call and would otherwise stay in force for later tests.
    void TearDown() override { engine::Console::SetStackTraceProvider(nullptr); }

    // The calling worker reads the clock live, unlike the main thread (once per frame).
    template <typename F>
    std::string OnWorker(F&& body) {
        std::string prefix;
        std::thread([&] {
            // Built inside the thread because CurrentId answers for its caller. Tests compare this
            // prefix with the start of the lines the worker logged.
            prefix = "T" + std::to_string(TivraModule::ManagedThread::CurrentId()) + "|";
            body();
        }).join();
        return prefix;
    }

    testing_support::FramePump pump;
    foundation_doubles::LoggerSandbox sandbox;
};

bool StartsWith(const std::string& text, const std::string& head) {
    // Starting at position 0, rfind can match only there, so this is a prefix test that does not
    // scan the rest of the text.
    return text.rfind(head, 0) == 0;
}

TEST_F(GuardTest, AnswersSuccessFailOrTheZeroValue) {
    EXPECT_EQ(GuardRun(GuardStyle::Game, "Op", TivraConstants::Fail, [] { return TivraConstants::Success; }),
              999999999);
    EXPECT_EQ(GuardRun(GuardStyle::Game, "Op", TivraConstants::Fail,
                       []() -> int { throw TivraModule::InvalidOperationException("boom"); }),
              -999999999);
    // With no failure value given, the guard answers the zero value of the body's return type:
    // here a null pointer, and further down 0 and an empty optional.
    EXPECT_EQ(GuardRun(GuardStyle::Game, "Op",
                       [] {
                           throw TivraModule::NullReferenceException();
                           // Never reached, but it gives the lambda its return type; with the
                           // throw alone the type would be void.
                           return std::make_shared<int>(1);
                       }),
              nullptr);
    // Standard exceptions are caught as well as the module's own.
    EXPECT_EQ(GuardRun(GuardStyle::Game, "Op", []() -> int { throw std::out_of_range("idx"); }), 0);
    EXPECT_EQ(GuardRun(GuardStyle::Game, "Op",
                       []() -> std::optional<std::string> { throw TivraModule::DivideByZeroException(); }),
              std::nullopt);
    EXPECT_EQ(GuardRun(GuardStyle::Game, "Op", TivraConstants::FailDouble,
                       []() -> double { throw TivraModule::OverflowException(); }),
              -999999999.0);
    auto texts = sandbox.reporter->Texts();
    // Six calls were made and the first succeeded, so five lines remain, in call order.
    ASSERT_EQ(texts.size(), 5u);  // one line per caught failure
    EXPECT_TRUE(StartsWith(texts[0], "M|0|[ERROR]_TivraModule::InvalidOperationException: boom\nframe"))
        << texts[0];
    EXPECT_TRUE(StartsWith(texts[2], "M|0|[ERROR]_std::out_of_range: idx\n")) << texts[2];
}

TEST_F(GuardTest, EachStyleLogsACaughtFailureInItsOwnWay) {
    struct Row {
        GuardStyle style;
        LogLevel level;
        const char* head;
        // Tells whether the forwarded line also carries the failure itself besides its text.
        bool withFailure;
    };
    // The styles differ in level, in the "[ERROR]_" or "[WARNING]_" tag and in whether the failure
    // is attached. Utility is also the one whose line has no thread prefix.
    const Row rows[] = {
        {GuardStyle::Game, LogLevel::Error, "M|0|[ERROR]_TivraModule::InvalidOperationException: boom",
         false},
        {GuardStyle::Utility, LogLevel::Warning, "TivraModule::InvalidOperationException: boom", false},
        {GuardStyle::ProfiledPlatform, LogLevel::Error, "M|0|TivraModule::InvalidOperationException: boom",
         true},
        {GuardStyle::InlinePlatform, LogLevel::Error, "M|0|TivraModule::InvalidOperationException: boom",
         true},
        {GuardStyle::WarningOnlyPlatform, LogLevel::Warning,
         "M|0|[WARNING]_TivraModule::InvalidOperationException: boom", false},
        {GuardStyle::LogSender, LogLevel::Error, "M|0|TivraModule::InvalidOperationException: boom", true},
    };
    for (auto& row : rows) {
        // Every row expects exactly one line, so those of the previous row have to go first.
        sandbox.reporter->Clear();
        int status = GuardRun(row.style, "Op", TivraConstants::Fail,
                              []() -> int { throw TivraModule::InvalidOperationException("boom"); });
        EXPECT_EQ(status, TivraConstants::Fail);
        auto lines = sandbox.reporter->Lines();
        ASSERT_EQ(lines.size(), 1u) << static_cast<int>(row.style);
        EXPECT_EQ(lines[0].level, row.level);
        EXPECT_TRUE(StartsWith(lines[0].text, row.head)) << lines[0].text;
        EXPECT_EQ(lines[0].failure.has_value(), row.withFailure);
    }
}

TEST_F(GuardTest, WarnsOnlyAboveTheThresholdAlsoAfterAFailure) {
    struct Row {
        GuardStyle style;
        double seconds;
        bool fails;
        // A slow call that also fails leaves two lines, and this text is the second of them.
        const char* slowText;  // after the thread prefix; nullptr: no warning
        bool bare = false;     // forwarded without prefix (the module logger)
    };
    const char* game = "[WARNING]_[Profiler] NewGame took 12.5s (exceeded TivraConstants.ExecThresholds)\n";
    // The limit is exclusive: 10.0 seconds stays silent and 10.01 warns, whether or not the body
    // fails. The wording varies by style, including the missing space after "[Profiler]" for
    // ProfiledPlatform.
    const Row rows[] = {
        {GuardStyle::Game, 10.0, false, nullptr},
        {GuardStyle::Game, 10.0, true, nullptr},
        {GuardStyle::Game, 10.01, false,
         "[WARNING]_[Profiler] NewGame took 10.01s (exceeded TivraConstants.ExecThresholds)\n"},
        {GuardStyle::Game, 10.01, true,
         "[WARNING]_[Profiler] NewGame took 10.01s (exceeded TivraConstants.ExecThresholds)\n"},
        {GuardStyle::Game, 12.5, false, game},
        {GuardStyle::LogSender, 12.5, true, game},
        {GuardStyle::Utility, 12.5, false,
         "[Profiler] NewGame took 12.5s (exceeded TivraConstants.ExecThresholds)", true},
        {GuardStyle::ProfiledPlatform, 12.5, false,
         "[WARNING]_[Profiler]NewGame took 12.5s exceeded (10s)\n"},
        {GuardStyle::ProfiledPlatform, 10.0, true, nullptr},
        {GuardStyle::InlinePlatform, 12.5, false, "[WARNING]_[Profiler] NewGame took 12.5s (exceeded 10s)\n"},
        {GuardStyle::WarningOnlyPlatform, 10.01, true,
         "[WARNING]_[Profiler] NewGame took 10.01s (exceeded 10s)\n"},
    };
    for (auto& row : rows) {
        TivraTime::ResetForTests();  // the stopwatch starts at 0
        sandbox.reporter->Clear();
        int status = 0;
        // The call has to run on a worker. On the main thread the time is fixed for the whole
        // frame, so moving the clock inside the body would measure no duration at all.
        std::string prefix = OnWorker([&] {
            status = GuardRun(row.style, "NewGame", TivraConstants::Fail, [&] {
                // Moving the clock inside the guarded body makes the operation appear to last this
                // long.
                pump.clock().Advance(row.seconds);
                if (row.fails) throw TivraModule::InvalidOperationException("late");
                return TivraConstants::Success;
            });
        });
        SCOPED_TRACE(std::to_string(static_cast<int>(row.style)) + " " + std::to_string(row.seconds));
        EXPECT_EQ(status, row.fails ? TivraConstants::Fail : TivraConstants::Success);
        auto texts = sandbox.reporter->Texts();
        // For example, a Game call of 10.01 seconds that fails gives 1 + 1 = 2 lines, and a
        // failing one of 10.0 seconds gives 1.
        std::size_t expected = (row.fails ? 1u : 0u) + (row.slowText ? 1u : 0u);
        ASSERT_EQ(texts.size(), expected);
        if (row.slowText) {
            // The slow warning is written after the failure, so it is the last line.
            EXPECT_EQ(texts.back(), (row.bare ? std::string() : prefix) + row.slowText);
        }
    }
}

// The block after the macro is the guarded body, and the whole is one return expression, hence the
// semicolon after its brace. The logged operation name is taken from this function, so renaming it
// changes the text expected below.
int NewGame(testing_support::FramePump& pump) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        pump.clock().Advance(12.5);
        return TivraConstants::Success;
    };
}

std::string LoadBoard(testing_support::FramePump& pump) {
    return TIVRA_GUARD_ZERO(InlinePlatform) {
        pump.clock().Advance(11);
        throw TivraModule::IndexOutOfRangeException();
        // Unreachable, but it makes the body return a string, so the zero value the guard answers
        // is an empty string.
        return std::string("never");
    };
}

TEST_F(GuardTest, MacrosNameTheEnclosingOperation) {
    int status = 0;
    // Starts with a different text, so the empty string checked later must have come from the
    // guard.
    std::string board = "unset";
    std::string prefix = OnWorker([&] {
        status = NewGame(pump);
        board = LoadBoard(pump);
    });
    EXPECT_EQ(status, TivraConstants::Success);
    EXPECT_EQ(board, "");
    auto texts = sandbox.reporter->Texts();
    // NewGame leaves a slow warning; LoadBoard leaves its failure and then its own slow warning,
    // since 11 seconds also exceeds the limit.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0],
              prefix + "[WARNING]_[Profiler] NewGame took 12.5s (exceeded TivraConstants.ExecThresholds)\n");
    EXPECT_TRUE(StartsWith(texts[1], prefix + "TivraModule::IndexOutOfRangeException")) << texts[1];
    EXPECT_EQ(texts[2], prefix + "[WARNING]_[Profiler] LoadBoard took 11s (exceeded 10s)\n");
}

TEST_F(GuardTest, OtherThrowsPassThroughAfterTheSlowCheck) {
    bool thrown = false;
    OnWorker([&] {
        // The catch has to sit inside the worker, because an exception that leaves a thread's
        // function terminates the program.
        try {
            GuardRun(GuardStyle::Game, "Odd", TivraConstants::Fail, [&]() -> int {
                pump.clock().Advance(11);
                // An int is not an exception object the guard handles, so it reaches the caller
                // instead of turning into Fail.
                throw 42;
            });
        } catch (int) {
            thrown = true;
        }
    });
    EXPECT_TRUE(thrown);
    auto texts = sandbox.reporter->Texts();
    // The single line is the slow warning: the duration is checked while the throw passes through,
    // and no failure is logged for it.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("[Profiler] Odd took 11s"), std::string::npos);
}

TEST_F(GuardTest, AssertionCheckLogsAnErrorAndAnswersFail) {
    EXPECT_EQ(TivraModule::Assertion::Check(true, "fine"), TivraConstants::Success);
    EXPECT_TRUE(sandbox.reporter->Lines().empty());
    EXPECT_EQ(TivraModule::Assertion::Check(false, "Platform.SystemAlert title instance is null or empty"),
              TivraConstants::Fail);
    auto lines = sandbox.reporter->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    // Of the three frames in the fixed trace only the last remains, so the two innermost are left
    // out of an assertion's report.
    EXPECT_EQ(lines[0].text, "M|0|[ERROR]_Platform.SystemAlert title instance is null or empty\nframe2\n");
}

TEST_F(GuardTest, MainThreadReadsTheClockOncePerFrameWorkersLive) {
    pump.Frame(0.5);
    float first = TivraTime::UnscaledTime();
    pump.clock().Advance(2.0);
    // The clock has moved but no frame has begun, so the main thread still gets the reading of its
    // current frame. The worker sees the extra 2 seconds at once, and the next frame brings the
    // main thread to 2 + 0.5.
    EXPECT_EQ(TivraTime::UnscaledTime(), first);
    float live = 0;
    OnWorker([&] { live = TivraTime::UnscaledTime(); });
    EXPECT_FLOAT_EQ(live, first + 2.0f);
    pump.Frame(0.5);
    EXPECT_FLOAT_EQ(TivraTime::UnscaledTime(), first + 2.5f);
}

TEST_F(GuardTest, ClockStopsWhilePausedAndContinuesAfter) {
    pump.clock().Advance(3.0);
    float before = 0, paused = 0, resumed = 0;
    // Workers do the reading because the main thread would keep its frame value and hide the
    // changes.
    OnWorker([&] { before = TivraTime::UnscaledTime(); });
    // Passing true pauses: the 3 seconds collected so far are kept and the 100 that follow are not
    // counted. After resuming, 1 more second gives 4.
    TivraTime::UpdateStopwatch(true);
    pump.clock().Advance(100.0);
    OnWorker([&] { paused = TivraTime::UnscaledTime(); });
    TivraTime::UpdateStopwatch(false);
    TivraTime::UpdateStopwatch(false);  // resuming twice changes nothing
    pump.clock().Advance(1.0);
    OnWorker([&] { resumed = TivraTime::UnscaledTime(); });
    EXPECT_FLOAT_EQ(before, 3.0f);
    EXPECT_FLOAT_EQ(paused, 3.0f);
    EXPECT_FLOAT_EQ(resumed, 4.0f);
}

// Workers read without the lock while the main thread pauses and resumes: a reading mixing
// the fields of two states (the new total with the old start) would be 3 s too far.
TEST_F(GuardTest, WorkersReadTheSameTimeWhilePausesAndResumesRace) {
    pump.clock().Advance(3.0);
    float expected = 0;
    OnWorker([&] { expected = TivraTime::UnscaledTime(); });
    EXPECT_FLOAT_EQ(expected, 3.0f);
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<long> reads{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) {
        workers.emplace_back([&] {
            while (!done.load()) {
                // Exact comparison is right here: the clock never moves during the race, so any
                // other value is a mixed reading.
                if (TivraTime::UnscaledTime() != expected) ++wrong;
                ++reads;
            }
        });
    }
    // Even steps pause and odd steps resume. Besides the 20000 switches, the loop waits for 1000
    // reads, so workers that start late still overlap with it.
    for (int i = 0; i < 20000 || reads.load() < 1000; ++i) TivraTime::UpdateStopwatch(i % 2 == 0);
    // Must be set before joining, since the workers loop until they see it.
    done = true;
    for (auto& t : workers) t.join();
    EXPECT_EQ(wrong.load(), 0);
    // Puts the clock in the running state whichever step the loop ended on. The second added next
    // gives 3 + 1 = 4, so the many switches contributed no time.
    TivraTime::UpdateStopwatch(false);
    pump.clock().Advance(1.0);
    float after = 0;
    OnWorker([&] { after = TivraTime::UnscaledTime(); });
    EXPECT_FLOAT_EQ(after, 4.0f);
}

TEST_F(GuardTest, TheSceneNodeStopsTheClockWhileTheApplicationIsPaused) {
    // From here the clock follows the application's pause state through a scene object, and the
    // test no longer calls UpdateStopwatch itself.
    TivraTime::CreateSceneNode();
    engine::GameObject* node = engine::GameObject::Find("TivraTime");
    ASSERT_NE(node, nullptr);
    pump.Frame(1.0);
    float before = TivraTime::UnscaledTime();
    engine::Application::SetPaused(true);
    // Three frames of 2 seconds pass while paused, and none of those 6 seconds may show up in the
    // reading.
    pump.Frames(3, 2.0);
    EXPECT_EQ(TivraTime::UnscaledTime(), before);
    engine::Application::SetPaused(false);
    pump.Frame(0.5);
    // Only the frame after the resume is added.
    EXPECT_FLOAT_EQ(TivraTime::UnscaledTime(), before + 0.5f);
}

TEST(TivraResultTest, TypedResultsKeepTypeAndMessage) {
    TivraModule::TivraResultOf<bool> fromData(true);
    EXPECT_FALSE(fromData.HasError());
    EXPECT_EQ(fromData.Message, "");
    TivraModule::TivraResultOf<int> failed(TivraModule::TivraResultType::Fail, "no", 7);
    // Copying into the untyped result keeps the type and message but drops the data.
    TivraModule::TivraResult plain = failed;
    EXPECT_TRUE(plain.HasError());
    EXPECT_EQ(plain.Message, "no");
    // Swaps the data for a value of another type while the failure type stays.
    auto changed = failed.ChangeType(std::string("s"));
    EXPECT_EQ(changed.ResultType, TivraModule::TivraResultType::Fail);
    EXPECT_EQ(changed.Data, "s");
    TivraModule::TivraResultOf<int> fromPlain(plain);
    // The 7 was lost in the untyped copy, so the data is the default 0 even though the result
    // started as an int.
    EXPECT_EQ(fromPlain.Data, 0);
    auto [type, message, data] = failed.Deconstruct();
    EXPECT_EQ(type, TivraModule::TivraResultType::Fail);
    EXPECT_EQ(message, "no");
    EXPECT_EQ(data, 7);
    EXPECT_TRUE(TivraModule::ErrorReason::Ok.isOk);
}

TEST(FloatTextTest, PrintsTheShortestRoundTripForm) {
    struct Row {
        float value;
        const char* text;
    };
    // Few digits are printed, just enough to read back as the same float: 10.01 stays "10.01"
    // although it is not stored exactly. Very large and very small values switch to an exponent of
    // at least two digits, with 0.0001 still plain and 0.00001 written as "1E-05".
    const Row rows[] = {{12.5f, "12.5"},   {10.01f, "10.01"},     {0.1f, "0.1"}, {10.0f, "10"},
                        {-3.25f, "-3.25"}, {1e20f, "1E+20"},      {0.0f, "0"},   {0.0001f, "0.0001"},
                        {1e-5f, "1E-05"},  {-2.5e-5f, "-2.5E-05"}};
    // The durations in the slow warnings above have this same form, such as 10.01s and 11s.
    for (auto& row : rows) EXPECT_EQ(TivraModule::FloatText(row.value), row.text);
}

}  // namespace
