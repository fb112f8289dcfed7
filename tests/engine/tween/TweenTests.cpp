// Single tweens on a driven clock: timing, loops, relative and from, time modes, keys,
// the Complete and Kill rules, and destroyed targets.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/Time.h"
#include "engine/tween/Tweens.h"
#include "tests/engine/tween/FakeTargets.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using engine::Color;
using engine::Ease;
using engine::LoopType;
using engine::Tween;
using engine::Tweens;
using engine::Vector2;
using tween_test::FakeImage;

// Each test drives one float through getter and setter lambdas, on a clock that moves only when a
// frame is pumped. The lambdas capture this, so a test can change value by hand between frames and
// the tween meets that change as it would one made by other code. Because now is advanced by RunTo
// alone, a test that pumps frames directly through pump leaves it behind.
class TweenTest : public ::testing::Test {
  protected:
    // The handle may be dropped: tests that ignore it still see the tween run to its end.
    Tween FloatTo(float end, float duration) {
        return Tweens::To<float>([this] { return value; }, [this](float v) { value = v; }, end, duration);
    }
    // Runs frames of 0.25 s until `seconds` have passed since the test began.
    void RunTo(double seconds) {
        // The target is an absolute time, so RunTo(0.5) after RunTo(0.25) pumps one frame, and a
        // time already reached pumps none. A target off the 0.25 grid overshoots to the next
        // frame: 0.3 would stop at 0.5. The small tolerance keeps a sum that falls a hair short
        // from costing an extra frame.
        while (now + 1e-9 < seconds) {
            pump.Frame(0.25);
            now += 0.25;
        }
    }

    testing_support::FramePump pump;
    float value = 0;
    // Tests that go through a table set this back to 0, so that the times in each row count from
    // that row's own start.
    double now = 0;
};

TEST_F(TweenTest, DefaultEaseIsOutQuadAndTheTweenEndsOnTime) {
    Tween t = FloatTo(10, 1);
    EXPECT_EQ(value, 0);  // nothing happens before the first step
    RunTo(0.25);
    // OutQuad is 1 - (1 - t)^2, so a quarter of the way in time gives 1 - 0.5625 = 0.4375 and a
    // value of 4.375.
    EXPECT_FLOAT_EQ(value, 10 * (1 - 0.75f * 0.75f));
    RunTo(0.5);
    EXPECT_FLOAT_EQ(value, 7.5f);
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(t.IsComplete());
    RunTo(1);
    EXPECT_FLOAT_EQ(value, 10);
    EXPECT_TRUE(t.IsComplete());
    EXPECT_FALSE(t.IsActive());
    // A finished tween leaves the active count by itself, without a Kill.
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    int starts = 0;
    FloatTo(10, 1).SetEase(Ease::Linear).SetDelay(0.5f).OnStart([&] { ++starts; });
    RunTo(0.25);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(starts, 0);
    value = 4;  // moved by something else before the tween starts
    RunTo(0.5);
    EXPECT_EQ(starts, 1);
    // The delay is used up exactly here, so the start callback has run and 4 has been read as the
    // start, but no time is left over to move the value.
    EXPECT_FLOAT_EQ(value, 4);
    RunTo(1);
    // Half of the way from the 4 read at the start to 10. Had the start been read at creation,
    // this would be 5.
    EXPECT_FLOAT_EQ(value, 7);
    RunTo(2);
    EXPECT_EQ(starts, 1);
    EXPECT_FLOAT_EQ(value, 10);
}

// One row of the loop table: a tween from 0 to 10 with loops of one second, sampled once at the
// time in at. A loops value of -1 means endless, and activeAfter says whether the handle is still
// active at that time.
struct LoopCase {
    const char* name;
    int loops;
    LoopType type;
    Ease ease;
    double at;
    float expected;
    bool activeAfter;
};

TEST_F(TweenTest, LoopsRestartYoyoAndEndless) {
    // At 1.25 s the second loop is a quarter through: Restart gives 2.5, Yoyo runs down from 10
    // and gives 7.5. At 10.25 s ten yoyo loops are over, and after an even number the tween runs
    // forward again, hence 2.5.
    const std::vector<LoopCase> cases = {
        {"restart mid second loop", 2, LoopType::Restart, Ease::Linear, 1.25, 2.5f, true},
        {"restart ends on the end value", 2, LoopType::Restart, Ease::Linear, 2, 10, false},
        {"yoyo runs back", 2, LoopType::Yoyo, Ease::Linear, 1.25, 7.5f, true},
        {"yoyo of two ends at the start", 2, LoopType::Yoyo, Ease::Linear, 2, 0, false},
        {"yoyo of three ends at the end", 3, LoopType::Yoyo, Ease::Linear, 3, 10, false},
        // The way back mirrors the way there in time: 0.25 s back is OutQuad at 0.75 s.
        {"yoyo mirrors its ease", 2, LoopType::Yoyo, Ease::OutQuad, 1.25, 10 * (1 - 0.25f * 0.25f), true},
        {"endless yoyo keeps going", -1, LoopType::Yoyo, Ease::Linear, 10.25, 2.5f, true},
        {"endless restart keeps going", -1, LoopType::Restart, Ease::Linear, 7.5, 5, true},
    };
    for (const auto& c : cases) {
        // Without this the endless tweens of earlier rows would go on writing to the same value.
        Tweens::KillAll();
        value = 0;
        now = 0;
        Tween t = FloatTo(10, 1).SetEase(c.ease).SetLoops(c.loops, c.type);
        RunTo(c.at);
        // An absolute tolerance, because a comparison in units of float precision leaves almost no
        // room around an expected 0.
        EXPECT_NEAR(value, c.expected, 1e-4) << c.name;
        EXPECT_EQ(t.IsActive(), c.activeAfter) << c.name;
    }
}

TEST_F(TweenTest, LoopCallbacksRunPerLoopAndOnceAtTheEnd) {
    int steps = 0, completes = 0;
    // Loops end at 0.5, 1 and 1.5 s. By 1 s two have ended and the tween has not; the last loop
    // then runs both its step callback and the completion.
    FloatTo(10, 0.5f).SetLoops(3).OnStepComplete([&] { ++steps; }).OnComplete([&] { ++completes; });
    RunTo(1);
    EXPECT_EQ(steps, 2);
    EXPECT_EQ(completes, 0);
    RunTo(2);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(completes, 1);
}

// One row of the mode table: given is the number passed as the end value, half and end are the
// values expected after 0.5 and 1 s.
struct ModeCase {
    const char* name;
    bool relative;
    bool from;
    float given;
    float half;
    float end;
};

TEST_F(TweenTest, RelativeAndFrom) {
    // The value is 5 at the start in every case.
    const std::vector<ModeCase> cases = {
        {"to", false, false, 10, 7.5f, 10},
        {"relative: by the given amount", true, false, 10, 10, 15},
        {"from the given value back to 5", false, true, 2, 3.5f, 5},
        {"relative from: from 5 + 2 back to 5", true, true, 2, 6, 5},
    };
    for (const auto& c : cases) {
        Tweens::KillAll();
        value = 5;
        now = 0;
        Tween t = FloatTo(c.given, 1).SetEase(Ease::Linear).SetRelative(c.relative);
        if (c.from) t.From();
        RunTo(0.5);
        EXPECT_FLOAT_EQ(value, c.half) << c.name;
        RunTo(1);
        EXPECT_FLOAT_EQ(value, c.end) << c.name;
    }
}

// A from-tween made after the frame's step (by a routine, say) is drawn at its start in that
// frame, not at its end for one frame before it jumps; inside a sequence as well. Its first
// step goes on from there.
TEST_F(TweenTest, AFromTweenMadeAfterTheStepIsDrawnAtItsStartInThatFrame) {
    for (bool inSequence : {false, true}) {
        Tweens::KillAll();
        value = 5;
        // The hook runs in every frame, so this flag lets it make the tween only once.
        bool make = true;
        float drawn = -1;
        auto maker = engine::FrameLoop::AddHook(engine::FramePhase::Routines, [&] {
            if (!make) return;
            make = false;
            Tween t = FloatTo(9, 1).SetEase(Ease::Linear).From();
            if (inSequence) Tweens::CreateSequence().Append(t);
        });
        // The Render hook runs after the Routines hook of the same frame, so drawn holds what a
        // picture of that frame would show.
        auto drawer = engine::FrameLoop::AddHook(engine::FramePhase::Render, [&] { drawn = value; });
        pump.Frame(0.25);
        EXPECT_FLOAT_EQ(drawn, 9) << (inSequence ? "in a sequence" : "alone");
        pump.Frame(0.25);
        // From 9 back to 5 is a distance of 4, and a quarter of it is 1.
        EXPECT_FLOAT_EQ(drawn, 8) << (inSequence ? "in a sequence" : "alone")
                                  << ": a quarter of the way back";
        // The hooks capture locals of this loop pass by reference, so they have to go before those
        // locals do.
        engine::FrameLoop::RemoveHook(maker);
        engine::FrameLoop::RemoveHook(drawer);
    }
    // Behind a callback at the same time, the tween starts from what the callback set.
    Tweens::KillAll();
    value = 5;
    bool make = true;
    auto maker = engine::FrameLoop::AddHook(engine::FramePhase::Routines, [&] {
        if (!make) return;
        make = false;
        engine::Sequence s = Tweens::CreateSequence();
        // The callback takes no time in the sequence, so it and the tween both sit at time 0, with
        // the callback first.
        s.AppendCallback([this] { value = 7; });
        s.Append(FloatTo(9, 1).SetEase(Ease::Linear).From());
    });
    pump.Frame(0.25);
    // Here the from value is not written ahead as in the cases above, since the callback in front
    // of the tween has yet to run.
    EXPECT_FLOAT_EQ(value, 5) << "nothing runs before the sequence's first step";
    pump.Frame(0.25);
    EXPECT_FLOAT_EQ(value, 8.5f) << "from 9 back to the 7 the callback set, a quarter of the way";
    engine::FrameLoop::RemoveHook(maker);
}

TEST_F(TweenTest, ScaledTimeStopsAtTimeScaleZeroUnscaledDoesNot) {
    float unscaled = 0;
    FloatTo(10, 1).SetEase(Ease::Linear);
    Tweens::To<float>([&] { return unscaled; }, [&](float v) { unscaled = v; }, 10, 1)
        .SetEase(Ease::Linear)
        .SetUnscaledTime();
    engine::Time::SetTimeScale(0);
    // Two frames at scale 0 give the scaled tween no time at all, while the unscaled one gets its
    // full 0.5 s.
    RunTo(0.5);
    EXPECT_FLOAT_EQ(value, 0);
    EXPECT_FLOAT_EQ(unscaled, 5);
    engine::Time::SetTimeScale(0.5);
    RunTo(1);
    // The second half second counts for 0.25 s at scale 0.5, which makes 2.5 of 10.
    EXPECT_FLOAT_EQ(value, 2.5f);
    EXPECT_FLOAT_EQ(unscaled, 10);
}

TEST_F(TweenTest, CompleteRunsTheCompletionButNotAStartThatHasNotRun) {
    int starts = 0, completes = 0;
    Tween waiting = FloatTo(10, 1).SetDelay(1).OnStart([&] { ++starts; }).OnComplete([&] { ++completes; });
    // The tween is still in its one-second delay, so Complete jumps from there straight to the end
    // value.
    waiting.Complete();
    EXPECT_FLOAT_EQ(value, 10);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(waiting.IsComplete());
    // A second Complete does nothing, and running past the old delay and duration shows that no
    // callback was left waiting.
    waiting.Complete();
    RunTo(3);
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(completes, 1);

    // Once it has started, its start callback has run already; Complete adds the completion.
    value = 0;
    Tween running = FloatTo(10, 1).OnStart([&] { ++starts; }).OnComplete([&] { ++completes; });
    // One frame is enough to start the tween, which leaves it well short of its end when Complete
    // comes.
    RunTo(3.25);
    running.Complete();
    // The count of 1 comes from the second tween alone, whereas both tweens add to completes.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(completes, 2);
    EXPECT_FLOAT_EQ(value, 10);
}

TEST_F(TweenTest, KillStopsWhereItIsWithoutCallbacksAndLeavesAnInertHandle) {
    int completes = 0;
    bool ended = false;
    Tween t = FloatTo(10, 1).SetEase(Ease::Linear).OnComplete([&] { ++completes; });
    // OnEnded also runs when a tween is killed, where OnComplete stays silent.
    t.OnEnded([&] { ended = true; });
    RunTo(0.5);
    t.Kill();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(t.IsComplete());
    // The handle outlives its tween, and calls on it are accepted without effect: the id is not
    // registered, the callback is not attached and Play does not bring the tween back.
    t.SetId(3).OnComplete([&] { completes += 10; }).Play();
    t.Complete();
    RunTo(2);
    EXPECT_FLOAT_EQ(value, 5);
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(Tweens::IsTweening(3));
}

TEST_F(TweenTest, CompletingAnEndlessTweenEndsItsCurrentLoop) {
    float back = 0;
    Tween forward = FloatTo(10, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Restart);
    Tween yoyo = Tweens::To<float>([&] { return back; }, [&](float v) { back = v; }, 10, 1)
                     .SetEase(Ease::Linear)
                     .SetLoops(-1, LoopType::Yoyo);
    // Both tweens are a quarter into their second loop. An endless tween has no last loop, so
    // Complete goes to the end of the current one: 10 for the restart, 0 for the yoyo.
    RunTo(1.25);
    forward.Complete();
    yoyo.Complete();
    EXPECT_FLOAT_EQ(value, 10);
    EXPECT_FLOAT_EQ(back, 0);  // it was on its way back
    EXPECT_TRUE(forward.IsComplete());
    EXPECT_TRUE(yoyo.IsComplete());
}

TEST_F(TweenTest, KeysFindTweensByIntegerTextAndObject) {
    FakeImage image, other;
    float a = 0, b = 0;
    std::vector<std::string> events;
    Tweens::To<float>([&] { return a; }, [&](float v) { a = v; }, 1, 1).SetId(7).OnComplete([&] {
        events.push_back("7 complete");
    });
    Tweens::To<float>([&] { return b; }, [&](float v) { b = v; }, 1, 1)
        .SetId("Navlor_PopupOpen")
        .OnComplete([&] { events.push_back("text complete"); });
    Tweens::ColorTo(&image, Color::red(), 1);
    // The key here is an object the tween does not drive; it serves purely as an identity to
    // search by.
    Tween keyed = FloatTo(1, 1).SetId(&other);
    EXPECT_EQ(Tweens::ActiveCount(), 4u);

    // Complete and Kill return how many tweens they matched. No frame runs in this test, so the
    // values change through these calls alone.
    EXPECT_EQ(Tweens::Complete(7), 1);
    EXPECT_FLOAT_EQ(a, 1);
    EXPECT_EQ(Tweens::Complete(7), 0);  // gone once complete
    EXPECT_TRUE(Tweens::IsTweening("Navlor_PopupOpen"));
    EXPECT_EQ(Tweens::Kill("Navlor_PopupOpen"), 1);
    EXPECT_FLOAT_EQ(b, 0);
    EXPECT_TRUE(Tweens::IsTweening(&image));  // a tween's target is the object it drives
    EXPECT_EQ(Tweens::Kill(&image), 1);
    keyed.Pause();
    EXPECT_FALSE(Tweens::IsTweening(&other));  // paused
    // IsTweening passes over a paused tween, but Complete still finds it by its key.
    EXPECT_EQ(Tweens::Complete(&other), 1);
    EXPECT_EQ((std::vector<std::string>{"7 complete"}), events);
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

// A new effect completes the previous one of the same id first, so it starts from the
// state the previous one would have left.
TEST_F(TweenTest, CompletingByIdBeforeANewEffect) {
    bool active = true;
    std::vector<std::string> events;
    value = 1;
    FloatTo(0, 0.3f).SetEase(Ease::InQuad).SetId(42).OnComplete([&] {
        active = false;
        events.push_back("out done");
    });
    // Still 0.05 s short of the first tween's end, so it is Complete that finishes it and not the
    // clock.
    RunTo(0.25);
    Tweens::Complete(42);
    EXPECT_FLOAT_EQ(value, 0);
    EXPECT_FALSE(active);
    FloatTo(1, 0.5f).SetEase(Ease::OutBack).SetId(42).OnStart([&] {
        active = true;
        // The text records the value at the moment of the start callback: 0 shows that the new
        // tween begins where the completed one ended.
        events.push_back("up started at " + std::to_string(value));
    });
    RunTo(0.5);
    EXPECT_TRUE(active);
    EXPECT_EQ((std::vector<std::string>{"out done", "up started at 0.000000"}), events);
    RunTo(1);
    EXPECT_FLOAT_EQ(value, 1);
}

TEST_F(TweenTest, ADestroyedTargetStopsItsTweenWithoutBeingTouched) {
    auto image = std::make_unique<FakeImage>();
    int completes = 0;
    bool ended = false;
    Tween t = Tweens::ColorTo(image.get(), Color::red(), 1).OnComplete([&] { ++completes; });
    t.OnEnded([&] { ended = true; });
    RunTo(0.25);
    // The tween has to have written to the image once, or its silence after the reset would prove
    // nothing.
    EXPECT_GT(image->writes, 0);
    image.reset();  // under AddressSanitizer a later write would be caught here
    // The frame after the reset notices that the target is gone and ends the tween as a kill
    // would: OnEnded runs, OnComplete does not.
    RunTo(0.5);
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(ended);
    EXPECT_EQ(completes, 0);
    t.Complete();
    EXPECT_EQ(completes, 0);
}

TEST_F(TweenTest, TargetsReachTheirProperties) {
    tween_test::FakeImage image;
    image.value = {0.2f, 0.4f, 0.6f, 1};
    tween_test::FakeGroup group;
    tween_test::FakeRect rect;
    rect.position = {10, 20};
    tween_test::FakeSource source;
    int count = 0;

    Tweens::Fade(&image, 0, 1).SetEase(Ease::Linear);
    Tweens::Fade(&group, 0.5f, 1).SetEase(Ease::Linear);
    Tweens::AnchorPosX(&rect, 110, 1).SetEase(Ease::Linear);
    Tweens::AnchorPosY(&rect, 220, 1).SetEase(Ease::Linear);
    Tweens::SizeDelta(&rect, {300, 0}, 1).SetEase(Ease::Linear);
    Tweens::Volume(&source, 0, 1).SetEase(Ease::Linear);
    Tweens::Pitch(&source, 2, 1).SetEase(Ease::Linear);
    Tweens::To<int>([&] { return count; }, [&](int v) { count = v; }, 3, 1).SetEase(Ease::Linear);
    RunTo(0.5);
    EXPECT_FLOAT_EQ(image.value.a, 0.5f);
    EXPECT_FLOAT_EQ(image.value.g, 0.4f);  // a fade keeps the colour
    // Half way to 0.5 is 0.75 because the fake group starts at 1. In the same way the width of 200
    // below comes from a start of 100, and the pitch of 1.5 from a start of 1.
    EXPECT_FLOAT_EQ(group.value, 0.75f);
    // The x and y tweens share the rectangle; each leaves the other axis alone.
    EXPECT_FLOAT_EQ(rect.position.x, 60);
    EXPECT_FLOAT_EQ(rect.position.y, 120);
    EXPECT_FLOAT_EQ(rect.size.x, 200);
    EXPECT_FLOAT_EQ(source.vol, 0.5f);
    EXPECT_FLOAT_EQ(source.pit, 1.5f);
    EXPECT_EQ(count, 2);  // 1.5 rounds to the nearest
    RunTo(1);
    EXPECT_EQ(rect.position, (Vector2{110, 220}));
    EXPECT_EQ(count, 3);
}

TEST_F(TweenTest, MissingTargetsAndFailingCallbacksAreReportedNotThrown) {
    testing_support::CapturingConsole console;
    // The cast gives the null pointer a target type. A missing target yields an invalid handle and
    // a warning in the log.
    Tween none = Tweens::ColorTo(static_cast<FakeImage*>(nullptr), Color::red(), 1);
    EXPECT_FALSE(none.Valid());
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "without a target"));

    // The exception is caught around the callback and logged with its message; if it escaped, it
    // would leave RunTo and fail the test.
    FloatTo(10, 0.5f).OnStart([] { throw std::runtime_error("boom"); });
    RunTo(1);
    EXPECT_TRUE(console.Contains(engine::LogType::Exception, "boom"));
    EXPECT_FLOAT_EQ(value, 10);  // the tween itself carried on
}

}  // namespace
