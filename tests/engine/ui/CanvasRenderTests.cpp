// A small screen template rendered offscreen: positions, colours, alpha, draw order and
// canvas scaling checked on interior pixels at two screen sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SortingGroup.h"
#include "engine/ui/SpriteRenderer.h"
#include "tests/engine/ui/UiTestSupport.h"
#include "tests/support/ScreenDriver.h"

using namespace engine;
using testing_support::ScreenDriver;
using ui_test::Near;

namespace {

// The scaler matches the width alone, so one canvas unit is width / 720 pixels. Under spans -150
// to 150 across and Over -50 to 250, which leaves a strip where Under is seen alone and another
// where the two overlap. Faded is opaque white and gets its transparency from its parent group
// only.
constexpr const char* kScreen = R"json({
  "name": "Screen",
  "transform": {"type": "RectTransform"},
  "components": [
    {"type": "Canvas", "properties": {"renderMode": "ScreenSpaceOverlay", "sortingOrder": 0}},
    {"type": "CanvasScaler", "properties": {"uiScaleMode": "ScaleWithScreenSize",
                                            "referenceResolution": [720, 1280], "matchWidthOrHeight": 0}}
  ],
  "children": [
    {"name": "Background", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                          "sizeDelta": [0, 0]},
     "components": [{"type": "Image", "properties": {"color": [0.2, 0.2, 0.2, 1]}}]},
    {"name": "Red", "transform": {"type": "RectTransform", "anchoredPosition": [-200, 300], "sizeDelta": [200, 200]},
     "components": [{"type": "Image", "properties": {"color": "#FF0000"}}]},
    {"name": "Half", "transform": {"type": "RectTransform", "anchoredPosition": [200, 300], "sizeDelta": [200, 200]},
     "components": [{"type": "Image", "properties": {"color": [0, 1, 0, 0.5]}}]},
    {"name": "Under", "transform": {"type": "RectTransform", "anchoredPosition": [0, -200], "sizeDelta": [300, 300]},
     "components": [{"type": "Image", "properties": {"color": "#0000FF"}}]},
    {"name": "Over", "transform": {"type": "RectTransform", "anchoredPosition": [100, -200], "sizeDelta": [300, 300]},
     "components": [{"type": "Image", "properties": {"color": "#FFFF00"}}]},
    {"name": "Group", "transform": {"type": "RectTransform", "anchoredPosition": [0, 100]},
     "components": [{"type": "CanvasGroup", "properties": {"alpha": 0.5}}],
     "children": [
       {"name": "Faded", "transform": {"type": "RectTransform", "sizeDelta": [100, 100]},
        "components": [{"type": "Image", "properties": {"color": "#FFFFFF"}}]}
     ]},
    {"name": "Corner", "transform": {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1],
                                      "pivot": [1, 1], "sizeDelta": [100, 100]},
     "components": [{"type": "Image", "properties": {"color": "#FF00FF"}}]}
  ]
})json";

// Badge has the same centre as Red in the screen template but half its size, so it covers Red's
// middle and leaves a rim of 50 units in which Red can still be checked.
constexpr const char* kPopup = R"json({
  "name": "Popup",
  "transform": {"type": "RectTransform"},
  "components": [{"type": "Canvas", "properties": {"sortingOrder": 10}}, {"type": "CanvasScaler"}],
  "children": [
    {"name": "Badge", "transform": {"type": "RectTransform", "anchoredPosition": [-200, 300], "sizeDelta": [100, 100]},
     "components": [{"type": "Image", "properties": {"color": "#00FFFF"}}]}
  ]
})json";

// Drawn below the screen although it comes later: its order is lower.
constexpr const char* kBehind = R"json({
  "name": "Behind",
  "transform": {"type": "RectTransform"},
  "components": [{"type": "Canvas", "properties": {"sortingOrder": -5}}, {"type": "CanvasScaler"}],
  "children": [
    {"name": "Cover", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                     "sizeDelta": [0, 0]},
     "components": [{"type": "Image", "properties": {"color": "#FFFFFF"}}]}
  ]
})json";

// Screen size in pixels, the parameter of the test below.
struct ScreenSize {
    int width, height;
};

// Runs one test body at several screen sizes. The templates are registered by name before each
// test, and the test then creates instances from those names.
class CanvasRenderTest : public ::testing::TestWithParam<ScreenSize> {
  protected:
    CanvasRenderTest() : driver(GetParam().width, GetParam().height) {
        TemplateRegistry::RegisterTemplate("TestScreen", kScreen);
        TemplateRegistry::RegisterTemplate("TestPopup", kPopup);
        TemplateRegistry::RegisterTemplate("TestBehind", kBehind);
    }

    // A point given in canvas units from the screen centre, in screen pixels.
    Color32 At(float ux, float uy) {
        // The same factor the scaler uses for the template. On 1080 x 1920 it is 1.5, so At(-200,
        // 300) reads pixel x = 540 - 300 = 240 and y = 960 + 450 = 1410. The y axis points up from
        // the bottom edge.
        float s = static_cast<float>(GetParam().width) / 720.0f;
        int x = static_cast<int>(GetParam().width / 2.0f + ux * s);
        int y = static_cast<int>(GetParam().height / 2.0f + uy * s);
        return driver.Pixel(x, y);
    }

    ScreenDriver driver;
};

TEST_P(CanvasRenderTest, PlacesColoursBlendsAndOrdersThePartsOfATemplate) {
    // Created in the order 0, 10, -5 by sorting order, so neither creation order nor its reverse
    // would give the expected picture.
    ASSERT_NE(Instantiate("TestScreen"), nullptr);
    ASSERT_NE(Instantiate("TestPopup"), nullptr);
    ASSERT_NE(Instantiate("TestBehind"), nullptr);
    driver.Frame();

    Color grey{0.2f, 0.2f, 0.2f, 1};
    EXPECT_TRUE(Near(At(0, -500), grey)) << "background fills the canvas";
    // 70 units right of the centre is inside Red, which reaches 100, but outside Badge, which
    // reaches 50.
    EXPECT_TRUE(Near(At(-200 + 70, 300), Color::red())) << "image at its anchored position";
    EXPECT_TRUE(Near(At(-200 - 120, 300), grey)) << "nothing outside its rect";
    // Half of the grey stays, 0.1 in each channel, and green adds 0.5 to give 0.6.
    EXPECT_TRUE(Near(At(200, 300), {0.1f, 0.6f, 0.1f, 1})) << "half-transparent green over grey";
    EXPECT_TRUE(Near(At(-120, -200), Color::blue())) << "the earlier sibling where it is alone";
    EXPECT_TRUE(Near(At(0, -200), {1, 1, 0, 1})) << "the later sibling is drawn on top";
    // White at half strength over grey: 0.5 + 0.5 * 0.2 = 0.6.
    EXPECT_TRUE(Near(At(0, 100), {0.6f, 0.6f, 0.6f, 1})) << "canvas group alpha 0.5";
    EXPECT_TRUE(Near(At(-200, 300), {0, 1, 1, 1})) << "a canvas of higher order covers";
    // The corner image hugs the top-right corner whatever the screen's size.
    EXPECT_TRUE(Near(driver.Pixel(GetParam().width - 5, GetParam().height - 5), {1, 0, 1, 1}));
    float s = static_cast<float>(GetParam().width) / 720.0f;
    // The corner image is 100 units wide, so 105 units in from the right edge is just outside it.
    // On the wide screen that is 157 pixels against an edge at 150.
    EXPECT_TRUE(
        Near(driver.Pixel(GetParam().width - static_cast<int>(105 * s), GetParam().height - 5), grey));

    // An instance carries the template's name with (Clone) added, and paths start from that name.
    auto position = driver.ScreenPosition("TestScreen(Clone)/Red");
    ASSERT_TRUE(position.has_value());
    EXPECT_NEAR(position->x, GetParam().width / 2.0f - 200 * s, 0.5f);
    EXPECT_NEAR(position->y, GetParam().height / 2.0f + 300 * s, 0.5f);
    auto faded = driver.ColorOf("TestScreen(Clone)/Group/Faded");
    ASSERT_TRUE(faded.has_value());
    // The colour reported includes the group's alpha, since the image's own is 1.
    EXPECT_FLOAT_EQ(faded->a, 0.5f);

    // The size is part of the name, so the runs at different sizes do not overwrite each other's
    // picture.
    std::string name =
        "ui_template_" + std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height) + ".png";
    std::string path = driver.CapturePng(name);
    ASSERT_FALSE(path.empty());
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The starting size of 1 x 1 does not matter, since loading takes on the size of the picture,
    // as the next checks confirm.
    Texture2D decoded(1, 1);
    ASSERT_TRUE(decoded.LoadImage(bytes));
    EXPECT_EQ(decoded.width(), GetParam().width);
    EXPECT_EQ(decoded.height(), GetParam().height);
    // Magenta appears only in the top right corner, so a picture saved upside down or mirrored
    // would fail here.
    EXPECT_TRUE(Near(decoded.GetPixel32(GetParam().width - 5, GetParam().height - 5), {1, 0, 1, 1}));
}

// The first size gives a scale of 1 and the second 1.5; both have the same proportions.
INSTANTIATE_TEST_SUITE_P(TwoScreens, CanvasRenderTest,
                         ::testing::Values(ScreenSize{720, 1280}, ScreenSize{1080, 1920}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// The screen has the template's reference size, so canvas units equal pixels and the centre is at
// (360, 640).
class CanvasStateTest : public ::testing::Test {
  protected:
    CanvasStateTest() { TemplateRegistry::RegisterTemplate("TestScreen", kScreen); }
    ScreenDriver driver{720, 1280};
};

TEST_F(CanvasStateTest, HiddenPartsAndDisabledCanvasesAreNotDrawn) {
    GameObject* screen = Instantiate("TestScreen");
    ASSERT_NE(screen, nullptr);
    // Two ways to hide a part: switching off the whole object, and disabling just the component
    // that draws.
    screen->transform()->Find("Red")->gameObject()->SetActive(false);
    screen->transform()->Find("Under")->gameObject()->GetComponent<Image>()->SetEnabled(false);
    driver.Frame();
    Color grey{0.2f, 0.2f, 0.2f, 1};
    EXPECT_TRUE(Near(driver.Pixel(360 - 130, 640 + 300), grey));
    // At 120 left of the centre only Under would be seen, as Over begins at 50 left, so grey
    // proves that Under is gone.
    EXPECT_TRUE(Near(driver.Pixel(360 - 120, 640 - 200), grey));
    EXPECT_FALSE(driver.IsVisible("TestScreen(Clone)/Red"));
    EXPECT_FALSE(driver.IsVisible("TestScreen(Clone)/Under"));
    EXPECT_TRUE(driver.IsVisible("TestScreen(Clone)/Over"));

    // Over is still active and enabled itself; it vanishes because its canvas no longer draws.
    screen->GetComponent<Canvas>()->SetEnabled(false);
    driver.Frame();
    EXPECT_TRUE(Near(driver.Pixel(360, 100), Color::black())) << "nothing left: the cleared screen";
    EXPECT_FALSE(driver.IsVisible("TestScreen(Clone)/Over"));
}

TEST_F(CanvasStateTest, ChangesAfterTheFirstFrameShowInTheNext) {
    GameObject* screen = Instantiate("TestScreen");
    ASSERT_NE(screen, nullptr);
    // A first frame is drawn so that the changes below meet a canvas that has already been laid
    // out and drawn.
    driver.Frame();
    auto* red = dynamic_cast<RectTransform*>(screen->transform()->Find("Red"));
    ASSERT_NE(red, nullptr);
    red->SetAnchoredPosition({-200, -500});
    red->gameObject()->GetComponent<Image>()->SetColor({1, 1, 1, 1});
    screen->transform()->Find("Group")->gameObject()->GetComponent<CanvasGroup>()->SetAlpha(0);
    driver.Frame();
    EXPECT_TRUE(Near(driver.Pixel(360 - 200, 640 - 500), Color::white()));
    EXPECT_TRUE(Near(driver.Pixel(360, 640 + 100), {0.2f, 0.2f, 0.2f, 1}));
    // The object is still active, but an alpha of 0 from its group counts as not visible.
    EXPECT_FALSE(driver.IsVisible("TestScreen(Clone)/Group/Faded"));
}

TEST_F(CanvasStateTest, ACopyOfATemplateMadeNodeKeepsItsLayoutAndLook) {
    GameObject* screen = Instantiate("TestScreen");
    ASSERT_NE(screen, nullptr);
    GameObject* corner = screen->transform()->Find("Corner")->gameObject();
    // Copies a live object of the scene, not a registered template, and puts the copy under the
    // same parent.
    GameObject* copy = Instantiate(corner, screen->transform());
    ASSERT_NE(copy, nullptr);
    auto* rect = dynamic_cast<RectTransform*>(copy->transform());
    ASSERT_NE(rect, nullptr) << "the copy has a rect transform too";
    EXPECT_EQ(rect->anchorMin(), (Vector2{1, 1}));
    EXPECT_EQ(rect->pivot(), (Vector2{1, 1}));
    EXPECT_EQ(rect->sizeDelta(), (Vector2{100, 100}));
    // Without the shift the copy would lie exactly over the original. Moved left by its own width
    // it fills 520 to 620 across, so the pixel at 570 can come from the copy alone.
    rect->SetAnchoredPosition({-100, 0});
    driver.Frame();
    EXPECT_TRUE(Near(driver.Pixel(720 - 150, 1280 - 50), {1, 0, 1, 1}));
}

// A camera canvas is sorted with the world's renderers by order; a sorting group lifts
// every renderer under it.
TEST(CameraCanvasTest, SortsWithSpriteRenderersAndSortingGroups) {
    ScreenDriver driver(200, 200);
    GameObject* cameraObject = GameObject::Create("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->transform()->SetPosition({0, 0, -10});
    auto* camera = cameraObject->AddComponent<Camera>();
    // The size is half the view's height, so 200 pixels show 2 units and one unit is 100 pixels.
    camera->SetOrthographicSize(1);  // the view is 2 x 2 world units
    camera->SetBackgroundColor(Color::black());

    GameObject* canvasObject = GameObject::Create("Canvas");
    canvasObject->AddComponent<RectTransform>();
    auto* canvas = canvasObject->AddComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera);
    // This puts the canvas at z = -5, nearer to the camera than the sprite at z = 0, so a sprite
    // seen in front of it is there by sorting order and not by depth.
    canvas->SetPlaneDistance(5);
    canvas->SetSortingOrder(5);
    GameObject* panel = GameObject::Create("Panel", canvasObject->transform());
    auto* panelRect = panel->AddComponent<RectTransform>();
    panelRect->SetAnchors({0, 0}, {1, 1});
    // With stretched anchors the size delta is added to the parent's size: 200 - 100 = 100, a
    // square from pixel 50 to 150.
    panelRect->SetSizeDelta({-100, -100});  // a 100 x 100 pixel square in the middle
    panelRect->SetAnchoredPosition({0, 0});
    panel->AddComponent<Image>()->SetColor(Color::red());

    auto texture = std::make_shared<Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) texture->SetPixel(x, y, Color::white());
    texture->Apply();
    // 4 pixels at 8 pixels per unit make 0.5 units, so the sprite covers pixels 75 to 125.
    auto sprite = Sprite::Create(texture, Rect{0, 0, 4, 4}, {0.5f, 0.5f}, 8);  // half a world unit: 50 pixels
    GameObject* spriteObject = GameObject::Create("Sprite");
    auto* spriteRenderer = spriteObject->AddComponent<SpriteRenderer>();
    spriteRenderer->SetSprite(sprite);
    spriteRenderer->SetColor(Color::green());
    spriteRenderer->SetSortingOrder(10);

    driver.Frame();
    EXPECT_TRUE(Near(driver.Pixel(100, 100), Color::green())) << "order 10 above the canvas's 5";
    // Pixel 60 lies between the panel's edge at 50 and the sprite's at 75.
    EXPECT_TRUE(Near(driver.Pixel(60, 100), Color::red())) << "the canvas around the sprite";
    EXPECT_TRUE(Near(driver.Pixel(20, 100), Color::black())) << "outside both";

    spriteRenderer->SetSortingOrder(0);
    driver.Frame();
    EXPECT_TRUE(Near(driver.Pixel(100, 100), Color::red()));

    // The renderer's own order is still 0, below the canvas's 5, so only the group's 6 can bring
    // the sprite back on top.
    spriteObject->AddComponent<SortingGroup>()->SetSortingOrder(6);
    driver.Frame();
    EXPECT_TRUE(Near(driver.Pixel(100, 100), Color::green())) << "the group's order counts";

    // The group's 6 is still higher than the canvas's 5, but sorting by order no longer applies
    // between the two once the canvas is an overlay.
    canvas->SetWorldCamera(nullptr);  // drawn as an overlay, after every camera
    driver.Frame();
    EXPECT_TRUE(Near(driver.Pixel(100, 100), Color::red()));
}

}  // namespace
