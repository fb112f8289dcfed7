// GUIAnchor2 on screens of other shapes than its 2:3 or 3:2 reference: where anchored
// edges move to, the scale types, the range and the exact reference aspect that leave an
// object alone, the camera warning, and the portrait rule with automatic rotation.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Display.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "presentation/legacy/GUIAnchor2.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/ScreenDriver.h"

namespace {

using engine::Display;
using engine::ScreenOrientation;
using engine::Vector3;
using TivraModule::GUIAnchor2;
using Scale = GUIAnchor2::eScaleType;

constexpr float kSize = 5.0f;                 // the camera's orthographic size
const Vector3 kCameraAt{2.0f, 1.0f, -10.0f};  // off the origin, so cx and cy count
const Vector3 kObjectAt{1.0f, 3.0f, 0.0f};
// The three components differ, so a layout that scaled the wrong axis would miss the expected
// value instead of matching it by chance.
const Vector3 kObjectScale{2.0f, 4.0f, 1.0f};

// Orientation and autorotation are static state on Display and outlive a test, so they are set
// before each test and put back after it. An anchor takes its layout from that state, the screen
// size and the main camera, so all three must be in place before the object is activated.
class AnchorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Several tests read warnings back from the console, so the log level is opened up first;
        // a stricter level left by another test could hide them.
        TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        Display::ResetAutorotation();
        Display::SetOrientation(ScreenOrientation::Portrait);
    }
    void TearDown() override {
        Display::ClearOrientation();
        Display::ResetAutorotation();
    }
    // The tag makes this the main camera, which an anchor falls back on when its viewCamera is
    // unset. Tests that need it call this before Anchored, because the layout looks for a camera
    // on activation.
    engine::Camera* MainCamera() {
        engine::GameObject* go = engine::GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition(kCameraAt);
        auto* camera = go->AddComponent<engine::Camera>();
        camera->SetOrthographicSize(kSize);
        return camera;
    }
    // Made inactive so the fields are set before it acts on creation.
    GUIAnchor2* Anchored(const std::function<void(GUIAnchor2&)>& setup) {
        engine::GameObject* go = engine::GameObject::Create("Anchored");
        go->SetActive(false);
        go->transform()->SetPosition(kObjectAt);
        go->transform()->SetLocalScale(kObjectScale);
        auto* anchor = go->AddComponent<GUIAnchor2>();
        setup(*anchor);
        // Activation runs the layout at once, with no frame pumped in between, so the returned
        // anchor's transform already holds the final position and scale.
        go->SetActive(true);
        return anchor;
    }

    // The starting size gives an aspect of exactly 0.5625. The range and camera tests never resize
    // and depend on it.
    testing_support::ScreenDriver driver_{720, 1280};
    testing_support::CapturingConsole console_;
};

// The tolerance absorbs the rounding in expected values built from short decimals such as
// 1.1851852. The label names the table row that failed, since many rows share these three lines.
void ExpectNear(Vector3 actual, Vector3 expected, const std::string& label) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << label;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << label;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << label;
}

TEST_F(AnchorTest, EdgesAndScalesFollowTheScreenShape) {
    MainCamera();
    // 16:9 portrait: a = 0.5625 against R = 0.6666667.
    const float a = 0.5625f, R = 0.6666667f;
    // The factor is R - a. With half the view height fixed at 5, half the width is 5 x 0.6666667 =
    // 3.3333 on the reference and 5 x 0.5625 = 2.8125 here, so each side edge comes in by 0.5208.
    const float shift = kSize * 0.1041667f;
    // This is R / a, the growth in view height when the width is held instead. Half the height
    // goes from 5 to 5.9259, so the top and bottom edges move out by (grow - 1) x 5 = 0.9259.
    const float grow = 1.1851852f;
    struct Case {
        const char* label;
        int width, height;
        ScreenOrientation orientation;
        GUIAnchor2::Anchor anchor;
        Scale scale;
        // Scales the shift of an anchored edge: at 0.5 the right edge's 0.5208 becomes 0.2604 and
        // x goes from 1 to 0.7396. Rows with both edges of an axis use 1, so they say nothing
        // about the rate there.
        float rate;
        Vector3 position;
        Vector3 scaleAfter;
    };
    // Anchor flags run left, right, top, bottom. One edge adds a shift, while two opposite edges
    // scale the distance from the camera: for "both sides", x is 1 unit left of the camera at 2,
    // and 2 - 0.84375 = 1.15625. For "top and bottom", y is 2 above the camera at 1, and 1 + 2 x
    // 1.1851852 = 3.3704. Rows with empty anchors isolate the scale type. The last row expects the
    // shift of a 1280 x 720 screen although the screen is upright: under a landscape orientation
    // the long side is divided by the short one.
    const Case cases[] = {
        {"left",
         720,
         1280,
         ScreenOrientation::Portrait,
         {true, false, false, false},
         Scale::NONE,
         1,
         {kObjectAt.x + shift, kObjectAt.y, 0},
         kObjectScale},
        {"right at half rate",
         720,
         1280,
         ScreenOrientation::Portrait,
         {false, true, false, false},
         Scale::NONE,
         0.5f,
         {kObjectAt.x - 0.5f * shift, kObjectAt.y, 0},
         kObjectScale},
        {"both sides",
         720,
         1280,
         ScreenOrientation::Portrait,
         {true, true, false, false},
         Scale::NONE,
         1,
         {(kObjectAt.x - kCameraAt.x) * a / R + kCameraAt.x, kObjectAt.y, 0},
         kObjectScale},
        {"top",
         720,
         1280,
         ScreenOrientation::Portrait,
         {false, false, true, false},
         Scale::NONE,
         1,
         {kObjectAt.x, kObjectAt.y + (grow - 1) * kSize, 0},
         kObjectScale},
        {"left then bottom keeps the recorded x",
         720,
         1280,
         ScreenOrientation::Portrait,
         {true, false, false, true},
         Scale::NONE,
         1,
         {kObjectAt.x, kObjectAt.y - (grow - 1) * kSize, 0},
         kObjectScale},
        {"top and bottom",
         720,
         1280,
         ScreenOrientation::Portrait,
         {false, false, true, true},
         Scale::NONE,
         1,
         {kObjectAt.x, (kObjectAt.y - kCameraAt.y) * grow + kCameraAt.y, 0},
         kObjectScale},
        {"ORTH_HORIZON grows y",
         720,
         1280,
         ScreenOrientation::Portrait,
         {},
         Scale::ORTH_HORIZON,
         1,
         kObjectAt,
         {kObjectScale.x, kObjectScale.y * grow, kObjectScale.z}},
        {"ORTH_ALL",
         720,
         1280,
         ScreenOrientation::Portrait,
         {},
         Scale::ORTH_ALL,
         1,
         kObjectAt,
         kObjectScale * grow},
        {"HORIZON",
         720,
         1280,
         ScreenOrientation::Portrait,
         {},
         Scale::HORIZON,
         1,
         kObjectAt,
         {kObjectScale.x * a / R, kObjectScale.y, kObjectScale.z}},
        {"ALL", 720, 1280, ScreenOrientation::Portrait, {}, Scale::ALL, 1, kObjectAt, kObjectScale * (a / R)},
        // 16:9 landscape against 3:2: wider, so the left edge moves out and nothing
        // vertical changes.
        {"landscape left",
         1280,
         720,
         ScreenOrientation::LandscapeLeft,
         {true, false, true, false},
         Scale::ORTH_ALL,
         1,
         {kObjectAt.x + kSize * (1.5f - 1280.0f / 720.0f), kObjectAt.y, 0},
         kObjectScale},
        {"exactly the reference aspect",
         400,
         600,
         ScreenOrientation::Portrait,
         {true, false, true, false},
         Scale::ALL,
         1,
         kObjectAt,
         kObjectScale},
        {"portrait screen on a landscape reference",
         720,
         1280,
         ScreenOrientation::LandscapeLeft,
         {true, false, false, false},
         Scale::NONE,
         1,
         {kObjectAt.x + kSize * (1.5f - 1280.0f / 720.0f), kObjectAt.y, 0},
         kObjectScale},
    };
    // The console is not cleared between rows, because the check after the loop compares the whole
    // list of warnings. A warning from a row other than the two expected ones would fail it.
    for (const Case& c : cases) {
        driver_.Resize(c.width, c.height);
        // Orientation is set apart from the size because it, and not the screen's shape, picks the
        // 2:3 or 3:2 reference. Both must be set before Anchored, which lays out immediately.
        Display::SetOrientation(c.orientation);
        GUIAnchor2* anchor = Anchored([&](GUIAnchor2& g) {
            g.anchor = c.anchor;
            g.scale = c.scale;
            g.rate = c.rate;
        });
        ExpectNear(anchor->transform()->position(), c.position, c.label);
        ExpectNear(anchor->transform()->localScale(), c.scaleAfter, c.label);
        // The field keeps the place recorded before the layout, not the moved one. That is why
        // "left then bottom" ends at x = 1: the vertical step starts again from the recorded
        // position and drops the horizontal shift.
        ExpectNear(anchor->position, kObjectAt, c.label);
        engine::DestroyImmediate(anchor->gameObject());
    }
    // Both sides of an axis without a view camera: "both sides" and "top and bottom".
    EXPECT_EQ(console_.Messages(engine::LogType::Warning),
              (std::vector<std::string>{"Invalid Camera !!!", "Invalid Camera !!!"}));
}

// The screen's 0.5625 is exact in a float, so the first two ranges put it right on the maximum and
// right on the minimum. Both bounds are therefore exclusive. The third range starts above it.
TEST_F(AnchorTest, AnAspectOutsideTheRangeLeavesTheObjectAlone) {
    MainCamera();
    for (GUIAnchor2::Range range : {GUIAnchor2::Range{0.0f, 0.5625f}, GUIAnchor2::Range{0.5625f, 2.0f},
                                    GUIAnchor2::Range{0.6f, 2.0f}}) {
        GUIAnchor2* anchor = Anchored([&](GUIAnchor2& g) {
            g.range = range;
            // An edge and a scale are both requested so that a layout that ran would show: x would
            // become 1.5208 and every scale component would grow by 1.1851852.
            g.anchor.left = true;
            g.scale = Scale::ORTH_ALL;
        });
        ExpectNear(anchor->transform()->position(), kObjectAt, range.ToString());
        ExpectNear(anchor->transform()->localScale(), kObjectScale, range.ToString());
        engine::DestroyImmediate(anchor->gameObject());
    }
    // The default range takes in both 0.5625 and the 1.7778 of a landscape screen, so tests that
    // leave it alone get a layout.
    EXPECT_EQ(GUIAnchor2::Range{}.ToString(), "min(0), max(2)");
}

TEST_F(AnchorTest, BothEdgesOfAnAxisWithoutACameraWarn) {
    engine::Camera* main = MainCamera();
    struct Case {
        GUIAnchor2::Anchor anchor;
        bool withCamera;
        bool warns;
    };
    // The cases are left with right, top with bottom, one edge on each axis, and all four with a
    // camera assigned. Only a pair of opposite edges needs the camera's position, so the third
    // case stays silent without one.
    for (const Case& c :
         {Case{{true, true, false, false}, false, true}, Case{{false, false, true, true}, false, true},
          Case{{true, false, true, false}, false, false}, Case{{true, true, true, true}, true, false}}) {
        // Each case must see only its own warnings, or the first one would make the silent cases
        // fail.
        console_.Clear();
        GUIAnchor2* anchor = Anchored([&](GUIAnchor2& g) {
            g.anchor = c.anchor;
            if (c.withCamera) g.viewCamera = main;
        });
        EXPECT_EQ(console_.Contains(engine::LogType::Warning, "Invalid Camera !!!"), c.warns);
        // This holds for the warned cases too: the warning reports the unset field, then the main
        // camera is used and stored.
        EXPECT_EQ(anchor->viewCamera.Get(), main) << "the main camera is taken and kept";
        engine::DestroyImmediate(anchor->gameObject());
    }

    // No camera at all: the layout's failure is logged and the object stays.
    engine::DestroyImmediate(main->gameObject());
    console_.Clear();
    GUIAnchor2* lone = Anchored([](GUIAnchor2& g) { g.anchor.left = true; });
    EXPECT_TRUE(console_.Contains(engine::LogType::Warning, "GUIAnchor2 : there is no camera"));
    ExpectNear(lone->transform()->position(), kObjectAt, "no camera");
    // On activation the failure can only be logged. A direct call repeats the layout and hands the
    // failure back as its result.
    EXPECT_EQ(lone->RecalcLayout(), TivraModule::TivraConstants::Fail);
}

// A fixed orientation decides alone: portrait stays portrait with both landscape rotations
// allowed, and landscape stays landscape with both forbidden. Under AutoRotation the answer is
// portrait only when neither landscape side is allowed, so one permitted side is enough to make it
// false.
TEST_F(AnchorTest, PortraitFollowsTheOrientationAndTheAllowedRotations) {
    struct Case {
        ScreenOrientation orientation;
        bool left, right;
        bool portrait;
    };
    for (const Case& c : {Case{ScreenOrientation::Portrait, true, true, true},
                          Case{ScreenOrientation::PortraitUpsideDown, true, true, true},
                          Case{ScreenOrientation::LandscapeLeft, false, false, false},
                          Case{ScreenOrientation::LandscapeRight, false, false, false},
                          Case{ScreenOrientation::AutoRotation, true, true, false},
                          Case{ScreenOrientation::AutoRotation, true, false, false},
                          Case{ScreenOrientation::AutoRotation, false, true, false},
                          Case{ScreenOrientation::AutoRotation, false, false, true}}) {
        Display::SetOrientation(c.orientation);
        Display::SetAutorotateToLandscapeLeft(c.left);
        Display::SetAutorotateToLandscapeRight(c.right);
        EXPECT_EQ(GUIAnchor2::IsPortrate(), c.portrait)
            << static_cast<int>(c.orientation) << " " << c.left << c.right;
    }
    // The last case left both landscape flags false, so the check below shows that the reset
    // really turns them on again.
    Display::ResetAutorotation();
    EXPECT_TRUE(Display::autorotateToPortrait() && Display::autorotateToPortraitUpsideDown() &&
                Display::autorotateToLandscapeLeft() && Display::autorotateToLandscapeRight());
}

}  // namespace
