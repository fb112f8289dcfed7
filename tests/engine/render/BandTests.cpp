// A software frame drawn in bands (renderers cut to stripes of rows, on threads) is, pixel
// for pixel, the frame one renderer draws: every scene runs its frames with one band, then
// again with several, and each frame must be equal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "tests/support/ScreenDriver.h"

using namespace engine;

namespace {

// Draws the same frames in two runs, one band and then several, reads back every pixel and
// compares the runs frame by frame. Scenes are functions of the device, the shared textures and
// the frame number, so both runs get identical input; the text test does the same through a canvas
// and the screen's device. A device lives through all frames of its run, because a cached layer
// depends on what earlier frames left. A run that can't get its band count returns no frames, and
// the test is then skipped.
constexpr int kWidth = 360, kHeight = 1280, kBands = 5;

// Cells of two colours; translucent ones show how the blend falls on every pixel.
std::shared_ptr<Texture2D> Checker(int size, Color32 a, Color32 b, FilterMode filter) {
    auto texture = std::make_shared<Texture2D>(size, size);
    std::vector<Color32> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Cells are 3 by 3 pixels: at x 4, y 0 the sum is 1 + 0, which is odd, so the pixel
            // takes b.
            Color32 c = ((x / 3 + y / 3) % 2 == 0) ? a : b;
            // Varies red by column, so that sampling one column off changes the colour even inside
            // a cell. With red 230, column 1 gives 230 ^ 7 = 225; the cast keeps the low byte once
            // x * 7 passes 255.
            c.r = static_cast<std::uint8_t>(c.r ^ (x * 7));
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                   static_cast<std::size_t>(x)] = c;
        }
    }
    texture->SetPixels32(pixels);
    texture->SetFilterMode(filter);
    texture->Apply();
    return texture;
}

// The two textures cover opposite cases: translucent with bilinear filtering, and opaque with
// point sampling. Each run builds its own from the same numbers, so their content is equal.
struct Art {
    std::shared_ptr<Texture2D> soft =
        Checker(64, {230, 120, 40, 200}, {250, 250, 250, 90}, FilterMode::Bilinear);
    std::shared_ptr<Texture2D> sharp =
        Checker(32, {30, 60, 200, 255}, {240, 220, 20, 255}, FilterMode::Point);
};

// A quad of the texture turned by `angle` about `centre`, all corners of one colour.
void Quad(RenderDevice& device, const Texture2D* texture, Vector2 centre, Vector2 half, float angle,
          Color32 color) {
    const float c = std::cos(angle), s = std::sin(angle);
    const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<DrawVertex> v(4);
    for (int i = 0; i < 4; ++i) {
        const float dx = corner[i][0] * half.x, dy = corner[i][1] * half.y;
        // The corner signs scaled by the half size are rotated and then moved to the centre, while
        // (sign + 1) / 2 maps -1 and 1 to texture coordinates 0 and 1. At angle 0, centre x 100.6
        // and half width 77.7 give edges at 22.9 and 178.3.
        v[static_cast<std::size_t>(i)] = {centre.x + dx * c - dy * s, centre.y + dx * s + dy * c, color,
                                          (corner[i][0] + 1) / 2, (corner[i][1] + 1) / 2};
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    const int indices[6] = {0, 1, 2, 2, 3, 0};
    device.Draw(texture, v, indices);
}

// Covers the whole device without a texture, so the given colour, alpha included, decides whether
// anything beneath shows through.
void Backdrop(RenderDevice& device, Color32 color) {
    const float w = static_cast<float>(device.width()), h = static_cast<float>(device.height());
    const std::vector<DrawVertex> v = {
        {0, 0, color, 0, 0}, {w, 0, color, 1, 0}, {w, h, color, 1, 1}, {0, h, color, 0, 1}};
    const int indices[6] = {0, 1, 2, 2, 3, 0};
    device.Draw(nullptr, v, indices);
}

// A named scene. draw must depend only on its arguments: it is run afresh for each band count, and
// state kept between calls would make the runs differ.
struct DeviceCase {
    const char* name;
    int frames;
    std::function<void(RenderDevice&, const Art&, int)> draw;  // one frame
};

class BandsDrawTest : public ::testing::TestWithParam<DeviceCase> {};

// Returns one full pixel copy per frame, or nothing when the device is missing or refuses the band
// count. copies may be null and is written only after a complete run.
std::vector<std::vector<Color32>> DrawFrames(int bands, const DeviceCase& c, std::uint64_t* copies) {
    std::vector<std::vector<Color32>> frames;
    auto device = RenderDevice::CreateOffscreen(kWidth, kHeight, RenderPath::Software);
    if (device == nullptr) return frames;
    device->SetBands(bands);
    // Reads the count back, since the device may settle on fewer bands than asked; comparing such
    // a run would not test the requested split.
    if (device->bands() != bands) return frames;
    Art art;
    for (int f = 0; f < c.frames; ++f) {
        device->BeginFrame();
        device->Clear({0.05f, 0.05f, 0.08f, 1});
        c.draw(*device, art, f);
        device->Present();
        std::vector<Color32> pixels;
        // Taken after Present in both runs, so the comparison is between finished frames.
        device->ReadPixels({0, 0, kWidth, kHeight}, pixels);
        frames.push_back(std::move(pixels));
    }
    if (copies != nullptr) *copies = device->layerCopies();
    return frames;
}

TEST_P(BandsDrawTest, EachFrameEqualsTheOneRendererFrame) {
    const DeviceCase& c = GetParam();
    const auto one = DrawFrames(1, c, nullptr);
    std::uint64_t copies = 0;
    const auto banded = DrawFrames(kBands, c, &copies);
    // Checked before the sizes, because an empty banded run means the split was not available and
    // not that a frame was wrong.
    if (banded.empty()) GTEST_SKIP() << "fewer than " << kBands << " cores";
    ASSERT_EQ(one.size(), static_cast<std::size_t>(c.frames));
    ASSERT_EQ(banded.size(), one.size());
    for (std::size_t f = 0; f < one.size(); ++f) {
        ASSERT_EQ(banded[f].size(), one[f].size());
        std::size_t differ = 0, first = 0;
        for (std::size_t i = 0; i < one[f].size(); ++i) {
            if (banded[f][i] == one[f][i]) continue;
            // Remembers only the first difference and counts the rest, so a failure reports one
            // position instead of dumping the frame.
            if (differ++ == 0) first = i;
        }
        // Rows lie one after another, so index 36123 at width 360 is x 123, y 100.
        EXPECT_EQ(differ, 0u) << "frame " << f << ": first at x " << first % kWidth << ", y "
                              << first / kWidth;
        // Compares with a frame filled with its own first pixel. A scene that drew nothing would
        // match in both runs and prove nothing.
        EXPECT_NE(one[f], std::vector<Color32>(one[f].size(), one[f][0]))
            << "frame " << f << " draws something";
    }
    // Equal frames alone could also come from drawing the layer anew each time; the count from the
    // banded run shows that the copying path was taken.
    if (std::string(c.name) == "CachedLayer") {
        EXPECT_GT(copies, 0u) << "the layer was copied";
    }
}

// The scene names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Scenes, BandsDrawTest,
    ::testing::Values(
        // Turned and scaled: SDL's triangle rasteriser, over many stripe edges.
        DeviceCase{
            "TurnedSprite", 3,
            [](RenderDevice& d, const Art& art, int f) {
                // Moves 3.1 pixels and turns 0.05 radians per frame, so edges meet different rows
                // each time. At frame 0 the turned quad reaches from about y 367 to 834.
                Quad(d, art.soft.get(), {180.5f, 600.25f + 3.1f * static_cast<float>(f)}, {150.3f, 197.7f},
                     0.3f + 0.05f * static_cast<float>(f), {255, 200, 180, 190});
                Quad(d, art.sharp.get(), {120.25f, 300.75f}, {60.5f, 90.25f}, -0.7f, {255, 255, 255, 255});
            }},
        // Axis-aligned and scaled to fractional sizes and places: SDL's scaled blits, tinted
        // and not, blended and opaque.
        DeviceCase{
            "ScaledRectangles", 2,
            [](RenderDevice& d, const Art& art, int f) {
                const float k = static_cast<float>(f);
                Quad(d, art.soft.get(), {170.5f, 640.3f + k}, {133.7f, 300.2f}, 0, {255, 255, 255, 255});
                // The half height grows by 1 with the frame, from 41.3 to 42.3, so the scale
                // changes and not just the position.
                Quad(d, art.soft.get(), {200.25f, 333.6f}, {90.4f, 41.3f + k}, 0, {120, 255, 200, 170});
                Quad(d, art.sharp.get(), {100.6f, 900.1f}, {77.7f, 123.45f}, 0, {255, 255, 255, 255});
                Quad(d, art.sharp.get(), {260.3f, 1000.9f}, {51.1f, 88.8f}, 0, {200, 180, 255, 255});
            }},
        // Vertex colours only: a gradient blended over the rest.
        DeviceCase{"ColouredTriangles", 2,
                   [](RenderDevice& d, const Art&, int f) {
                       // Moves the first vertex from y 100.25 to 105.75, which changes its
                       // fraction as well as its row.
                       const float k = static_cast<float>(f) * 5.5f;
                       const std::vector<DrawVertex> v = {{10.5f, 100.25f + k, {255, 0, 0, 255}, 0, 0},
                                                          {350.2f, 300.5f, {0, 255, 0, 128}, 0, 0},
                                                          {40.75f, 1200.6f, {0, 0, 255, 200}, 0, 0},
                                                          {300, 900, {250, 250, 250, 60}, 0, 0}};
                       // Both triangles contain the edge from vertex 1 to vertex 2, and their
                       // translucent colours would reveal a pixel on it that was blended
                       // differently.
                       const int indices[6] = {0, 1, 2, 1, 3, 2};
                       d.Draw(nullptr, v, indices);
                   }},
        // A clip crossing stripes, an area cleared, then no clip.
        DeviceCase{"Clipped", 2,
                   [](RenderDevice& d, const Art& art, int f) {
                       // Frame 0 keeps rows 500 to 832 and frame 1 rows 507 to 839, so the clip's
                       // edges move against the stripes.
                       const PixelRect clip{40, 500 + f * 7, 250, 333};
                       d.SetClip(&clip);
                       Quad(d, art.soft.get(), {180, 640}, {170.2f, 260.1f}, 0.4f, {255, 230, 230, 220});
                       Quad(d, art.sharp.get(), {150.5f, 700.5f}, {140.3f, 120.7f}, 0, {255, 255, 255, 255});
                       // The cleared area and the last quad lie outside the clip, so they would
                       // not appear while it was set.
                       d.SetClip(nullptr);
                       d.Clear({0.7f, 0.2f, 0.3f, 1}, {20, 100 + f * 3, 100, 57});
                       Quad(d, art.soft.get(), {300, 1100}, {40, 100}, 0.1f, {255, 255, 255, 200});
                   }},
        // A layer with an opaque backdrop: filled, copied, drawn again inside the boxes a
        // change under later parts reaches, and with a late change drawn over the copy.
        DeviceCase{"CachedLayer", 9,
                   [](RenderDevice& d, const Art& art, int f) {
                       // The layer has the same id in every frame, so the device can find what it
                       // kept from the frame before.
                       d.BeginLayer(7);
                       Backdrop(d, {20, 30, 50, 255});
                       // Frames 0 to 2 are alike, frames 3 to 5 shift the quad by 7.5, 15 and
                       // 22.5, and frame 6 puts it back, which is a change once more.
                       const float moved = f >= 3 && f < 6 ? 7.5f * static_cast<float>(f - 2) : 0.0f;
                       Quad(d, art.soft.get(), {150.5f + moved, 500.25f - moved}, {100.2f, 70.3f}, 0.2f,
                            {255, 255, 255, 230});
                       // Six opaque tiles between y 505 and 556 overlap the moving quad and come
                       // after it, so a change beneath them must leave them on top.
                       for (int k = 0; k < 6; ++k)
                           Quad(d, art.sharp.get(), {30.0f + 60.0f * static_cast<float>(k), 530.5f},
                                {25.5f, 25.5f}, 0, {255, 255, 255, 255});
                       // From frame 7 on only the green tint changes, from 255 to 100, in a part
                       // drawn last and far below the others.
                       Quad(d, art.soft.get(), {180, 1100}, {120.5f, 60.25f}, 0,
                            {255, static_cast<std::uint8_t>(f >= 7 ? 100 : 255), 255, 255});
                       d.EndLayer();
                       // Lies outside the layer and is translucent, so it must be blended anew
                       // over the layer in each frame.
                       Quad(d, art.soft.get(), {90.5f, 200.5f}, {50, 50}, 0.5f, {255, 255, 255, 180});
                   }}),
    [](const ::testing::TestParamInfo<DeviceCase>& info) { return std::string(info.param.name); });

// Text through a canvas (glyphs from the font's texture, the canvas cached as a layer), with
// its texts changing, drawn by the screen's device with one band and with several.
TEST(BandsDrawTextTest, TextFramesEqualTheOneRendererFrames) {
    // Builds the screen, the canvas and its children afresh for each band count, so nothing cached
    // by the first run reaches the second.
    auto run = [](int bands) {
        std::vector<std::vector<Color32>> frames;
        testing_support::ScreenDriver driver(kWidth, kHeight);
        RenderDevice* device = RenderSystem::device();
        if (device == nullptr) return frames;
        device->SetBands(bands);
        if (device->bands() != bands) return frames;
        GameObject* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        auto child = [&](const char* name, Vector2 at, Vector2 size) {
            GameObject* go = GameObject::Create(name, canvas->transform());
            auto* rect = go->AddComponent<RectTransform>();
            rect->SetSizeDelta(size);
            rect->SetAnchoredPosition(at);
            return go;
        };
        GameObject* back = child("Background", {0, 0}, {0, 0});
        // With a size delta of zero, anchors from corner to corner stretch the image over the
        // whole canvas, so each pixel has an opaque base.
        back->GetComponent<RectTransform>()->SetAnchors({0, 0}, {1, 1});
        back->AddComponent<Image>()->SetColor({0.1f, 0.12f, 0.2f, 1});
        Text* big = child("Big", {0.5f, 100.25f}, {340, 200})->AddComponent<Text>();
        big->SetFontSize(96);
        big->SetAlignment(TextAlignmentOptions::Center);
        Text* small = child("Small", {-20.5f, -300.5f}, {300, 400})->AddComponent<Text>();
        small->SetFontSize(30);
        small->SetColor({1, 0.8f, 0.3f, 0.85f});
        const char* texts[] = {"1250", "COMBO x3", "98 765"};
        // Four frames over three texts: frame 3 shows 1250 again, while the small text differs
        // each time with levels 0, 17, 34 and 51.
        for (int f = 0; f < 4; ++f) {
            big->SetText(texts[f % 3]);
            small->SetText(std::string("Level ") + std::to_string(f * 17) + "\nBest 40 960\nCoins 1 234");
            // The texts are set before the frame is driven, so the pixels read next show them.
            driver.Frame();
            std::vector<Color32> pixels;
            device->ReadPixels({0, 0, device->width(), device->height()}, pixels);
            frames.push_back(std::move(pixels));
        }
        // Removed while the driver still exists, so that the next run doesn't draw this canvas as
        // well.
        DestroyImmediate(canvas);
        return frames;
    };
    const auto one = run(1);
    const auto banded = run(kBands);
    if (banded.empty()) GTEST_SKIP() << "fewer than " << kBands << " cores";
    ASSERT_EQ(one.size(), 4u);
    ASSERT_EQ(banded.size(), one.size());
    // Compared as a plain bool, since a mismatch would otherwise try to print frames of 460800
    // pixels.
    for (std::size_t f = 0; f < one.size(); ++f) EXPECT_TRUE(banded[f] == one[f]) << "frame " << f;
    // If the texts left the picture unchanged, a device that kept showing its first frame would
    // pass the comparison.
    EXPECT_FALSE(one[0] == one[1]) << "the texts change the picture";
}

}  // namespace
