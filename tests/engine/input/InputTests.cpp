// Input's frame state: button and key edges last one frame, the back key fires once per
// press, touches carry phases, and the multi-touch switch ignores extra fingers.
#include <gtest/gtest.h>

#include "engine/core/FrameLoop.h"
#include "engine/input/Input.h"
#include "engine/input/InputModule.h"
#include "tests/support/FramePump.h"
#include "tests/support/InputDriver.h"

using namespace engine;
using testing_support::FramePump;
using testing_support::InputDriver;

namespace {

// Input changes are queued, a frame is pumped, and the state is then read as game code would see
// it. Edges such as "down" and "up" hold for one frame, so the number of pumped frames between a
// queue call and a check is part of each test. The fixture installs the input module for every
// case.
class InputState : public ::testing::Test {
  protected:
    InputState() { InputModule::Install(); }
    FramePump pump;
};

TEST_F(InputState, MouseButtonEdgesLastOneFrame) {
    Input::QueueMouseButton(0, true, {10, 20});
    pump.Frame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition().y, 20.0f);
    pump.Frame();
    // A frame with no new event clears the edge but keeps the button held.
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    Input::QueueMouseButton(0, false, {10, 20});
    pump.Frame();
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButton(7));  // out of range reads false
}

TEST_F(InputState, TheBackKeyIsReleasedOncePerPress) {
    int releases = 0;
    // The hook counts on every Update, so a release that lasted two frames would be counted twice.
    FrameLoop::AddHook(FramePhase::Update, [&] { releases += Input::BackKeyReleased() ? 1 : 0; });
    InputDriver input(pump);
    input.PressBack();
    pump.Frames(3);
    EXPECT_EQ(releases, 1);

    // Held over many frames (with the platform's key repeat), still one release.
    Input::QueueKey(KeyCode::Escape, true);
    pump.Frame();
    // A second press without a release stands for key repeat and must not start a new press.
    Input::QueueKey(KeyCode::Escape, true);
    pump.Frames(5);
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    Input::QueueKey(KeyCode::Escape, false);
    pump.Frames(2);
    // One release from PressBack and one from the long hold.
    EXPECT_EQ(releases, 2);
}

TEST_F(InputState, TouchesReportPhasesAndTheFirstDrivesMouseButtonZero) {
    Input::QueueTouch(4, TouchPhase::Began, {100, 200});
    pump.Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    // GetTouch takes an index, not a finger id: finger 4 is at index 0.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 4);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));

    Input::QueueTouch(4, TouchPhase::Moved, {110, 230});
    pump.Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // From y 200 to 230 since the last frame.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition.y, 30.0f);
    // With nothing queued, the finger is still listed but turns Stationary.
    pump.Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

    Input::QueueTouch(4, TouchPhase::Ended, {110, 230});
    pump.Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    // An ended touch stays readable for one frame and is gone in the next.
    pump.Frame();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // out of range: a default touch
}

TEST_F(InputState, WithMultiTouchOffOnlyTheFirstFingerCounts) {
    struct Case {
        bool multiTouch;
        int expected;
    };
    for (Case c : {Case{true, 2}, Case{false, 1}}) {
        SCOPED_TRACE(c.multiTouch);
        Input::SetMultiTouchEnabled(c.multiTouch);
        Input::QueueTouch(1, TouchPhase::Began, {10, 10});
        Input::QueueTouch(2, TouchPhase::Began, {50, 50});
        pump.Frame();
        EXPECT_EQ(Input::touchCount(), c.expected);
        // The ignored finger must be missing from the pointer changes too, or it could still
        // trigger events.
        EXPECT_EQ(static_cast<int>(Input::pointerChanges().size()), c.expected);
        Input::QueueTouch(1, TouchPhase::Ended, {10, 10});
        // The second finger's end is queued even when its start was ignored, and must leave
        // nothing behind.
        Input::QueueTouch(2, TouchPhase::Ended, {50, 50});
        // The first frame reports the end, the second drops the touches, so the next row starts
        // empty.
        pump.Frames(2);
        EXPECT_EQ(Input::touchCount(), 0);
    }
}

}  // namespace
