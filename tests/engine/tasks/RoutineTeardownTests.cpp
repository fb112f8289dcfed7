// Routines whose host is destroyed while they run: their frames unwind while the host
// (and the rest of its subtree) still lives, and nothing steps after the destroy.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/tasks/Tasks.h"
#include "tests/engine/tasks/TasksTestSupport.h"

using engine::GameObject;
using engine::RoutineGenerator;
using tasks_tests::TasksTest;

namespace {

// Runs a routine nested inside another on a small tree of two objects, tears the host down in
// different ways, and checks that both coroutine frames unwind before the host's destructor runs.
// Each frame holds a scope guard that raises a count on a host component and lowers it when the
// frame is destroyed. The guards and the host destructor write their findings into one Outcome,
// which the test keeps on its own stack, declared ahead of the hosts that point to it. The last
// test lets a frame try to start a new routine while it unwinds.
struct Outcome {
    int steps = 0;
    int unwoundWhileAlive = 0;
    int hostsGoneBusy = 0;  // a host destroyed while a routine still counted on it
};

class BusyHost : public engine::Behaviour {
  public:
    // A count above zero here means some guard has yet to unwind. The null check covers a host
    // whose outcome was not set after AddComponent.
    ~BusyHost() override {
        alive = false;  // a frame unwinding later reads it (and the sanitizer sees that)
        if (running != 0 && outcome != nullptr) ++outcome->hostsGoneBusy;
    }
    // Number of guards alive on this host: 2 while Outer is suspended on Inner.
    int running = 0;
    bool alive = true;
    Outcome* outcome = nullptr;
};

// Holds a count on its host for as long as its frame lives, like a guard in a turn.
struct RunningScope {
    explicit RunningScope(BusyHost* host, Outcome* outcome) : host_(host), outcome_(outcome) {
        ++host_->running;
    }
    // Writes through the host pointer without a check, so the host has to outlive the frame that
    // holds the guard.
    ~RunningScope() {
        --host_->running;
        if (host_->alive) ++outcome_->unwoundWhileAlive;
    }
    // A copy would lower the count twice for a single raise.
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;
    BusyHost* host_;
    Outcome* outcome_;
};

// Loops forever, so its guard goes only when the frame itself is destroyed. The counted component
// need not be the routine's host.
RoutineGenerator Inner(BusyHost* counted, Outcome* outcome) {
    RunningScope scope(counted, outcome);
    for (;;) {
        ++outcome->steps;
        co_yield nullptr;
    }
}

// Stays suspended at its one yield for as long as Inner runs, which keeps both guards alive
// together.
RoutineGenerator Outer(BusyHost* counted, Outcome* outcome) {
    RunningScope scope(counted, outcome);
    co_yield Inner(counted, outcome);
}

enum class Way { Destroy, DestroyImmediate, DestroyComponent, SceneUnload, FrameLoopReset };

struct Case {
    const char* name;
    Way way;
    bool onChild;  // hosted on a child, counting on the parent's component
};

class RoutineTeardownTest : public TasksTest, public ::testing::WithParamInterface<Case> {};

// Both frames count on the parent's component even when the child hosts the routine, so those
// cases also catch an ancestor going before the frames do.
TEST_P(RoutineTeardownTest, FramesUnwindWhileTheHostLivesAndNothingStepsAfter) {
    const Case& c = GetParam();
    engine::SceneManager::RegisterScene("TeardownPlay", [](engine::Scene&) {});
    engine::SceneManager::RegisterScene("TeardownOther", [](engine::Scene&) {});
    ASSERT_TRUE(engine::SceneManager::LoadScene("TeardownPlay"));

    Outcome outcome;
    GameObject* table = GameObject::Create("table");
    auto* parentHost = table->AddComponent<BusyHost>();
    parentHost->outcome = &outcome;
    GameObject* cell = GameObject::Create("cell", table->transform());
    auto* childHost = cell->AddComponent<BusyHost>();
    childHost->outcome = &outcome;
    BusyHost* host = c.onChild ? childHost : parentHost;
    // The raw pointers may dangle after the teardown; these references turn false instead and can
    // still be asked.
    engine::Ref<BusyHost> parentRef(parentHost), childRef(childHost);

    auto handle = engine::StartRoutine(host, Outer(parentHost, &outcome));
    ASSERT_TRUE(engine::IsRoutineRunning(handle));
    pump.Frames(2);
    EXPECT_EQ(parentHost->running, 2);

    switch (c.way) {
        case Way::Destroy:
            // This way gets a frame to take effect, and the step count is read after it, so a step
            // within that frame is not held against the routine.
            engine::Destroy(table);
            pump.Frame();
            break;
        case Way::DestroyImmediate:
            engine::DestroyImmediate(table);
            break;
        case Way::DestroyComponent:
            engine::DestroyImmediate(host);
            break;
        case Way::SceneUnload:
            ASSERT_TRUE(engine::SceneManager::LoadScene("TeardownOther"));
            break;
        case Way::FrameLoopReset:
            engine::FrameLoop::ResetForTests();
            break;
    }
    const int stepsAtDestroy = outcome.steps;
    pump.Frames(3);

    EXPECT_EQ(outcome.steps, stepsAtDestroy) << "no step after the destroy";
    EXPECT_FALSE(engine::IsRoutineRunning(handle));
    EXPECT_EQ(engine::RunningRoutineCount(), 0u);
    // One for Outer's guard and one for Inner's. A frame that leaked, or unwound after the
    // destructor cleared the flag, would leave the total below 2.
    EXPECT_EQ(outcome.unwoundWhileAlive, 2) << "both frames unwound with their host alive";
    EXPECT_EQ(outcome.hostsGoneBusy, 0);
    if (c.way == Way::DestroyComponent) {
        // Only the hosting component goes here. With the child as host, the parent's component
        // survives and its count must be back at 0.
        EXPECT_FALSE(host == parentHost ? static_cast<bool>(parentRef) : static_cast<bool>(childRef));
        if (parentRef) {
            EXPECT_EQ(parentRef->running, 0);
        }
    } else {
        // The other ways take the whole tree, whichever object hosted the routine.
        EXPECT_FALSE(parentRef);
        EXPECT_FALSE(childRef);
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, RoutineTeardownTest,
                         ::testing::Values(Case{"Destroy", Way::Destroy, false},
                                           Case{"DestroyChildHosted", Way::Destroy, true},
                                           Case{"DestroyImmediate", Way::DestroyImmediate, false},
                                           Case{"DestroyImmediateChildHosted", Way::DestroyImmediate, true},
                                           Case{"DestroyComponent", Way::DestroyComponent, false},
                                           Case{"DestroyChildComponent", Way::DestroyComponent, true},
                                           Case{"SceneUnload", Way::SceneUnload, false},
                                           Case{"SceneUnloadChildHosted", Way::SceneUnload, true},
                                           Case{"FrameLoopReset", Way::FrameLoopReset, false},
                                           Case{"FrameLoopResetChildHosted", Way::FrameLoopReset, true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // The name becomes part of the test's name, so it has to be unique
                             // and made of letters and digits.
                             return std::string(info.param.name);
                         });

// A routine's frame that starts another routine on its way out does not bring it back.
RoutineGenerator Restarter(BusyHost* host, int* restarted) {
    // Lives in the coroutine frame, so its destructor runs in the middle of the teardown. The loop
    // below never ends, which leaves destruction of the frame as the way to reach it.
    struct Restart {
        BusyHost* host;
        int* restarted;
        ~Restart() {
            auto again = engine::StartRoutine(host, Inner(host, host->outcome));
            if (again.IsValid()) ++*restarted;
        }
    } restart{host, restarted};
    for (;;) co_yield nullptr;
}

TEST_F(TasksTest, ARoutineUnwindingCannotStartAnotherOnItsDyingHost) {
    Outcome outcome;
    GameObject* object = GameObject::Create("host");
    auto* host = object->AddComponent<BusyHost>();
    host->outcome = &outcome;
    int restarted = 0;
    engine::StartRoutine(host, Restarter(host, &restarted));
    pump.Frame();
    engine::DestroyImmediate(object);
    pump.Frames(2);
    // Had the start been accepted, Inner's first step would have raised the host's count to 1, and
    // the host's destructor would have recorded it as busy.
    EXPECT_EQ(restarted, 0);
    EXPECT_EQ(engine::RunningRoutineCount(), 0u);
    EXPECT_EQ(outcome.hostsGoneBusy, 0);
}

}  // namespace
