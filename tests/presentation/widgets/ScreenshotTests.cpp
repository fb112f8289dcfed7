// Reference screenshot: a bottom bar kept above a scripted banner and a centred grid of
// seven number buttons with pressed shadows, drawn offscreen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "ads/AdManager.h"
#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Shadow.h"
#include "presentation/safearea/BottomSafeArea.h"
#include "presentation/widgets/ButtonGraphics.h"
#include "presentation/widgets/CenterGridLayoutGroup.h"
#include "presentation/widgets/SelectableEffectShadow.h"
#include "tests/support/ScreenDriver.h"

using namespace engine;

namespace {

// A white rounded square with soft edges, sliced so panels of any size keep their corners.
std::shared_ptr<Sprite> RoundedSprite(int radius) {
    // Two corner radii and a middle strip of 2 pixels, which is the part that stretches when
    // sliced: radius 28 gives 58 pixels.
    const int size = radius * 2 + 2;
    auto texture = std::make_shared<Texture2D>(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Clamping the pixel's centre to the inner square gives the nearest point of that
            // square. The distance to it is a straight one along the sides and a circular one in
            // the corners.
            float cx = std::clamp(static_cast<float>(x) + 0.5f, static_cast<float>(radius),
                                  static_cast<float>(size - radius));
            float cy = std::clamp(static_cast<float>(y) + 0.5f, static_cast<float>(radius),
                                  static_cast<float>(size - radius));
            float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            float d = std::sqrt(dx * dx + dy * dy);
            // Alpha falls from 1 to 0 over one pixel around the radius. With radius 28, a distance
            // of 27.5 gives 1, 28 gives 0.5 and 28.5 gives 0.
            float a = std::clamp(static_cast<float>(radius) - d + 0.5f, 0.0f, 1.0f);
            texture->SetPixel(x, y, {1, 1, 1, a});
        }
    }
    // Comes after the last SetPixel, so that the written pixels take effect before the sprite is
    // used.
    texture->Apply();
    // Used as the border on four sides. It must equal the corner radius, or slicing would stretch
    // part of the curve.
    float r = static_cast<float>(radius);
    return Sprite::Create(texture, Rect{0, 0, static_cast<float>(size), static_cast<float>(size)},
                          {0.5f, 0.5f}, 100.0f, Vector4{r, r, r, r});
}

// Coverage of a 1/4-pixel grid inside a shape given by a test on points in 0..1.
template <typename Inside>
std::shared_ptr<Sprite> IconSprite(int size, Inside inside) {
    // Tests 16 points per pixel at the centres of a 4 x 4 raster and scales them to 0..1. The
    // shape needs no smoothing of its own, and a shape function can be used at other sizes.
    auto texture = std::make_shared<Texture2D>(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    if (inside((static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / 4) /
                                   static_cast<float>(size),
                               (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / 4) /
                                   static_cast<float>(size)))
                        ++hits;
            // White with the share of points inside as alpha: 8 of 16 gives 0.5. The Image's
            // colour then tints the icon.
            texture->SetPixel(x, y, {1, 1, 1, static_cast<float>(hits) / 16.0f});
        }
    }
    texture->Apply();
    return Sprite::Create(texture, 100.0f);
}

// Here y grows upwards. The roof narrows from a half-width of 0.45 * 1.05 = 0.4725 at y 0.5 to
// nothing at 0.95. The walls reach up to 0.52 and so overlap it, which leaves no gap, and the door
// is a hole in the result.
bool InHouse(float x, float y) {
    bool roof = y >= 0.5f && y <= 0.95f && std::fabs(x - 0.5f) <= (0.95f - y) * 1.05f;
    bool walls = y >= 0.08f && y < 0.52f && x >= 0.2f && x <= 0.8f;
    bool door = y < 0.36f && std::fabs(x - 0.5f) < 0.09f;
    return (roof || walls) && !door;
}

// A disc with the triangle cut out, so the background shows through. The triangle points right:
// its half-height is 0.34 * 0.62, about 0.21, at x 0.38 and 0 at x 0.72.
bool InPlay(float x, float y) {
    float dx = x - 0.5f, dy = y - 0.5f;
    bool disc = dx * dx + dy * dy <= 0.46f * 0.46f;
    bool triangle = x >= 0.38f && x <= 0.72f && std::fabs(y - 0.5f) <= (0.72f - x) * 0.62f;
    return disc && !triangle;
}

// The handle is the upper half of a ring centred on the body's top edge. The test on y drops the
// lower half, which would lie inside the body anyway.
bool InBag(float x, float y) {
    bool body = x >= 0.14f && x <= 0.86f && y >= 0.06f && y <= 0.62f;
    float dx = x - 0.5f, dy = y - 0.62f;
    float r = std::sqrt(dx * dx + dy * dy);
    bool handle = y >= 0.62f && r >= 0.16f && r <= 0.25f;
    return body || handle;
}

RectTransform* Node(const std::string& name, Transform* parent) {
    return GameObject::Create(name, parent)->AddComponent<RectTransform>();
}

// Sets the image to sliced, which suits the rounded sprites with their borders. A caller that
// passes a sprite without borders changes the type afterwards.
Image* Panel(const std::string& name, Transform* parent, const std::shared_ptr<Sprite>& sprite, Color color) {
    RectTransform* rt = Node(name, parent);
    auto* image = rt->gameObject()->AddComponent<Image>();
    image->SetSprite(sprite);
    image->SetType(Image::Type::Sliced);
    image->SetColor(color);
    return image;
}

// Fills its parent: anchors at opposite corners with a size delta of 0. The text is therefore
// centred in the parent, and a caller places it by giving it a parent of the wanted size.
Text* Label(const std::string& name, Transform* parent, const std::string& text, float size, Color color) {
    RectTransform* rt = Node(name, parent);
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetSizeDelta({0, 0});
    auto* label = rt->gameObject()->AddComponent<Text>();
    label->SetText(text);
    label->SetFontSize(size);
    label->SetColor(color);
    label->SetAlignment(TextAlignmentOptions::Center);
    return label;
}

// The size delta is added to the span between the anchors: {-24, -24} on a full stretch leaves 12
// units free on each side. Where the anchors meet on an axis it is the size itself.
void Stretch(RectTransform* rt, Vector2 min, Vector2 max, Vector2 sizeDelta = {},
             Vector2 pivot = {0.5f, 0.5f}) {
    rt->SetAnchors(min, max);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(sizeDelta);
    // Resets the offset, so callers that want one must set it after this call, as the title and
    // the bar's panel do.
    rt->SetAnchoredPosition({0, 0});
}

TEST(SafeAreaScreenshot, ABottomBarOverABannerAndACentredGridOfSevenButtons) {
    testing_support::ScreenDriver screen(720, 1280);
    auto ads = std::make_shared<Ads::ScriptedAdManager>();
    ads->running = true;
    ads->hasBanner = true;
    ads->bannerVisible = true;
    // The same height is used for the banner drawn below and for the expected lower edge of the
    // bar, so the three have to change together.
    ads->bannerHeight = 110;
    // Must be in place before the bar is enabled further down, because that is when the bar takes
    // the banner's height. It is shared state, reset at the end of the test.
    Ads::AdManager::Install(ads);

    const Color background{0.118f, 0.141f, 0.235f, 1};
    const Color card{0.192f, 0.224f, 0.357f, 1};
    const Color bar{0.980f, 0.973f, 0.949f, 1};
    const Color ink{0.200f, 0.220f, 0.310f, 1};
    // One colour per button, indexed by the loop that makes the seven; the middle tab's icon takes
    // the fifth.
    const Color tileColors[7] = {{0.945f, 0.412f, 0.396f, 1}, {0.976f, 0.663f, 0.286f, 1},
                                 {0.976f, 0.824f, 0.298f, 1}, {0.420f, 0.784f, 0.455f, 1},
                                 {0.310f, 0.710f, 0.871f, 1}, {0.455f, 0.490f, 0.894f, 1},
                                 {0.722f, 0.467f, 0.886f, 1}};
    auto rounded = RoundedSprite(28);
    auto small = RoundedSprite(14);

    GameObject* root = GameObject::Create("Screen");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>();
    Canvas::ForceUpdateCanvases();
    // On the root itself, so it is drawn behind the root's children.
    Image* fill = root->AddComponent<Image>();
    fill->SetColor(background);

    RectTransform* title = Node("Title", root->transform());
    // A strip 120 high across the top, hung from its upper edge. The offset set next puts it
    // between 90 and 210 below the top.
    Stretch(title, {0, 1}, {1, 1}, {0, 120}, {0.5f, 1});
    title->SetAnchoredPosition({0, -90});
    Label("Text", title, "Pick a number", 52, bar);

    // The card with the centred grid: rows of 3, 3 and 1.
    Image* cardImage = Panel("Card", root->transform(), rounded, card);
    auto* cardRect = dynamic_cast<RectTransform*>(cardImage->transform());
    cardRect->SetSizeDelta({600, 640});
    cardRect->SetAnchoredPosition({0, 60});
    auto* cardShadow = cardImage->gameObject()->AddComponent<Shadow>();
    cardShadow->effectDistance = {0, -10};
    cardShadow->effectColor = {0, 0, 0, 0.35f};
    RectTransform* grid = Node("Grid", cardRect);
    Stretch(grid, {0, 0}, {1, 1});
    auto* layout = grid->gameObject()->AddComponent<TivraModule::CenterGridLayoutGroup>();
    // Three cells and two gaps take 3 * 160 + 2 * 28 = 536, which fits the 560 that the padding
    // leaves of the card's width and the 600 left of its height.
    layout->cellSize = {160, 160};
    layout->spacing = {28, 28};
    layout->padding = {20, 20, 20, 20};
    layout->constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    layout->constraintCount = 3;
    layout->childAlignment = TextAnchor::MiddleCenter;
    for (int i = 0; i < 7; ++i) {
        GameObject* go = GameObject::Create("Button" + std::to_string(i + 1), grid);
        // Kept inactive until the image, the shadow and the label are in place, so the button and
        // the shadow effect are enabled with their final set-up.
        go->SetActive(false);
        go->AddComponent<RectTransform>();
        auto* image = go->AddComponent<Image>();
        image->SetSprite(rounded);
        image->SetType(Image::Type::Sliced);
        image->SetColor(tileColors[i]);
        go->AddComponent<TivraModule::ButtonGraphics>();
        auto* shadow = go->AddComponent<Shadow>();
        shadow->effectDistance = {4, -8};
        shadow->effectColor = {0.05f, 0.06f, 0.12f, 0.45f};
        go->AddComponent<TivraModule::SelectableEffectShadow>();
        Label("Number", go->transform(), std::to_string(i + 1), 76, {1, 1, 1, 1});
        go->SetActive(true);
    }

    // The banner the ad network would draw, at the bottom of the screen.
    RectTransform* banner = Node("Banner", root->transform());
    // Anchored along the bottom edge with the pivot at its foot, so it covers 0 to 110 from the
    // bottom.
    Stretch(banner, {0, 0}, {1, 0}, {0, 110}, {0.5f, 0});
    banner->gameObject()->AddComponent<Image>()->SetColor({0.06f, 0.07f, 0.11f, 1});
    Image* adFrame = Panel("Frame", banner, small, {0.93f, 0.93f, 0.95f, 1});
    Stretch(dynamic_cast<RectTransform*>(adFrame->transform()), {0, 0}, {1, 1}, {-24, -24});
    Label("Text", adFrame->transform(), "Banner ad 720 x 110", 30, {0.45f, 0.47f, 0.55f, 1});

    // The bottom bar: moved up by the banner's height when it is enabled.
    GameObject* barGo = GameObject::Create("BottomBar", root->transform());
    // Inactive while it is built: the component that lifts it acts on enabling, and by then the
    // rectangle has its anchors, size and starting place.
    barGo->SetActive(false);
    auto* barRect = barGo->AddComponent<RectTransform>();
    Stretch(barRect, {0, 0}, {1, 0}, {0, 150}, {0.5f, 0});
    barGo->AddComponent<TivraModule::BottomSafeArea>();
    Image* barPanel = Panel("Panel", barRect, rounded, bar);
    auto* barPanelRect = dynamic_cast<RectTransform*>(barPanel->transform());
    // The panel is 130 high, 32 narrower than the bar and then raised by 12, so it ends at 142
    // inside the bar's 150.
    Stretch(barPanelRect, {0, 0}, {1, 0}, {-32, 130}, {0.5f, 0});
    barPanelRect->SetAnchoredPosition({0, 12});
    auto* barShadow = barPanel->gameObject()->AddComponent<Shadow>();
    barShadow->effectDistance = {0, -6};
    barShadow->effectColor = {0, 0, 0, 0.3f};
    const char* tabs[3] = {"HOME", "PLAY", "SHOP"};
    std::shared_ptr<Sprite> icons[3] = {IconSprite(48, InHouse), IconSprite(48, InPlay),
                                        IconSprite(48, InBag)};
    for (int i = 0; i < 3; ++i) {
        RectTransform* tab = Node(tabs[i], barPanelRect);
        // Tabs share the width by anchors: for i = 1 the tab runs from one third to two thirds, so
        // no widths in units are needed.
        float left = static_cast<float>(i) / 3.0f;
        Stretch(tab, {left, 0}, {left + 1.0f / 3.0f, 1});
        // The middle tab gets a strong colour and the other two a grey, so it reads as the
        // selected one.
        Image* dot = Panel("Icon", tab, icons[i], i == 1 ? tileColors[4] : Color{0.62f, 0.65f, 0.74f, 1});
        // The icon sprites have no borders, so the sliced type that Panel set is replaced.
        dot->SetType(Image::Type::Simple);
        auto* dotRect = dynamic_cast<RectTransform*>(dot->transform());
        dotRect->SetSizeDelta({48, 48});
        dotRect->SetAnchoredPosition({0, 20});
        // An extra node is needed because Label fills its parent: this one is a strip 40 high at
        // the foot of the tab.
        RectTransform* text = Node("Label", tab);
        Stretch(text, {0, 0}, {1, 0}, {0, 40}, {0.5f, 0});
        text->SetAnchoredPosition({0, 12});
        Label("Text", text, tabs[i], 24, ink);
    }
    // Enables the finished bar, with the ad manager installed and its banner visible.
    barGo->SetActive(true);

    // Lets the layout and the bar's move settle before positions and pixels are read.
    screen.Frames(3);
    // The bar's lower edge sits on the banner's upper edge.
    auto barBox = screen.ScreenRect("Screen/BottomBar");
    ASSERT_TRUE(barBox.has_value());
    // In screen coordinates with y growing upwards, so the lower edge equals the banner's height.
    EXPECT_NEAR(barBox->yMin(), 110, 0.5f);
    auto seventh = screen.ScreenPosition("Screen/Grid/Button7");
    EXPECT_FALSE(seventh.has_value());  // under the card, not the root
    auto second = screen.ScreenPosition("Screen/Card/Grid/Button2");
    auto last = screen.ScreenPosition("Screen/Card/Grid/Button7");
    ASSERT_TRUE(second && last);
    // Rows of 3, 3 and 1: the second button is the middle one of the first row, so the seventh
    // shares its x and has a smaller y.
    EXPECT_NEAR(last->x, second->x, 0.5f);
    EXPECT_LT(last->y, second->y);
    // The banner and the bar are drawn where they belong.
    Color32 bannerPixel = screen.Pixel(360, 55);
    // Banner height, the panel's offset of 12 and half of its height of 130 give y 187. At x 250
    // the point is clear of the icon centred at 360.
    Color32 barPixel = screen.Pixel(250, 110 + 12 + 65);
    // The banner's own colour is nearly black, so a bright pixel shows that the light frame was
    // drawn over it: 0.93 * 255 is about 237.
    EXPECT_GT(bannerPixel.r, 200);
    EXPECT_GT(barPixel.r, 200);
    EXPECT_FALSE(screen.CapturePng("safe_area_bottom_bar_and_centre_grid.png").empty());
    // The installed manager is global and would otherwise carry its banner into later tests.
    Ads::AdManager::ResetForTests();
}

}  // namespace
