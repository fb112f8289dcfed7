/*
 * Tests one frame from input to destroy, and the time, quit and startup rules around it. Tests add
 * hooks to phases, let the pump run frames of a chosen length, and compare the order in which the
 * hooks left their marks. Fixed steps are taken from scaled time, so a frame can hold none, one or
 * several. A quit request is answered by a later frame and not by the call itself. Startup hooks
 * are kept apart and run phase by phase.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Startup.h"
#include "engine/core/Time.h"
#include "tests/support/FramePump.h"

using engine::Application;
using engine::FrameLoop;
using engine::FramePhase;
using engine::Time;

namespace {

class FrameLoopTest : public ::testing::Test {
  protected:
    testing_support::FramePump pump;
};

TEST_F(FrameLoopTest, PhasesRunInTheFixedOrderWithFixedStepsBeforeUpdate) {
    std::vector<std::string> seen;
    // Listed in exactly the reverse of the running order, so registering order alone cannot give
    // the expected result.
    const std::vector<std::pair<FramePhase, std::string>> phases = {
        {FramePhase::Destroy, "destroy"},   {FramePhase::EndOfFrame, "end"},
        {FramePhase::Render, "render"},     {FramePhase::LateUpdate, "late"},
        {FramePhase::Routines, "routines"}, {FramePhase::Update, "update"},
        {FramePhase::FixedUpdate, "fixed"}, {FramePhase::Network, "net"},
        {FramePhase::Input, "input"}};
    for (auto& [phase, name] : phases) {
        // A plain copy, because a structured binding cannot be captured portably by a lambda. The
        // hook then holds its own string.
        std::string n = name;
        FrameLoop::AddHook(phase, [&seen, n] { seen.push_back(n); });
    }
    pump.Frame(0.05);  // 0.05 s holds two fixed steps of 0.02 s
    EXPECT_EQ(seen, (std::vector<std::string>{"input", "net", "fixed", "fixed", "update", "routines", "late",
                                              "render", "end", "destroy"}));
    seen.clear();
    pump.Frame(0.01);  // 0.01 + the 0.01 left over make one more step
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "fixed"), 1);
}

TEST_F(FrameLoopTest, HooksOfOnePhaseRunByOrderAndAHookFailureIsContained) {
    std::vector<int> seen;
    // Added first but with order 5, so it runs last.
    FrameLoop::AddHook(
        FramePhase::Update, [&] { seen.push_back(2); }, 5);
    // Shares order 1 with the next hook and runs before it, so the 1 in the result shows that the
    // exception stopped neither that hook nor the phase.
    FrameLoop::AddHook(
        FramePhase::Update, [&] { throw std::runtime_error("boom"); }, 1);
    FrameLoop::AddHook(
        FramePhase::Update, [&] { seen.push_back(1); }, 1);
    // Order 0 would put 99 at the front if the removal did not work.
    auto removed = FrameLoop::AddHook(
        FramePhase::Update, [&] { seen.push_back(99); }, 0);
    FrameLoop::RemoveHook(removed);
    pump.Frame();
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

// A phase runs the hooks it had when it began: one added meanwhile waits for the next frame,
// one removed meanwhile (also the running hook itself) still finishes its call or is skipped
// if it has not run, and a frame run from inside a hook runs its own phases in full.
TEST_F(FrameLoopTest, HooksChangedWhileTheirPhaseRunsTakeEffectFromTheNextFrame) {
    std::vector<std::string> seen;
    // Declared ahead because the hook captures both by reference and reads them when it runs,
    // after AddHook has filled them in.
    engine::PhaseHookId self = 0, later = 0;
    bool nested = false;
    self = FrameLoop::AddHook(
        FramePhase::Update,
        [&] {
            seen.push_back("self");
            FrameLoop::RemoveHook(self);  // its own function must outlive this call
            FrameLoop::RemoveHook(later);
            FrameLoop::AddHook(
                FramePhase::Update, [&] { seen.push_back("added"); }, 0);
            seen.push_back("self after removal");
        },
        1);
    FrameLoop::AddHook(
        FramePhase::Update,
        [&] {
            seen.push_back("stepper");
            // The inner frame runs this hook again. Without the flag it would step frames without
            // end.
            if (nested) return;
            nested = true;
            FrameLoop::RunFrame(0.01);  // a tool stepping a frame from inside a hook
            seen.push_back("stepper back");
        },
        2);
    later = FrameLoop::AddHook(
        FramePhase::Update, [&] { seen.push_back("later"); }, 3);
    pump.Frame();
    // The outer phase began with self, stepper and later. Self removes itself and later, and adds
    // a hook. The inner frame starts a new pass, which finds added and stepper, and then the outer
    // stepper finishes. "later" never runs, and the outer pass does not pick up the added hook.
    EXPECT_EQ(seen, (std::vector<std::string>{"self", "self after removal", "stepper", "added", "stepper",
                                              "stepper back"}));
    seen.clear();
    pump.Frame();
    // The flag is still set, so the stepper no longer runs an inner frame.
    EXPECT_EQ(seen, (std::vector<std::string>{"added", "stepper"}));
}

TEST_F(FrameLoopTest, TimeScaleZeroStallsScaledTimeOnly) {
    pump.Frames(3, 0.1);
    EXPECT_EQ(Time::frameCount(), 3);
    EXPECT_NEAR(Time::time(), 0.3, 1e-9);
    Time::SetTimeScale(0);
    int fixedSteps = 0;
    FrameLoop::AddHook(FramePhase::FixedUpdate, [&] { ++fixedSteps; });
    pump.Frames(10, 0.1);
    // Ten more frames have passed, yet scaled time still stands at 3 * 0.1 s and no fixed step has
    // run.
    EXPECT_NEAR(Time::time(), 0.3, 1e-9);
    EXPECT_EQ(Time::deltaTime(), 0.0);
    EXPECT_EQ(fixedSteps, 0);
    // Unscaled time counts all 13 frames: 13 * 0.1 = 1.3.
    EXPECT_NEAR(Time::unscaledTime(), 1.3, 1e-9);
    EXPECT_NEAR(Time::unscaledDeltaTime(), 0.1, 1e-12);
    Time::SetTimeScale(-1);  // refused
    EXPECT_EQ(Time::timeScale(), 0.0);
}

TEST_F(FrameLoopTest, ScaledDeltaIsClampedButUnscaledIsNot) {
    Time::SetTimeScale(2);
    pump.Frame(5.0);
    // At scale 2 a 5 s frame would be 10 s. The result is 2/3 s instead, which is twice a third of
    // a second.
    EXPECT_NEAR(Time::deltaTime(), 2.0 / 3.0, 1e-9);
    EXPECT_NEAR(Time::unscaledDeltaTime(), 5.0, 1e-12);
}

TEST_F(FrameLoopTest, PauseFocusAndQuitEventsAndAVetoedQuit) {
    std::vector<std::string> events;
    Application::pauseChanged().Add([&](bool p) { events.push_back(p ? "pause" : "resume"); });
    Application::focusChanged().Add([&](bool f) { events.push_back(f ? "focus" : "blur"); });
    Application::quitting().Add([&] { events.push_back("quitting"); });
    bool allow = false;
    // Refers to the variable, so setting it to true further down lifts the veto without a new
    // handler.
    Application::AddWantsToQuit([&] { return allow; });

    Application::SetFocused(false);
    Application::SetPaused(true);
    Application::SetPaused(true);  // no change, no event
    Application::SetPaused(false);
    Application::SetFocused(true);

    // Only makes the request. The frame after it asks the handler, and a veto clears the request,
    // so a later attempt has to call Quit again.
    Application::Quit();
    pump.Frame();
    EXPECT_FALSE(Application::HasQuit());
    EXPECT_FALSE(Application::QuitRequested());  // the request was answered

    allow = true;
    Application::Quit();
    pump.Frame();
    EXPECT_TRUE(Application::HasQuit());
    // "quitting" appears once: the vetoed attempt must not raise it.
    EXPECT_EQ(events, (std::vector<std::string>{"blur", "pause", "resume", "focus", "quitting"}));
}

TEST(StartupTest, PhasesRunTheirHooksAndAFailingHookDoesNotStopTheOthers) {
    engine::Startup::ClearForTests();
    std::vector<std::string> seen;
    engine::Startup::Register(engine::LoadPhase::BeforeSceneLoad, "b", [&] { seen.push_back("b"); });
    // Runs in the same phase as "a" and is registered before it, so "a" shows that the failure was
    // contained.
    engine::Startup::Register(engine::LoadPhase::SubsystemRegistration, "bad",
                              [] { throw std::runtime_error("x"); });
    engine::Startup::Register(engine::LoadPhase::SubsystemRegistration, "a", [&] { seen.push_back("a"); });
    // Goes through the phases in the order of their values, so "a" comes before "b" although it
    // was registered later.
    for (int p = 0; p < static_cast<int>(engine::LoadPhase::Count); ++p)
        engine::Startup::RunPhase(static_cast<engine::LoadPhase>(p));
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
    // The hooks refer to the local list, so they must not stay registered after the test.
    engine::Startup::ClearForTests();
}

}  // namespace
