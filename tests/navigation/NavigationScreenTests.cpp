// The navigation on a rendered screen: a page with a popup over it and the busy indicator
// on top, captured as PNG; a clear curtain that still stops taps on the page and rays to
// world objects.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Physics.h"
#include "engine/input/PointerEventData.h"
#include "engine/render/Camera.h"
#include "navigation/core/IndicatorWithMessage.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "tests/navigation/NavigationTestSupport.h"

using Navlor::PopupManager;
using Navlor::ScreenLock;

namespace {

// A component so that the page template can create it by name; the count shows whether a tap got
// through to the page.
class ClickCounter : public engine::Behaviour, public engine::IPointerClickHandler {
  public:
    int clicks = 0;
    void OnPointerClick(engine::PointerEventData&) override { ++clicks; }
};

// The page sits at order 0, below the dialog's 10. Play is centred 450 units below the middle, so
// on a 720 by 1280 screen its centre is at (360, 190), counted from the bottom.
constexpr const char* kPage = R"json({
  "name": "Page", "transform": {"type": "RectTransform"},
  "components": [{"type": "Canvas", "properties": {"sortingOrder": 0}},
                 {"type": "CanvasScaler", "properties": {"uiScaleMode": "ScaleWithScreenSize",
                                                         "referenceResolution": [720, 1280]}},
                 {"type": "GraphicRaycaster"}],
  "children": [
    {"name": "Background", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
                                          "sizeDelta": [0, 0]},
     "components": [{"type": "Image", "properties": {"color": [0.1, 0.4, 0.8, 1]}}]},
    {"name": "Play", "transform": {"type": "RectTransform", "anchoredPosition": [0, -450], "sizeDelta": [400, 120]},
     "components": [{"type": "Image", "properties": {"color": [1, 0.6, 0, 1]}}, {"type": "ClickCounter"}]}]
})json";

// The dialog's own curtain covers the lower 60 percent of the height, up to 768 of 1280. The strip
// above it shows the page without that curtain, which the colour check on the background needs.
constexpr const char* kDialog = R"json({
  "name": "Dialog", "transform": {"type": "RectTransform"},
  "components": [{"type": "Canvas", "properties": {"sortingOrder": 10}},
                 {"type": "CanvasScaler", "properties": {"uiScaleMode": "ScaleWithScreenSize",
                                                         "referenceResolution": [720, 1280]}},
                 {"type": "GraphicRaycaster"}, {"type": "JournalPopup"},
                 {"type": "DefaultAnimation", "properties": {"_curtain": {"$ref": "Curtain", "component": "Image"},
                                                             "_root": {"$ref": "Body", "component": "RectTransform"}}}],
  "children": [
    {"name": "Curtain", "transform": {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 0.6],
                                       "sizeDelta": [0, 0]},
     "components": [{"type": "Image", "properties": {"color": [0, 0, 0, 0]}}]},
    {"name": "Body", "transform": {"type": "RectTransform", "anchoredPosition": [0, 150], "sizeDelta": [520, 360]},
     "components": [{"type": "Image", "properties": {"color": [1, 1, 1, 1]}}],
     "children": [{"name": "Title", "transform": {"type": "RectTransform", "sizeDelta": [480, 80]},
                   "components": [{"type": "Text", "properties": {"text": "Game Over", "fontSize": 44,
                                                                  "alignment": "Center", "color": [0, 0, 0, 1]}}]}]}]
})json";

class NavigationScreenTest : public nav_test::NavigationTest {
  protected:
    // ClickCounter must be registered before the page is instantiated, since the template names
    // it. The lookup goes through the child Play, where the component sits.
    NavigationScreenTest() {
        engine::TemplateRegistry::RegisterComponent<ClickCounter>("ClickCounter");
        engine::TemplateRegistry::RegisterTemplate("Page", kPage);
        engine::TemplateRegistry::RegisterTemplate("Dialog", kDialog);
        page = engine::Instantiate("Page");
        play = page->transform()->Find("Play")->gameObject()->GetComponent<ClickCounter>();
    }
    // Instances carry the "(Clone)" suffix in their path. Play must exist, because the position
    // found is dereferenced directly.
    engine::Vector2 PlayPoint() { return *driver.ScreenPosition("Page(Clone)/Play"); }
    // A failed ASSERT in a helper returns from the helper alone; the calling test goes on and its
    // click count then shows the miss.
    void TapPlay() { ASSERT_TRUE(input.Tap("Page(Clone)/Play")); }

    engine::GameObject* page = nullptr;
    ClickCounter* play = nullptr;
};

TEST_F(NavigationScreenTest, APageWithAPopupAndTheBusyIndicatorOnTop) {
    PopupManager::Show("Dialog");
    // One second of game time lets the opening finish, so the pixels below are read from a dialog
    // at rest.
    driver.Seconds(1.0);
    ASSERT_NE(PopupManager::CurrentPopup(), nullptr);
    ScreenLock::Lock("Loading...");
    driver.Frames(3);

    auto* indicator = Navlor::IndicatorWithMessage::instance();
    ASSERT_NE(indicator, nullptr);
    EXPECT_TRUE(indicator->gameObject()->activeInHierarchy());
    EXPECT_EQ(indicator->message()->text(), "Loading...");
    EXPECT_TRUE(indicator->indicator()->activeInHierarchy());
    // The indicator must sort above the current popup, or its curtain would not darken the dialog.
    EXPECT_GT(indicator->GetComponent<engine::Canvas>()->sortingOrder(),
              PopupManager::CurrentPopup()->GetSortingOrder());

    // Under a black curtain at 0.8 the white dialog body reads as 0.2 grey, the page
    // background at a fifth of its colour.
    int w = 720, h = 1280;
    // The body is centred 150 above the middle and 360 high, so it spans y 610 to 970 and x 100 to
    // 620. The point (160, 910) lies inside it and clear of the title, which ends at y 830, so no
    // glyph disturbs the colour.
    engine::Color32 body = driver.Pixel(w / 2 - 200, h / 2 + 150 + 120);
    EXPECT_NEAR(body.r, 51, 6);
    EXPECT_NEAR(body.b, 51, 6);
    engine::Color32 background = driver.Pixel(40, h - 60);  // above the dialog's own curtain
    // Blue is 0.8 * 255 * 0.2 = 40.8, cut to 40; red is 0.1 * 255 * 0.2 = 5.1, hence the limit of
    // 10 below.
    EXPECT_NEAR(background.b, static_cast<int>(0.8 * 255 * 0.2), 6);
    EXPECT_LT(background.r, 10);

    std::string path = driver.CapturePng("navigation_popup_with_busy_indicator.png");
    EXPECT_FALSE(path.empty());

    ScreenLock::Unlock();
    driver.Frames(2);
    engine::Color32 clear = driver.Pixel(w / 2 - 200, h / 2 + 150 + 120);
    EXPECT_GT(clear.r, 240) << "the dialog body is white again";
}

TEST_F(NavigationScreenTest, AClearCurtainStillStopsTapsAndWorldRays) {
    // The world ray needs a main camera. It stands at z = -10, which fixes where the blocker is
    // expected later.
    auto* eye = engine::GameObject::Create("Eye");
    eye->SetTag("MainCamera");
    auto* camera = eye->AddComponent<engine::Camera>();
    eye->transform()->SetPosition({0, 0, -10});
    driver.Frame();

    // A tap before locking proves that Play can be reached at all; without it, an unchanged count
    // under the lock would mean little.
    TapPlay();
    ASSERT_EQ(play->clicks, 1) << "the page takes taps while unlocked";

    // With false as first argument the lock is invisible: the curtain has alpha 0, the busy sign
    // is off and the message is dropped though one was passed.
    ScreenLock::Lock(false, "not shown");
    driver.Frame();
    auto* indicator = Navlor::IndicatorWithMessage::instance();
    EXPECT_FLOAT_EQ(indicator->curtain()->color().a, 0.0f);
    EXPECT_EQ(indicator->message()->text(), "");
    EXPECT_FALSE(indicator->indicator()->activeSelf());
    // No dialog is open in this test, so the "Curtain" found on top belongs to the indicator. An
    // alpha of 0 does not take it out of the hit test.
    auto names = engine::EventSystem::NamesUnderPoint(PlayPoint());
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "Curtain");
    TapPlay();
    EXPECT_EQ(play->clicks, 1) << "the clear curtain stops the tap";

    engine::RaycastHit hit;
    // (360, 640) is the middle of the screen. The collider's centre is one unit ahead, at -10 + 1
    // = -9, so the ray meets the box at a distance of at most 1.
    engine::Ray ray = camera->ScreenPointToRay({360, 640, 0});
    ASSERT_TRUE(engine::Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider->gameObject()->GetName(), "Blocker");
    EXPECT_LE(hit.distance, 1.0f) << "nearer than anything in the world";
    engine::Vector3 placed = indicator->boxCollider()->position();
    EXPECT_NEAR(placed.z, -9.0f, 1e-4f) << "one unit in front of the camera";
    EXPECT_NEAR(placed.x, 0.0f, 1e-4f);

    // Releasing the lock must free the page again: the same tap now raises the count from 1 to 2.
    ScreenLock::Unlock();
    driver.Frame();
    TapPlay();
    EXPECT_EQ(play->clicks, 2);
}

}  // namespace
