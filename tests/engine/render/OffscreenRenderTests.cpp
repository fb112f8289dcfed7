// The offscreen renderer: meshes drawn by cameras with their materials, culling masks,
// clip rectangles, render textures read back, and screen capture.
#include <gtest/gtest.h>

#include <span>
#include <tuple>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ScreenCapture.h"
#include "tests/support/ScreenDriver.h"

using namespace engine;
using testing_support::ScreenDriver;

namespace {

// Draws small scenes on a 100 x 100 screen and compares pixels read back with expected colours.
// The fixture's camera makes world x and y equal pixel x and y, so a square's place tells which
// pixels it covers. Tests build squares, change layers, materials or textures, and then render, by
// driver.Frame() or a camera's own Render(), before they read. Colours may differ by 3 per
// channel, and alpha is not compared, which leaves room for rounding such as 0.5 * 255 = 127.5.
bool Close(Color32 a, Color32 b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

// A 100 x 100 screen looked at by an orthographic camera one world unit per pixel.
class OffscreenRenderTest : public ::testing::Test {
  protected:
    // The driver member is built before this body runs, so the 100 x 100 screen is set up when the
    // camera is made. Half the height is 50 units, so the view spans 0 to 100 both ways around
    // (50, 50).
    OffscreenRenderTest() {
        GameObject* go = GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition({50, 50, -10});
        camera = go->AddComponent<Camera>();
        camera->SetOrthographicSize(50);
        camera->SetBackgroundColor({0, 0, 0.5f, 1});
    }

    // A square of `size` centred at (x, y) in the given colour and order.
    MeshRenderer* Square(const char* name, float x, float y, float size, Color color, int order = 0) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition({x, y, 0});
        auto mesh = std::make_shared<Mesh>();
        float h = size / 2;
        // Corners run clockwise from the lower left as the camera sees them, and the two triangles
        // share the diagonal from 0 to 2. Texture coordinates set later must follow this corner
        // order.
        mesh->SetVertices({{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}});
        mesh->SetTriangles({0, 1, 2, 2, 3, 0}, 0);
        go->AddComponent<MeshFilter>()->SetSharedMesh(mesh);
        auto* renderer = go->AddComponent<MeshRenderer>();
        // A separate material for each square lets a test change one without touching the others.
        auto material = std::make_shared<Material>("Sprites/Default");
        material->SetColor(color);
        renderer->SetSharedMaterial(material);
        renderer->SetSortingOrder(order);
        return renderer;
    }

    ScreenDriver driver{100, 100};
    Camera* camera = nullptr;
};

TEST_F(OffscreenRenderTest, DrawsMeshesInSortingOrderOverTheClearColour) {
    // Top covers x 20 to 60 and Bottom 40 to 80, so x 50 lies in both. Top is made first, so
    // drawing in creation order would leave green there and fail.
    Square("Top", 40, 50, 40, Color::red(), 2);
    Square("Bottom", 60, 50, 40, Color::green(), 1);
    driver.Frame();
    EXPECT_TRUE(Close(driver.Pixel(5, 5), {0, 0, 128, 255})) << "the camera's clear colour";
    EXPECT_TRUE(Close(driver.Pixel(30, 50), {255, 0, 0, 255}));
    EXPECT_TRUE(Close(driver.Pixel(50, 50), {255, 0, 0, 255})) << "order 2 over order 1";
    EXPECT_TRUE(Close(driver.Pixel(75, 50), {0, 255, 0, 255}));
    EXPECT_GT(RenderSystem::framesRendered(), 0u);
}

TEST_F(OffscreenRenderTest, TheCullingMaskHidesLayersAndTheClipRectCuts) {
    MeshRenderer* hidden = Square("Hidden", 50, 50, 40, Color::red());
    hidden->gameObject()->SetLayer(8);
    // Clears just bit 8, the hidden square's layer, so the other layers stay visible.
    camera->SetCullingMask(LayerMask{~(1u << 8)});
    driver.Frame();
    EXPECT_TRUE(Close(driver.Pixel(50, 50), {0, 0, 128, 255}));

    camera->SetCullingMask(LayerMask{0xFFFFFFFFu});
    auto material = hidden->material();  // its own copy
    EXPECT_EQ(material->GetName(), "Sprites/Default (Instance)");
    // The rectangle is given as left, bottom, right, top. The square covers x 30 to 70, so x 40
    // stays and x 60 is cut at 50; read as a width, 50 would reach to 80 and keep it.
    material->SetVector("_ClipRect", {30, 30, 50, 70});
    material->SetFloat("_UseClipRect", 1);
    driver.Frame();
    EXPECT_TRUE(Close(driver.Pixel(40, 50), {255, 0, 0, 255}));
    EXPECT_TRUE(Close(driver.Pixel(60, 50), {0, 0, 128, 255})) << "right of the clip rect";
}

TEST_F(OffscreenRenderTest, ARenderTextureCameraIsReadBackIntoATexture) {
    Square("Thing", 50, 50, 10, Color::white());
    GameObject* go = GameObject::Create("Capture Camera");
    go->transform()->SetPosition({50, 50, -10});
    auto* rtCamera = go->AddComponent<Camera>();
    // 20 units over 64 pixels is 3.2 pixels a unit, so the 10-unit square covers pixels 16 to 48:
    // row 32 is inside it and row 62 outside.
    rtCamera->SetOrthographicSize(10);  // the square fills the middle half of a 64 x 64 target
    rtCamera->SetBackgroundColor(Color::black());
    rtCamera->SetEnabled(false);  // renders only on request
    auto target = RenderTexture::GetTemporary(64, 64, 16);
    rtCamera->SetTargetTexture(target);
    rtCamera->Render();
    // ReadPixels takes its pixels from the active render texture, so the target is made active
    // first, and deactivated again before it is released.
    RenderTexture::SetActive(target.get());
    Texture2D copy(64, 64);
    ASSERT_TRUE(copy.ReadPixels({0, 0, 64, 64}, 0, 0));
    copy.Apply();
    RenderTexture::SetActive(nullptr);
    RenderTexture::ReleaseTemporary(target);
    EXPECT_TRUE(Close(copy.GetPixel32(32, 32), {255, 255, 255, 255}));
    EXPECT_TRUE(Close(copy.GetPixel32(32, 62), {0, 0, 0, 255})) << "outside the square";
}

TEST_F(OffscreenRenderTest, CapturesTheLastFrameAndFollowsTheScreenSize) {
    Square("Thing", 50, 50, 20, Color::white());
    driver.Frame();
    auto shot = ScreenCapture::CaptureScreenshotAsTexture();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), 100);
    EXPECT_TRUE(Close(shot->GetPixel32(50, 50), {255, 255, 255, 255}));
    EXPECT_FALSE(driver.CapturePng("render_offscreen.png").empty());
    driver.Resize(60, 80);
    driver.Frame();
    ASSERT_NE(RenderSystem::device(), nullptr);
    EXPECT_EQ(RenderSystem::device()->width(), 60);
    EXPECT_EQ(ScreenCapture::CaptureScreenshotAsTexture()->height(), 80);
}

// A texture that can make its pixels again gives them up once drawn and still reads them;
// one written by hand keeps its pixels.
TEST_F(OffscreenRenderTest, OnlyATextureWithAPixelSourceDropsItsPixelsAfterUpload) {
    const Color32 green{0, 200, 0, 255}, red{200, 0, 0, 255};
    int painted = 0;
    auto sourced = std::make_shared<Texture2D>(4, 4);
    sourced->SetPixelSource([&](std::span<Color32> pixels, int, int) {
        ++painted;
        for (Color32& c : pixels) c = green;
    });
    auto written = std::make_shared<Texture2D>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) written->SetPixel32(x, y, red);
    written->Apply();
    EXPECT_FALSE(sourced->pixelsResident()) << "nothing painted before it is needed";
    EXPECT_EQ(painted, 0);

    for (auto [name, x, texture] : {std::tuple{"Sourced", 30.0f, sourced}, std::tuple{"Written", 70.0f, written}}) {
        MeshRenderer* square = Square(name, x, 50, 20, Color::white());
        square->sharedMaterial()->SetMainTexture(texture);
        // Matches the corner order in Square, which gives its mesh no texture coordinates.
        square->gameObject()->GetComponent<MeshFilter>()->sharedMesh()->SetUVs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    }
    driver.Frame();
    EXPECT_TRUE(Close(driver.Pixel(30, 50), green));
    EXPECT_TRUE(Close(driver.Pixel(70, 50), red));
    EXPECT_EQ(painted, 1);
    EXPECT_FALSE(sourced->pixelsResident()) << "the device holds them";
    EXPECT_TRUE(written->pixelsResident()) << "nothing could make them again";

    // Read back: made again, the same pixels, and kept while nothing uploads them.
    EXPECT_EQ(sourced->GetPixel32(1, 2), green);
    EXPECT_EQ(painted, 2);
    EXPECT_TRUE(sourced->pixelsResident());
    driver.Frame();
    EXPECT_EQ(painted, 2) << "an unchanged texture is not uploaded again";
    EXPECT_TRUE(Close(driver.Pixel(30, 50), green));

    // A write ends the source: the pixels stay after the next upload.
    sourced->SetPixel32(0, 0, red);
    sourced->Apply();
    EXPECT_FALSE(sourced->hasPixelSource());
    driver.Frame();
    EXPECT_TRUE(sourced->pixelsResident());
    // Painting again from the old source would have turned this pixel green.
    EXPECT_EQ(sourced->GetPixel32(0, 0), red);
}

TEST(HeadlessRenderTest, WithoutARendererThereIsNothingToCapture) {
    // This test has no fixture, so it closes the renderer itself in case an earlier test in the
    // process left one open.
    RenderSystem::Close();
    EXPECT_EQ(ScreenCapture::CaptureScreenshotAsTexture(), nullptr);
    Texture2D texture(4, 4);
    EXPECT_FALSE(texture.ReadPixels({0, 0, 4, 4}, 0, 0));
}

}  // namespace
