// Reference screenshot: an arched title and a word split into one text per letter, each
// letter in a tile colour, on a rounded card, drawn offscreen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/FontAsset.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Shadow.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "presentation/texteffects/ArchText.h"
#include "presentation/texteffects/TextSplitter.h"
#include "tests/support/ScreenDriver.h"

using namespace engine;

namespace {

// A white rounded square with soft edges, sliced so panels of any size keep their corners.
std::shared_ptr<Sprite> RoundedSprite(int radius) {
    // Leaves a two-pixel middle between the corners for slicing to stretch. A radius of 36 gives
    // 74 pixels.
    const int size = radius * 2 + 2;
    auto texture = std::make_shared<Texture2D>(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Moves the pixel centre to the nearest point of the inner square from radius to size
            // - radius, 36 to 38 for a radius of 36. The distance to that point is zero in the
            // middle and grows towards the rim, so one formula serves both edges and corners.
            float cx = std::clamp(static_cast<float>(x) + 0.5f, static_cast<float>(radius),
                                  static_cast<float>(size - radius));
            float cy = std::clamp(static_cast<float>(y) + 0.5f, static_cast<float>(radius),
                                  static_cast<float>(size - radius));
            float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
            // Opacity falls from 1 to 0 over one pixel around the radius, which smooths the edge.
            // With radius 36, pixel (0, 0) lies about 50.2 from (36, 36) and is clamped to 0,
            // while pixel (0, 36) lies 35.5 away and gets 1.
            float a =
                std::clamp(static_cast<float>(radius) - std::sqrt(dx * dx + dy * dy) + 0.5f, 0.0f, 1.0f);
            texture->SetPixel(x, y, {1, 1, 1, a});
        }
    }
    texture->Apply();
    float r = static_cast<float>(radius);
    // The border equals the radius on all four sides, so each rounded corner falls wholly inside a
    // slice that is not stretched.
    return Sprite::Create(texture, Rect{0, 0, static_cast<float>(size), static_cast<float>(size)},
                          {0.5f, 0.5f}, 100.0f, Vector4{r, r, r, r});
}

// Size and position are set after the parent is given, so the position is relative to that parent.
RectTransform* Node(const std::string& name, Transform* parent, Vector2 size, Vector2 position) {
    auto* rt = GameObject::Create(name, parent)->AddComponent<RectTransform>();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return rt;
}

Image* Panel(const std::string& name, Transform* parent, const std::shared_ptr<Sprite>& sprite, Color color,
             Vector2 size, Vector2 position) {
    RectTransform* rt = Node(name, parent, size, position);
    auto* image = rt->gameObject()->AddComponent<Image>();
    image->SetSprite(sprite);
    // Needed for the sprite's border to take effect; a simple image would stretch the corners
    // along with the panel.
    image->SetType(Image::Type::Sliced);
    image->SetColor(color);
    return image;
}

Text* Label(const std::string& name, Transform* parent, const std::string& text, float size, Color color,
            Vector2 box, Vector2 position) {
    RectTransform* rt = Node(name, parent, box, position);
    auto* label = rt->gameObject()->AddComponent<Text>();
    label->SetText(text);
    label->SetFontSize(size);
    label->SetColor(color);
    // Keeps each label on one line even if its text is wider than its box.
    label->SetEnableWordWrapping(false);
    label->SetAlignment(TextAlignmentOptions::Center);
    return label;
}

TEST(TextEffectsScreenshot, AnArchedTitleAndAWordSplitIntoLetters) {
    testing_support::ScreenDriver screen(720, 1280);
    // May come back null where the font is not installed. Both uses below check it, and the texts
    // then keep their default font.
    auto bold =
        FontAsset::FromFile(std::string(FontAsset::kSystemFolder) + "/DejaVuSans-Bold.ttf", "TestBold");
    const Color background{0.965f, 0.945f, 0.910f, 1};
    const Color ink{0.200f, 0.220f, 0.310f, 1};
    // Indexed by letter position further down, so it must hold at least as many colours as the
    // split word has letters.
    const Color tileColors[7] = {{0.945f, 0.412f, 0.396f, 1}, {0.976f, 0.663f, 0.286f, 1},
                                 {0.976f, 0.824f, 0.298f, 1}, {0.420f, 0.784f, 0.455f, 1},
                                 {0.310f, 0.710f, 0.871f, 1}, {0.455f, 0.490f, 0.894f, 1},
                                 {0.722f, 0.467f, 0.886f, 1}};
    auto rounded = RoundedSprite(36);

    GameObject* root = GameObject::Create("Screen");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>();
    root->AddComponent<CanvasScaler>();
    Canvas::ForceUpdateCanvases();
    root->AddComponent<Image>()->SetColor(background);

    Image* card = Panel("Card", root->transform(), rounded, Color::white(), {620, 760}, {0, 40});
    auto* cardShadow = card->gameObject()->AddComponent<Shadow>();
    cardShadow->effectColor = {0.2f, 0.22f, 0.31f, 0.18f};
    cardShadow->effectDistance = {0, -10};

    Text* title = Label("Title", card->transform(), "WELL DONE!", 84, tileColors[5], {600, 140}, {0, 200});
    if (bold) title->SetFont(bold);
    auto* arch = title->gameObject()->AddComponent<TivraModule::ArchText>();
    // The title has ten characters including the space, so the step is 56 / 9, about 6.2 degrees,
    // from +28 at the W to -28 at the exclamation mark. textComponent is left unset because Start
    // takes the Text from the same object during the first frame.
    arch->maxAngle = 28;
    auto* titleShadow = title->gameObject()->AddComponent<Shadow>();
    titleShadow->effectColor = {0.2f, 0.22f, 0.31f, 0.35f};
    titleShadow->effectDistance = {0, -5};

    Label("Subtitle", card->transform(), "Merge three to grow a number", 30, {0.45f, 0.47f, 0.55f, 1},
          {560, 60}, {0, 40});

    // Has the same centre as the word below, so it forms the backdrop first for the word and then
    // for its letters.
    Panel("Band", card->transform(), rounded, {0.93f, 0.93f, 0.95f, 1}, {540, 170}, {-0, -160});
    Text* combo = Label("Combo", card->transform(), "COMBO", 96, ink, {540, 160}, {0, -160});
    if (bold) combo->SetFont(bold);
    auto* splitter = card->gameObject()->AddComponent<TivraModule::TextSplitter>();
    splitter->originalText = combo;
    // Runs a frame before the split, so the word has been through a layout pass when Split is
    // called by hand.
    screen.Frame();
    ASSERT_EQ(splitter->Split(), TivraModule::TivraConstants::Success);

    // The splitter sits on the card and the word is a child of the card, and the new root is
    // looked up directly under it.
    Transform* letters = card->transform()->Find("SplitRoot");
    ASSERT_NE(letters, nullptr);
    // Fatal on mismatch, because it also keeps the colour index below within the seven entries.
    ASSERT_EQ(letters->childCount(), 5);
    // The root comes at the default size; the screen gives it the band's width so the
    // letters spread out, and tilts each one on its own.
    dynamic_cast<RectTransform*>(letters)->SetSizeDelta({440, 160});
    for (int i = 0; i < letters->childCount(); ++i) {
        GameObject* letter = letters->GetChild(i)->gameObject();
        letter->GetComponent<Text>()->SetColor(tileColors[i]);
        // Even letters tilt counter-clockwise and odd ones clockwise, so the five stand at 7, -7,
        // 7, -7, 7 degrees.
        letter->transform()->SetLocalEulerAngles({0, 0, i % 2 == 0 ? 7.0f : -7.0f});
        auto* shadow = letter->AddComponent<Shadow>();
        shadow->effectColor = {0.2f, 0.22f, 0.31f, 0.3f};
        shadow->effectDistance = {3, -4};
    }
    Label("Caption", card->transform(), "x3", 44, ink, {200, 60}, {0, -300});
    // The new width, tilts and shadows were set after the last frame, so these frames must run
    // before visibility, positions and pixels are read.
    screen.Frames(3);

    EXPECT_TRUE(screen.IsVisible("Screen/Card/Title"));
    // A successful split hides the original word; otherwise it would be drawn together with its
    // letters.
    EXPECT_FALSE(screen.IsVisible("Screen/Card/Combo"));
    // Four names cover five letters, because the two Os share the name Char_O.
    for (const char* name : {"Char_C", "Char_O", "Char_M", "Char_B"})
        EXPECT_TRUE(screen.IsVisible(std::string("Screen/Card/SplitRoot/") + name)) << name;
    // The letters stand in one row, left to right, over the hidden word's place.
    auto c = screen.ScreenPosition("Screen/Card/SplitRoot/Char_C");
    auto b = screen.ScreenPosition("Screen/Card/SplitRoot/Char_B");
    // Both lookups can come back empty, so they are checked before being dereferenced.
    ASSERT_TRUE(c && b);
    EXPECT_LT(c->x, b->x);
    // C and B are tilted in opposite directions, yet must stay within one unit of the same height.
    EXPECT_NEAR(c->y, b->y, 1.0f);
    // Only requires that a picture was produced; its content is meant to be looked at and is not
    // compared here.
    EXPECT_FALSE(screen.CapturePng("text_effects_arch_and_split.png").empty());
}

}  // namespace
