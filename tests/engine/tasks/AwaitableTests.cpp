// Frame, time, condition and operation waits, and cancelling them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/Time.h"
#include "engine/tasks/Tasks.h"
#include "tests/engine/tasks/TasksTestSupport.h"

using engine::CancellationToken;
using engine::CancellationTokenSource;
using engine::Task;
using tasks_tests::TasksTest;

namespace {

// Steps the engine's waits frame by frame and checks when, in which phase and whether each one
// resumes. Small coroutines run as soon as they are called, suspend at their co_await and
// afterwards leave a note through a pointer; the tests hold the returned task, advance the
// fixture's pump and read the notes. Cancelling is followed from the token source through the
// scheduler's count of pending waits to the exception in the awaiter. The last tests try sources,
// tokens and registrations on their own, with no frames.
struct Resumed {
    // -1 marks a coroutine that has not resumed; the frames counted in these tests start at 1.
    int frame = -1;
    engine::FramePhase phase = engine::FramePhase::Input;
};

// Only the pointer is kept in the coroutine, so the caller's Resumed must outlive the wait.
Task<void> AfterNextFrame(Resumed* at) {
    co_await engine::NextFrame();
    *at = {engine::Time::frameCount(), engine::FrameLoop::CurrentPhase()};
}

Task<void> AfterEndOfFrame(Resumed* at) {
    co_await engine::EndOfFrame();
    *at = {engine::Time::frameCount(), engine::FrameLoop::CurrentPhase()};
}

// The inner task is taken by value and so lives in this coroutine's frame while it waits. If it is
// cancelled, the exception leaves at the co_await and done stays false.
Task<void> AwaitTask(Task<void> inner, bool* done) {
    co_await inner;
    *done = true;
}

Task<void> AwaitOperation(engine::AsyncOperationPtr operation, bool* done) {
    co_await operation;
    *done = true;
}

// Counts its locals' destruction, to show an abandoned frame is freed.
struct LifeCounter {
    int* destroyed;
    ~LifeCounter() { ++*destroyed; }
};

enum class WaitType { Delay, DelayUnscaled, WaitUntil, NextFrame, EndOfFrame };

// What a cancellable wait went through. Cancellations are counted rather than flagged, so a second
// one would show; predicateCalls moves only for WaitUntil.
struct WaitProgress {
    bool waiting = false;
    bool resumedNormally = false;
    int canceledCount = 0;
    int predicateCalls = 0;
};

// Not a coroutine itself: it hands back the engine's own task, with no extra layer between the
// wait and its awaiter.
Task<void> MakeWait(WaitType type, CancellationToken token, WaitProgress* progress) {
    // Captures the pointer by value, because the predicate is still called after this function has
    // returned.
    auto never = [progress] {
        ++progress->predicateCalls;
        return false;
    };
    switch (type) {
        case WaitType::Delay:
            return engine::Delay(0.5, token);
        case WaitType::DelayUnscaled:
            return engine::DelayUnscaled(0.5, token);
        case WaitType::WaitUntil:
            return engine::WaitUntil(never, token);
        case WaitType::NextFrame:
            return engine::NextFrame(token);
        case WaitType::EndOfFrame:
            return engine::EndOfFrame(token);
    }
    // No listed wait type gets here; it gives the function a result on every path.
    return engine::NextFrame(token);
}

Task<void> CancellableWait(WaitType type, CancellationToken token, WaitProgress* progress) {
    // Set before the wait is made, so a true value right after the call shows that the body
    // started at once.
    progress->waiting = true;
    try {
        auto wait = MakeWait(type, token, progress);
        co_await wait;
        progress->resumedNormally = true;
    } catch (const engine::OperationCanceled&) {
        // Catching here ends the coroutine normally, so its task counts as completed, not
        // cancelled.
        ++progress->canceledCount;
    }
}

Task<void> GuardedDelay(CancellationToken token, int* destroyed, bool* resumed) {
    // Lives in the coroutine's frame, so it is destroyed with that frame even if the delay never
    // finishes.
    LifeCounter guard{destroyed};
    co_await engine::Delay(1.0, token);
    *resumed = true;
}

}  // namespace

TEST_F(TasksTest, NextFrameResumesInTheNextFramesRoutinesPhase) {
    // Moves the count to 1 before the wait starts, so the next frame is number 2.
    pump.Frame();
    Resumed at;
    auto task = AfterNextFrame(&at);
    pump.Frame();
    EXPECT_EQ(at.frame, 2);
    EXPECT_EQ(at.phase, engine::FramePhase::Routines);

    // Awaited inside a frame, before the routines phase: still the next frame.
    Resumed fromUpdate;
    std::vector<Task<void>> started;
    // The hook runs in every frame; the check for an empty list makes it start one wait only, and
    // the list keeps that task alive.
    engine::FrameLoop::AddHook(engine::FramePhase::Update, [&] {
        if (started.empty()) started.push_back(AfterNextFrame(&fromUpdate));
    });
    pump.Frame();
    // Frame 3 still had its routines phase ahead when the wait began in Update, yet it must not
    // resume there.
    EXPECT_EQ(fromUpdate.frame, -1);
    pump.Frame();
    EXPECT_EQ(fromUpdate.frame, 4);
}

TEST_F(TasksTest, EndOfFrameResumesInTheEndOfFramePhase) {
    Resumed fromUpdate;
    std::vector<Task<void>> started;
    engine::FrameLoop::AddHook(engine::FramePhase::Update, [&] {
        if (started.empty()) started.push_back(AfterEndOfFrame(&fromUpdate));
    });
    pump.Frame();
    EXPECT_EQ(fromUpdate.frame, 1);  // the same frame's end
    EXPECT_EQ(fromUpdate.phase, engine::FramePhase::EndOfFrame);

    Resumed outside;
    // Begun between frames, so the nearest end of frame is that of frame 2.
    auto task = AfterEndOfFrame(&outside);
    pump.Frame();
    EXPECT_EQ(outside.frame, 2);
    EXPECT_EQ(outside.phase, engine::FramePhase::EndOfFrame);
}

TEST_F(TasksTest, ScaledDelayStallsAtTimeScaleZeroUnscaledDoesNot) {
    engine::Time::SetTimeScale(0);
    bool scaledDone = false;
    bool unscaledDone = false;
    auto scaled = AwaitTask(engine::Delay(0.5), &scaledDone);
    auto unscaled = AwaitTask(engine::DelayUnscaled(0.5), &unscaledDone);
    // Two seconds pass for the unscaled clock and none for the scaled one.
    pump.Seconds(2.0);
    EXPECT_FALSE(scaledDone);
    EXPECT_TRUE(unscaledDone);

    engine::Time::SetTimeScale(1);
    // The stalled time earned nothing: 0.45 s is still short of the 0.5 s asked for, and 0.1 s
    // more passes it.
    pump.Seconds(0.45);
    EXPECT_FALSE(scaledDone);
    pump.Seconds(0.1);
    EXPECT_TRUE(scaledDone);
}

TEST_F(TasksTest, DelayMeasuresSecondsOfFrameTime) {
    bool done = false;
    auto task = AwaitTask(engine::Delay(0.5), &done);
    pump.Frames(29);
    EXPECT_FALSE(done);
    pump.Frame();  // 30 frames of 1/60 s
    EXPECT_TRUE(done);
}

TEST_F(TasksTest, WaitUntilChecksOnceAFrame) {
    // Follows the checks: 1 at the start, 3 for three frames, 1 for the frame that finds it ready,
    // 5 in all.
    int calls = 0;
    bool ready = false;
    auto predicate = [&] {
        ++calls;
        return ready;
    };
    bool done = false;
    auto task = AwaitTask(engine::WaitUntil(predicate), &done);
    EXPECT_EQ(calls, 1);  // checked at once
    pump.Frames(3);
    EXPECT_EQ(calls, 4);
    ready = true;
    pump.Frame();
    EXPECT_TRUE(done);
    // A finished wait is no longer polled, so the count stays.
    pump.Frames(2);
    EXPECT_EQ(calls, 5);

    bool already = false;
    // True at the first check, so the coroutine runs through without waiting for a frame.
    auto immediate = AwaitTask(engine::WaitUntil([] { return true; }), &already);
    EXPECT_TRUE(already);
}

TEST_F(TasksTest, AwaitsAnEngineOperationUntilDone) {
    auto operation = std::make_shared<engine::AsyncOperation>();
    bool done = false;
    auto task = AwaitOperation(operation, &done);
    pump.Frames(3);
    EXPECT_FALSE(done);
    // The test allows one frame after completion before it expects the awaiter to have resumed.
    operation->Complete();
    pump.Frame();
    EXPECT_TRUE(done);

    bool finishedAtOnce = false;
    // An operation already complete does not suspend its awaiter.
    auto again = AwaitOperation(operation, &finishedAtOnce);
    EXPECT_TRUE(finishedAtOnce);
}

TEST_F(TasksTest, CancelledWaitThrowsIntoItsAwaiterAndNeverResumes) {
    for (WaitType type : {WaitType::Delay, WaitType::DelayUnscaled, WaitType::WaitUntil, WaitType::NextFrame,
                          WaitType::EndOfFrame}) {
        SCOPED_TRACE(static_cast<int>(type));
        CancellationTokenSource source;
        WaitProgress progress;
        auto task = CancellableWait(type, source.Token(), &progress);
        ASSERT_TRUE(progress.waiting);
        // Exactly one, which also shows that the previous wait type left nothing registered.
        EXPECT_EQ(engine::Scheduler::PendingWaitCount(), 1u);
        source.Cancel();
        EXPECT_EQ(engine::Scheduler::PendingWaitCount(), 0u);  // unregistered at once
        // Taken after the cancel, so any later poll would show. The full second pumped next is
        // twice the 0.5 s delays, enough for a surviving wait to come due.
        int callsAtCancel = progress.predicateCalls;
        pump.Seconds(1.0);
        // Completed rather than cancelled, since CancellableWait caught the exception.
        EXPECT_TRUE(task.IsCompletedSuccessfully());
        EXPECT_EQ(progress.canceledCount, 1);
        EXPECT_FALSE(progress.resumedNormally);
        EXPECT_EQ(progress.predicateCalls, callsAtCancel);
    }
}

TEST_F(TasksTest, UncaughtCancellationCancelsTheTask) {
    CancellationTokenSource source;
    // Cancelled before the delay exists, so the wait has to fail at its start.
    source.Cancel();
    bool done = false;
    auto task = AwaitTask(engine::Delay(1.0, source.Token()), &done);
    EXPECT_EQ(engine::Scheduler::PendingWaitCount(), 0u);  // never registered
    // AwaitTask has no handler: the exception leaves the coroutine, which marks its task
    // cancelled, and asking for the result throws.
    EXPECT_TRUE(task.IsCanceled());
    EXPECT_THROW(task.Result(), engine::OperationCanceled);
    EXPECT_FALSE(done);
}

TEST_F(TasksTest, WaitCancelledFromAnotherThreadResumesOnTheMainThread) {
    CancellationTokenSource source;
    WaitProgress progress;
    auto task = CancellableWait(WaitType::Delay, source.Token(), &progress);
    std::thread canceller([&source] { source.Cancel(); });
    // Joining first means the other thread is done before progress is read. The count is checked
    // only after a frame, which gives the main thread its chance to resume the wait.
    canceller.join();
    pump.Frame();
    EXPECT_EQ(progress.canceledCount, 1);
    EXPECT_EQ(engine::Scheduler::PendingWaitCount(), 0u);
}

TEST_F(TasksTest, ResetDropsPendingWaitsAndFreesTheirFrames) {
    CancellationTokenSource source;
    int destroyed = 0;
    bool resumed = false;
    {
        // The handle goes at the end of this block with the one-second delay still pending. By the
        // reset at the latest the coroutine's frame must be gone, and the guard with it.
        auto task = GuardedDelay(source.Token(), &destroyed, &resumed);
        EXPECT_EQ(destroyed, 0);
    }
    engine::FrameLoop::ResetForTests();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(engine::Scheduler::PendingWaitCount(), 0u);
    source.Cancel();  // the wait and its frame are gone: nothing to resume
    // Longer than the 1.0 s delay, so a wait that outlived the reset would have resumed by now.
    pump.Seconds(1.5);
    EXPECT_FALSE(resumed);
}

TEST(CancellationTokenTest, CallbacksRunOnceInOrderUnlessDisposed) {
    CancellationTokenSource source;
    auto token = source.Token();
    std::vector<std::string> calls;
    auto first = token.Register([&] { calls.push_back("first"); });
    auto disposed = token.Register([&] { calls.push_back("disposed"); });
    auto second = token.Register([&] { calls.push_back("second"); });
    disposed.Dispose();
    EXPECT_TRUE(token.CanBeCanceled());
    EXPECT_FALSE(token.IsCancellationRequested());
    // The second call finds the source already cancelled and must not run the callbacks again.
    source.Cancel();
    source.Cancel();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_THROW(token.ThrowIfCancellationRequested(), engine::OperationCanceled);

    auto late = token.Register([&] { calls.push_back("late"); });
    EXPECT_EQ(calls.back(), "late");  // already cancelled: at once
}

TEST(CancellationTokenTest, DisposedSourceDetachesWithoutCancelling) {
    // Its use count shows whether the callback still exists: 2 while the lambda holds a copy, 1
    // once it is dropped.
    auto captured = std::make_shared<int>(0);
    // Declared outside the block, like the registration, so both outlive the source.
    CancellationToken token;
    bool called = false;
    engine::CancellationRegistration registration;
    {
        CancellationTokenSource source;
        token = source.Token();
        registration = token.Register([captured, &called] { called = true; });
        EXPECT_EQ(captured.use_count(), 2);
    }
    // The registration is still in scope here, so holding one does not keep the callback alive.
    EXPECT_EQ(captured.use_count(), 1);  // its callbacks were dropped
    EXPECT_FALSE(called);
    EXPECT_FALSE(token.IsCancellationRequested());
    // With its source gone nothing can cancel this token any more, the same as the token from
    // None.
    EXPECT_FALSE(token.CanBeCanceled());
    EXPECT_FALSE(CancellationToken::None().CanBeCanceled());
}

TEST(CancellationTokenTest, LinkedSourceFollowsAnyParent) {
    CancellationTokenSource a;
    CancellationTokenSource b;
    auto linked = CancellationTokenSource::CreateLinked({a.Token(), b.Token()});
    bool called = false;
    auto registration = linked.Token().Register([&] { called = true; });
    // One parent is enough to cancel the linked source. It does not pass back up: the other parent
    // stays as it was.
    b.Cancel();
    EXPECT_TRUE(linked.IsCancellationRequested());
    EXPECT_TRUE(called);
    EXPECT_FALSE(a.IsCancellationRequested());
}
