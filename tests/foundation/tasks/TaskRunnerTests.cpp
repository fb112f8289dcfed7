// The task runner: main-thread dispatch from other threads, delayed actions, routines
// started on its host and managed routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/tasks/RoutineGenerator.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/TaskManager.h"
#include "foundation/tasks/TaskRunner.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using engine::LogType;
using TivraModule::FrameTask;
using TivraModule::TaskManager;
using TivraModule::TaskRunner;
using TivraModule::TivraConstants;

// Queued actions append to the ran vector, so its contents show both which actions ran and in what
// order. Console messages and reporter lines are captured separately, because the tests read the
// runner's traces from one and the reported failures from the other.
class TaskRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sandbox.RecordMainThread();
        sandbox.InstallDoubles();
        // The runner's "Registered" and "Trying Action" traces are compared below, so the level is
        // opened to Verbose before any test body starts.
        TivraModule::TivraLogger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        console.Clear();
    }

    template <typename F>
    void OnWorker(F&& body) {
        // Joins before returning, so what the body captured by reference stays alive while the
        // thread runs, and whatever it queued is in place when the test goes on.
        std::thread(std::forward<F>(body)).join();
    }

    testing_support::FramePump pump;
    foundation_doubles::LoggerSandbox sandbox;
    testing_support::CapturingConsole console;
    std::vector<std::string> ran;
};

TEST_F(TaskRunnerTest, RunsInlineOnTheMainThreadAndQueuesInOrderFromOthers) {
    // Creates the runner first, so that a frame has something to empty the queue.
    TaskRunner::Instance();
    TaskManager::ExecuteOnMainThread([&] { ran.push_back("inline"); });
    EXPECT_EQ(ran, (std::vector<std::string>{"inline"}));

    OnWorker([&] {
        for (int i = 1; i <= 3; ++i) {
            // The loop variable is captured by value because the action runs in a later frame,
            // when the loop has ended.
            EXPECT_EQ(
                TaskManager::ExecuteOnMainThread([&, i] { ran.push_back("queued" + std::to_string(i)); }),
                TivraConstants::Success);
        }
    });
    EXPECT_EQ(ran.size(), 1u);  // the worker returned at once
    pump.Frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"inline", "queued1", "queued2", "queued3"}));
    // The number in the trace is the queue length after adding, so the third call logs 3. Any log
    // line may contain it, since other traces are captured too.
    auto logs = console.Messages(LogType::Log);
    EXPECT_NE(std::find_if(logs.begin(), logs.end(),
                           [](auto& l) {
                               return l.find("FrameTask.ExecuteOnMainThread Registered: 3") !=
                                      std::string::npos;
                           }),
              logs.end());
}

TEST_F(TaskRunnerTest, AFailingQueuedActionIsLoggedAndTheNextStillRuns) {
    TaskRunner::Instance();
    OnWorker([&] {
        // The exception is thrown later, on the main thread during the frame, and not inside this
        // worker.
        TaskManager::ExecuteOnMainThread([] { throw TivraModule::InvalidOperationException("first"); });
        TaskManager::ExecuteOnMainThread([&] { ran.push_back("second"); });
    });
    pump.Frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"second"}));
    auto warnings = console.Messages(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(
                  "[WARNING]_FrameTask.Update Exception: TivraModule::InvalidOperationException: first"),
              std::string::npos);
    auto logs = console.Messages(LogType::Log);
    // Each trace is cut down to start at "Trying", which drops the logger's prefix. The numbers
    // count the actions still waiting, the current one included: 2 before the failing action and 1
    // before the next.
    std::vector<std::string> trying;
    for (auto& l : logs)
        if (l.find("FrameTask.Update Trying Action: ") != std::string::npos)
            trying.push_back(l.substr(l.find("Trying")));
    EXPECT_EQ(trying, (std::vector<std::string>{"Trying Action: 2", "Trying Action: 1"}));
}

TEST_F(TaskRunnerTest, QueuedBeforeTheRunnerExistsRunsInItsFirstFrame) {
    // Queueing works without a runner. The frame that follows leaves the action waiting, and the
    // first frame after the runner is created runs it.
    OnWorker([&] { TaskManager::ExecuteOnMainThread([&] { ran.push_back("early"); }); });
    pump.Frame();
    EXPECT_TRUE(ran.empty());
    TaskRunner::Instance();
    pump.Frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"early"}));
}

TEST_F(TaskRunnerTest, BeforeTheMainThreadIsRecordedEveryCallIsQueued) {
    // Undoes the recording made in SetUp. With no main thread known, even a call from this thread
    // cannot run inline and has to wait for a frame.
    TivraModule::TivraLogger::ResetForTests();
    TaskRunner::Instance();
    TaskManager::ExecuteOnMainThread([&] { ran.push_back("later"); });
    EXPECT_TRUE(ran.empty());
    pump.Frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"later"}));
}

TEST_F(TaskRunnerTest, ActionsRunOutsideTheLockSoTheyMayWaitForAQueueingThread) {
    TaskRunner::Instance();
    OnWorker([&] {
        // The outer action joins a worker that itself queues an action. If the runner held its
        // queue lock while running actions, the worker would wait for the lock and the action for
        // the worker, and the frame would never end.
        TaskManager::ExecuteOnMainThread([&] {
            ran.push_back("outer");
            // Waits for a thread that queues meanwhile: its action goes to the next frame.
            OnWorker([&] { TaskManager::ExecuteOnMainThread([&] { ran.push_back("from worker"); }); });
            // Called on the main thread, so it runs at once and lands ahead of "from worker",
            // although that one was queued earlier.
            TaskManager::ExecuteOnMainThread([&] { ran.push_back("nested inline"); });
        });
    });
    pump.Frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "nested inline"}));
    pump.Frame();
    EXPECT_EQ(ran, (std::vector<std::string>{"outer", "nested inline", "from worker"}));
}

TEST_F(TaskRunnerTest, DoNextFrameWaitsTheGivenFrames) {
    const int rows[] = {0, 1, 3};
    for (int frames : rows) {
        int runs = 0;
        // Stays at -1 until the action runs, so a run in the starting frame, which gives 0,
        // differs from no run.
        int frameRun = -1;
        int startFrame = engine::Time::frameCount();
        EXPECT_EQ(TaskManager::DoNextFrame(
                      [&] {
                          ++runs;
                          // The distance from the starting frame: an action registered in frame 7
                          // with a delay of 3 should run in frame 10 and store 3.
                          frameRun = engine::Time::frameCount() - startFrame;
                      },
                      frames),
                  TivraConstants::Success);
        if (frames == 0) {
            EXPECT_EQ(runs, 1) << "runs inside the call";
        }
        // Five frames go past the longest delay of 3, so a second run would show up as well. They
        // also finish the action before the loop's locals, which it holds by reference, go away.
        pump.Frames(5);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(frameRun, frames);
    }
}

TEST_F(TaskRunnerTest, DoSecondsAfterStallsWhileGameTimeIsStopped) {
    bool done = false;
    // With the scale at 0, three pumped seconds add nothing to the 0.5 second delay, though they
    // are six times as long.
    engine::Time::SetTimeScale(0);
    TaskManager::DoSecondsAfter([&] { done = true; }, 0.5f);
    pump.Seconds(3.0);
    EXPECT_FALSE(done);
    engine::Time::SetTimeScale(1);
    // The delay counts from here: 0.4 seconds is still short of 0.5, and the further 0.2 brings it
    // to 0.6.
    pump.Seconds(0.4);
    EXPECT_FALSE(done);
    pump.Seconds(0.2);
    EXPECT_TRUE(done);
}

TEST_F(TaskRunnerTest, AFailingDelayedActionIsLoggedAsAnError) {
    TaskManager::DoNextFrame([] { throw TivraModule::NullReferenceException(); }, 1);
    pump.Frames(2);
    auto lines = sandbox.reporter->Lines();
    ASSERT_EQ(lines.size(), 1u);
    // A failing delayed action is reported at Error with its exception attached, whereas a failing
    // queued action gives a console warning.
    EXPECT_EQ(lines[0].level, TivraModule::LogLevel::Error);
    EXPECT_NE(lines[0].text.find("NullReferenceException"), std::string::npos);
    EXPECT_TRUE(lines[0].failure.has_value());
}

TEST_F(TaskRunnerTest, RunWithoutAHostWarnsAndDestroyMakesWayForANewOne) {
    TaskRunner& first = TaskRunner::Instance();
    engine::GameObject* host = engine::GameObject::Find("TaskRunner");
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(first.runner()->gameObject(), host);
    // Removes the host behind the runner's back. Instance does not build a new host by itself, so
    // the next Run warns and returns an invalid handle.
    engine::DestroyImmediate(host);

    // The counter is a parameter and not a capture, so the reference is kept in the coroutine's
    // own frame and stays usable after the call returns.
    auto routine = [](int& steps) -> engine::RoutineGenerator {
        ++steps;
        co_yield nullptr;
        ++steps;
    };
    int steps = 0;
    EXPECT_FALSE(TaskRunner::Instance().Run(routine(steps)).IsValid());
    // Calling the lambda only creates the routine. Its body starts with the first step, and the
    // refused Run never takes one.
    EXPECT_EQ(steps, 0);
    auto warnings = console.Messages(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("[WARNING]_TaskRunner._runner is null?. Run Failed : "), std::string::npos);

    // Destroy drops the runner that lost its host, so the following Instance call makes a new one
    // that can run routines.
    TaskRunner::Instance().Destroy();
    EXPECT_TRUE(TaskRunner::Instance().Run(routine(steps)).IsValid());
    EXPECT_EQ(steps, 1);  // first step inside the call
    pump.Frame();
    EXPECT_EQ(steps, 2);
}

TEST_F(TaskRunnerTest, ManagedRoutinesStepEachFixedUpdateAndPause) {
    TaskRunner& runner = TaskRunner::Instance();
    auto counting = [](int& steps) -> engine::RoutineGenerator {
        // Endless on purpose, so the step count depends solely on how often the runner resumes it.
        // Passing it to RunSync would never return.
        for (;;) {
            ++steps;
            co_yield nullptr;
        }
    };
    int steps = 0;
    runner.RunManaged(counting(steps));
    // A 0.04 second frame holds two fixed updates of 0.02, so three frames give 3 * 2 = 6 steps.
    pump.Frames(3, 0.04);  // two fixed updates a frame
    EXPECT_EQ(steps, 6);
    runner.PauseManaged();
    pump.Frames(3, 0.04);
    EXPECT_EQ(steps, 6);
    runner.ResumeManaged();
    // One fixed update gives one step, from 6 to 7; the updates that passed during the pause are
    // not made up for.
    pump.Frame(0.02);
    EXPECT_EQ(steps, 7);
}

TEST_F(TaskRunnerTest, AFailingManagedRoutineIsDroppedAndTheOthersStillStep) {
    TaskRunner& runner = TaskRunner::Instance();
    auto failing = [](int& steps) -> engine::RoutineGenerator {
        ++steps;
        co_yield nullptr;
        throw TivraModule::InvalidOperationException("managed");
    };
    auto counting = [](int& steps) -> engine::RoutineGenerator {
        for (;;) {
            ++steps;
            co_yield nullptr;
        }
    };
    int failingSteps = 0, otherSteps = 0;
    runner.RunManaged(failing(failingSteps));
    runner.RunManaged(counting(otherSteps));
    // Four fixed updates: the failing routine counts in the first, throws in the second and is
    // gone for the rest, while the other one counts in all four.
    pump.Frames(4, 0.02);
    EXPECT_EQ(failingSteps, 1);
    EXPECT_EQ(otherSteps, 4);
    // The failed routine has left the managed list, and the endless one is what remains.
    EXPECT_EQ(runner.runner()->ManagedCount(), 1u);
    auto lines = sandbox.reporter->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].text.find("InvalidOperationException: managed"), std::string::npos);
}

TEST_F(TaskRunnerTest, RunSyncStepsToTheEndIgnoringWaits) {
    auto waiting = [](int& steps) -> engine::RoutineGenerator {
        ++steps;
        co_yield engine::WaitSeconds{100};
        ++steps;
        co_yield nullptr;
        ++steps;
    };
    int steps = 0;
    // No frame is pumped, so the 100 second wait cannot elapse. RunSync resumes straight past each
    // yield, and the three parts of the body count to 3.
    EXPECT_EQ(TaskRunner::Instance().RunSync(waiting(steps)), TivraConstants::Success);
    EXPECT_EQ(steps, 3);
}

}  // namespace
