// Tweens of scene transforms: scale, rotation modes, and paths through points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/tween/Path.h"
#include "engine/tween/Tweens.h"
#include "tests/support/FramePump.h"

namespace {

using engine::CatmullRomPath;
using engine::Ease;
using engine::GameObject;
using engine::RotateMode;
using engine::Transform;
using engine::Tween;
using engine::Tweens;
using engine::Vector3;

// Angles compared on the circle: 360 and 0 are the same.
::testing::AssertionResult SameAngle(float actual, float expected) {
    float d = std::fmod(std::fabs(actual - expected), 360.0f);
    d = std::min(d, 360.0f - d);
    if (d < 0.05f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not " << expected << " (mod 360)";
}

class TransformTweenTest : public ::testing::Test {
  protected:
    void RunTo(double seconds, double step = 0.125) {
        while (now + 1e-9 < seconds) {
            pump.Frame(step);
            now += step;
        }
    }

    testing_support::FramePump pump;
    Transform* t = GameObject::Create("Cell")->transform();
    double now = 0;
};

TEST_F(TransformTweenTest, ScaleAndMove) {
    Tweens::Scale(t, 2, 1).SetEase(Ease::Linear);
    Tweens::LocalMove(t, {10, 20, 0}, 1).SetEase(Ease::Linear);
    RunTo(0.5);
    EXPECT_EQ(t->localScale(), (Vector3{1.5f, 1.5f, 1.5f}));
    EXPECT_EQ(t->localPosition(), (Vector3{5, 10, 0}));
}

struct RotationCase {
    const char* name;
    float startZ;
    Vector3 euler;
    RotateMode mode;
    bool relative;
    bool from;
    std::vector<float> zAtEighths;  // z at 1/8, 2/8, 3/8 and 4/8 of a 1 s linear tween
};

TEST_F(TransformTweenTest, RotationModes) {
    const std::vector<RotationCase> cases = {
        // Two whole clockwise turns at constant speed.
        {"whole turns", 0, {0, 0, -720}, RotateMode::WholeTurn, false, false, {270, 180, 90, 0}},
        // 350 to 10 the short way: through 0, not back through 180.
        {"shortest way", 350, {0, 0, 10}, RotateMode::Shortest, false, false, {352.5f, 355, 357.5f, 0}},
        // A relative turn is never shortened, even in the shortest-way mode.
        {"relative turn", 0, {0, 0, 720}, RotateMode::Shortest, true, false, {90, 180, 270, 0}},
        // From a tilt back to the rotation at the start.
        {"from a tilt", 0, {0, 0, 40}, RotateMode::Shortest, false, true, {35, 30, 25, 20}},
    };
    for (const auto& c : cases) {
        Tweens::KillAll();
        now = 0;
        t->SetLocalEulerAngles({0, 0, c.startZ});
        Tween tween =
            Tweens::LocalRotate(t, c.euler, 1, c.mode).SetEase(Ease::Linear).SetRelative(c.relative);
        if (c.from) tween.From();
        for (int i = 0; i < 4; ++i) {
            RunTo(0.125 * (i + 1));
            EXPECT_TRUE(SameAngle(t->localEulerAngles().z, c.zAtEighths[static_cast<std::size_t>(i)]))
                << c.name << " at " << (i + 1) << "/8";
        }
    }
}

// The wastebasket's bounce: up and back along a curve through three points.
TEST_F(TransformTweenTest, PathThroughPointsStartsAtTheFirstAndEndsAtTheLast) {
    t->SetLocalPosition({5, 0, 0});  // the path starts at its first point, not here
    Tweens::LocalPath(t, {{0, 100, 0}, {0, 130, 0}, {0, 100, 0}}, 1).SetEase(Ease::Linear);
    float highest = 0, lowest = 1000;
    while (now < 1 - 1e-9) {
        RunTo(now + 1.0 / 32, 1.0 / 32);
        highest = std::max(highest, t->localPosition().y);
        lowest = std::min(lowest, t->localPosition().y);
        EXPECT_NEAR(t->localPosition().x, 0, 1e-4);
        if (std::fabs(now - 0.5) < 1e-9) {
            EXPECT_NEAR(t->localPosition().y, 130, 0.01);
        }
    }
    EXPECT_NEAR(highest, 130, 0.01);
    EXPECT_GE(lowest, 100 - 1e-3);  // the curve does not dip below its ends
    EXPECT_EQ(t->localPosition(), (Vector3{0, 100, 0}));
}

TEST_F(TransformTweenTest, RelativePathAndLoops) {
    t->SetLocalPosition({0, 100, 0});
    int loops = 0;
    Tweens::LocalPath(t, {{0, 0, 0}, {0, 30, 0}, {0, 0, 0}}, 0.5f)
        .SetRelative()
        .SetEase(Ease::OutBounce, 10)
        .SetLoops(2)
        .OnStepComplete([&] { ++loops; });
    RunTo(0.75);
    EXPECT_GT(t->localPosition().y, 100.5f);  // up again in the second loop
    RunTo(1.0);
    EXPECT_EQ(loops, 2);
    EXPECT_NEAR(t->localPosition().y, 100, 1e-4);
}

TEST_F(TransformTweenTest, DestroyingTheObjectStopsItsTweens) {
    GameObject* go = t->gameObject();
    Tween scale = Tweens::Scale(t, 0, 1);
    RunTo(0.25);
    engine::Destroy(go);
    RunTo(0.5);  // destroyed at the end of this frame
    RunTo(0.75);
    EXPECT_FALSE(scale.IsActive());
    EXPECT_FALSE(scale.IsComplete());
}

TEST(CatmullRomPathTest, WalksAtConstantSpeedThroughItsPoints) {
    // Uneven segments: 10 units then 30.
    CatmullRomPath path({{0, 0, 0}, {10, 0, 0}, {10, 30, 0}});
    EXPECT_GT(path.Length(), 40.0f);  // a curve is longer than its chords
    // Each segment runs from its point to the next.
    EXPECT_LT(Vector3::Distance(path.SegmentPoint(0, 0), {0, 0, 0}), 1e-5f);
    EXPECT_LT(Vector3::Distance(path.SegmentPoint(0, 1), {10, 0, 0}), 1e-5f);
    EXPECT_LT(Vector3::Distance(path.SegmentPoint(1, 1), {10, 30, 0}), 1e-5f);
    std::vector<float> steps;
    Vector3 prev = path.Evaluate(0);
    for (int i = 1; i <= 100; ++i) {
        Vector3 p = path.Evaluate(static_cast<float>(i) / 100);
        steps.push_back(Vector3::Distance(prev, p));
        prev = p;
    }
    // Even steps, within what ten samples per segment resolve (by parameter alone the long
    // segment would run three times as fast as the short one).
    auto [lo, hi] = std::minmax_element(steps.begin(), steps.end());
    EXPECT_LT(*hi / *lo, 1.3f);
    EXPECT_EQ(path.Evaluate(1), (Vector3{10, 30, 0}));
    // Degenerate paths answer their only point.
    EXPECT_EQ(CatmullRomPath({{1, 2, 3}}).Evaluate(0.5f), (Vector3{1, 2, 3}));
    EXPECT_EQ(CatmullRomPath({}).Evaluate(0.5f), (Vector3{}));
}

}  // namespace
