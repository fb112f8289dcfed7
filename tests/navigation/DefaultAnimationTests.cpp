// The default popup opening: the curtain fade and the three-step scale at chosen times.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/tween/Tweens.h"
#include "navigation/core/DefaultAnimation.h"
#include "tests/navigation/NavigationTestSupport.h"

using Navlor::DefaultAnimation;
using TivraModule::TivraConstants;

namespace {

// The opening is set to 1.0 s, so times in hundredths read directly as percent of the sequence.
// The curtain's alpha and fade time are not set here, so the values the first test checks come
// from the component itself.
constexpr const char* kAnimated = R"json({
  "name": "Animated", "transform": {"type": "RectTransform"},
  "components": [{"type": "Canvas"},
                 {"type": "DefaultAnimation", "properties": {"_curtain": {"$ref": "Curtain", "component": "Image"},
                                                             "_root": {"$ref": "Body", "component": "RectTransform"},
                                                             "_inDuration": 1.0}}],
  "children": [
    {"name": "Curtain", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1]},
     "components": [{"type": "Image"}]},
    {"name": "Body", "transform": {"type": "RectTransform", "sizeDelta": [300, 200]},
     "components": [{"type": "Image"}]}]
})json";

class DefaultAnimationTest : public nav_test::NavigationTest {
  protected:
    // The base fixture has run by now, so the navigation is installed before the template is
    // instantiated. GetComponent may give null, which the first test asserts before using the
    // pointer.
    DefaultAnimationTest() {
        engine::TemplateRegistry::RegisterTemplate("Animated", kAnimated);
        go = engine::Instantiate("Animated");
        animation = go->GetComponent<DefaultAnimation>();
    }
    float Scale() { return animation->root()->localScale().x; }
    // Small fixed frames of 0.01 s let a test stop at an exact point of the tween, e.g. Step(18)
    // advances 0.18 s.
    void Step(int hundredths) { driver.Frames(hundredths, 0.01); }

    engine::GameObject* go = nullptr;
    DefaultAnimation* animation = nullptr;
};

TEST_F(DefaultAnimationTest, GrowsPastOneShrinksBelowAndSettlesWhileTheCurtainFades) {
    ASSERT_NE(animation, nullptr);
    EXPECT_FLOAT_EQ(animation->inCurtainAlpha(), 0.75f);
    EXPECT_FLOAT_EQ(animation->inCurtainDuration(), 0.12f);
    engine::Task<std::int32_t> playing = animation->AnimationIn();
    // No frame has run yet: the call itself puts the body at scale 0 and the curtain at alpha 0,
    // so nothing flashes at full size first.
    EXPECT_FLOAT_EQ(Scale(), 0.0f);
    EXPECT_FLOAT_EQ(animation->curtain()->color().a, 0.0f);
    EXPECT_TRUE(engine::Tweens::IsTweening(DefaultAnimation::kSequenceId));

    struct Row {
        int hundredths;  // time reached, in 0.01 s
        float scale;
        float curtain;
    };
    // Each step eases out (quadratic): halfway through a step it has covered three quarters.
    const Row rows[] = {
        {6, 1.02f * (1 - 0.875f * 0.875f), 0.75f * 0.75f},
        {24, 1.02f * 0.75f, 0.75f},
        {48, 1.02f, 0.75f},
        {64, 1.02f + (0.995f - 1.02f) * 0.75f, 0.75f},
        {80, 0.995f, 0.75f},
        {90, 0.995f + (1.0f - 0.995f) * 0.75f, 0.75f},
    };
    int now = 0;
    for (const Row& row : rows) {
        // Rows hold absolute times, so they must ascend; the difference is what gets played, e.g.
        // 24 - 6 = 18 frames.
        Step(row.hundredths - now);
        now = row.hundredths;
        EXPECT_NEAR(Scale(), row.scale, 0.002f) << "at " << row.hundredths;
        EXPECT_NEAR(animation->curtain()->color().a, row.curtain, 0.01f) << "at " << row.hundredths;
    }
    EXPECT_FALSE(playing.IsCompleted());
    // From 0.90 s this reaches 1.02 s, a little past the end, so frame rounding cannot leave the
    // task pending.
    Step(12);
    ASSERT_TRUE(playing.IsCompleted());
    EXPECT_EQ(playing.Result(), TivraConstants::Success);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
    EXPECT_EQ(animation->curtain()->color().r, 0.0f);
}

TEST_F(DefaultAnimationTest, ClosingLeavesEverythingAsItIsAndAMissingBodyFails) {
    // A scale of 0.5 is neither the start nor the end value of the opening, so a reset by
    // AnimationOut would show.
    animation->root()->SetLocalScale({0.5f, 0.5f, 1});
    engine::Task<std::int32_t> out = animation->AnimationOut();
    ASSERT_TRUE(out.IsCompleted());
    EXPECT_EQ(out.Result(), TivraConstants::Success);
    EXPECT_FLOAT_EQ(Scale(), 0.5f);

    animation->SetRoot(nullptr);
    engine::Task<std::int32_t> broken = animation->AnimationIn();
    ASSERT_TRUE(broken.IsCompleted());
    EXPECT_EQ(broken.Result(), TivraConstants::Fail);
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "DefaultAnimation._root is null"));
}

}  // namespace
