// Rect transforms: sizes and positions from anchors, pivots and offsets; corners; screen
// points; the canvas scaler's factor.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "tests/support/FramePump.h"

using namespace engine;

namespace {

// The parent's rect spans x -200..200 and y -100..100 around its origin, and the expected numbers
// in the tests follow from those edges. No test rotates or scales anything, so going from child to
// parent space is a plain addition.
class RectTransformTest : public ::testing::Test {
  protected:
    RectTransformTest() {
        GameObject* parentObject = GameObject::Create("Parent");
        parent = parentObject->AddComponent<RectTransform>();
        parent->SetSizeDelta({400, 200});  // a root: its rect is its size around the pivot
        GameObject* childObject = GameObject::Create("Child", parent);
        child = childObject->AddComponent<RectTransform>();
    }
    // Built before the constructor body runs, so the pump exists by the time the objects are
    // created.
    testing_support::FramePump pump;
    RectTransform* parent = nullptr;
    RectTransform* child = nullptr;
};

// The inputs of one layout and the lower-left corner and size that must come out of it.
struct LayoutCase {
    Vector2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    Rect expectedInParent;  // the child's rect in the parent's local space
};

// The pivot lands on the anchor point plus the anchored position, and the rect extends from there.
// In the third row the anchor is (-200, -100), so adding (10, 20) gives (-190, -80). In the fifth
// the anchors span the parent, so the size is 400 - 20 by 200 - 10.
TEST_F(RectTransformTest, PlacesTheRectByAnchorsPivotSizeAndAnchoredPosition) {
    const LayoutCase cases[] = {
        // Centred point anchors: the size is the size delta.
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {-50, -25, 100, 50}},
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {30, -10}, {-20, -35, 100, 50}},
        // Pinned to the lower-left corner by its own lower-left corner.
        {{0, 0}, {0, 0}, {0, 0}, {100, 50}, {10, 20}, {-190, -80, 100, 50}},
        // Top-right corner, pivot top-right.
        {{1, 1}, {1, 1}, {1, 1}, {100, 50}, {0, 0}, {100, 50, 100, 50}},
        // Stretched: the parent's size plus the size delta.
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -10}, {0, 0}, {-190, -95, 380, 190}},
        // Stretched horizontally only.
        {{0, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {0, 40}, {0, 5}, {-200, -15, 400, 40}},
    };
    for (const LayoutCase& c : cases) {
        child->SetAnchors(c.anchorMin, c.anchorMax);
        child->SetPivot(c.pivot);
        child->SetSizeDelta(c.sizeDelta);
        // Set after the anchors, pivot and size, so whatever those do to the position is
        // overwritten before the checks.
        child->SetAnchoredPosition(c.anchoredPosition);
        Rect r = child->rect();
        // rect() is measured from the child's own pivot and localPosition() is that pivot in the
        // parent, so their sum is the corner in the parent's space.
        Vector3 lowerLeft = child->localPosition() + Vector3{r.x, r.y, 0};
        EXPECT_NEAR(lowerLeft.x, c.expectedInParent.x, 1e-3f);
        EXPECT_NEAR(lowerLeft.y, c.expectedInParent.y, 1e-3f);
        EXPECT_NEAR(r.width, c.expectedInParent.width, 1e-3f);
        EXPECT_NEAR(r.height, c.expectedInParent.height, 1e-3f);
        // The anchored position must read back as it was set, whatever the anchors and pivot are.
        EXPECT_NEAR(child->anchoredPosition().x, c.anchoredPosition.x, 1e-3f);
        EXPECT_NEAR(child->anchoredPosition().y, c.anchoredPosition.y, 1e-3f);
    }
}

// The pivot sits on the child's right edge, 10 left of the parent's right edge. With the parent at
// 800 x 600 that puts the right edge at 400 - 10 = 390 and, at width 50, the left edge at 340. The
// height becomes 600 - 20 = 580, so the top is at 290.
TEST_F(RectTransformTest, AParentsNewSizeKeepsTheChildsAnchoredPositionAndStretch) {
    child->SetAnchors({1, 0}, {1, 1});  // the right edge, full height
    child->SetPivot({1, 0.5f});
    child->SetSizeDelta({50, -20});
    child->SetAnchoredPosition({-10, 0});
    // Only the parent changes here; the child has to follow without one of its own setters being
    // called.
    parent->SetSizeDelta({800, 600});
    EXPECT_NEAR(child->anchoredPosition().x, -10, 1e-3f);
    EXPECT_NEAR(child->rect().height, 580, 1e-3f);
    // The parent stays at the origin, so world corners can be compared with the parent's edges
    // directly. Corner 0 is the lower left and corner 2 the upper right.
    auto corners = child->GetWorldCorners();
    EXPECT_NEAR(corners[2].x, 400 - 10, 1e-3f) << "upper-right corner 10 in from the right edge";
    EXPECT_NEAR(corners[2].y, 290, 1e-3f);
    EXPECT_NEAR(corners[0].x, 400 - 60, 1e-3f);
}

TEST_F(RectTransformTest, OffsetsAndEdgeInsetsMoveTheRightEdges) {
    child->SetAnchors({0, 0}, {1, 1});
    // The minimum offset runs from the lower-left anchor to the lower-left corner and the maximum
    // from the upper-right anchor to the upper-right corner. Positive values in the first and
    // negative ones in the second therefore move the edges inwards.
    child->SetOffsetMin({10, 20});
    child->SetOffsetMax({-30, -40});
    auto corners = child->GetLocalCorners();
    // Local corners are relative to the child's pivot, so its position is added to reach the
    // parent's space.
    EXPECT_NEAR(child->localPosition().x + corners[0].x, -200 + 10, 1e-3f);
    EXPECT_NEAR(child->localPosition().y + corners[0].y, -100 + 20, 1e-3f);
    EXPECT_NEAR(child->localPosition().x + corners[2].x, 200 - 30, 1e-3f);
    EXPECT_NEAR(child->localPosition().y + corners[2].y, 100 - 40, 1e-3f);

    // An inset of 15 from the top edge at 100 puts the child's top at 85, and the size of 60 puts
    // its bottom at 25. Corner 1 is the upper left, so corners 1 and 0 differ by the height.
    child->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 15, 60);
    auto top = child->GetLocalCorners();
    EXPECT_NEAR(child->localPosition().y + top[1].y, 100 - 15, 1e-3f);
    EXPECT_NEAR(top[1].y - top[0].y, 60, 1e-3f);
}

TEST_F(RectTransformTest, ScreenPointsGoThroughTheCameraOntoTheRect) {
    child->SetSizeDelta({100, 100});
    child->SetAnchoredPosition({50, 0});      // spans x 0..100, y -50..50 in the parent
    parent->SetLocalPosition({300, 400, 0});  // an overlay: world space is screen pixels
    Vector2 local;
    // The child's pivot is at (300 + 50, 400), so the screen point (360, 410) is (10, 10) from it.
    // A null camera means the point is taken as world space.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(child, {360, 410}, nullptr, local));
    EXPECT_NEAR(local.x, 10, 1e-3f);
    EXPECT_NEAR(local.y, 10, 1e-3f);
    // On screen the child covers x 300..400 and y 350..450, so x 390 is inside and x 290 is just
    // left of it.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(child, {390, 440}, nullptr));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(child, {290, 440}, nullptr));

    // The orthographic size is half the view height, so 200 pixels of height and a size of 100
    // make one unit per pixel.
    Screen::SetSize(200, 200);
    GameObject* cameraObject = GameObject::Create("Camera");
    cameraObject->transform()->SetPosition({0, 0, -10});
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->SetOrthographicSize(100);  // one world unit per screen pixel
    parent->SetLocalPosition({0, 0, 0});
    // With the camera over the origin, screen (100, 100) is world (0, 0). Screen x 150 is world
    // 50, inside the child's 0..100, and screen x 90 is world -10, outside it.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(child, {150, 100}, camera));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(child, {90, 100}, camera));
    // The screen size is static state, so it is put back for the tests that follow.
    Screen::ResetForTests();
}

// A match of 0 goes by width alone and 1 by height alone.
struct ScaleCase {
    float width, height;
    CanvasScaler::ScreenMatchMode mode;
    float match;
    float expected;
};

TEST(CanvasScalerTest, FitsTheReferenceResolutionIntoTheScreen) {
    testing_support::FramePump pump;
    GameObject* go = GameObject::Create("Canvas");
    // The scaler has no canvas yet; the factor is computed from its settings and the arguments
    // alone.
    auto* scaler = go->AddComponent<CanvasScaler>();
    using Mode = CanvasScaler::ScreenMatchMode;
    // For 1440 x 1280 against 720 x 1280 the width ratio is 2 and the height ratio 1. Expand takes
    // the smaller and Shrink the larger. A match of 0.5 gives the geometric mean, sqrt(2), where a
    // linear blend would give 1.5.
    const ScaleCase cases[] = {
        {720, 1280, Mode::MatchWidthOrHeight, 0, 1.0f},
        {1080, 1920, Mode::MatchWidthOrHeight, 0, 1.5f},
        {1440, 1280, Mode::MatchWidthOrHeight, 0, 2.0f},
        {1440, 1280, Mode::MatchWidthOrHeight, 1, 1.0f},
        {1440, 1280, Mode::MatchWidthOrHeight, 0.5f, std::sqrt(2.0f)},
        {1440, 1280, Mode::Expand, 0, 1.0f},
        {1440, 1280, Mode::Shrink, 0, 2.0f},
        {360, 640, Mode::MatchWidthOrHeight, 0, 0.5f},
    };
    for (const ScaleCase& c : cases) {
        scaler->SetScreenMatchMode(c.mode);
        scaler->SetMatchWidthOrHeight(c.match);
        EXPECT_NEAR(scaler->ComputeScaleFactor(c.width, c.height, 96), c.expected, 1e-4f)
            << c.width << " x " << c.height;
    }
    // The test never sets the reference resolution, and the expected factors above all depend on
    // this default.
    EXPECT_EQ(scaler->referenceResolution(), (Vector2{720, 1280}));

    // The canvas takes the factor and sizes itself to the screen in reference units.
    Screen::SetSize(1080, 1920);
    go->AddComponent<RectTransform>();
    auto* canvas = go->AddComponent<Canvas>();
    scaler->SetScreenMatchMode(Mode::MatchWidthOrHeight);
    scaler->SetMatchWidthOrHeight(0);
    // No frame is pumped here, so the canvas update is run by hand before its results are read.
    Canvas::ForceUpdateCanvases();
    // The factor is 1080 / 720 = 1.5, and dividing 1080 x 1920 by it gives back 720 x 1280.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.5f);
    EXPECT_NEAR(canvas->rectTransform()->rect().width, 720, 1e-3f);
    EXPECT_NEAR(canvas->rectTransform()->rect().height, 1280, 1e-3f);
    Screen::ResetForTests();
}

}  // namespace
