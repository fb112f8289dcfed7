// Large textured quads on the software renderer: SDL's triangle rasteriser overflows on
// wide triangles with a large texture (and read outside it), so such triangles are drawn
// in pieces; what it can draw whole goes out untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "tests/support/ScreenDriver.h"

using namespace engine;
using testing_support::ScreenDriver;

namespace {

// Draws large textured quads in software and checks the pixels or batches that come out. Quarters
// paints each quarter of a texture in its own colour, so a probed pixel tells which part of the
// texture reached it, and ExpectQuarters probes a drawn rectangle inside and just outside. The
// first test feeds RenderDevice directly and scans the covered pixels, the second records batches
// to see that quads go out unsplit, and the fixture reaches the same drawing through a canvas and
// its images. Coordinates count y from the bottom throughout.
const Color32 kBottomLeft{255, 0, 0, 255}, kBottomRight{0, 255, 0, 255}, kTopLeft{0, 0, 255, 255},
    kTopRight{255, 255, 0, 255};

// Alpha is not compared. The 3 levels of slack cover rounding: at alpha 128, one level lost in
// blending grows to about two once the alpha is undone.
bool Close(Color32 a, Color32 b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

// std::to_string prints the channels as numbers; streamed directly, 8-bit values would come out as
// characters.
std::string Show(Color32 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a);
}

// A square texture in four coloured quarters, y from the bottom.
std::shared_ptr<Texture2D> Quarters(int size, std::uint8_t alpha = 255) {
    auto texture = std::make_shared<Texture2D>(size, size);
    std::vector<Color32> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // With size 512, coordinate 255 is the last of the lower or left half and 256 the
            // first of the other.
            Color32 c = y < size / 2 ? (x < size / 2 ? kBottomLeft : kBottomRight)
                                     : (x < size / 2 ? kTopLeft : kTopRight);
            c.a = alpha;
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                   static_cast<std::size_t>(x)] = c;
        }
    }
    texture->SetPixels32(pixels);
    texture->Apply();
    return texture;
}

// The quarters' middles and the points just outside a rectangle drawn over black.
void ExpectQuarters(const std::function<Color32(int, int)>& pixel, float x, float y, float w, float h,
                    const std::string& what) {
    // For x = 90 and w = 900 the probes stand at 315 and 765, the middles of the left and right
    // halves.
    const int left = static_cast<int>(x + w / 4), right = static_cast<int>(x + 3 * w / 4);
    const int bottom = static_cast<int>(y + h / 4), top = static_cast<int>(y + 3 * h / 4);
    EXPECT_TRUE(Close(pixel(left, bottom), kBottomLeft)) << what << ": " << Show(pixel(left, bottom));
    EXPECT_TRUE(Close(pixel(right, bottom), kBottomRight)) << what << ": " << Show(pixel(right, bottom));
    EXPECT_TRUE(Close(pixel(left, top), kTopLeft)) << what << ": " << Show(pixel(left, top));
    EXPECT_TRUE(Close(pixel(right, top), kTopRight)) << what << ": " << Show(pixel(right, top));
    // Inside near each corner, then just outside the left and right edges.
    const int x0 = std::max(0, static_cast<int>(x)), x1 = std::min(1080, static_cast<int>(x + w));
    // The insets keep the probes off the edge pixels, where rounding decides coverage. x1 is one
    // past the last column, so a quad reaching the right edge is probed at 1077. The 1080 limit
    // ties this helper to targets of that width.
    EXPECT_TRUE(Close(pixel(x0 + 2, static_cast<int>(y) + 2), kBottomLeft)) << what;
    EXPECT_TRUE(Close(pixel(x1 - 3, static_cast<int>(y + h) - 3), kTopRight)) << what;
    const Color32 black{0, 0, 0, 255};
    // The outside probes run only where such a pixel exists: a quad 1080 wide fills the target and
    // has neither.
    if (x >= 2) {
        EXPECT_TRUE(Close(pixel(static_cast<int>(x) - 2, bottom), black)) << what;
    }
    if (x + w + 2 < 1080) {
        EXPECT_TRUE(Close(pixel(static_cast<int>(x + w) + 1, top), black)) << what;
    }
}

// One quad to draw, centred on the 1080 x 1920 target, with the side of its square texture in
// texels.
struct QuadCase {
    float width, height;
    int textureSize;
    std::uint8_t alpha;  // 255 goes the opaque (copying) way, less blends
};

TEST(WideTextureTest, LargeTexturedQuadsDrawWithoutReadingOutsideTheTexture) {
    auto device = RenderDevice::CreateOffscreen(1080, 1920, RenderPath::Software);
    ASSERT_NE(device, nullptr);
    const QuadCase cases[] = {
        {900, 1200, 512, 255},  {930, 1100, 512, 255},   {1020, 1100, 512, 255}, {1050, 1400, 512, 200},
        {1080, 1920, 512, 255}, {1020, 1300, 1024, 255}, {1100, 1800, 256, 128}, {1020, 700, 1024, 200},
    };
    for (const QuadCase& c : cases) {
        auto texture = Quarters(c.textureSize, c.alpha);
        // A width of 1100 gives x = -10, so that quad also hangs over both sides of the target and
        // is clipped there.
        const float x = (1080 - c.width) / 2, y = (1920 - c.height) / 2;
        // Corners go from lower-left up and around. V grows with y, matching texture rows that
        // start at the bottom, and white vertices leave the texture's colours as they are.
        const DrawVertex quad[4] = {{x, y, {255, 255, 255, 255}, 0, 0},
                                    {x, y + c.height, {255, 255, 255, 255}, 0, 1},
                                    {x + c.width, y + c.height, {255, 255, 255, 255}, 1, 1},
                                    {x + c.width, y, {255, 255, 255, 255}, 1, 0}};
        // Two triangles sharing the diagonal from corner 0 to corner 2.
        const int indices[6] = {0, 1, 2, 2, 3, 0};
        device->BeginFrame();
        device->Clear(Color::black());
        // The counter carries on from case to case, so only the difference counts.
        std::uint64_t calls = device->drawCalls();
        device->Draw(texture.get(), quad, indices);
        // The count and the readback both come after the flush, so neither depends on when the
        // device submits the batch.
        device->Flush();
        EXPECT_EQ(device->drawCalls(), calls + 1) << "still one batch";
        std::vector<Color32> pixels;
        ASSERT_TRUE(device->ReadPixels({0, 0, 1080, 1920}, pixels));
        auto pixel = [&](int px, int py) {
            Color32 p = pixels[static_cast<std::size_t>(py) * 1080 + static_cast<std::size_t>(px)];
            if (c.alpha == 255) return p;
            // Blended over black: undo the alpha to compare with the texture's colours.
            auto undo = [&](std::uint8_t v) {
                // At alpha 128 a full channel over black is stored as about 128, and 128 * 255 /
                // 128 = 255 again. Without the cap a value rounded up to 129 would give 256 and
                // wrap to 0.
                return static_cast<std::uint8_t>(std::min(255, v * 255 / c.alpha));
            };
            return Color32{undo(p.r), undo(p.g), undo(p.b), 255};
        };
        const std::string what = std::to_string(static_cast<int>(c.width)) + " x " +
                                 std::to_string(static_cast<int>(c.height)) + " over " +
                                 std::to_string(c.textureSize);
        ExpectQuarters(pixel, x, y, c.width, c.height, what);
        // No seams and nothing drawn twice where the pieces meet: every covered pixel is
        // one of the texture's colours, blended once.
        int odd = 0;
        // A pixel left undrawn reads black and matches none of the four colours, so a gap counts
        // as odd, as does a mix of two neighbouring quarters. The columns are clipped to the
        // target because the widest quad passes it.
        for (int py = static_cast<int>(y); py < static_cast<int>(y + c.height); ++py) {
            for (int px = std::max(0, static_cast<int>(x));
                 px < std::min(1080, static_cast<int>(x + c.width)); ++px) {
                Color32 p = pixel(px, py);
                if (!Close(p, kBottomLeft) && !Close(p, kBottomRight) && !Close(p, kTopLeft) &&
                    !Close(p, kTopRight))
                    ++odd;
            }
        }
        EXPECT_EQ(odd, 0) << what;
    }
}

TEST(WideTextureTest, QuadsTheRasteriserDrawsWholeGoOutAsGiven) {
    auto device = RenderDevice::CreateOffscreen(1080, 1920, RenderPath::Software);
    ASSERT_NE(device, nullptr);
    auto texture = Quarters(512);
    // A quad as wide as the target still goes out whole at a height of 900, so width alone must
    // not cause a split.
    const float sizes[][2] = {{750, 750}, {930, 1000}, {1080, 900}};
    for (const auto& size : sizes) {
        const DrawVertex quad[4] = {{0, 0, {255, 255, 255, 255}, 0, 0},
                                    {0, size[1], {255, 255, 255, 255}, 0, 1},
                                    {size[0], size[1], {255, 255, 255, 255}, 1, 1},
                                    {size[0], 0, {255, 255, 255, 255}, 1, 0}};
        const int indices[6] = {0, 1, 2, 2, 3, 0};
        // Recording spans this one frame and is taken in each pass, so the single batch expected
        // below also shows that nothing is left from the size before.
        device->SetRecording(true);
        device->BeginFrame();
        device->Draw(texture.get(), quad, indices);
        device->SetRecording(false);
        auto batches = device->TakeRecording();
        ASSERT_EQ(batches.size(), 1u);
        // A split would add vertices and rewrite the indices, so both are compared with what was
        // handed in.
        EXPECT_EQ(batches[0].vertices.size(), 4u) << size[0] << " x " << size[1];
        EXPECT_EQ(batches[0].indices, (std::vector<int>{0, 1, 2, 2, 3, 0}));
    }
}

// The screen of the game at 1080 x 1920: a canvas scaled 1.5 from 720 x 1280.
class WideImageTest : public ::testing::TestWithParam<Image::Type> {
  protected:
    // Builds canvas, black backdrop and panel. The backdrop is made before the panel and lies
    // behind it, so probes beside the panel read black.
    WideImageTest() {
        GameObject* canvasObject = GameObject::Create("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvasObject->AddComponent<Canvas>();
        auto* scaler = canvasObject->AddComponent<CanvasScaler>();
        scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution({720, 1280});
        // 0 scales by width alone: 1080 / 720 = 1.5. The height gives the same, 1920 / 1280.
        scaler->SetMatchWidthOrHeight(0);
        GameObject* backdrop = GameObject::Create("Backdrop", canvasObject->transform());
        auto* backdropRect = backdrop->AddComponent<RectTransform>();
        // Anchors at opposite corners with no size delta stretch the backdrop over the whole
        // canvas.
        backdropRect->SetAnchorMin({0, 0});
        backdropRect->SetAnchorMax({1, 1});
        backdropRect->SetSizeDelta({0, 0});
        backdrop->AddComponent<Image>()->SetColor(Color::black());
        GameObject* imageObject = GameObject::Create("Panel", canvasObject->transform());
        rect = imageObject->AddComponent<RectTransform>();
        image = imageObject->AddComponent<Image>();
    }

    // Members are initialised before the constructor's body, so the driver is already there when
    // the body creates its objects.
    ScreenDriver driver{1080, 1920};
    RectTransform* rect = nullptr;
    Image* image = nullptr;
};

TEST_P(WideImageTest, WideSpriteImagesDrawTheirSprite) {
    // Borders of 64 texels (96 pixels here): every probe sees one colour either way.
    auto sprite = Sprite::Create(Quarters(1024), Rect{0, 0, 1024, 1024}, {0.5f, 0.5f}, 100, {64, 64, 64, 64});
    ASSERT_NE(sprite, nullptr);
    image->SetSprite(sprite);
    // Both types must agree at the probes. For a panel 900 pixels wide, the left probe at 225
    // lands on texel 256 when simple and about 227 when sliced, both short of the middle at 512.
    image->SetType(GetParam());
    const float widths[] = {600, 620, 680, 700, 720};  // 900 to 1080 pixels
    for (float width : widths) {
        const float height = 800;
        // The same panel is resized in every pass, so a frame has to run before its pixels are
        // read.
        rect->SetSizeDelta({width, height});
        driver.Frame();
        // Canvas units to screen pixels: 600 x 800 becomes 900 x 1200, centred at x = 90, y = 360.
        const float w = width * 1.5f, h = height * 1.5f;
        const float x = (1080 - w) / 2, y = (1920 - h) / 2;
        ExpectQuarters([&](int px, int py) { return driver.Pixel(px, py); }, x, y, w, h,
                       std::to_string(static_cast<int>(width)) + " units");
        // One picture per image type is enough; the type in the file name keeps the two runs from
        // overwriting each other.
        if (width == 680) {
            EXPECT_FALSE(driver
                             .CapturePng(std::string("render_wide_") +
                                         (GetParam() == Image::Type::Simple ? "simple" : "sliced") + ".png")
                             .empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SimpleAndSliced, WideImageTest,
                         ::testing::Values(Image::Type::Simple, Image::Type::Sliced), [](const auto& info) {
                             // GoogleTest needs these suffixes unique and free of blanks and
                             // punctuation.
                             return info.param == Image::Type::Simple ? "Simple" : "Sliced";
                         });

}  // namespace
