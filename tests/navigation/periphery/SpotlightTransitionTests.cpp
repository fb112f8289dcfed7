// The spotlight transition: the circle texture's pixels, the overlay it builds, and the
// hole's sizes and easing ends in each direction.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/tween/Ease.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/widgets/Mask.h"
#include "navigation/periphery/SpotlightTransition.h"
#include "tests/navigation/NavigationTestSupport.h"

using Navlor::SpotlightTransition;
using TivraModule::TivraConstants;

namespace {

// Checks the spotlight effect from its circle texture up to a full closing and opening. The circle
// shapes a mask, a cover is drawn outside it, and a transition animates the mask's size while the
// overlay is active. MaskImage builds the overlay on first use, so tests call it before they read
// the canvas or the sizes. Sizes are read right after each call, at half time and after the end.
TEST(SpotlightCircle, OpaqueStrictlyInsideTheRadius) {
    std::shared_ptr<engine::Texture2D> circle = SpotlightTransition::GetCircleTexture(300);
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->width(), 600);
    EXPECT_EQ(circle->height(), 600);
    EXPECT_EQ(circle->format(), engine::TextureFormat::Alpha8);
    struct Row {
        int x, y;
        float alpha;
    };
    // With the centre at (300, 300), pixel (0, 300) is exactly 300 away and stays clear, while (1,
    // 300) is 299 away and is opaque.
    const Row rows[] = {{300, 300, 1}, {0, 300, 0}, {1, 300, 1}, {300, 0, 0},  {300, 1, 1},
                        {0, 0, 0},     {599, 0, 0}, {0, 599, 0}, {599, 599, 0}};
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(circle->GetPixel(row.x, row.y).a, row.alpha) << row.x << "," << row.y;
    // A radius of 0 yields an empty pointer instead of a texture, so callers have to test the
    // result.
    EXPECT_FALSE(SpotlightTransition::GetCircleTexture(0));
}

class SpotlightTest : public nav_test::NavigationTest {
  protected:
    // The size belongs to RectTransform, hence the cast from the plain transform.
    engine::Vector2 Size(SpotlightTransition& spot) {
        return dynamic_cast<engine::RectTransform*>(spot.MaskImage()->transform())->sizeDelta();
    }
    void Step(int hundredths) { driver.Frames(hundredths, 0.01); }
};

TEST_F(SpotlightTest, BuildsOneOverlayWithACutOutCoverOutsideTheCircle) {
    SpotlightTransition spot(1.0f);
    engine::Image* mask = spot.MaskImage();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(spot.MaskImage(), mask);
    ASSERT_NE(spot.canvas(), nullptr);
    EXPECT_EQ(spot.canvas()->gameObject()->GetName(), "[SpotlightTransition]");
    EXPECT_EQ(spot.canvas()->sortingOrder(), 1000);
    EXPECT_FALSE(spot.canvas()->gameObject()->activeSelf());
    auto* stencil = mask->gameObject()->GetComponent<engine::Mask>();
    ASSERT_NE(stencil, nullptr);
    // The mask's own graphic stays hidden; it serves only to mark the circle in the stencil.
    EXPECT_FALSE(stencil->showMaskGraphic());
    ASSERT_NE(spot.background(), nullptr);
    EXPECT_EQ(spot.background()->gameObject()->GetName(), "MaskBg");
    // Not-equal makes the cover draw where the circle has not marked the stencil, which leaves the
    // hole open.
    EXPECT_EQ(spot.background()->materialForRendering()->GetInt("_StencilComp"),
              engine::Mask::kStencilNotEqual);
    // Two reads give two different materials, so a caller must not compare the pointers or expect
    // a change to one to show in the next.
    EXPECT_NE(spot.background()->materialForRendering(), spot.background()->materialForRendering());
    EXPECT_TRUE(engine::Mask::IsCutout(spot.background()));
}

TEST_F(SpotlightTest, TheHoleClosesEasingOutAndOpensEasingInThenTheOverlayHides) {
    SpotlightTransition spot(1.0f);
    // Builds the overlay first, because the full size is taken from its canvas: 1.2 * 1280 = 1536.
    spot.MaskImage();
    const float full = spot.inSizeDelta().x;
    EXPECT_FLOAT_EQ(full, 1.2f * 1280.0f);  // the larger side of the 720 x 1280 canvas
    EXPECT_FLOAT_EQ(spot.inSizeDelta().y, full);

    engine::Task<std::int32_t> out = spot.TransitionOut(nullptr);
    EXPECT_FLOAT_EQ(Size(spot).x, full);
    EXPECT_TRUE(spot.canvas()->gameObject()->activeSelf());
    // The 1.0 s given to the constructor covers both directions, 0.5 s each, so 25 frames of 0.01
    // s are half of one. The hole is then about 384 wide.
    Step(25);
    EXPECT_NEAR(Size(spot).x, full * (1 - engine::Evaluate(engine::Ease::OutQuad, 0.25f, 0.5f)),
                full * 0.01f);
    EXPECT_NEAR(Size(spot).x, full * 0.25f, full * 0.01f);  // quadratic ease-out: 3/4 done at half time
    Step(27);
    ASSERT_TRUE(out.IsCompleted());
    EXPECT_EQ(out.Result(), TivraConstants::Success);
    EXPECT_FLOAT_EQ(Size(spot).x, 0.0f);
    EXPECT_FALSE(spot.canvas()->gameObject()->activeSelf());

    // The hole starts from 0 within the call, so the page stays covered when the overlay becomes
    // active again.
    engine::Task<std::int32_t> in = spot.TransitionIn(nullptr);
    EXPECT_FLOAT_EQ(Size(spot).x, 0.0f);
    EXPECT_TRUE(spot.canvas()->gameObject()->activeSelf());
    Step(25);
    EXPECT_NEAR(Size(spot).x, full * 0.25f, full * 0.01f);  // ease-in: a quarter at half time
    Step(27);
    ASSERT_TRUE(in.IsCompleted());
    EXPECT_EQ(in.Result(), TivraConstants::Success);
    EXPECT_FLOAT_EQ(Size(spot).x, full);
    EXPECT_FALSE(spot.canvas()->gameObject()->activeSelf());
}

}  // namespace
