// Particles on an offscreen frame: drawn where they are while they live, in their colour
// times the renderer material's "_TintColor".
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "tests/support/FramePump.h"

namespace {

using engine::Color32;
using engine::GameObject;

class ParticleRenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(engine::RenderSystem::OpenOffscreen(100, 100));
        GameObject* eye = GameObject::Create("Camera");
        eye->transform()->SetPosition({0, 0, -10});
        auto* camera = eye->AddComponent<engine::Camera>();
        camera->SetOrthographicSize(5);  // 10 pixels a unit
        camera->SetBackgroundColor(engine::Color::black());

        GameObject* fx = GameObject::Create("Fireworks");
        fx->transform()->SetPosition({-2, 0, 0});
        system = fx->AddComponent<engine::ParticleSystem>();
        renderer = fx->AddComponent<engine::ParticleSystemRenderer>();
        auto& s = system->settings();
        s.startSpeed = 0;
        s.startSize = 2;  // 20 pixels
        s.startLifetime = 0.5f;
        s.bursts = {{0, 1}};
    }
    void TearDown() override { engine::RenderSystem::Close(); }

    Color32 Pixel(int x, int y) {
        std::vector<Color32> out;
        EXPECT_TRUE(engine::RenderSystem::device()->ReadPixels({x, y, 1, 1}, out));
        return out.empty() ? Color32{} : out[0];
    }

    testing_support::FramePump pump;
    engine::ParticleSystem* system = nullptr;
    engine::ParticleSystemRenderer* renderer = nullptr;
};

TEST_F(ParticleRenderTest, AFrameShowsTheLivingParticlesInTheirTint) {
    pump.Frame();
    EXPECT_EQ(Pixel(30, 50), (Color32{0, 0, 0, 255}));  // not played yet

    system->Play();
    pump.Frame();
    // Particles/Additive's default tint is the neutral grey: white stays white.
    EXPECT_EQ(Pixel(30, 50), (Color32{255, 255, 255, 255}));
    EXPECT_EQ(Pixel(45, 50), (Color32{0, 0, 0, 255}));  // beyond the sprite's half size

    renderer->material()->SetColor("_TintColor", {0.5f, 0, 0, 0.5f});
    pump.Frame();
    EXPECT_EQ(Pixel(30, 50), (Color32{255, 0, 0, 255}));

    pump.Frames(28);  // 0.5 s after the burst
    EXPECT_EQ(system->particleCount(), 0);
    EXPECT_EQ(Pixel(30, 50), (Color32{0, 0, 0, 255}));
}

}  // namespace
