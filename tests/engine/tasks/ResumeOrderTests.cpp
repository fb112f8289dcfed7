// The order continuations run in: which frame and phase each resumes in, and its place
// among the others resumed there. Many coroutines wait on frames, delays, conditions,
// engine operations finished in the network phase (as web requests are) and on each
// other, with waits cancelled and re-registered as they go; the recorded order is fixed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Time.h"
#include "engine/tasks/Tasks.h"
#include "tests/engine/tasks/TasksTestSupport.h"

using engine::CancellationToken;
using engine::CancellationTokenSource;
using engine::Task;
using tasks_tests::TasksTest;

namespace {

struct Trace {
    std::vector<std::string> lines;
    void Add(const std::string& what) {
        const char* phase = "";
        switch (engine::FrameLoop::CurrentPhase()) {
            case engine::FramePhase::Network:
                phase = "net";
                break;
            case engine::FramePhase::Update:
                phase = "update";
                break;
            case engine::FramePhase::Routines:
                phase = "routines";
                break;
            case engine::FramePhase::EndOfFrame:
                phase = "end";
                break;
            default:
                phase = "other";
                break;
        }
        lines.push_back(std::to_string(engine::Time::frameCount()) + " " + phase + " " + what);
    }
};

// Ticks once a frame.
Task<void> Ticker(Trace* t, std::string name, int count) {
    for (int i = 0; i < count; ++i) {
        co_await engine::NextFrame();
        t->Add(name + std::to_string(i));
    }
}

// Polls an operation once a frame, then hands its result up two levels, as the request
// helper's wait does.
Task<int> Poll(Trace* t, std::string name, engine::AsyncOperationPtr op) {
    int frames = 0;
    while (!op->isDone()) {
        co_await engine::NextFrame();
        ++frames;
    }
    t->Add(name + " polled");
    co_return frames;
}

Task<int> Middle(Trace* t, std::string name, engine::AsyncOperationPtr op) {
    auto poll = Poll(t, name, std::move(op));
    int frames = co_await poll;
    t->Add(name + " middle");
    co_return frames;
}

Task<void> Deliver(Trace* t, std::string name, engine::AsyncOperationPtr op) {
    auto middle = Middle(t, name, std::move(op));
    int frames = co_await middle;
    t->Add(name + " delivered after " + std::to_string(frames));
}

Task<void> AwaitOperation(Trace* t, std::string name, engine::AsyncOperationPtr op) {
    co_await op;
    t->Add(name + " awaited");
}

Task<void> Delayed(Trace* t, std::string name, double seconds) {
    co_await engine::Delay(seconds);
    t->Add(name);
}

Task<void> AtEndOfFrame(Trace* t, std::string name, int count) {
    for (int i = 0; i < count; ++i) {
        co_await engine::EndOfFrame();
        t->Add(name + std::to_string(i));
    }
}

Task<void> Cancellable(Trace* t, std::string name, CancellationToken token) {
    try {
        for (int i = 0;; ++i) {
            co_await engine::NextFrame(token);
            t->Add(name + std::to_string(i));
        }
    } catch (const engine::OperationCanceled&) {
        t->Add(name + " cancelled");
    }
}

Task<void> Until(Trace* t, std::string name, const int* flag) {
    auto ready = [flag] { return *flag != 0; };
    co_await engine::WaitUntil(ready);
    t->Add(name);
}

Task<void> Joiner(Trace* t, std::string name, Task<void> first, Task<void> second) {
    co_await first;
    t->Add(name + " first");
    co_await second;
    t->Add(name + " second");
}

}  // namespace

TEST_F(TasksTest, ContinuationsResumeInAFixedFrameAndOrder) {
    Trace t;
    constexpr double kFrame = 1.0 / 60.0;
    auto opA = std::make_shared<engine::AsyncOperation>();
    auto opB = std::make_shared<engine::AsyncOperation>();
    auto opC = std::make_shared<engine::AsyncOperation>();
    int flag = 0;
    CancellationTokenSource cancelX;
    CancellationTokenSource cancelY;
    std::vector<Task<void>> tasks;
    // Finished in the network phase, ahead of the routines, as the pump finishes requests.
    engine::FrameLoop::AddHook(engine::FramePhase::Network, [&] {
        int frame = engine::Time::frameCount();
        if (frame == 3) opB->Complete();
        if (frame == 4) {
            opA->Complete();
            opC->Complete();
        }
    });
    // Mid-frame work: waits registered and cancelled in the update phase.
    engine::FrameLoop::AddHook(engine::FramePhase::Update, [&] {
        int frame = engine::Time::frameCount();
        if (frame == 2) {
            tasks.push_back(Ticker(&t, "u", 2));
            cancelX.Cancel();
            t.Add("cancel x");
        }
        if (frame == 3) flag = 1;
        if (frame == 4) {
            cancelY.Cancel();
            t.Add("cancel y");
            // Slots freed this frame are reused by these; equal due times keep their order.
            tasks.push_back(Delayed(&t, "late1", 2 * kFrame));
            tasks.push_back(Delayed(&t, "late2", 2 * kFrame));
            tasks.push_back(Ticker(&t, "v", 1));
        }
    });

    pump.Frame();
    tasks.push_back(Ticker(&t, "a", 4));
    tasks.push_back(Deliver(&t, "reqA", opA));
    tasks.push_back(Cancellable(&t, "x", cancelX.Token()));
    tasks.push_back(Delayed(&t, "d1", 2 * kFrame));
    tasks.push_back(Deliver(&t, "reqB", opB));
    tasks.push_back(AwaitOperation(&t, "opC", opC));
    tasks.push_back(Delayed(&t, "d2", 2 * kFrame));
    tasks.push_back(Until(&t, "flag", &flag));
    tasks.push_back(AtEndOfFrame(&t, "e", 2));
    tasks.push_back(Cancellable(&t, "y", cancelY.Token()));
    tasks.push_back(Ticker(&t, "b", 3));
    tasks.push_back(AwaitOperation(&t, "opA", opA));
    {
        auto first = Ticker(&t, "j1-", 1);
        auto second = Delayed(&t, "j2", 3 * kFrame);
        tasks.push_back(Joiner(&t, "join", std::move(first), std::move(second)));
    }
    t.Add("started");
    pump.Frames(6);
    EXPECT_EQ(engine::Scheduler::PendingWaitCount(), 0u);

    const std::vector<std::string> expected = {
        "1 other started",
        "2 update cancel x",
        "2 routines x cancelled",
        "2 routines a0",
        "2 routines y0",
        "2 routines b0",
        "2 routines j1-0",
        "2 routines join first",
        "2 end e0",
        "3 routines u0",
        "3 routines a1",
        "3 routines reqB polled",
        "3 routines y1",
        "3 routines b1",
        "3 routines d1",
        "3 routines d2",
        "3 routines flag",
        "3 routines reqB middle",
        "3 routines reqB delivered after 2",
        "3 end e1",
        "4 update cancel y",
        "4 routines y cancelled",
        "4 routines u1",
        "4 routines a2",
        "4 routines reqA polled",
        "4 routines b2",
        "4 routines j2",
        "4 routines opC awaited",
        "4 routines opA awaited",
        "4 routines reqA middle",
        "4 routines join second",
        "4 routines reqA delivered after 3",
        "5 routines v0",
        "5 routines a3",
        "6 routines late1",
        "6 routines late2",
    };
    std::string recorded;
    for (const auto& line : t.lines) recorded += "\n        \"" + line + "\",";
    EXPECT_EQ(t.lines, expected) << "recorded:" << recorded;
}

// Waits reuse the storage of finished ones, newest freed first; delays due together still
// resume in the order they were awaited, and a cancelled wait's slot taken by a later wait
// leaves that wait alone.
TEST_F(TasksTest, EqualDelaysKeepTheirOrderWhateverStorageTheyReuse) {
    Trace t;
    std::vector<Task<void>> tasks;
    CancellationTokenSource cancel;
    pump.Frame();
    for (const char* name : {"f", "g", "h"}) tasks.push_back(Ticker(&t, name, 1));
    tasks.push_back(Cancellable(&t, "c", cancel.Token()));
    pump.Frame();  // the tickers end: their storage is free again
    cancel.Cancel();
    for (const char* name : {"d1", "d2", "d3", "d4"}) tasks.push_back(Delayed(&t, name, 1.0 / 60.0));
    tasks.push_back(Ticker(&t, "k", 1));
    cancel.Cancel();  // a second cancel finds nothing to cancel
    pump.Frames(2);
    EXPECT_EQ(engine::Scheduler::PendingWaitCount(), 0u);
    const std::vector<std::string> expected = {
        "2 routines f0", "2 routines g0", "2 routines h0", "2 routines c0", "3 routines c cancelled",
        "3 routines k0", "3 routines d1", "3 routines d2", "3 routines d3", "3 routines d4",
    };
    std::string recorded;
    for (const auto& line : t.lines) recorded += "\n        \"" + line + "\",";
    EXPECT_EQ(t.lines, expected) << "recorded:" << recorded;
}
