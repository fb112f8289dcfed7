// The older 3D text mesh: drawn by the mesh renderer beside it, in that renderer's order.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/SpriteRenderer.h"
#include "engine/ui/TextMesh.h"
#include "tests/support/ScreenDriver.h"

using namespace engine;
using testing_support::ScreenDriver;

namespace {

// All three channels must be bright, so the blue sprite and the darker edge pixels of the glyphs
// do not count.
int CountWhite(const Texture2D& frame) {
    int n = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            Color32 c = frame.GetPixel32(x, y);
            // The condition adds 1 or 0.
            n += c.r > 200 && c.g > 200 && c.b > 200;
        }
    return n;
}

class TextMeshTest : public ::testing::Test {
  protected:
    TextMeshTest() {
        GameObject* cameraObject = GameObject::Create("Main Camera");
        cameraObject->SetTag("MainCamera");
        cameraObject->transform()->SetPosition({0, 0, -10});
        // Twice the size is the view height: 20 units over 200 pixels.
        cameraObject->AddComponent<Camera>()->SetOrthographicSize(10);  // 10 pixels per unit
        GameObject* go = GameObject::Create("Score");
        text = go->AddComponent<TextMesh>();
        text->SetText("88");
        text->SetFontSize(40);
        text->SetCharacterSize(1);  // 40 font pixels: 4 world units, 40 screen pixels
        text->SetAnchor(TextAnchor::MiddleCenter);
    }
    ScreenDriver driver{200, 200};
    TextMesh* text = nullptr;
};

TEST_F(TextMeshTest, DrawsOnlyThroughAMeshRendererAndInItsOrder) {
    driver.Frame();
    EXPECT_EQ(CountWhite(*driver.Capture()), 0) << "no mesh renderer: nothing drawn";

    auto* renderer = text->gameObject()->AddComponent<MeshRenderer>();
    renderer->SetSortingOrder(5);
    driver.Frame();
    auto frame = driver.Capture();
    // Kept as the reference for the count with a sprite below the text.
    int white = CountWhite(*frame);
    EXPECT_GT(white, 100);
    // Centred on the origin: the middle of the screen.
    auto box = driver.ScreenRect("Score");
    ASSERT_TRUE(box.has_value());
    EXPECT_NEAR(box->center().x, 100, 3);
    EXPECT_NEAR(box->center().y, 100, 3);

    // A sprite over the text's middle, below it in order, then above.
    auto texture = std::make_shared<Texture2D>(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) texture->SetPixel(x, y, Color::white());
    texture->Apply();
    GameObject* cover = GameObject::Create("Cover");
    auto* sprite = cover->AddComponent<SpriteRenderer>();
    // 2 pixels at 0.25 pixels per unit make 8 units, or 80 screen pixels, enough to hide the whole
    // text.
    sprite->SetSprite(Sprite::Create(texture, Rect{0, 0, 2, 2}, {0.5f, 0.5f}, 0.25f));  // 8 x 8 units
    // The texture is white and the tint turns it blue, so the sprite adds nothing to the white
    // count.
    sprite->SetColor({0, 0, 1, 1});
    sprite->SetSortingOrder(4);
    driver.Frame();
    // An equal count shows that not one text pixel was lost to the sprite at order 4, below the
    // text's 5.
    EXPECT_EQ(CountWhite(*driver.Capture()), white) << "the text draws over the lower sprite";
    // Only the order changes between the two frames, so the order alone must account for the text
    // vanishing.
    sprite->SetSortingOrder(6);
    driver.Frame();
    EXPECT_EQ(CountWhite(*driver.Capture()), 0) << "the sprite covers it";
    // The driver reports the text of the object even while a sprite hides it.
    EXPECT_EQ(driver.TextOf("Score").value_or(""), "88");
}

}  // namespace
