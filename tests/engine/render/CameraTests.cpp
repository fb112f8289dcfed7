// Cameras: conversions between world, viewport and screen points, and which camera is main.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/render/Camera.h"
#include "tests/support/FramePump.h"

using namespace engine;

namespace {

// Checks an orthographic camera's point conversions and its choice as main against numbers worked
// out by hand. The fixture fixes the screen at 400 x 800 and puts a tagged camera at (10, 20,
// -10), so a unit is 100 pixels and the expected values follow from that. The screen size is
// static state, which the destructor resets for later tests.
class CameraTest : public ::testing::Test {
  protected:
    CameraTest() {
        Screen::SetSize(400, 800);
        GameObject* go = GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        go->transform()->SetPosition({10, 20, -10});
        camera = go->AddComponent<Camera>();
        camera->SetOrthographicSize(4);  // 8 units tall, 4 wide on a 1:2 screen
    }
    ~CameraTest() override { Screen::ResetForTests(); }
    testing_support::FramePump pump;
    Camera* camera = nullptr;
};

struct PointCase {
    Vector3 world;
    Vector3 screen;
};

TEST_F(CameraTest, MapsWorldPointsToScreenPixelsAndBack) {
    EXPECT_FLOAT_EQ(camera->aspect(), 0.5f);
    // Offsets count from the centre (200, 400): x 11 is 200 + 100 = 300 and y 19 is 400 - 100 =
    // 300. Screen z is the depth from the camera, so world z 5 gives 5 + 10 = 15.
    const PointCase cases[] = {
        {{10, 20, 0}, {200, 400, 10}},  // the centre
        {{8, 16, 0}, {0, 0, 10}},       // lower-left corner of the view
        {{12, 24, 5}, {400, 800, 15}},  // upper-right, farther away
        {{11, 19, 0}, {300, 300, 10}},
    };
    for (const PointCase& c : cases) {
        Vector3 s = camera->WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
        EXPECT_NEAR(s.z, c.screen.z, 1e-3f);
        Vector3 w = camera->ScreenToWorldPoint(c.screen);
        EXPECT_NEAR(w.x, c.world.x, 1e-3f);
        EXPECT_NEAR(w.y, c.world.y, 1e-3f);
        EXPECT_NEAR(w.z, c.world.z, 1e-3f);
    }
    Vector3 v = camera->WorldToViewportPoint({12, 16, 0});
    EXPECT_NEAR(v.x, 1, 1e-4f);
    EXPECT_NEAR(v.y, 0, 1e-4f);
    Ray ray = camera->ScreenPointToRay({200, 400, 0});
    EXPECT_NEAR(ray.direction.z, 1, 1e-5f);
    EXPECT_NEAR(ray.origin.x, 10, 1e-4f);
}

TEST_F(CameraTest, AViewportRectNarrowsThePixelRect) {
    // The right half starts at pixel 200 and is 200 wide, so the aspect is 200 / 800 and the
    // camera's own centre lands at 200 + 100 = 300.
    camera->SetRect({0.5f, 0, 0.5f, 1});
    EXPECT_EQ(camera->pixelWidth(), 200);
    EXPECT_FLOAT_EQ(camera->aspect(), 0.25f);
    Vector3 s = camera->WorldToScreenPoint({10, 20, 0});
    EXPECT_NEAR(s.x, 300, 1e-3f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCamera) {
    EXPECT_EQ(Camera::main(), camera);
    GameObject* other = GameObject::Create("Other");
    auto* second = other->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), camera) << "untagged";
    EXPECT_EQ(Camera::allCamerasCount(), 2);
    other->SetTag("MainCamera");
    camera->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    // The second camera is still enabled itself, but its inactive object rules it out, and the
    // first was disabled above.
    other->SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

}  // namespace
