// Masks on offscreen-rendered pixels: a rectangle mask cuts its children, a sprite-shaped
// mask keeps them inside its opaque pixels, and a cut-out under it is drawn only outside.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/render/Material.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/widgets/Mask.h"
#include "engine/ui/widgets/RectMask2D.h"
#include "tests/engine/input/PointerTestSupport.h"
#include "tests/engine/ui/UiTestSupport.h"
#include "tests/support/ScreenDriver.h"

using namespace engine;
using pointer_test::MakeCanvas;
using pointer_test::MakeImage;
using testing_support::ScreenDriver;
using ui_test::Near;

namespace {

// An opaque disc on a clear square, like a spotlight's hole.
std::shared_ptr<Sprite> Disc(int radius) {
    auto texture = std::make_shared<Texture2D>(2 * radius, 2 * radius);
    for (int y = 0; y < 2 * radius; ++y) {
        for (int x = 0; x < 2 * radius; ++x) {
            int dx = radius - x, dy = radius - y;
            texture->SetPixel(x, y, dx * dx + dy * dy < radius * radius ? Color::white() : Color::clear());
        }
    }
    texture->Apply();
    return Sprite::Create(texture, 100);
}

TEST(Masks, ARectMaskCutsItsChildrenAndTheirHits) {
    ScreenDriver screen(200, 200);
    GameObject* canvas = MakeCanvas("Canvas");
    Image* panel = MakeImage("Panel", canvas, {100, 100}, {100, 100}, Color::clear());
    panel->gameObject()->AddComponent<RectMask2D>();
    MakeImage("Content", panel->gameObject(), {100, 100}, {180, 180}, Color::red());
    screen.Frame();

    EXPECT_TRUE(Near(screen.Pixel(100, 100), Color::red()));
    EXPECT_TRUE(Near(screen.Pixel(55, 145), Color::red()));
    EXPECT_TRUE(Near(screen.Pixel(40, 100), Color::black()));
    EXPECT_TRUE(Near(screen.Pixel(160, 160), Color::black()));
    EXPECT_EQ(EventSystem::NamesUnderPoint({100, 100}), (std::vector<std::string>{"Content", "Panel"}));
    EXPECT_TRUE(EventSystem::NamesUnderPoint({30, 100}).empty());
}

TEST(Masks, ASpriteMaskKeepsChildrenInsideItsShapeAndCutOutsOutside) {
    ScreenDriver screen(200, 200);
    GameObject* canvas = MakeCanvas("Canvas");
    Image* hole = MakeImage("Mask", canvas, {100, 100}, {100, 100});
    hole->SetSprite(Disc(32));
    auto* mask = hole->gameObject()->AddComponent<Mask>();
    mask->SetShowMaskGraphic(false);
    MakeImage("Inside", hole->gameObject(), {100, 100}, {200, 200}, Color::green());
    Image* cover = MakeImage("Cover", hole->gameObject(), {100, 100}, {200, 200}, Color::blue());
    auto notEqual = std::make_shared<Material>("UI/Default");
    notEqual->SetFloat("_StencilComp", static_cast<float>(Mask::kStencilNotEqual));
    cover->SetMaterial(notEqual);
    screen.Frame();
    screen.Frame();  // clips attach in LateUpdate; both frames must agree

    // The disc is 100 px across at the centre.
    EXPECT_TRUE(Near(screen.Pixel(100, 100), Color::green()));
    EXPECT_TRUE(Near(screen.Pixel(100, 144), Color::green()));
    EXPECT_TRUE(Near(screen.Pixel(145, 100), Color::green()));
    // Inside the mask's box but outside the disc, and outside the box: the cover.
    EXPECT_TRUE(Near(screen.Pixel(60, 60), Color::blue()));
    EXPECT_TRUE(Near(screen.Pixel(139, 139), Color::blue()));
    EXPECT_TRUE(Near(screen.Pixel(5, 5), Color::blue()));
    EXPECT_TRUE(Near(screen.Pixel(195, 100), Color::blue()));

    // Turned off, the mask cuts nothing: the cover hides everything.
    mask->SetEnabled(false);
    screen.Frame();
    EXPECT_TRUE(Near(screen.Pixel(100, 100), Color::blue()));

    // Shown, the mask graphic draws (white disc) under its children, which cover it.
    mask->SetEnabled(true);
    mask->SetShowMaskGraphic(true);
    cover->gameObject()->SetActive(false);
    GameObject::Find("Canvas/Mask/Inside")->SetActive(false);
    screen.Frame();
    EXPECT_TRUE(Near(screen.Pixel(100, 100), Color::white()));
    EXPECT_TRUE(Near(screen.Pixel(60, 60), Color::black()));
}

}  // namespace
