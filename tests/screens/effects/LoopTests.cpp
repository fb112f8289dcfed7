// The decorative loops and the press feedback under the driven clock: what each shows at
// given times, what hiding does, and how a press grows and shrinks a control.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/widgets/Button.h"
#include "presentation/effects/AnimateRocking.h"
#include "presentation/effects/AnimateScaleUpAndDown.h"
#include "presentation/effects/ButtonScaleUp.h"
#include "presentation/effects/HexaPuddingAnimation.h"
#include "presentation/effects/Shining.h"
#include "tests/support/FramePump.h"

namespace {

using namespace Screens;

// The turn about the screen axis in (-180, 180].
float Angle(engine::GameObject* go) {
    // Euler angles may come back as 350 for a turn of -10. Folding them lets the tables state
    // signed angles: 350 becomes -10 and 270 becomes -90.
    float z = go->transform()->localEulerAngles().z;
    z = std::fmod(z, 360.0f);
    if (z > 180.0f) z -= 360.0f;
    // fmod keeps the sign of its input, so negative angles need folding too: -190 becomes 170, and
    // -180 becomes 180, the closed end of the range.
    if (z <= -180.0f) z += 360.0f;
    return z;
}
float Width(engine::GameObject* go) {
    return go->transform()->localScale().x;
}
float Height(engine::GameObject* go) {
    return go->transform()->localScale().y;
}

// Shared ground for the loop and press tests: a pump, the objects to destroy, and a clean-up that
// kills tweens before their targets go. The time scale is global, so it is put back to 1 here even
// when a test stopped the clock and then failed.
class LoopTest : public ::testing::Test {
  protected:
    void TearDown() override {
        engine::Tweens::KillAll();
        for (auto* go : objects_) engine::DestroyImmediate(go);
        engine::Time::SetTimeScale(1);
    }
    engine::GameObject* Object(const char* name) {
        auto* go = engine::GameObject::Create(name);
        objects_.push_back(go);
        return go;
    }
    // Frames of 1/60 s until `seconds` of game time passed since `start`.
    void RunTo(double start, double seconds) {
        while (engine::Time::time() - start < seconds - 1e-6) pump_.Frame();
    }

    testing_support::FramePump pump_;
    std::vector<engine::GameObject*> objects_;
};

// One loop and one number read from it. The times in expected must rise, because the test only
// runs the clock forward from one entry to the next.
struct LoopCase {
    const char* what;
    std::function<void(engine::GameObject*)> add;
    std::function<float(engine::GameObject*)> read;
    std::vector<std::pair<double, float>> expected;  // (seconds since shown, value)
    float tolerance = 0.003f;                        // scales to a few thousandths
};

std::vector<LoopCase> LoopCases() {
    return {
        {"rocking angle",
         [](engine::GameObject* go) { go->AddComponent<AnimateRocking>(); },
         Angle,
         {{0, 10}, {0.25, 0}, {0.5, -10}, {0.75, 0}, {1.0, 10}, {1.25, 0}, {1.5, -10}},
         0.5f},
        {"shining angle",
         [](engine::GameObject* go) { go->AddComponent<Shining>(); },
         Angle,
         {{1, -18}, {5, -90}, {9, -162}, {15, 90}, {20, 0}, {25, -90}},
         0.5f},
        {"pulse width",
         [](engine::GameObject* go) { go->AddComponent<AnimateScaleUpAndDown>(); },
         Width,
         {{0.225, 1.075f}, {0.45, 1.1f}, {0.9, 1.0f}, {1.5, 1.0f}, {1.9, 1.0f}, {2.35, 1.1f}, {2.8, 1.0f}}},
        {"pulse depth",
         [](engine::GameObject* go) { go->AddComponent<AnimateScaleUpAndDown>(); },
         [](engine::GameObject* go) { return go->transform()->localScale().z; },
         {{0.45, 1.0f}}},
        {"endless wobble width",
         [](engine::GameObject* go) { go->AddComponent<HexaPuddingAnimation>(); },
         Width,
         {{0.6, 1.02f}, {1.2, 1.0f}, {1.8, 1.02f}, {2.4, 1.0f}}},
        {"endless wobble height",
         [](engine::GameObject* go) { go->AddComponent<HexaPuddingAnimation>(); },
         Height,
         {{0.5, 1.0f}, {1.1, 0.97f}, {1.7, 1.0f}, {2.3, 0.97f}}},
        {"one wobble width",
         [](engine::GameObject* go) {
             // The object is hidden while the component is added, so playOnce is already set when
             // the loop starts on showing. Added to a visible object, the loop could start with
             // the default first.
             go->SetActive(false);
             go->AddComponent<HexaPuddingAnimation>()->playOnce = true;
             go->SetActive(true);
         },
         Width,
         {{0.6, 1.02f}, {1.1, 1.02f}, {1.4, 1.005f}, {1.7, 1.0f}, {3.0, 1.0f}}},
        {"one wobble height",
         [](engine::GameObject* go) {
             go->SetActive(false);
             go->AddComponent<HexaPuddingAnimation>()->playOnce = true;
             go->SetActive(true);
         },
         Height,
         {{0.5, 1.0f}, {0.8, 0.985f}, {1.1, 0.97f}, {1.4, 0.9925f}, {1.7, 1.0f}, {3.0, 1.0f}}},
    };
}

TEST_F(LoopTest, EachLoopShowsItsValueAtItsTimes) {
    for (const LoopCase& c : LoopCases()) {
        SCOPED_TRACE(c.what);
        engine::GameObject* go = Object(c.what);
        // Taken before the loop is added, so the table's times count from the moment it starts. An
        // entry at 0 s runs no frame and reads the value set on start.
        const double start = engine::Time::time();
        c.add(go);
        for (auto [seconds, value] : c.expected) {
            RunTo(start, seconds);
            EXPECT_NEAR(c.read(go), value, c.tolerance) << "at " << seconds;
        }
        // Destroyed here so that one case does not run on into the next. The entry is popped as
        // well, or TearDown would destroy the same object again; it is the last one, as nothing
        // was pushed since.
        engine::DestroyImmediate(go);
        objects_.pop_back();
    }
}

TEST_F(LoopTest, HidingStopsEachLoopAndShowingStartsItClean) {
    // NAN in either value means there is no fixed number to expect. It has to be tested with
    // isnan, since NAN compares unequal even to itself.
    struct Case {
        const char* what;
        std::function<void(engine::GameObject*)> add;
        std::function<float(engine::GameObject*)> read;
        float whileHidden;  // what hiding leaves
        float onShow;       // the value right after showing again
    };
    const std::vector<Case> cases = {
        {"rocking", [](engine::GameObject* go) { go->AddComponent<AnimateRocking>(); }, Angle, NAN, 10},
        {"shining", [](engine::GameObject* go) { go->AddComponent<Shining>(); }, Angle, NAN, NAN},
        {"pulse", [](engine::GameObject* go) { go->AddComponent<AnimateScaleUpAndDown>(); }, Width, NAN,
         1.0f},
        {"wobble", [](engine::GameObject* go) { go->AddComponent<HexaPuddingAnimation>(); }, Width, 1.0f,
         1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::GameObject* go = Object(c.what);
        c.add(go);
        // Mid-swing, away from the resting values.
        RunTo(engine::Time::time(), 0.3);
        go->SetActive(false);
        // Read straight after hiding, as the base for the check below: wherever hiding leaves the
        // value, it must stay there.
        const float hidden = c.read(go);
        if (!std::isnan(c.whileHidden)) {
            EXPECT_NEAR(hidden, c.whileHidden, 1e-4f);
        }
        pump_.Seconds(0.5);
        EXPECT_NEAR(c.read(go), hidden, 1e-4f) << "moved while hidden";
        // A tween that was merely paused could also keep the value still, so the transform is
        // asked whether one is left on it.
        EXPECT_FALSE(engine::Tweens::IsTweening(go->transform()));
        go->SetActive(true);
        if (!std::isnan(c.onShow)) {
            // No frame has passed since showing, so the start value must be written by the showing
            // itself.
            EXPECT_NEAR(c.read(go), c.onShow, 1e-4f);
        }
        const float shown = c.read(go);
        // 0.8 s is short of a full round for these loops: rocking is back at 10 after 1.0 s, the
        // pulse at 1.0 after 0.9 s and the wobble's width after 1.2 s. A running loop therefore
        // shows a value other than its first.
        pump_.Seconds(0.8);
        EXPECT_GT(std::fabs(c.read(go) - shown), 1e-3f) << "not running again";
    }
}

TEST_F(LoopTest, LoopsStandStillWhileGameTimeIsStopped) {
    engine::GameObject* rock = Object("rock");
    rock->AddComponent<AnimateRocking>();
    engine::GameObject* wobble = Object("wobble");
    wobble->AddComponent<HexaPuddingAnimation>();
    pump_.Seconds(0.3);
    // From here the pump still delivers frames, but game time stands still. Seconds is used below
    // because RunTo waits for game time and would never return.
    engine::Time::SetTimeScale(0);
    const float angle = Angle(rock);
    const float width = Width(wobble);
    pump_.Seconds(2.0);
    EXPECT_NEAR(Angle(rock), angle, 1e-4f);
    EXPECT_NEAR(Width(wobble), width, 1e-4f);
    // The wobble's height waits its delay in game time too.
    EXPECT_NEAR(Height(wobble), 1.0f, 1e-4f);
}

TEST_F(LoopTest, TheWobbleIsAddedOnceByDo) {
    engine::GameObject* go = Object("soft");
    HexaPuddingAnimation* first = HexaPuddingAnimation::Do(go);
    ASSERT_NE(first, nullptr);
    pump_.Seconds(0.3);
    // The second call finds the component already there and hands it back instead of adding
    // another, which would set two loops on one scale.
    EXPECT_EQ(HexaPuddingAnimation::Do(go), first);
    EXPECT_EQ(go->GetComponents<HexaPuddingAnimation>().size(), 1u);
    EXPECT_EQ(HexaPuddingAnimation::Do(nullptr), nullptr);
    // Started again from where it is: the width swings back up to its target.
    pump_.Seconds(0.62);
    // 0.62 s after the second Do the width is just past its 0.6 s peak, hence the wider tolerance.
    // Without a restart the loop would be at 0.92 s, already on its way back.
    EXPECT_NEAR(Width(go), 1.02f, 0.002f);
}

// Calls the pointer handlers directly, with no input system in between, so a test decides exactly
// which events arrive and in what order.
class PressTest : public LoopTest {
  protected:
    // The object stays hidden until the resting scale, the button's state and the duration are
    // set, so ButtonScaleUp first wakes with all of them in place. Its resting scale is taken from
    // the object, as the onUpScale check shows.
    engine::GameObject* ButtonObject(bool interactable, float tweenDuration,
                                     engine::Vector3 rest = {1, 1, 1}) {
        engine::GameObject* go = Object("Button");
        go->SetActive(false);
        go->transform()->SetLocalScale(rest);
        go->AddComponent<engine::Image>();
        go->AddComponent<engine::Button>()->SetInteractable(interactable);
        go->AddComponent<ButtonScaleUp>()->tweenDuration = tweenDuration;
        go->SetActive(true);
        return go;
    }
    // Passed to the handlers by the tests; they change its eligibleForClick to tell a live click
    // from one lost to a drag.
    engine::PointerEventData data_;
};

TEST_F(PressTest, APressGrowsFromTheRestingScaleAndTheReleaseShrinksBack) {
    struct Case {
        const char* what;
        float tweenDuration;
        engine::Vector3 rest;
        std::vector<std::pair<int, float>> widthAfterFrames;  // after the press
    };
    // The pressed size is 1.1 times the resting one, so a rest of 0.5 grows to 0.55 and not to
    // 1.1. Growth is even: three of the six frames give 1.05. A duration of 0 must show the full
    // size with no frame in between.
    const std::vector<Case> cases = {
        // The first frame shows the start; 0.1 s in six frames.
        {"default", 0.1f, {1, 1, 1}, {{0, 1.0f}, {3, 1.05f}, {6, 1.1f}, {20, 1.1f}}},
        {"at once", 0.0f, {1, 1, 1}, {{0, 1.1f}, {5, 1.1f}}},
        {"from a smaller rest", 0.1f, {0.5f, 0.5f, 1}, {{0, 0.5f}, {6, 0.55f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::GameObject* go = ButtonObject(true, c.tweenDuration, c.rest);
        auto* press = go->GetComponent<ButtonScaleUp>();
        EXPECT_EQ(press->onUpScale().x, c.rest.x);
        press->OnPointerDown(data_);
        EXPECT_TRUE(press->isPressed());
        int done = 0;
        for (auto [frames, width] : c.widthAfterFrames) {
            // The table counts frames from the press, so only the difference is pumped: going from
            // 6 to 20 runs 14 more.
            pump_.Frames(frames - done);
            done = frames;
            EXPECT_NEAR(Width(go), width, 1e-3f) << "after " << frames << " frames";
        }
        press->OnPointerUp(data_);
        EXPECT_FALSE(press->isPressed());
        // Eight frames are about 0.13 s, enough for the 0.1 s way back.
        pump_.Frames(8);
        EXPECT_NEAR(Width(go), c.rest.x, 1e-4f);
        EXPECT_NEAR(Height(go), c.rest.y, 1e-4f);
    }
}

TEST_F(PressTest, LeavingShrinksAndComingBackWhileTheClickCountsGrowsAgain) {
    engine::GameObject* go = ButtonObject(true, 0.1f);
    auto* press = go->GetComponent<ButtonScaleUp>();
    press->OnPointerDown(data_);
    pump_.Frames(8);
    // The pointer leaves without a release, so the press is still open and entering again may
    // resume it.
    press->OnPointerExit(data_);
    pump_.Frames(8);
    EXPECT_NEAR(Width(go), 1.0f, 1e-4f);
    data_.eligibleForClick = false;  // a drag took the gesture
    // Entering grows the control only while the event still counts as a click; here it must stay
    // at rest.
    press->OnPointerEnter(data_);
    pump_.Frames(8);
    EXPECT_NEAR(Width(go), 1.0f, 1e-4f);
    data_.eligibleForClick = true;
    press->OnPointerEnter(data_);
    pump_.Frames(8);
    EXPECT_NEAR(Width(go), 1.1f, 1e-4f);
    // Hidden mid-press and shown again: at rest.
    go->SetActive(false);
    // No release was sent, so the hiding or showing itself must undo the growth.
    go->SetActive(true);
    EXPECT_NEAR(Width(go), 1.0f, 1e-4f);
}

TEST_F(PressTest, APressOnAButtonThatIsNotInteractableLeavesItsScale) {
    engine::GameObject* go = ButtonObject(false, 0.1f);
    auto* press = go->GetComponent<ButtonScaleUp>();
    EXPECT_TRUE(press->IsAnimationBlocked());
    press->OnPointerDown(data_);
    pump_.Frames(10);
    // A blocked press is not recorded either, so there is nothing for a later release or re-entry
    // to act on.
    EXPECT_FALSE(press->isPressed());
    EXPECT_NEAR(Width(go), 1.0f, 1e-6f);
    // A control without a button is never blocked; an override target grows instead.
    engine::GameObject* plain = Object("Plain");
    engine::GameObject* face = engine::GameObject::Create("Face", plain->transform());
    // Hidden while the override is set, so the component is first shown knowing which transform to
    // scale.
    plain->SetActive(false);
    auto* feedback = plain->AddComponent<ButtonScaleUp>();
    feedback->overrideTargetTransform = face->transform();
    plain->SetActive(true);
    EXPECT_FALSE(feedback->IsAnimationBlocked());
    feedback->OnPointerDown(data_);
    pump_.Frames(10);
    EXPECT_NEAR(Width(face), 1.1f, 1e-4f);
    // The control that receives the press keeps its own scale; the growth goes to the child alone.
    EXPECT_NEAR(Width(plain), 1.0f, 1e-6f);
}

}  // namespace
