// Reference screenshots: a help-style popup with a masked tab swiper, caught while the
// panel drops in and while a finger drags between two tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/input/PointerEventData.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/RectMask2D.h"
#include "engine/ui/widgets/Shadow.h"
#include "presentation/popupanim/PopupAnimationUi.h"
#include "presentation/tabs/TabSwiper.h"
#include "tests/support/ScreenDriver.h"

using namespace engine;

namespace {

// Builds a popup by hand from engine UI objects and drives it with scripted frames, saving one
// picture while it drops in and one while a tab is dragged. Three small subclasses give the tab
// classes their identities from the constants here: a page and its button look up their topic
// through an index, and the button and the swiper return the same swiper type. The order matters:
// pages and buttons exist before the swiper is initialized, and the slide-in must have finished
// before the drag begins.
const TivraModule::TabType kTopics[] = {{0, "Wastebasket"}, {1, "Hammer"}, {2, "Undo"}, {3, "Bomb"}};
const TivraModule::TabSwiperType kHelp{0, "HelpShot"};

class TopicTab : public TivraModule::Tab {
  public:
    // Index into kTopics, 0 to 3, used without a bounds check. The test assigns it after
    // AddComponent returns, so anything that runs inside that call still sees topic 0.
    int kind = 0;
    const TivraModule::TabType& TabType() const override { return kTopics[kind]; }
};

class TopicButton : public TivraModule::TabButton {
  public:
    int kind = 0;
    bool WillInteractWhenFocus() const override { return false; }
    const TivraModule::TabType& TabType() const override { return kTopics[kind]; }
    // The same object that TopicSwiper returns, so button and swiper agree on which swiper they
    // belong to.
    const TivraModule::TabSwiperType& TabSwiperType() const override { return kHelp; }
};

class TopicSwiper : public TivraModule::TabSwiper {
  public:
    const TivraModule::TabSwiperType& TabSwiperType() const override { return kHelp; }
};

// Draws a white rounded square whose alpha falls off at the corners, so Image colours can tint it.
// The two extra pixels leave a stretchable middle between the borders: radius 28 gives a 58-pixel
// texture with 28-pixel borders.
std::shared_ptr<Sprite> RoundedSprite(int radius) {
    const int size = radius * 2 + 2;
    auto texture = std::make_shared<Texture2D>(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float fx = static_cast<float>(x) + 0.5f, fy = static_cast<float>(y) + 0.5f;
            const float r = static_cast<float>(radius);
            // Clamping finds the nearest point of the inner core; the distance to it sets the
            // alpha, with a ramp one pixel wide. For radius 28, pixel (0, 0) clamps to (28, 28),
            // is 38.9 away and gets alpha 0; pixel (0, 28) is 27.5 away and gets 28 - 27.5 + 0.5 =
            // 1.
            const float cx = std::clamp(fx, r, static_cast<float>(size) - r);
            const float cy = std::clamp(fy, r, static_cast<float>(size) - r);
            const float d = std::sqrt((fx - cx) * (fx - cx) + (fy - cy) * (fy - cy));
            texture->SetPixel(x, y, {1, 1, 1, std::clamp(r - d + 0.5f, 0.0f, 1.0f)});
        }
    }
    texture->Apply();
    const float r = static_cast<float>(radius);
    return Sprite::Create(texture, Rect{0, 0, static_cast<float>(size), static_cast<float>(size)},
                          {0.5f, 0.5f}, 100.0f, Vector4{r, r, r, r});
}

RectTransform* Node(const std::string& name, Transform* parent, Vector2 size = {}) {
    auto* rt = GameObject::Create(name, parent)->AddComponent<RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition({0, 0});  // a new element sits at its parent's pivot otherwise
    return rt;
}

Image* Panel(const std::string& name, Transform* parent, const std::shared_ptr<Sprite>& sprite, Color color,
             Vector2 size) {
    RectTransform* rt = Node(name, parent, size);
    auto* image = rt->gameObject()->AddComponent<Image>();
    image->SetSprite(sprite);
    // Slicing keeps the sprite's borders unstretched, so a 58-pixel texture can fill a 620 x 820
    // panel with its corners still round.
    image->SetType(Image::Type::Sliced);
    image->SetColor(color);
    return image;
}

Text* Label(Transform* parent, const std::string& text, float size, Color color, Vector2 box) {
    RectTransform* rt = Node("Label", parent, box);
    auto* label = rt->gameObject()->AddComponent<Text>();
    label->SetText(text);
    label->SetFontSize(size);
    label->SetColor(color);
    label->SetAlignment(TextAlignmentOptions::Center);
    return label;
}

TEST(PopupScreenshot, AHelpPopupDropsInAndItsTabsFollowTheFinger) {
    testing_support::ScreenDriver screen(720, 1280);
    GameObject* eye = GameObject::Create("Eye");
    eye->SetTag("MainCamera");
    eye->AddComponent<Camera>();

    const Color night{0.118f, 0.141f, 0.235f, 1};
    const Color cream{0.980f, 0.973f, 0.949f, 1};
    const Color ink{0.200f, 0.220f, 0.310f, 1};
    const Color topicColors[4] = {{0.945f, 0.412f, 0.396f, 1},
                                  {0.976f, 0.663f, 0.286f, 1},
                                  {0.310f, 0.710f, 0.871f, 1},
                                  {0.455f, 0.490f, 0.894f, 1}};
    // Colours, chips and captions are parallel to kTopics: entry i of each belongs to topic i, so
    // a new topic needs an entry in all of them and a higher loop limit.
    const char* chips[4] = {"Bin", "Hammer", "Undo", "Bomb"};
    const char* captions[4] = {"Throw a block away", "Smash one tile", "Take a move back",
                               "Clear it in time"};
    auto rounded = RoundedSprite(28);
    auto pill = RoundedSprite(14);

    GameObject* root = GameObject::Create("Screen");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>();
    root->AddComponent<Image>()->SetColor(night);
    Canvas::ForceUpdateCanvases();

    RectTransform* dim = Node("Dim", root->transform());
    // With a size delta of zero, anchors in opposite corners make the overlay exactly as large as
    // the root.
    dim->SetAnchors({0, 0}, {1, 1});
    dim->gameObject()->AddComponent<Image>()->SetColor({0.02f, 0.03f, 0.06f, 0.6f});
    dim->gameObject()->SetActive(false);

    Image* panel = Panel("Panel", root->transform(), rounded, cream, {620, 820});
    auto* panelShadow = panel->gameObject()->AddComponent<Shadow>();
    panelShadow->effectDistance = {0, -12};
    panelShadow->effectColor = {0, 0, 0, 0.4f};
    auto* panelRect = dynamic_cast<RectTransform*>(panel->transform());
    panelRect->SetAnchoredPosition({0, 20});
    // Positions are offsets from the panel's centre, whose edges lie at +410 and -410. The title
    // covers 300 to 380, the viewport -240 to 280 and the button row -345 to -275, so the bands
    // don't overlap.
    RectTransform* title = Node("Title", panelRect, {560, 80});
    title->SetAnchoredPosition({0, 340});
    Label(title, "How to play", 48, ink, {560, 80});

    RectTransform* viewport = Node("Viewport", panelRect, {540, 520});
    viewport->SetAnchoredPosition({0, 20});
    viewport->gameObject()->AddComponent<RectMask2D>();
    RectTransform* strip = Node("Strip", viewport, {540, 520});
    for (int i = 0; i < 4; ++i) {
        // The four pages are created on the same spot; nothing in this loop spreads them along the
        // strip.
        RectTransform* page = Node(std::string("Tab") + kTopics[i].ToString(), strip, {540, 520});
        page->gameObject()->AddComponent<TopicTab>()->kind = i;
        Image* card = Panel("Card", page, rounded, topicColors[i], {500, 480});
        auto* cardRect = dynamic_cast<RectTransform*>(card->transform());
        cardRect->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        Image* badge = Panel("Badge", cardRect, rounded, {1, 1, 1, 0.92f}, {200, 200});
        dynamic_cast<RectTransform*>(badge->transform())->SetAnchoredPosition({0, 60});
        Label(badge->transform(), std::to_string(i + 1), 110, topicColors[i], {200, 200});
        RectTransform* caption = Node("Caption", cardRect, {460, 60});
        caption->SetAnchoredPosition({0, -150});
        Label(caption, captions[i], 36, {1, 1, 1, 1}, {460, 60});
    }
    RectTransform* row = Node("Buttons", panelRect, {540, 70});
    row->SetAnchoredPosition({0, -310});
    for (int i = 0; i < 4; ++i) {
        Image* chip =
            Panel(std::string("Button") + kTopics[i].ToString(), row, pill, topicColors[i], {130, 70});
        auto* chipRect = dynamic_cast<RectTransform*>(chip->transform());
        // Anchor and pivot both sit at the left middle, so a chip's x is the distance from the
        // row's left edge to its own. Four chips of 130 take 520 of the row's 540 units.
        chipRect->SetAnchors({0, 0.5f}, {0, 0.5f});
        chipRect->SetPivot({0, 0.5f});
        chip->gameObject()->AddComponent<Button>();
        chip->gameObject()->AddComponent<TopicButton>()->kind = i;
        Text* name = Label(chip->transform(), chips[i], 26, {1, 1, 1, 1}, {});
        dynamic_cast<RectTransform*>(name->transform())->SetAnchors({0, 0}, {1, 1});  // follows the width
    }
    // Sits on the masked viewport but works on two other objects, which have to be assigned before
    // Initialize: the strip with the pages and the row with the buttons.
    auto* swiper = viewport->gameObject()->AddComponent<TopicSwiper>();
    swiper->tabParent = strip;
    swiper->tabButtonParent = row;

    auto* animation = root->AddComponent<TivraModule::PopupAnimationUi>();
    animation->SetTarget(panelRect);
    animation->SetBG(dim->gameObject());
    swiper->Initialize(kTopics[0]);
    engine::Task<std::int32_t> in = animation->AnimationIn();
    // Only 0.07 of animation time passes, so the panel is caught in motion; it must still be over
    // 100 units above its resting y of 20.
    screen.Frames(7, 0.01);
    const std::string dropping = screen.CapturePng("popup_slide_in_help_tabs.png");
    EXPECT_FALSE(dropping.empty());
    EXPECT_GT(panelRect->anchoredPosition().y, 20.0f + 100.0f) << "still above its place";
    screen.Frames(8, 0.1);
    // Fatal on purpose: the drag below is meant for a panel at rest.
    ASSERT_TRUE(in.IsCompleted());

    PointerEventData drag;
    drag.pointerId = 0;
    drag.pressPosition = {500, 640};
    // The finger moves 324 pixels left, from 500 to 176. At 0.75 units a pixel that is 243 units,
    // or 0.45 of the 540-unit page, which is the strip offset expected below.
    drag.position = {500 - 0.45f * 720.0f, 640};  // screen pixels: 0.75 of a viewport unit each
    swiper->OnBeginDrag(drag);
    swiper->OnDrag(drag);
    screen.Frame();
    const std::string dragging = screen.CapturePng("tab_swiper_mid_drag.png");
    EXPECT_FALSE(dragging.empty());
    EXPECT_NEAR(strip->anchoredPosition().x, -0.45f * 540.0f, 0.01f);
    swiper->OnEndDrag(drag);
    // Gives the released strip 0.25 of frame time; a drag of 0.45 of a page to the left must end
    // on the next tab, index 1.
    screen.Frames(5, 0.05);
    EXPECT_EQ(swiper->CurrentTabInfo()->index, 1);
}

}  // namespace
