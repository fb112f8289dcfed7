// Step routines: first step inside the start call, one step a frame, waits, nesting,
// failures, and routines ending with their host.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/tasks/Tasks.h"
#include "tests/engine/tasks/TasksTestSupport.h"

using engine::RoutineGenerator;
using engine::RoutineHandle;
using tasks_tests::TasksTest;

namespace {

// Starts step routines on a host, pumps frames and checks in which frame each step runs, how waits
// and nested routines hold it back, and what ends it. The coroutines below report through a step
// counter or a log stamped with the frame number. Calling one only creates it: its body first runs
// when StartRoutine takes the first step, so a refused routine leaves no trace. The pump then
// gives it one step a frame until it returns, throws, is stopped or loses its host.
class TestHost : public engine::Object {
  public:
    // The failure test looks for this name in the logged exception.
    TestHost() { SetName("host"); }
    bool IsRoutineHostActive() const override { return active; }
    bool active = true;
};

using Log = std::vector<std::string>;

// Entries read like "inner 2@1": the text, then the frame in which it was noted.
void Note(Log* log, const std::string& what) {
    log->push_back(what + "@" + std::to_string(engine::Time::frameCount()));
}

// Counts before it yields, so the counter equals the steps taken, the one inside the start call
// included.
RoutineGenerator Ticker(int* steps) {
    for (;;) {
        ++*steps;
        co_yield nullptr;
    }
}

RoutineGenerator Inner(Log* log) {
    Note(log, "inner 1");
    co_yield nullptr;
    Note(log, "inner 2");
    co_yield nullptr;
    Note(log, "inner end");
}

RoutineGenerator Outer(Log* log) {
    Note(log, "outer 1");
    co_yield Inner(log);
    Note(log, "outer 2");
    co_yield nullptr;
    Note(log, "outer end");
}

// Takes the wait by value, so it lives in the coroutine frame and not in the caller's expression.
RoutineGenerator WaitThenNote(engine::RoutineStep wait, Log* log) {
    Note(log, "start");
    co_yield std::move(wait);
    Note(log, "after");
}

// Yields once before throwing, so the failure comes from a pumped frame and not from inside the
// start call.
RoutineGenerator Failing(int* steps) {
    ++*steps;
    co_yield nullptr;
    ++*steps;
    throw std::runtime_error("routine broke");
}

// Takes a pointer to the handle because the handle does not exist until StartRoutine returns, and
// the first step runs before that. The first yield gives the caller time to store it.
RoutineGenerator StopsItself(RoutineHandle* self, int* steps) {
    ++*steps;
    co_yield nullptr;
    ++*steps;
    engine::StopRoutine(*self);
    co_yield nullptr;
    ++*steps;  // never reached
}

// A routine written by hand, without a coroutine.
class CountDown final : public engine::Routine {
  public:
    explicit CountDown(int steps) : left_(steps) {}
    // Compares, then decrements: a count of 3 returns true three times, leaving 2, 1 and 0, and
    // the fourth call returns false.
    bool MoveNext() override { return left_-- > 0; }
    const engine::RoutineStep& Current() const override { return current_; }
    int Left() const { return left_; }

  private:
    int left_;
    // A default step waits for the next frame, so the countdown moves once a frame.
    engine::RoutineStep current_{};
};

// Shares ownership, so the test can still read the count while the routine runs it.
RoutineGenerator AwaitCountDown(std::shared_ptr<CountDown> countDown, Log* log) {
    co_yield countDown;
    Note(log, "after");
}

RoutineGenerator TenthOfASecond(Log* log) {
    Note(log, "start");
    co_yield engine::WaitSeconds{0.1};
    Note(log, "after");
}

}  // namespace

TEST_F(TasksTest, RoutineTakesItsFirstStepInsideStartThenOneAFrame) {
    TestHost host;
    int steps = 0;
    auto handle = engine::StartRoutine(&host, Ticker(&steps));
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(engine::IsRoutineRunning(handle));
    pump.Frames(3);
    EXPECT_EQ(steps, 4);
    engine::StopRoutine(handle);
    pump.Frames(2);
    EXPECT_EQ(steps, 4);
    EXPECT_FALSE(engine::IsRoutineRunning(handle));
}

TEST_F(TasksTest, HandWrittenRoutineRunsNestedInAGenerator) {
    auto countDown = std::make_shared<CountDown>(3);
    Log log;
    // A routine may run without a host; nothing but its own end or a stop finishes this one.
    auto handle = engine::StartRoutine(nullptr, AwaitCountDown(countDown, &log));
    EXPECT_EQ(countDown->Left(), 2);  // its first step inside the start call
    pump.Frames(5);
    // The start call and frames 1 and 2 use up the count; in frame 3 the countdown returns false
    // and the parent goes on within the same step.
    EXPECT_EQ(log, (Log{"after@3"}));
    EXPECT_FALSE(engine::IsRoutineRunning(handle));
    EXPECT_EQ(engine::RunningRoutineCount(), 0u);
}

TEST_F(TasksTest, NestedRoutineRunsToItsEndBeforeItsParentGoesOn) {
    TestHost host;
    Log log;
    engine::StartRoutine(&host, Outer(&log));
    pump.Frames(4);
    // Inner's first step shares frame 0 with its parent, and its end shares frame 2 with the
    // parent's next line, so nesting costs no extra frame. Outer's own yield then moves its end to
    // frame 3.
    EXPECT_EQ(log, (Log{"outer 1@0", "inner 1@0", "inner 2@1", "inner end@2", "outer 2@2", "outer end@3"}));
    EXPECT_EQ(engine::RunningRoutineCount(), 0u);
}

TEST_F(TasksTest, RoutineWaitsHonourTheirKind) {
    struct Case {
        const char* name;
        engine::RoutineStep wait;
        // At 60 frames a second 0.25 seconds is 15 frames: 14 pass without the step and the next
        // one brings it.
        int framesBefore;  // frames that must pass without the step
    };
    auto operation = std::make_shared<engine::AsyncOperation>();
    std::vector<Case> cases;
    cases.push_back({"next frame", engine::RoutineStep{}, 0});
    cases.push_back({"seconds", engine::WaitSeconds{0.25}, 14});
    cases.push_back({"unscaled seconds", engine::WaitSecondsUnscaled{0.25}, 14});
    cases.push_back({"operation", operation, 5});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost host;
        Log log;
        engine::StartRoutine(&host, WaitThenNote(c.wait, &log));
        pump.Frames(c.framesBefore);
        EXPECT_EQ(log.size(), 1u);
        // An operation has no due time. It stays pending through its 5 frames and is completed
        // between frames, so the next one sees it done.
        if (c.name == std::string("operation")) operation->Complete();
        pump.Frame();
        EXPECT_EQ(log.size(), 2u);
    }
}

TEST_F(TasksTest, RoutineSecondsStallAtTimeScaleZero) {
    TestHost host;
    Log log;
    engine::Time::SetTimeScale(0);
    engine::StartRoutine(&host, TenthOfASecond(&log));
    // A whole second of frames adds no scaled time, so the 0.1 second wait makes no progress.
    pump.Seconds(1.0);
    EXPECT_EQ(log.size(), 1u);
    engine::Time::SetTimeScale(1);
    pump.Seconds(0.15);
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(TasksTest, RoutineEndOfFrameWaitStepsInTheEndOfFramePhase) {
    TestHost host;
    std::vector<engine::FramePhase> phases;
    bool started = false;
    // Starting from the update phase puts the wait in the middle of a frame, so the same frame's
    // end can resume it.
    engine::FrameLoop::AddHook(engine::FramePhase::Update, [&] {
        // The hook is called again in later frames; the flag keeps it to one routine.
        if (started) return;
        started = true;
        // Takes the vector as a parameter because parameters are kept in the coroutine frame,
        // while captures would sit in this lambda object, which is gone once the hook returns.
        auto routine = [](std::vector<engine::FramePhase>* out) -> RoutineGenerator {
            co_yield engine::WaitForEndOfFrame{};
            out->push_back(engine::FrameLoop::CurrentPhase());
        };
        engine::StartRoutine(&host, routine(&phases));
    });
    pump.Frame();
    EXPECT_EQ(phases, (std::vector<engine::FramePhase>{engine::FramePhase::EndOfFrame}));
}

TEST_F(TasksTest, RoutineEndsWithItsHost) {
    enum class Loss { Destroyed, Deactivated };
    for (Loss loss : {Loss::Destroyed, Loss::Deactivated}) {
        SCOPED_TRACE(static_cast<int>(loss));
        auto host = std::make_unique<TestHost>();
        int steps = 0;
        auto handle = engine::StartRoutine(host.get(), Ticker(&steps));
        pump.Frame();
        EXPECT_EQ(steps, 2);
        // Both losses happen between frames, after the step in the start call and one in a frame.
        if (loss == Loss::Destroyed)
            host.reset();
        else
            host->active = false;
        pump.Frames(3);
        EXPECT_EQ(steps, 2);
        EXPECT_FALSE(engine::IsRoutineRunning(handle));
        EXPECT_EQ(engine::RunningRoutineCount(), 0u);
        if (host) {
            host->active = true;  // dropped for good
            pump.Frames(2);
            EXPECT_EQ(steps, 2);
        }
    }
}

TEST_F(TasksTest, RoutineDoesNotStartOnAnInactiveHost) {
    TestHost host;
    host.active = false;
    int steps = 0;
    auto handle = engine::StartRoutine(&host, Ticker(&steps));
    // The refusal shows in the invalid handle, and the untouched counter shows that the body was
    // never entered.
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(steps, 0);
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "inactive"));
}

TEST_F(TasksTest, StopAllStopsOnlyThatHostsRoutines) {
    TestHost first;
    TestHost second;
    int a = 0;
    int b = 0;
    int c = 0;
    engine::StartRoutine(&first, Ticker(&a));
    engine::StartRoutine(&first, Ticker(&b));
    engine::StartRoutine(&second, Ticker(&c));
    engine::StopAll(&first);
    pump.Frames(2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    // One step in the start call and one in each of two frames; the first host's routines keep
    // only their starting step.
    EXPECT_EQ(c, 3);
}

TEST_F(TasksTest, RoutineCanStopItselfMidStep) {
    TestHost host;
    int steps = 0;
    RoutineHandle self;
    self = engine::StartRoutine(&host, StopsItself(&self, &steps));
    pump.Frames(3);
    // The second step stops the routine and still runs on to its next yield; the third increment
    // is never reached.
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(engine::IsRoutineRunning(self));
}

TEST_F(TasksTest, FailureInsideARoutineIsLoggedAndEndsIt) {
    TestHost host;
    int steps = 0;
    auto handle = engine::StartRoutine(&host, Failing(&steps));
    pump.Frames(3);
    EXPECT_EQ(steps, 2);
    EXPECT_FALSE(engine::IsRoutineRunning(handle));
    EXPECT_TRUE(console.Contains(engine::LogType::Exception, "routine broke"));
    EXPECT_TRUE(console.Contains(engine::LogType::Exception, "'host'"));
}

TEST_F(TasksTest, ResetDropsRoutines) {
    TestHost host;
    int steps = 0;
    engine::StartRoutine(&host, Ticker(&steps));
    engine::FrameLoop::ResetForTests();
    // The host is still alive and active here, so it is the reset that ended the routine.
    EXPECT_EQ(engine::RunningRoutineCount(), 0u);
    pump.Frames(2);
    EXPECT_EQ(steps, 1);
}
