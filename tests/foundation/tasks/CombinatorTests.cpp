// Step-routine combinators: serial, parallel and nested stepping, one step per frame.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/Console.h"
#include "engine/tasks/RoutineGenerator.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/tasks/EnumerableTask.h"
#include "foundation/tasks/ITask.h"
#include "foundation/tasks/SingleTask.h"
#include "foundation/tasks/TaskRunner.h"
#include "foundation/tasks/Tasks.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using engine::LogType;
using TivraModule::ParallelTasks;
using TivraModule::SerialTasks;
using TivraModule::SingleTask;
using TivraModule::TaskRunner;
using TivraModule::TivraConstants;

// Advances `steps` times, recording each step into the shared trace as name + number.
class Stepper final : public engine::Routine {
  public:
    // Keeps a reference to the trace, so the trace must outlive the routine.
    Stepper(std::string name, int steps, std::vector<std::string>& trace, engine::RoutineStep yield = {})
        : name_(std::move(name)), steps_(steps), trace_(trace), yield_(std::move(yield)) {}
    bool MoveNext() override {
        // The call that reports the end adds nothing to the trace, so finishing shows up as an
        // empty frame.
        if (taken_ >= steps_) return false;
        ++taken_;
        trace_.push_back(name_ + std::to_string(taken_));
        return true;
    }
    const engine::RoutineStep& Current() const override { return yield_; }

  private:
    std::string name_;
    int steps_;
    int taken_ = 0;
    std::vector<std::string>& trace_;
    engine::RoutineStep yield_;
};

class CombinatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox.RecordMainThread();
        sandbox.InstallDoubles();
        // Drops whatever the setup logged, since tests check the first message and the exact list
        // of errors.
        console.Clear();
    }

    // Runs the routine on the task runner; returns the trace per frame (index 0: the start call).
    std::vector<std::vector<std::string>> RunByFrame(engine::RoutinePtr routine, int maxFrames = 30) {
        std::vector<std::vector<std::string>> frames;
        auto handle = TaskRunner::Instance().Run(std::move(routine));
        // Takes this frame's entries and leaves the same vector empty, so the routines' references
        // to it stay valid.
        frames.push_back(std::exchange(trace, {}));
        // The limit keeps a routine that never ends from hanging the test. The frame in which the
        // routine ends is still recorded.
        for (int i = 0; i < maxFrames && engine::IsRoutineRunning(handle); ++i) {
            pump.Frame();
            frames.push_back(std::exchange(trace, {}));
        }
        return frames;
    }

    testing_support::FramePump pump;
    foundation_doubles::LoggerSandbox sandbox;
    testing_support::CapturingConsole console;
    // Shared by the routines of a test, so the order of entries shows how their steps interleave.
    std::vector<std::string> trace;
};

using Frames = std::vector<std::vector<std::string>>;

TEST_F(CombinatorTest, SerialRunsOneAfterAnotherWithAPopStepBetween) {
    SerialTasks serial;
    int completed = 0;
    serial.onComplete().Add([&] { ++completed; });
    serial.Add(std::make_shared<Stepper>("a", 3, trace));
    serial.Add(std::make_shared<Stepper>("b", 3, trace));
    EXPECT_EQ(serial.registeredTasks(), 2);
    auto frames = RunByFrame(serial.GetEnumerator());
    // Nine frames: three steps of a, one to pop it, three steps of b, one to pop it, and a last
    // one in which the combinator itself ends.
    EXPECT_EQ(frames, (Frames{{"a1"}, {"a2"}, {"a3"}, {}, {"b1"}, {"b2"}, {"b3"}, {}, {}}));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(serial.isRunning());
    auto logs = console.Messages(LogType::Log);
    ASSERT_GE(logs.size(), 2u);
    EXPECT_EQ(logs.front(), "Serialized Tasks Started, number of tasks: 2");
    EXPECT_EQ(logs.back(), "All Serialized Tasks Ended");
}

TEST_F(CombinatorTest, ParallelAdvancesEachInTurnAndTheLastOneEveryFrame) {
    ParallelTasks parallel;
    parallel.Add(std::make_shared<Stepper>("a", 1, trace));
    parallel.Add(std::make_shared<Stepper>("b", 4, trace));
    auto frames = RunByFrame(parallel.GetEnumerator());
    // a finishes (its pop is a step of its own), then b advances every frame.
    EXPECT_EQ(frames, (Frames{{"a1"}, {"b1"}, {}, {"b2"}, {"b3"}, {"b4"}, {}, {}}));
    EXPECT_EQ(parallel.registeredTasks(), 0);  // emptied at the start
    auto logs = console.Messages(LogType::Log);
    EXPECT_EQ(logs.front(), "Parallel Tasks Started, number of tasks: 2");
    EXPECT_EQ(logs.back(), "All Parallel Tasks Ended");
}

// Code after the last co_yield runs in the same call that reports the end, so i2 shares its frame
// with the pop, unlike a Stepper's end.
engine::RoutineGenerator Inner(std::vector<std::string>& t) {
    t.push_back("i1");
    co_yield engine::WaitSeconds{2.0};  // not honoured inside a combinator: one frame
    t.push_back("i2");
}

// Yielding a routine makes the combinator run it to its end before this one resumes.
engine::RoutineGenerator Outer(std::vector<std::string>& t) {
    t.push_back("o1");
    co_yield Inner(t);
    t.push_back("o2");
}

TEST_F(CombinatorTest, NestedRoutinesRunToTheirEndBeforeTheirParentGoesOn) {
    SingleTask single(Outer(trace));
    bool completed = false;
    single.onComplete().Add([&] { completed = true; });
    auto frames = RunByFrame(single.GetEnumerator());
    // o1 and i1 fall in separate frames because the inner body starts only at its own first step.
    // The last frame is empty: only the task's completion is left.
    EXPECT_EQ(frames, (Frames{{"o1"}, {"i1"}, {"i2"}, {"o2"}, {}}));
    EXPECT_TRUE(completed);
    // The finished task lets go of its routine.
    EXPECT_EQ(single.enumerator(), nullptr);
}

// Yields itself as its current value: it must not be pushed onto its own stack.
class SelfYielding final : public engine::Routine, public std::enable_shared_from_this<SelfYielding> {
  public:
    bool MoveNext() override {
        // Needs an owning shared_ptr, so the object must come from make_shared. Storing itself
        // also creates an ownership cycle.
        current_ = shared_from_this();
        return ++steps <= 2;
    }
    const engine::RoutineStep& Current() const override { return current_; }
    // Breaks the cycle by clearing the stored step; without this call the object would never be
    // freed.
    void Release() { current_ = std::monostate{}; }
    int steps = 0;

  private:
    engine::RoutineStep current_;
};

TEST_F(CombinatorTest, ARoutineYieldingItselfIsNotPushedAgain) {
    auto self = std::make_shared<SelfYielding>();
    SingleTask single(self);
    auto routine = single.GetEnumerator();
    // The loop is capped at ten so that endless pushing would fail the test instead of hanging it.
    int outerSteps = 0;
    while (routine->MoveNext() && outerSteps < 10) ++outerSteps;
    // Two calls answered true and the third false; a routine pushed onto itself would be stepped
    // more often.
    EXPECT_EQ(self->steps, 3);
    EXPECT_EQ(outerSteps, 3);  // two steps and the pop
    self->Release();
}

TEST_F(CombinatorTest, APendingOperationIsWaitedForWithoutGrowingTheStack) {
    auto operation = std::make_shared<engine::AsyncOperation>();
    // The operation is passed by value, so the coroutine keeps its own share of it while
    // suspended.
    auto download = [](engine::AsyncOperationPtr op,
                       std::vector<std::string>& t) -> engine::RoutineGenerator {
        t.push_back("request");
        co_yield op;
        t.push_back("after");
    };
    SingleTask single(download(operation, trace));
    auto routine = single.GetEnumerator();
    // Each step only finds the operation still pending, so twenty of them leave the routine parked
    // at its co_yield.
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(routine->MoveNext());
    EXPECT_EQ(trace, (std::vector<std::string>{"request"}));
    operation->Complete();
    // One step pops the finished wait, the next resumes the routine.
    ASSERT_TRUE(routine->MoveNext());
    // Still true although the body has now run out, because the task's own end comes in a later
    // step.
    ASSERT_TRUE(routine->MoveNext());
    EXPECT_EQ(trace, (std::vector<std::string>{"request", "after"}));
}

TEST_F(CombinatorTest, EnumerableTaskOverAFuncTaskEndsAfterOneStep) {
    int runs = 0;
    auto func = std::make_shared<TivraModule::FuncTask>([&] { ++runs; });
    bool completed = false;
    func->AddOnComplete([&] { completed = true; });
    TivraModule::EnumerableTask wrapper(func);
    auto routine = wrapper.GetEnumerator();
    // The function runs and the task completes within this one call, so the first MoveNext already
    // answers false.
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(func->isDone());
    EXPECT_TRUE(completed);
    // The wrapper reports the type name of the task it wraps, not its own.
    EXPECT_EQ(wrapper.ToString(), "TivraModule::FuncTask");
}

TEST_F(CombinatorTest, SingleTaskOverNothingCompletesAtItsFirstStep) {
    SingleTask single(nullptr);
    int completed = 0;
    single.onComplete().Add([&] { ++completed; });
    // With no routine to step, the first call fires the completion callback and reports the end.
    EXPECT_FALSE(single.GetEnumerator()->MoveNext());
    EXPECT_EQ(completed, 1);
}

TEST_F(CombinatorTest, RegisteringNothingFailsAndAnEmptyCombinatorIsReported) {
    SerialTasks serial;
    // Each of the three calls picks a different Add overload by the type of its null argument.
    // Each one fails, registers nothing and leaves one line with the reporter.
    EXPECT_EQ(serial.Add(std::shared_ptr<TivraModule::ITask>()), TivraConstants::Fail);
    EXPECT_EQ(serial.Add(engine::RoutinePtr()), TivraConstants::Fail);
    EXPECT_EQ(serial.Add(static_cast<TivraModule::IRoutineSequence*>(nullptr)), TivraConstants::Fail);
    EXPECT_EQ(serial.registeredTasks(), 0);
    auto lines = sandbox.reporter->Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].failure, "Value cannot be null. (Parameter 'task')");

    ParallelTasks empty;
    // An empty combinator is still registered and counted; the only sign is the error on the
    // console. The three null arguments put no error there.
    EXPECT_EQ(serial.Add(&empty), TivraConstants::Success);
    EXPECT_EQ(serial.registeredTasks(), 1);
    EXPECT_EQ(console.Messages(LogType::Error),
              (std::vector<std::string>{"Avoid to Register zero size tasks"}));
}

TEST_F(CombinatorTest, AFailureInsideANestedRoutineEscapesTheCombinator) {
    auto failing = []() -> engine::RoutineGenerator {
        // The first step stops here, so the exception is thrown on the second, while the
        // combinator is already running the nested routine.
        co_yield nullptr;
        throw std::runtime_error("nested");
    };
    SerialTasks serial;
    serial.Add(failing());
    auto routine = serial.GetEnumerator();
    EXPECT_TRUE(routine->MoveNext());
    // The exception passes through the combinator with its type unchanged, so whoever steps the
    // routine has to handle it.
    EXPECT_THROW(routine->MoveNext(), std::runtime_error);
}

}  // namespace
