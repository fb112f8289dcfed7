// Task<T>: eager start, queued continuations, failures, fire and forget, deep chains,
// worker threads, completion sources, progress and WhenAll.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/MainThread.h"
#include "engine/tasks/Tasks.h"
#include "tests/engine/tasks/TasksTestSupport.h"

using engine::Task;
using engine::TaskCompletionSource;
using engine::detail::TaskStatus;
using tasks_tests::TasksTest;

namespace {

// Exercises Task<T> from creation to completion: where a coroutine suspends, which thread and
// queue resume it, and how values, failures and cancellation travel to whoever awaits it. Each
// small coroutine below runs at once up to its first unfinished await. The tests then complete
// what it waits for, by pumping frames, draining the scheduler's queue, setting a source or
// letting a worker finish, and look at the resulting task. Several also read the captured console,
// since a failure nobody observes has to be logged and an observed one must not be.
Task<int> Finished(int value) {
    co_return value;
}

// Sets one flag on each side of the wait, which tells an eager start from a finished run.
Task<void> MarkThenWait(bool* started, bool* finished) {
    *started = true;
    co_await engine::NextFrame();
    *finished = true;
}

Task<int> AwaitFinished() {
    int value = co_await Finished(41);
    co_return value + 1;
}

// Takes the task by value, so each link's frame owns the one it waits for.
Task<int> AddOne(Task<int> inner) {
    int value = co_await inner;
    co_return value + 1;
}

// Each awaited task is already finished, so the loop should run through without suspending.
Task<long> SumOfFinished(int count) {
    long sum = 0;
    for (int i = 0; i < count; ++i) sum += co_await Finished(1);
    co_return sum;
}

// Keeps its own copy of the message, because it is used a frame after the call has returned.
Task<int> FailAfterFrame(std::string message) {
    co_await engine::NextFrame();
    throw std::runtime_error(message);
}

Task<int> FailAtOnce() {
    throw std::runtime_error("failed at once");
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the call itself instead of being stored in the task.
    co_return 0;
}

Task<std::string> CatchFailure(Task<int> inner) {
    try {
        co_await inner;
    } catch (const std::runtime_error& e) {
        co_return std::string("caught ") + e.what();
    }
    co_return "nothing";
}

// Catches nothing, so a failure from the inner task moves up one level into this one.
Task<int> PassThrough(Task<int> inner) {
    int value = co_await inner;
    co_return value;
}

Task<void> CountFrames(int* counter, int frames) {
    for (int i = 0; i < frames; ++i) {
        co_await engine::NextFrame();
        ++*counter;
    }
}

// Records the thread that did the work and the one that ran the code after the await, for the test
// to compare.
Task<int> WorkerRoundTrip(std::thread::id* worker, std::thread::id* resumed) {
    auto work = [worker] {
        *worker = std::this_thread::get_id();
        return 7;
    };
    int value = co_await engine::RunOnWorker(work);
    *resumed = std::this_thread::get_id();
    co_return value;
}

Task<void> FailOnWorker() {
    auto work = [] { throw std::runtime_error("worker failed"); };
    co_await engine::RunOnWorker(work);
}

Task<int> AwaitSource(Task<int> inner, std::thread::id* resumed) {
    int value = co_await inner;
    *resumed = std::this_thread::get_id();
    co_return value;
}

Task<int> DelayedValue(double seconds, int value) {
    co_await engine::Delay(seconds);
    co_return value;
}

}  // namespace

TEST_F(TasksTest, StartsEagerlyAndFinishedTasksAreReadyAtOnce) {
    bool started = false;
    bool finished = false;
    auto waiting = MarkThenWait(&started, &finished);
    EXPECT_TRUE(started);
    EXPECT_FALSE(waiting.IsCompleted());

    auto outer = AwaitFinished();  // awaits a finished task: no suspension, no queue
    EXPECT_TRUE(outer.IsCompletedSuccessfully());
    EXPECT_EQ(outer.Result(), 42);
    EXPECT_EQ(engine::Scheduler::QueuedCount(), 0u);

    pump.Frame();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(waiting.IsCompletedSuccessfully());
}

// Setting the result only queues the waiting coroutine. The test sees one queued entry and an
// unfinished task, and the value 1 + 1 appears once the queue is drained.
TEST_F(TasksTest, PendingContinuationResumesFromTheQueueNotInline) {
    TaskCompletionSource<int> source;
    auto outer = AddOne(source.Task());
    source.SetResult(1);
    EXPECT_FALSE(outer.IsCompleted());
    EXPECT_EQ(engine::Scheduler::QueuedCount(), 1u);
    engine::Scheduler::DrainForTests();
    ASSERT_TRUE(outer.IsCompleted());
    EXPECT_EQ(outer.Result(), 2);
}

TEST_F(TasksTest, MillionAwaitsOfFinishedTasksKeepTheStackFlat) {
    auto sum = SumOfFinished(1'000'000);
    // No frame has been pumped: all the awaits completed inside the call. Had each one nested
    // another resume, a million of them would exhaust the stack.
    ASSERT_TRUE(sum.IsCompleted());
    EXPECT_EQ(sum.Result(), 1'000'000);
}

TEST_F(TasksTest, DeepChainOfPendingTasksCompletesThroughTheQueue) {
    constexpr int kDepth = 100'000;
    TaskCompletionSource<int> source;
    Task<int> chain = source.Task();
    // Every pass moves the chain so far into a new coroutine, which suspends on it at once.
    for (int i = 0; i < kDepth; ++i) chain = AddOne(std::move(chain));
    EXPECT_FALSE(chain.IsCompleted());
    // Readies only the innermost link. Each link that finishes queues the one waiting on it, so
    // the drain has to keep taking entries added while it runs.
    source.SetResult(0);
    pump.Frame();  // the routines phase drains the whole chain in one frame
    ASSERT_TRUE(chain.IsCompleted());
    // The source gives 0 and each of the 100,000 links adds one.
    EXPECT_EQ(chain.Result(), kDepth);
}

TEST_F(TasksTest, FailureReachesTheAwaiter) {
    auto caught = CatchFailure(FailAfterFrame("bad input"));
    auto passed = PassThrough(PassThrough(FailAfterFrame("deeper")));
    auto atOnce = FailAtOnce();
    // The call returned normally although the body threw; the exception waits in the task until
    // Result rethrows it.
    EXPECT_TRUE(atOnce.IsFaulted());
    EXPECT_THROW(atOnce.Result(), std::runtime_error);

    // One frame carries the failure through both levels of PassThrough as well, since their
    // continuations run in the same drain.
    pump.Frame();
    ASSERT_TRUE(caught.IsCompleted());
    EXPECT_EQ(caught.Result(), "caught bad input");
    ASSERT_TRUE(passed.IsFaulted());
    try {
        passed.Result();
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "deeper");
    }
    EXPECT_EQ(console.Count(engine::LogType::Exception), 0u);  // every failure was observed
}

TEST_F(TasksTest, UnobservedFireAndForgetFailureIsReported) {
    // Two choices crossed: the task is handed to Forget or just destroyed, and this happens before
    // or after it has failed.
    enum class How { ForgetPending, DropPending, ForgetFailed, DropFailed };
    for (How how : {How::ForgetPending, How::DropPending, How::ForgetFailed, How::DropFailed}) {
        SCOPED_TRACE(static_cast<int>(how));
        console.Clear();
        {
            auto task = FailAfterFrame("lost failure");
            // Lets the failure happen while the task is still held, so it is already stored when
            // the task is let go.
            if (how == How::ForgetFailed || how == How::DropFailed) pump.Frame();
            if (how == How::ForgetPending || how == How::ForgetFailed) engine::Forget(std::move(task));
        }
        // The pending cases fail only now, with no task object left to ask. Either way exactly one
        // line is expected, neither lost nor logged twice.
        pump.Frame();
        auto lines = console.Messages(engine::LogType::Exception);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("runtime_error: lost failure"), std::string::npos) << lines[0];
    }
}

TEST_F(TasksTest, ObservedOrCancelledFailuresAreNotReported) {
    {
        auto task = FailAfterFrame("seen");
        pump.Frame();
        EXPECT_TRUE(task.IsFaulted());
        // Reading the exception counts as observing it, so destroying the task at the end of this
        // block logs nothing.
        EXPECT_NE(task.Exception(), nullptr);
    }
    // A cancelled task carries no failure to report, even when nobody looks at it.
    engine::Forget(Task<int>::FromCanceled());
    pump.Frame();
    EXPECT_EQ(console.Count(engine::LogType::Exception), 0u);
}

TEST_F(TasksTest, DroppedTaskRunsToItsEnd) {
    int frames = 0;
    { auto dropped = CountFrames(&frames, 3); }
    // The task object is gone, yet its coroutine goes on and counts 3 of these 5 frames. The
    // counter has to outlive it, since the frame holds only a pointer.
    pump.Frames(5);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(engine::Scheduler::PendingWaitCount(), 0u);
}

TEST_F(TasksTest, WorkerResultResumesOnTheMainThread) {
    std::thread::id worker;
    std::thread::id resumed;
    auto task = WorkerRoundTrip(&worker, &resumed);
    // A real thread does the work, so no fixed number of frames would do; frames are pumped until
    // the task completes.
    ASSERT_TRUE(FramesUntil([&] { return task.IsCompleted(); }));
    EXPECT_EQ(task.Result(), 7);
    EXPECT_NE(worker, engine::MainThread::Id());
    EXPECT_EQ(resumed, engine::MainThread::Id());

    // An exception thrown on the worker is carried back into the awaiting coroutine and ends its
    // task as faulted.
    auto failing = FailOnWorker();
    ASSERT_TRUE(FramesUntil([&] { return failing.IsCompleted(); }));
    EXPECT_TRUE(failing.IsFaulted());
    EXPECT_THROW(failing.Result(), std::runtime_error);
}

TEST_F(TasksTest, SourceCompletedOnAnotherThreadResumesOnTheMainThread) {
    TaskCompletionSource<int> source;
    std::thread::id resumed;
    auto task = AwaitSource(source.Task(), &resumed);
    // The thread gets a copy of the source, which shares its state with the original, so the
    // result reaches the task taken from that one.
    std::thread setter([source] { source.SetResult(9); });
    setter.join();
    // The join proves that the result is already set, so the task being unfinished shows that the
    // setter's thread did not resume it.
    EXPECT_FALSE(task.IsCompleted());
    pump.Frame();
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), 9);
    EXPECT_EQ(resumed, engine::MainThread::Id());
}

TEST_F(TasksTest, CompletionSourceKeepsItsFirstCompletion) {
    enum class Op { Result, Exception, Cancel };
    struct Case {
        Op first;
        Op second;
        TaskStatus expected;
    };
    const Case cases[] = {{Op::Result, Op::Exception, TaskStatus::Succeeded},
                          {Op::Exception, Op::Result, TaskStatus::Faulted},
                          {Op::Cancel, Op::Result, TaskStatus::Canceled},
                          {Op::Result, Op::Cancel, TaskStatus::Succeeded}};
    for (const auto& c : cases) {
        TaskCompletionSource<int> source;
        // Returns whether the attempt took effect: true for the first completion, false for any
        // later one.
        auto apply = [&source](Op op) {
            switch (op) {
                case Op::Result:
                    return source.TrySetResult(5);
                case Op::Exception:
                    return source.TrySetException(std::make_exception_ptr(std::logic_error("x")));
                case Op::Cancel:
                    return source.TrySetCanceled();
            }
            // No Op leads here; it gives the lambda a value to return on every path.
            return false;
        };
        auto task = source.Task();
        EXPECT_TRUE(apply(c.first));
        EXPECT_FALSE(apply(c.second));
        source.SetResult(6);  // ignored as well
        EXPECT_EQ(task.SharedState()->Status(), c.expected);
        // A value of 5 shows that neither the second attempt nor the 6 replaced the first result.
        // The other outcomes read the exception, so a fault is not left unobserved.
        if (c.expected == TaskStatus::Succeeded)
            EXPECT_EQ(task.Result(), 5);
        else
            task.Exception();
    }
}

TEST_F(TasksTest, DroppedCompletionSourceCancelsItsAwaiter) {
    // Allocated on the heap so the test can choose when the source dies.
    auto* source = new TaskCompletionSource<int>();
    auto task = PassThrough(source->Task());
    delete source;
    pump.Frame();
    // The abandoned wait throws OperationCanceled inside PassThrough, whose own task then ends as
    // cancelled and not as faulted.
    EXPECT_TRUE(task.IsCanceled());
    EXPECT_THROW(task.Result(), engine::OperationCanceled);
}

TEST_F(TasksTest, ProgressFromAWorkerIsDeliveredOnTheMainThread) {
    std::vector<float> values;
    std::vector<bool> onMain;
    // Fills the vectors without a lock, which relies on the callback running on the main thread
    // alone.
    engine::Progress<float> progress([&](float v) {
        values.push_back(v);
        onMain.push_back(engine::MainThread::IsCurrent());
    });
    progress.Report(0.25f);
    std::thread worker([&progress] { progress.Report(0.5f); });
    worker.join();
    // The first report was delivered during the call. The worker's report has been made, as the
    // join shows, but waits for the next frame.
    EXPECT_EQ(values.size(), 1u);
    pump.Frame();
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.5f}));
    EXPECT_EQ(onMain, (std::vector<bool>{true, true}));
}

TEST_F(TasksTest, WhenAllWaitsForEveryTaskAndKeepsOrder) {
    std::vector<Task<int>> tasks;
    // The delays end out of order, the third task before the first, so the result can match the
    // list only if it is kept by position.
    tasks.push_back(DelayedValue(0.3, 1));
    tasks.push_back(Task<int>::FromResult(2));
    tasks.push_back(DelayedValue(0.1, 3));
    auto all = engine::WhenAll(std::move(tasks));
    auto mixed = engine::WhenAll(DelayedValue(0.2, 4), engine::Delay(0.25));
    auto voids = engine::WhenAll(engine::Delay(0.1), engine::NextFrame());

    pump.Seconds(0.2);
    EXPECT_FALSE(all.IsCompleted());
    // Brings the total to 0.35 seconds, past the longest delay of 0.3.
    pump.Seconds(0.15);
    ASSERT_TRUE(all.IsCompleted());
    EXPECT_EQ(all.Result(), (std::vector<int>{1, 2, 3}));
    ASSERT_TRUE(mixed.IsCompleted());
    EXPECT_EQ(std::get<0>(mixed.Result()), 4);
    EXPECT_TRUE(voids.IsCompletedSuccessfully());
}

TEST_F(TasksTest, WhenAllThrowsTheFirstFailureAfterAllEnded) {
    std::vector<Task<int>> tasks;
    tasks.push_back(DelayedValue(0.5, 1));
    tasks.push_back(FailAfterFrame("first"));
    tasks.push_back(FailAfterFrame("second"));
    auto all = engine::WhenAll(std::move(tasks));
    // Enough for both failing tasks to end, while the 0.5 second delay still holds the combined
    // task open.
    pump.Frames(2);
    EXPECT_FALSE(all.IsCompleted());  // still waits for the delay
    pump.Seconds(0.5);
    ASSERT_TRUE(all.IsFaulted());
    try {
        all.Result();
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    // The second failure is never thrown to anyone, yet it counts as observed and is not logged.
    EXPECT_EQ(console.Count(engine::LogType::Exception), 0u);
}
