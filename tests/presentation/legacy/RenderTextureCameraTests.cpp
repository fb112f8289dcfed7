// RenderTextureCamera: switched off when made, one render into a texture on request (a
// pixel check), a render of the background only, and a failed fill that puts every
// render target back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/UiModule.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "presentation/legacy/LegacyWidgets.h"
#include "presentation/legacy/RenderTextureCamera.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/ScreenDriver.h"

namespace {

using engine::Color32;
using TivraModule::RenderTextureCamera;
using TivraModule::TivraConstants;

// Renders one white square over a red background and checks the result by reading pixels back. The
// fixture places the square at (50, 50), and Capture() aims a camera at it and adds the component
// under test. The pixel tests compare a point in the middle with one near a corner; Close() lets
// each channel differ by up to 3, so small rounding in the renderer does not matter. Other checks
// cover state a capture shares with the rest of the engine: the active render texture, the
// camera's target and its culling mask. Capture() must run before camera_ is used.
bool Close(Color32 a, Color32 b) {
    return std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3;
}

// White and red differ by 255 in green and in blue, so the tolerance of 3 in Close() cannot mix
// them up.
const Color32 kWhite{255, 255, 255, 255};
const Color32 kRed{255, 0, 0, 255};

class RenderTextureCameraTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Some tests look for warnings in the console, so the level is opened fully first.
        TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        // A white square of 10 units at (50, 50).
        engine::GameObject* square = engine::GameObject::Create("Square");
        square->transform()->SetPosition({50, 50, 0});
        auto mesh = std::make_shared<engine::Mesh>();
        // The corners run clockwise with x to the right and y up, and the two triangles share the
        // diagonal from corner 0 to corner 2.
        mesh->SetVertices({{-5, -5, 0}, {-5, 5, 0}, {5, 5, 0}, {5, -5, 0}});
        mesh->SetTriangles({0, 1, 2, 2, 3, 0}, 0);
        square->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
        auto material = std::make_shared<engine::Material>("Sprites/Default");
        material->SetColor(engine::Color::white());
        square->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
    }
    // Looks at the square from 20 x 10 units around it, over a red background.
    RenderTextureCamera* Capture(bool fullScreen = false) {
        engine::GameObject* go = engine::GameObject::Create("Capture");
        // The object stays inactive until the fields are set, so the component's start-up code
        // sees the final width, height and useFullScreen.
        go->SetActive(false);
        go->transform()->SetPosition({50, 50, -10});
        camera_ = go->AddComponent<engine::Camera>();
        // Size 5 is half the view height, so y runs from 45 to 55. At 64 x 32 the view is twice as
        // wide, x from 40 to 60, and the square fills the middle half: pixel (32, 16) lies on it
        // and pixel (3, 3), near x = 41, on the background.
        camera_->SetOrthographicSize(5);
        camera_->SetBackgroundColor(engine::Color::red());
        auto* capture = go->AddComponent<RenderTextureCamera>();
        capture->width = 64;
        capture->height = 32;
        capture->useFullScreen = fullScreen;
        go->SetActive(true);
        return capture;
    }

    testing_support::ScreenDriver driver_{100, 80};
    testing_support::CapturingConsole console_;
    // Set by Capture() and owned by its object.
    engine::Camera* camera_ = nullptr;
};

TEST_F(RenderTextureCameraTest, RendersItsCameraOnceIntoANewTexture) {
    RenderTextureCamera* capture = Capture();
    EXPECT_FALSE(camera_->enabled()) << "it renders only on request";
    auto texture = capture->BuildTexture2D();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 64);
    EXPECT_EQ(texture->height(), 32);
    EXPECT_TRUE(Close(texture->GetPixel32(32, 16), kWhite)) << "the square in the middle";
    EXPECT_TRUE(Close(texture->GetPixel32(3, 3), kRed)) << "the background around it";
    EXPECT_EQ(engine::RenderTexture::active(), nullptr);
    EXPECT_EQ(camera_->targetTexture(), nullptr);

    // This overload fills a texture the caller owns and answers with a status; the size matches
    // the capture's 64 x 32.
    engine::Texture2D given(64, 32);
    EXPECT_EQ(capture->BuildTexture2D(&given), TivraConstants::Success);
    EXPECT_TRUE(Close(given.GetPixel32(32, 16), kWhite));
}

TEST_F(RenderTextureCameraTest, ClearDrawsOnlyTheBackground) {
    RenderTextureCamera* capture = Capture();
    // Kept for comparison: a mask left changed by Clear() would make later captures lose objects.
    const engine::LayerMask mask = camera_->cullingMask();
    EXPECT_EQ(capture->Clear(), TivraConstants::Success);
    EXPECT_EQ(camera_->cullingMask().value, mask.value);
    // The released target comes back from the pool as it was drawn.
    auto target = engine::RenderTexture::GetTemporary(64, 32, 16);
    // ReadPixels reads from the active target, so the pooled one is made active first and let go
    // again before it is released.
    engine::RenderTexture::SetActive(target.get());
    engine::Texture2D read(64, 32);
    ASSERT_TRUE(read.ReadPixels({0, 0, 64, 32}, 0, 0));
    engine::RenderTexture::SetActive(nullptr);
    engine::RenderTexture::ReleaseTemporary(target);
    EXPECT_TRUE(Close(read.GetPixel32(32, 16), kRed)) << "no square";
    EXPECT_TRUE(Close(read.GetPixel32(3, 3), kRed));
}

TEST_F(RenderTextureCameraTest, AFillWithoutATextureFailsAndRestoresTheTargets) {
    RenderTextureCamera* capture = Capture();
    // The two targets are different objects, so restoring one in place of the other would show.
    auto ownTarget = std::make_shared<engine::RenderTexture>(8, 8);
    auto active = std::make_shared<engine::RenderTexture>(16, 16);
    camera_->SetTargetTexture(ownTarget);
    engine::RenderTexture::SetActive(active.get());
    EXPECT_EQ(capture->BuildTexture2D(nullptr), TivraConstants::Fail);
    EXPECT_TRUE(console_.Contains(engine::LogType::Warning, "there is no texture"));
    EXPECT_EQ(engine::RenderTexture::active(), active.get());
    EXPECT_EQ(camera_->targetTexture(), ownTarget);
    // SetActive takes a raw pointer, so it is cleared while the local `active` still owns the
    // texture.
    engine::RenderTexture::SetActive(nullptr);

    // The temporary target went back to the pool: the next render reuses it.
    auto texture = capture->BuildTexture2D();
    ASSERT_TRUE(texture);
    // The camera still has its own 8 x 8 target here, yet the capture has its full size and
    // content.
    EXPECT_TRUE(Close(texture->GetPixel32(32, 16), kWhite));
}

TEST_F(RenderTextureCameraTest, FullScreenTakesTheScreenSize) {
    RenderTextureCamera* capture = Capture(true);
    // Capture() asked for 64 x 32; with useFullScreen the start-up replaces this with the 100 x 80
    // of driver_.
    EXPECT_EQ(capture->width, 100);
    EXPECT_EQ(capture->height, 80);
    auto texture = capture->BuildTexture2D();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->width(), 100);

    // The width is changed after start-up, so the size has to be checked on each build: the answer
    // is null, with a warning.
    capture->width = 0;
    EXPECT_EQ(capture->BuildTexture2D(), nullptr);
    EXPECT_TRUE(console_.Contains(engine::LogType::Warning, "the size must be positive"));
}

TEST_F(RenderTextureCameraTest, TemplatesMakeItWithTheirSizes) {
    // The component types are registered before Instantiate, which has to find them by the names
    // in the template.
    engine::UiModule::Install();
    TivraModule::LegacyWidgets::RegisterTemplateTypes();
    engine::TemplateRegistry::RegisterTemplate("CaptureRig", R"({
        "name": "CaptureRig",
        "components": [
            {"type": "Camera", "properties": {"orthographicSize": 5}},
            {"type": "RenderTextureCamera", "properties": {"width": 32, "height": 16, "useMipMap": true}}
        ]})");
    engine::GameObject* rig = engine::Instantiate("CaptureRig");
    ASSERT_NE(rig, nullptr);
    auto* capture = rig->GetComponent<RenderTextureCamera>();
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->width, 32);
    EXPECT_EQ(capture->height, 16);
    EXPECT_TRUE(capture->useMipMap);
    // The template says nothing about the camera being enabled; the component beside it switched
    // it off.
    EXPECT_FALSE(rig->GetComponent<engine::Camera>()->enabled());
    auto texture = capture->BuildTexture2D();
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->height(), 16);
}

}  // namespace
