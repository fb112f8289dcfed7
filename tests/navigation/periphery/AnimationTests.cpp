// The scale and slide popup animations at chosen times on a 1080 x 1920 screen.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Template.h"
#include "engine/render/Camera.h"
#include "engine/tween/Ease.h"
#include "navigation/periphery/PeripheryModule.h"
#include "navigation/periphery/ScaleAnimation.h"
#include "navigation/periphery/SlideAnimation.h"
#include "tests/navigation/NavigationTestSupport.h"

using Navlor::ScaleAnimation;
using Navlor::SlideAnimation;
using TivraModule::TivraConstants;
using Direction = SlideAnimation::DIRECTION;

namespace {

// Plays the two popup animations on objects instantiated from JSON templates and compares scale,
// alpha and position with the easing functions at known times. The fixture registers both
// templates before a test can instantiate them. A test starts an animation, reads the values that
// the call itself has set, then steps the frame driver and reads them again half way and after the
// end. The returned task tells whether the animation has finished and with which code.
constexpr const char* kScaled = R"json({
  "name": "Scaled", "transform": {"type": "RectTransform"},
  "components": [{"type": "Canvas"},
                 {"type": "ScaleAnimation", "properties": {"_curtain": {"$ref": "Curtain", "component": "Image"},
                                                           "_root": {"$ref": "Body", "component": "RectTransform"},
                                                           "_inFadeRoot": true, "_inDuration": 1.0}}],
  "children": [
    {"name": "Curtain", "transform": {"type": "RectTransform"}, "components": [{"type": "Image"}]},
    {"name": "Body", "transform": {"type": "RectTransform"}, "components": [{"type": "Image"}]}]
})json";

// Leaves both directions unset, and the tests that script random numbers rely on that: the
// animation then draws its edge at random. Both durations are one second, unlike the scale
// template, which sets only the opening one.
constexpr const char* kSlid = R"json({
  "name": "Slid", "transform": {"type": "RectTransform"},
  "components": [{"type": "Canvas"},
                 {"type": "SlideAnimation", "properties": {"_root": {"$ref": "Body", "component": "RectTransform"},
                                                           "_inDuration": 1.0, "_outDuration": 1.0}}],
  "children": [{"name": "Body", "transform": {"type": "RectTransform"}, "components": [{"type": "Image"}]}]
})json";

class PeripheryAnimationTest : public nav_test::NavigationTest {
  protected:
    PeripheryAnimationTest() {
        Navlor::PeripheryModule::Install();
        engine::TemplateRegistry::RegisterTemplate("Scaled", kScaled);
        engine::TemplateRegistry::RegisterTemplate("Slid", kSlid);
    }
    // Gives the slide animation the camera without which its pixelSize stays zero. Tests add it
    // before Instantiate, since pixelSize is read straight afterwards with no frame between.
    void AddMainCamera() {
        auto* eye = engine::GameObject::Create("Eye");
        eye->SetTag("MainCamera");
        eye->AddComponent<engine::Camera>();
    }
    // One count is one frame of 0.01 s, so Step(50) is the middle of a one-second animation.
    // Step(50) and Step(52) together make 1.02 s, just past its end.
    void Step(int hundredths) { driver.Frames(hundredths, 0.01); }
};

TEST_F(PeripheryAnimationTest, ScaleOpensWithCurtainAndAddedBodyFadeAndClosesAtOnceByDefault) {
    engine::GameObject* go = engine::Instantiate("Scaled");
    auto* animation = go->GetComponent<ScaleAnimation>();
    ASSERT_NE(animation, nullptr);
    // Wake added the group the body fade needs.
    ASSERT_TRUE(animation->canvasGroup);
    // The group sits on the body and not on the popup, so fading it leaves the curtain, a sibling
    // of the body, alone.
    EXPECT_EQ(animation->canvasGroup.Get()->gameObject(), animation->root.Get()->gameObject());

    // The start values are read before any frame runs, so they must be set within the call;
    // otherwise the popup could show at full size first.
    engine::Task<std::int32_t> in = animation->AnimationIn();
    EXPECT_FLOAT_EQ(animation->root.Get()->localScale().x, 0.0f);
    EXPECT_FLOAT_EQ(animation->canvasGroup.Get()->alpha(), 0.0f);
    Step(50);
    // With the usual back-ease constant 1.70158 this is about 1.088, so the body is larger than
    // its final size at half time.
    float expected = engine::Evaluate(engine::Ease::OutBack, 0.5f, 1.0f);
    EXPECT_NEAR(animation->root.Get()->localScale().x, expected, 0.01f);
    EXPECT_GT(animation->root.Get()->localScale().x, 1.0f);  // OutBack overshoots
    EXPECT_NEAR(animation->curtain.Get()->color().a, 0.75f, 0.001f);
    EXPECT_GT(animation->canvasGroup.Get()->alpha(), 0.0f);
    EXPECT_FALSE(in.IsCompleted());
    Step(52);
    ASSERT_TRUE(in.IsCompleted());
    EXPECT_EQ(in.Result(), TivraConstants::Success);
    EXPECT_FLOAT_EQ(animation->root.Get()->localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(animation->canvasGroup.Get()->alpha(), 1.0f);

    // Start values close instantly: zero scale, transparent curtain.
    engine::Task<std::int32_t> out = animation->AnimationOut();
    Step(2);
    ASSERT_TRUE(out.IsCompleted());
    EXPECT_EQ(out.Result(), TivraConstants::Success);
    EXPECT_FLOAT_EQ(animation->root.Get()->localScale().x, 0.0f);
    EXPECT_FLOAT_EQ(animation->curtain.Get()->color().a, 0.0f);

    // Without a root the call finishes with no frame stepped, returning Fail and logging a
    // warning. This comes last because the checks above need the root.
    animation->root = nullptr;
    engine::Task<std::int32_t> broken = animation->AnimationIn();
    ASSERT_TRUE(broken.IsCompleted());
    EXPECT_EQ(broken.Result(), TivraConstants::Fail);
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "ScaleAnimation._root is null"));
}

TEST_F(PeripheryAnimationTest, SlideTargetsEachEdgeOfTheScreenAndDrawsRandomAnew) {
    driver.Resize(1080, 1920);
    AddMainCamera();
    auto* animation = engine::Instantiate("Slid")->GetComponent<SlideAnimation>();
    ASSERT_NE(animation, nullptr);
    EXPECT_FLOAT_EQ(animation->pixelSize.x, 1080.0f);
    EXPECT_FLOAT_EQ(animation->pixelSize.y, 1920.0f);
    struct Row {
        Direction direction;
        float x, y;
    };
    // The offset is one whole screen along one axis, with y growing upwards. The value 9 matches
    // no named direction and must give the centre.
    const Row rows[] = {{Direction::LEFT, -1080, 0},
                        {Direction::RIGHT, 1080, 0},
                        {Direction::UP, 0, 1920},
                        {Direction::DOWN, 0, -1920},
                        {static_cast<Direction>(9), 0, 0}};
    for (const Row& row : rows) {
        engine::Vector2 at = animation->GetTargetPosition(row.direction);
        EXPECT_FLOAT_EQ(at.x, row.x) << static_cast<int>(row.direction);
        EXPECT_FLOAT_EQ(at.y, row.y) << static_cast<int>(row.direction);
    }
    // Each RANDOM call takes one number: 3 gives UP, then 1 gives LEFT.
    engine::Random::ScriptInts({3, 1});
    engine::Vector2 up = animation->GetTargetPosition(Direction::RANDOM);
    engine::Vector2 left = animation->GetTargetPosition(Direction::RANDOM);
    EXPECT_FLOAT_EQ(up.y, 1920.0f);
    EXPECT_FLOAT_EQ(left.x, -1080.0f);
}

TEST_F(PeripheryAnimationTest, SlideComesInFromAnEdgeAndRestsAtTheCentreAfterLeaving) {
    driver.Resize(1080, 1920);
    AddMainCamera();
    auto* animation = engine::Instantiate("Slid")->GetComponent<SlideAnimation>();
    ASSERT_NE(animation, nullptr);
    engine::RectTransform* body = animation->root.Get();

    // AnimationIn takes the first number and AnimationOut the second, so the order of the two
    // calls matters.
    engine::Random::ScriptInts({1, 4});  // in from the left, out to the bottom
    engine::Task<std::int32_t> in = animation->AnimationIn();
    EXPECT_FLOAT_EQ(body->anchoredPosition().x, -1080.0f);
    Step(50);
    float eased = engine::Evaluate(engine::Ease::OutBack, 0.5f, 1.0f);
    // An eased value of about 1.088 puts the body some 95 pixels right of the centre, past its
    // resting place.
    EXPECT_NEAR(body->anchoredPosition().x, -1080.0f + 1080.0f * eased, 2.0f);
    Step(52);
    ASSERT_TRUE(in.IsCompleted());
    EXPECT_EQ(in.Result(), TivraConstants::Success);
    EXPECT_FLOAT_EQ(body->anchoredPosition().x, 0.0f);

    engine::Task<std::int32_t> out = animation->AnimationOut();
    Step(50);
    // InBack is about -0.088 at half time, so y is near +168: the body first backs away upwards
    // before it drops. One frame moves it about 6 pixels here, so a tolerance of 2 notices a tween
    // that is a frame off.
    float pulled = engine::Evaluate(engine::Ease::InBack, 0.5f, 1.0f);
    EXPECT_NEAR(body->anchoredPosition().y, -1920.0f * pulled, 2.0f);
    EXPECT_FLOAT_EQ(body->anchoredPosition().x, 0.0f);
    Step(52);
    ASSERT_TRUE(out.IsCompleted());
    EXPECT_EQ(out.Result(), TivraConstants::Success);
    EXPECT_FLOAT_EQ(body->anchoredPosition().x, 0.0f);
    // The slide ends at y = -1920, but the body is then put back at the centre.
    EXPECT_FLOAT_EQ(body->anchoredPosition().y, 0.0f);
}

TEST_F(PeripheryAnimationTest, SlideWithoutAMainCameraDoesNotMoveTheBody) {
    auto* animation = engine::Instantiate("Slid")->GetComponent<SlideAnimation>();
    ASSERT_NE(animation, nullptr);
    EXPECT_FLOAT_EQ(animation->pixelSize.x, 0.0f);
    EXPECT_FLOAT_EQ(animation->pixelSize.y, 0.0f);
    // A fixed direction keeps random numbers out of this test. With a zero pixelSize the left edge
    // is at 0, so start and end coincide, yet the task still completes.
    animation->inDirection = Direction::LEFT;
    engine::Task<std::int32_t> in = animation->AnimationIn();
    EXPECT_FLOAT_EQ(animation->root.Get()->anchoredPosition().x, 0.0f);
    Step(102);
    ASSERT_TRUE(in.IsCompleted());
    EXPECT_FLOAT_EQ(animation->root.Get()->anchoredPosition().x, 0.0f);
}

}  // namespace
