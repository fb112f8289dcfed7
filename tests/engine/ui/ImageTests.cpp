// Images: partial fills, kept aspect and native size, drawn offscreen.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/engine/ui/UiTestSupport.h"
#include "tests/support/ScreenDriver.h"

using namespace engine;
using testing_support::ScreenDriver;
using ui_test::Near;

namespace {

// A 200 x 200 white image in the middle of a 400 x 400 screen.
class ImageTest : public ::testing::Test {
  protected:
    // The driver is a member, so it is already built when this body creates the objects. The image
    // hangs under the canvas with its anchors and pivot left as created, and the test positions
    // below count from the screen centre at (200, 200).
    ImageTest() {
        GameObject* canvasObject = GameObject::Create("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvasObject->AddComponent<Canvas>();
        GameObject* imageObject = GameObject::Create("Image", canvasObject->transform());
        rect = imageObject->AddComponent<RectTransform>();
        rect->SetSizeDelta({200, 200});
        rect->SetAnchoredPosition({0, 0});
        image = imageObject->AddComponent<Image>();
    }
    // Red alone is enough here, because a white image on a black background has equal channels.
    // Draw a frame after changing the image and before asking.
    bool Lit(int x, int y) { return driver.Pixel(x, y).r > 128; }

    ScreenDriver driver{400, 400};
    RectTransform* rect = nullptr;
    Image* image = nullptr;
};

// One setting of the fill properties and four points that tell its shape apart from the
// neighbouring ones.
struct FillCase {
    Image::FillMethod method;
    int origin;
    float amount;
    bool clockwise;
    // Probes inside the image (offsets from its centre) and whether each is filled.
    struct Probe {
        // Positive dy is up: the lower-left quadrant is probed at (-50, -50).
        int dx, dy;
        bool lit;
    } probes[4];
};

TEST_F(ImageTest, FillsThePartFillAmountAsks) {
    using M = Image::FillMethod;
    // The image covers 100..300 on both axes. Half from origin 0 fills x 100..200, so the probe at
    // 150 is lit and the one at 250 is not. A quarter from origin 1 fills x 250..300: 275 is lit,
    // 225 is dark.
    const FillCase cases[] = {
        {M::Horizontal, 0, 0.5f, true, {{-50, 0, true}, {50, 0, false}, {-90, 90, true}, {90, -90, false}}},
        {M::Horizontal, 1, 0.25f, true, {{75, 0, true}, {25, 0, false}, {-50, 0, false}, {90, 90, true}}},
        {M::Vertical, 0, 0.5f, true, {{0, -50, true}, {0, 50, false}, {80, -80, true}, {-80, 80, false}}},
        // From the bottom, clockwise: a quarter covers the lower-left quadrant.
        {M::Radial360,
         0,
         0.25f,
         true,
         {{-50, -50, true}, {50, -50, false}, {-50, 50, false}, {50, 50, false}}},
        {M::Radial360, 0, 0.75f, true, {{-50, -50, true}, {-50, 50, true}, {50, 50, true}, {50, -50, false}}},
        {M::Radial360,
         0,
         0.25f,
         false,
         {{50, -50, true}, {-50, -50, false}, {50, 50, false}, {-50, 50, false}}},
        // From the lower-left corner, clockwise: half of the quarter turn is the upper-left triangle.
        {M::Radial90, 0, 0.5f, true, {{-60, 40, true}, {40, -60, false}, {-90, 90, true}, {90, -90, false}}},
        {M::Radial180, 0, 0.5f, true, {{-50, -50, true}, {50, -50, false}, {-50, 50, true}, {50, 50, false}}},
    };
    image->SetType(Image::Type::Filled);
    // One image serves all the rows, so each row sets all four fill properties and nothing carries
    // over from the row before.
    for (const FillCase& c : cases) {
        image->SetFillMethod(c.method);
        image->SetFillOrigin(c.origin);
        image->SetFillAmount(c.amount);
        image->SetFillClockwise(c.clockwise);
        driver.Frame();
        for (const auto& p : c.probes) {
            EXPECT_EQ(Lit(200 + p.dx, 200 + p.dy), p.lit)
                << "method " << static_cast<int>(c.method) << " amount " << c.amount << " probe " << p.dx
                << "," << p.dy;
        }
    }
    // An amount of zero must draw nothing, even at the centre, where the radial shapes of the last
    // rows meet.
    image->SetFillAmount(0);
    driver.Frame();
    EXPECT_FALSE(Lit(200, 200));
}

TEST_F(ImageTest, KeepsTheSpritesAspectAndTakesItsNativeSize) {
    auto texture = std::make_shared<Texture2D>(40, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) texture->SetPixel(x, y, x < 20 ? Color::red() : Color::blue());
    texture->Apply();
    // The rect takes in the whole texture, so the sprite is twice as wide as it is tall.
    auto sprite = Sprite::Create(texture, Rect{0, 0, 40, 20}, {0.5f, 0.5f}, 100);
    sprite->SetName("wide");
    // The name is given before registering, since the lookup below goes by it.
    SpriteLibrary::Register(sprite);
    ASSERT_TRUE(image->SetSpriteByName("wide"));
    image->SetPreserveAspect(true);
    driver.Frame();
    // 200 wide, 100 tall, centred: the left half red, the right half blue.
    EXPECT_TRUE(Near(driver.Pixel(150, 200), Color::red()));
    EXPECT_TRUE(Near(driver.Pixel(250, 200), Color::blue()));
    // The scale is the smaller of 200/40 and 200/20, which is 5, so the picture covers y 150..250.
    // The point at y 270 is inside the image's rect, which reaches 300, but outside the picture.
    EXPECT_TRUE(Near(driver.Pixel(200, 270), Color::black())) << "above the kept aspect";

    image->SetNativeSize();
    EXPECT_EQ(rect->sizeDelta(), (Vector2{40, 20}));
    // A failed lookup also clears the sprite; it does not leave "wide" in place.
    EXPECT_FALSE(image->SetSpriteByName("no such sprite"));
    EXPECT_EQ(image->sprite(), nullptr);
    // The library is reached through static calls, so the sprite would otherwise still be
    // registered for later tests.
    SpriteLibrary::Clear();
}

}  // namespace
