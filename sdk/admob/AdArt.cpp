/*
 * Draws the ad creatives in code and builds the UI objects that show them. The painters compute
 * one pixel's colour from the shapes covering a point measured from the sprite's centre, and a
 * shared sprite set ties each painter to a name and pixel size. Get looks a sprite up by that
 * name. MakeImage and MakeText both go through MakeRect for their object, then add and set up the
 * component they return.
 */
#include "sdk/admob/AdArt.h"

#include <cmath>

#include "engine/render/DrawnArt.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace AdMob::Art {

namespace {

using namespace engine::art;
using engine::Color;

// White, so that the colour given to MakeImage becomes the panel's colour. At 96 x 96 the corners
// end 31 pixels in (a margin of 1 plus the radius of 30), inside the 40-pixel borders set below,
// so slicing does not stretch them.
Color RoundPainter(V2 p, float w, float h) {
    return Layer{}.Fill(RoundBox(p, {w / 2 - 1, h / 2 - 1}, 30), Color::white()).c;
}

// The advertised app: a garden of hexagons on a teal-to-green tile.
Color IconPainter(V2 p, float w, float h) {
    // Runs from 0 at y = h/2 to 1 at y = -h/2, which blends the tile from green to teal-blue down
    // its height.
    const float t = Clamp01(0.5f - p.y / h);
    Layer layer;
    layer.ShadowOf(RoundBox(p - V2{0, -6}, {w / 2 - 12, h / 2 - 12}, 56), 14, 0.35f);
    layer.Fill(RoundBox(p, {w / 2 - 12, h / 2 - 12}, 56), Lerp(Rgb(38, 198, 160), Rgb(24, 120, 170), t));
    const V2 petals[6] = {{0, 58}, {50, 29}, {50, -29}, {0, -58}, {-50, -29}, {-50, 29}};
    const Color petal[3] = {Rgb(255, 120, 150), Rgb(255, 196, 64), Rgb(180, 120, 255)};
    for (int i = 0; i < 6; ++i) {
        layer.ShadowOf(Hexagon(p - petals[i] - V2{0, -4}, 26, 6), 6, 0.25f);
        layer.Fill(Hexagon(p - petals[i], 26, 6), petal[i % 3]);
    }
    layer.Fill(Hexagon(p, 28, 6), Rgb(255, 244, 214));
    layer.Fill(Circle(p, {-8, 8}, 7), WithAlpha(Color::white(), 0.8f));
    return layer.c;
}

Color CrossPainter(V2 p, float w, float /*h*/) {
    const float r = w / 2 - 2;
    // Half the extent of the strokes on each axis: at 128 pixels r is 62 and arm about 26, which
    // keeps the cross well inside the disc.
    const float arm = r * 0.42f;
    Layer layer;
    layer.Fill(Circle(p, {0, 0}, r), Rgb(20, 24, 32, 0.82f));
    layer.Fill(engine::art::Ring(p, {0, 0}, r - 2, 2), WithAlpha(Color::white(), 0.5f));
    layer.Fill(Segment(p, {-arm, -arm}, {arm, arm}, r * 0.07f), Color::white());
    layer.Fill(Segment(p, {-arm, arm}, {arm, -arm}, r * 0.07f), Color::white());
    return layer.c;
}

Color RingPainter(V2 p, float w, float /*h*/) {
    return Layer{}.Fill(engine::art::Ring(p, {0, 0}, w / 2 - 14, 10), Color::white()).c;
}

Color PlayPainter(V2 p, float w, float /*h*/) {
    const float r = w / 2 - 2;
    Layer layer;
    layer.Fill(Circle(p, {0, 0}, r), WithAlpha(Color::white(), 0.92f));
    layer.Fill(Polygon(p, {{-r * 0.28f, -r * 0.4f}, {r * 0.46f, 0}, {-r * 0.28f, r * 0.4f}}),
               Rgb(24, 120, 170));
    return layer.c;
}

Color StarsPainter(V2 p, float w, float h) {
    Layer layer;
    const float step = w / 5;
    for (int i = 0; i < 5; ++i) {
        // With w = 320 a step is 64, so the centres run from -128 to 128 and half a step stays
        // free at either end.
        const V2 centre{-w / 2 + step * (static_cast<float>(i) + 0.5f), 0};
        layer.Fill(Star(p, centre, h / 2 - 2, h / 4.6f), i < 4 ? Rgb(255, 184, 0) : Rgb(255, 214, 110));
    }
    return layer.c;
}

SpriteSet& Sprites() {
    // Built on the first call and shared by later ones.
    static SpriteSet set({
        {Round, 96, 96, RoundPainter, {40, 40, 40, 40}},
        {Icon, 320, 320, IconPainter},
        {Cross, 128, 128, CrossPainter},
        {Ring, 320, 320, RingPainter},
        {Play, 160, 160, PlayPainter},
        {Stars, 320, 64, StarsPainter},
    });
    return set;
}

}  // namespace

std::shared_ptr<engine::Sprite> Get(const std::string& name) {
    return Sprites().Get(name);
}

engine::GameObject* MakeCanvas(const char* name, int sortingOrder) {
    engine::GameObject* root = engine::GameObject::Create(name);
    root->AddComponent<engine::RectTransform>();
    auto* canvas = root->AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    root->AddComponent<engine::GraphicRaycaster>();
    // The root outlives scene changes, so the caller has to destroy it when the ad goes.
    engine::DontDestroyOnLoad(root);
    return root;
}

// The centre is a screen position even under a parent: a label on a button is given the button's
// own centre, not an offset from it. The parent must not be null.
engine::GameObject* MakeRect(const char* name, engine::GameObject* parent, engine::Vector2 centre,
                             engine::Vector2 size) {
    engine::GameObject* go = engine::GameObject::Create(name, parent->transform());
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->SetSizeDelta(size);
    rect->SetPosition({centre.x, centre.y, 0});
    return go;
}

engine::Image* MakeImage(const char* name, engine::GameObject* parent, engine::Vector2 centre,
                         engine::Vector2 size, engine::Color color, const char* sprite) {
    auto* image = MakeRect(name, parent, centre, size)->AddComponent<engine::Image>();
    if (sprite != nullptr) {
        image->SetSprite(Get(sprite));
        // Compares the text rather than the pointer, so a caller's own copy of the name is sliced
        // too.
        if (std::string(sprite) == Round) image->SetType(engine::Image::Type::Sliced);
    }
    image->SetColor(color);
    return image;
}

engine::Text* MakeText(const char* name, engine::GameObject* parent, engine::Vector2 centre,
                       engine::Vector2 size, const std::string& text, float fontSize, engine::Color color) {
    auto* label = MakeRect(name, parent, centre, size)->AddComponent<engine::Text>();
    label->SetText(text);
    label->SetFontSize(fontSize);
    label->SetColor(color);
    label->SetAlignment(engine::TextAlignmentOptions::Center);
    label->SetEnableWordWrapping(true);
    // Lets a tap on the words reach the button beneath them.
    label->SetRaycastTarget(false);
    return label;
}

}  // namespace AdMob::Art
