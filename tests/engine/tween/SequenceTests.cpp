// Sequences on a driven clock: layout of appended, joined and inserted items, callbacks at
// their times, loops, completion and killing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/tween/Tweens.h"
#include "tests/engine/tween/FakeTargets.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using engine::Ease;
using engine::LoopType;
using engine::Sequence;
using engine::Tween;
using engine::Tweens;
using engine::Vector3;
using tween_test::FakeImage;

// Drives sequences with fixed frame steps. The member now adds up the time pumped through RunTo,
// so frames pumped in another way would put it out of step with the engine clock.
class SequenceTest : public ::testing::Test {
  protected:
    // The lambdas keep a reference to target, so the float must outlive every frame that still
    // runs the tween.
    static Tween FloatTo(float& target, float end, float duration) {
        return Tweens::To<float>([&target] { return target; }, [&target](float v) { target = v; }, end,
                                 duration)
            .SetEase(Ease::Linear);
    }
    void Mark(const std::string& what) { log.push_back(what + "@" + std::to_string(engine::Time::time())); }
    // Takes an absolute time since the start of the test, not an amount to add. The 1e-9 slack
    // absorbs rounding: 0.04 is not exact in binary, so a sum landing just under the goal would
    // otherwise pump one frame too many. A goal between steps is overshot: 0.3 with steps of 0.125
    // stops at 0.375.
    void RunTo(double seconds, double step = 0.125) {
        while (now + 1e-9 < seconds) {
            pump.Frame(step);
            now += step;
        }
    }

    testing_support::FramePump pump;
    std::vector<std::string> log;
    double now = 0;
};

// The popup opening bounce: three scale steps one after another, each with the default ease,
// each starting from where the previous one ended.
TEST_F(SequenceTest, PopupOpenBounceRunsItsStepsInTurn) {
    Vector3 scale{0, 0, 0};
    auto scaleTo = [&](float s, float duration) {
        return Tweens::To<Vector3>([&] { return scale; }, [&](Vector3 v) { scale = v; }, Vector3{s, s, s},
                                   duration);
    };
    const float in = 1.0f;
    bool done = false;
    Sequence seq = Tweens::CreateSequence().SetId("Navlor_PopupOpen");
    // The steps occupy 0 to 0.48, 0.48 to 0.8 and 0.8 to 1.0 s; the checks below fall on their
    // middles and ends.
    seq.Append(scaleTo(1.02f, 0.48f * in))
        .Append(scaleTo(0.995f, 0.32f * in))
        .Append(scaleTo(1, 0.2f * in))
        .OnComplete([&] { done = true; })
        .Play();
    EXPECT_FLOAT_EQ(seq.Duration(), 1.0f);
    EXPECT_TRUE(Tweens::IsTweening("Navlor_PopupOpen"));

    RunTo(0.24, 0.04);
    EXPECT_NEAR(scale.x, 1.02f * 0.75f, 1e-4);  // OutQuad at half way
    RunTo(0.48, 0.04);
    EXPECT_NEAR(scale.y, 1.02f, 1e-4);
    // Half way through the second step, which starts from 1.02 and not from 0: 1.02 - 0.025 x 0.75
    // = 1.00125.
    RunTo(0.64, 0.04);
    EXPECT_NEAR(scale.z, 1.02f + (0.995f - 1.02f) * 0.75f, 1e-4);
    RunTo(0.8, 0.04);
    EXPECT_NEAR(scale.x, 0.995f, 1e-4);
    EXPECT_FALSE(done);
    RunTo(1.0, 0.04);
    EXPECT_NEAR(scale.x, 1.0f, 1e-5);
    EXPECT_TRUE(done);
    EXPECT_FALSE(Tweens::IsTweening("Navlor_PopupOpen"));
}

TEST_F(SequenceTest, ItemsAndCallbacksRunAtTheirTimes) {
    float a = 0, b = 0, c = 0;
    Sequence seq = Tweens::CreateSequence();
    // Appending moves the end of the sequence: a fills 0 to 0.5, the interval reaches 0.75, and
    // the callback sits there. Join starts c together with that callback, so c runs from 0.75 to
    // 1.0 and sets the total length. The inserted items name their own times and do not extend it.
    seq.Append(FloatTo(a, 1, 0.5f).OnStart([&] { Mark("a start"); }).OnComplete([&] { Mark("a end"); }))
        .Insert(0, FloatTo(b, 1, 0.5f))
        .InsertCallback(0.25f, [&] { Mark("open"); })
        .InsertCallback(0.5f, [&] { Mark("dump"); })
        .AppendInterval(0.25f)
        .AppendCallback([&] { Mark("after interval"); })
        .Join(FloatTo(c, 1, 0.25f).OnStart([&] { Mark("c start"); }))
        .OnComplete([&] { Mark("complete"); });
    EXPECT_FLOAT_EQ(seq.Duration(), 1.0f);
    RunTo(0.25);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_FLOAT_EQ(b, 0.5f);
    EXPECT_FLOAT_EQ(c, 0);
    RunTo(1.5);
    // The order matters as well as the times: at 0.5 the end of a comes before the inserted
    // callback, and at 0.75 the callback comes before the start of c. The start of a is stamped
    // 0.125 because that is the first frame.
    EXPECT_EQ(
        (std::vector<std::string>{"a start@0.125000", "open@0.250000", "a end@0.500000", "dump@0.500000",
                                  "after interval@0.750000", "c start@0.750000", "complete@1.000000"}),
        log);
    EXPECT_FLOAT_EQ(c, 1);
    EXPECT_FALSE(seq.IsActive());
}

// The warning marks: fades inserted one after another, played there and back endlessly.
TEST_F(SequenceTest, EndlessYoyoSequencePlaysItsItemsBackInReverse) {
    FakeImage marks[3];
    Sequence seq = Tweens::CreateSequence().SetId(99).SetLoops(-1, LoopType::Yoyo);
    for (int i = 0; i < 3; ++i) {
        marks[i].value = {1, 1, 1, 0};
        // The fades overlap, covering 0 to 0.25, 0.125 to 0.375 and 0.25 to 0.5, so one pass takes
        // 0.5 s. At 0.25 the first is done, the second is half way and the third is about to
        // begin.
        seq.Insert(0.125f * static_cast<float>(i), Tweens::Fade(&marks[i], 1, 0.25f).SetEase(Ease::Linear));
    }
    int calls = 0;
    // Lies between two frames, so it has to run when a frame passes over its time. The way back
    // crosses it at 1 - 0.0625 = 0.9375, giving two calls by 1.0.
    seq.InsertCallback(0.0625f, [&] { ++calls; });  // passed on the way there and back
    auto alphas = [&] { return std::vector<float>{marks[0].value.a, marks[1].value.a, marks[2].value.a}; };
    RunTo(0.25);
    EXPECT_EQ(alphas(), (std::vector<float>{1, 0.5f, 0}));
    RunTo(0.5);
    EXPECT_EQ(alphas(), (std::vector<float>{1, 1, 1}));
    RunTo(0.75);  // on the way back: the mirror of 0.25
    EXPECT_EQ(alphas(), (std::vector<float>{1, 0.5f, 0}));
    RunTo(1.0);
    EXPECT_EQ(alphas(), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(calls, 2);
    // Ten whole rounds of 1 s there and back, plus 0.25, so the values match those of the first
    // check.
    RunTo(10.25);
    EXPECT_EQ(alphas(), (std::vector<float>{1, 0.5f, 0}));
    EXPECT_TRUE(seq.IsActive());
    // Kill reports how many tweens it ended. The marks then keep the values they had.
    EXPECT_EQ(Tweens::Kill(99), 1);
    RunTo(10.5);
    EXPECT_EQ(alphas(), (std::vector<float>{1, 0.5f, 0}));
}

TEST_F(SequenceTest, RestartingLoopsRewindTheItems) {
    // Two steps on one value: the second loop must start again from the first step's start.
    float a = 0;
    int firstEnds = 0;
    Sequence seq = Tweens::CreateSequence().SetLoops(2);
    seq.Append(FloatTo(a, 10, 0.5f).OnComplete([&] { ++firstEnds; })).Append(FloatTo(a, 20, 0.5f));
    // Half way through the second step, from 10 to 20. One loop lasts 1 s.
    RunTo(0.75);
    EXPECT_FLOAT_EQ(a, 15);
    // A quarter of the first step again, from 0 to 10. Without the rewind it would start from the
    // 20 left by the first loop.
    RunTo(1.125);  // the first frame of the second loop
    EXPECT_FLOAT_EQ(a, 2.5f);
    RunTo(2);
    EXPECT_FLOAT_EQ(a, 20);
    EXPECT_EQ(firstEnds, 2);
    EXPECT_TRUE(seq.IsComplete());
}

// One way of completing, with the events expected in exact order; name labels a failed check.
struct CompleteCase {
    const char* name;
    bool withSequenceCallbacks;
    std::vector<std::string> expected;
};

// Completing jumps to the end: nested completions run, start callbacks that have not run
// do not, and the inserted callbacks passed over run unless asked not to.
TEST_F(SequenceTest, CompleteJumpsToTheEndWithTheRightCallbacks) {
    const std::vector<CompleteCase> cases = {
        {"with sequence callbacks", true, {"cb", "child end", "seq end"}},
        {"without sequence callbacks", false, {"child end", "seq end"}},
    };
    for (const auto& c : cases) {
        log.clear();
        float a = 0, b = 0;
        std::vector<std::string> events;
        Sequence seq = Tweens::CreateSequence().SetId("s");
        seq.Append(FloatTo(a, 1, 0.5f))
            .InsertCallback(0.25f, [&] { events.push_back("cb"); })
            .Insert(0.5f,
                    FloatTo(b, 1, 0.5f).OnStart([&] { events.push_back("child start"); }).OnComplete([&] {
                        events.push_back("child end");
                    }))
            .OnStart([&] { events.push_back("seq start"); })
            .OnComplete([&] { events.push_back("seq end"); });
        // No frame has run yet, so neither start callback has fired and neither appears in the
        // expected lists. The call returns 1 in the second case too, so the finished sequence of
        // the first case, with the same id, is not counted.
        EXPECT_EQ(Tweens::Complete("s", c.withSequenceCallbacks), 1) << c.name;
        EXPECT_EQ(events, c.expected) << c.name;
        EXPECT_FLOAT_EQ(a, 1) << c.name;
        EXPECT_FLOAT_EQ(b, 1) << c.name;
        EXPECT_TRUE(seq.IsComplete()) << c.name;
    }
}

TEST_F(SequenceTest, KillingASequenceEndsItsItemsWithoutCallbacks) {
    float a = 0;
    int callbacks = 0;
    bool childEnded = false;
    Tween child = FloatTo(a, 1, 1).OnComplete([&] { ++callbacks; });
    // Unlike OnComplete, this also runs when the tween is killed, which is what the test tells
    // apart.
    child.OnEnded([&] { childEnded = true; });
    Sequence seq = Tweens::CreateSequence();
    seq.Append(child).AppendCallback([&] { ++callbacks; }).OnComplete([&] { ++callbacks; });
    EXPECT_EQ(Tweens::ActiveCount(), 1u);  // the child runs only as part of the sequence
    RunTo(0.5);
    // Half way through the child, so a stays at 0.5 although the clock runs on to 2 s.
    seq.Kill();
    RunTo(2);
    EXPECT_FLOAT_EQ(a, 0.5f);
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(childEnded);
    EXPECT_FALSE(child.IsActive());
}

TEST_F(SequenceTest, NestedSequencesKeepTheirTiming) {
    float a = 0, b = 0;
    Sequence inner = Tweens::CreateSequence();
    // The inner sequence lasts 0.75 s and is appended at 0.5, so its own tween runs from 0.75 to
    // 1.25 on the outer clock.
    inner.AppendInterval(0.25f).Append(FloatTo(b, 1, 0.5f));
    Sequence outer = Tweens::CreateSequence();
    outer.Append(FloatTo(a, 1, 0.5f)).Append(inner);
    EXPECT_FLOAT_EQ(outer.Duration(), 1.25f);
    RunTo(0.75);
    EXPECT_FLOAT_EQ(a, 1);
    EXPECT_FLOAT_EQ(b, 0);
    RunTo(1.0);
    EXPECT_FLOAT_EQ(b, 0.5f);
    RunTo(1.25);
    EXPECT_FLOAT_EQ(b, 1);
    EXPECT_TRUE(outer.IsComplete());
    EXPECT_TRUE(inner.IsComplete());
}

TEST_F(SequenceTest, ADestroyedItemTargetIsSkippedAndTheRestGoesOn) {
    // Held by pointer so that the test can destroy it in the middle of its fade.
    auto first = std::make_unique<FakeImage>();
    FakeImage second;
    bool done = false;
    Sequence seq = Tweens::CreateSequence();
    seq.Append(Tweens::Fade(first.get(), 0, 0.5f)).Append(Tweens::Fade(&second, 0, 0.5f)).OnComplete([&] {
        done = true;
    });
    RunTo(0.25);
    first.reset();
    // The second fade keeps its slot from 0.5 to 1.0 even though the first lost its target at
    // 0.25.
    RunTo(1);
    EXPECT_FLOAT_EQ(second.value.a, 0);
    EXPECT_TRUE(done);
}

TEST_F(SequenceTest, ItemsCannotBeAddedOnceItRuns) {
    // Has to exist before the refused calls, since the test looks for their warnings in it.
    testing_support::CapturingConsole console;
    float a = 0, b = 0;
    Sequence seq = Tweens::CreateSequence();
    seq.Append(FloatTo(a, 1, 1));
    RunTo(0.25);
    Tween late = FloatTo(b, 1, 0.5f);
    seq.Append(late);
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "before the sequence starts"));
    EXPECT_FLOAT_EQ(seq.Duration(), 1.0f);
    // Created at 0.25 with a length of 0.5 s, the refused tween ends at 0.75.
    RunTo(0.75);
    EXPECT_FLOAT_EQ(b, 1);  // refused, it ran on its own
    // A tween already inside one sequence cannot join another.
    Sequence one = Tweens::CreateSequence();
    Sequence two = Tweens::CreateSequence();
    Tween shared = FloatTo(a, 0, 1);
    one.Append(shared);
    two.Append(shared);
    // The refused item adds no length, so the second sequence stays empty.
    EXPECT_FLOAT_EQ(two.Duration(), 0.0f);
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "runs nowhere else"));
}

}  // namespace
