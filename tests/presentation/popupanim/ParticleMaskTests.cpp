// The particle mask: the mask's world rectangle reaches the particle material, and an
// offscreen frame shows the particles cut to it.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/Color32.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/widgets/RectMask2D.h"
#include "presentation/popupanim/ParticleMask.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/ScreenDriver.h"

using engine::Color32;
using engine::GameObject;

namespace {

class ParticleMaskTest : public ::testing::Test {
  protected:
    ParticleMaskTest() {
        GameObject* eye = GameObject::Create("Eye");
        eye->SetTag("MainCamera");
        eye->transform()->SetPosition({0, 0, -10});
        auto* camera = eye->AddComponent<engine::Camera>();
        camera->SetOrthographicSize(5);  // 20 pixels a unit on 200 x 200
        camera->SetBackgroundColor(engine::Color{0.12f, 0.14f, 0.22f, 1});
    }
    // A 4 x 6 mask centred on the origin: (-2, -3) to (2, 3) in the world.
    GameObject* MakeMask() {
        GameObject* area = GameObject::Create("MaskArea");
        auto* rect = area->AddComponent<engine::RectTransform>();
        rect->SetSizeDelta({4, 6});
        area->AddComponent<engine::RectMask2D>();
        return area;
    }
    // One big particle, 8 units wide, on the origin.
    GameObject* MakeSparkle(GameObject* parent) {
        GameObject* fx = GameObject::Create("Sparkle", parent->transform());
        auto* system = fx->AddComponent<engine::ParticleSystem>();
        fx->AddComponent<engine::ParticleSystemRenderer>();
        auto& s = system->settings();
        s.startSpeed = 0;
        s.startSize = 8;
        s.startLifetime = 5;
        s.startColor = engine::Color{1.0f, 0.78f, 0.25f, 1};
        s.bursts = {{0, 1}};
        system->Play();
        return fx;
    }
    bool Lit(int x, int y) const {
        const Color32 c = driver.Pixel(x, y);
        return c.r > 150;
    }

    testing_support::ScreenDriver driver{200, 200};
    testing_support::CapturingConsole console;
};

TEST_F(ParticleMaskTest, TheMasksWorldRectangleClipsTheParticles) {
    GameObject* area = MakeMask();
    GameObject* fx = MakeSparkle(area);
    driver.Frame();
    // Unclipped, the particle covers 4 units either way: 20 to 180 pixels.
    EXPECT_TRUE(Lit(100 + 60, 100));
    EXPECT_TRUE(Lit(100, 100 + 70));

    auto* mask = fx->AddComponent<TivraModule::ParticleMask>();
    auto material = fx->GetComponent<engine::ParticleSystemRenderer>()->material();
    ASSERT_EQ(mask->ClipMaterial(), material) << "the renderer's own material";
    const engine::Vector4 clip = material->GetVector("_ClipRect");
    EXPECT_FLOAT_EQ(clip.x, -2.0f);
    EXPECT_FLOAT_EQ(clip.y, -3.0f);
    EXPECT_FLOAT_EQ(clip.z, 2.0f);
    EXPECT_FLOAT_EQ(clip.w, 3.0f);
    EXPECT_FLOAT_EQ(material->GetFloat("_UseClipRect"), 1.0f);

    driver.Frame();
    driver.CapturePng("particle_mask_clip.png");
    EXPECT_TRUE(Lit(100 + 30, 100));   // 1.5 units right: inside
    EXPECT_FALSE(Lit(100 + 50, 100));  // 2.5 units right: cut
    EXPECT_TRUE(Lit(100, 100 + 50));   // 2.5 units up: inside
    EXPECT_FALSE(Lit(100, 100 + 70));  // 3.5 units up: cut
    EXPECT_FALSE(Lit(100 - 50, 100 - 70));

    // A moved mask is followed once SetClip runs again.
    area->transform()->SetPosition({1, 0, 0});
    mask->SetClip();
    EXPECT_FLOAT_EQ(material->GetVector("_ClipRect").x, -1.0f);
    EXPECT_FLOAT_EQ(material->GetVector("_ClipRect").z, 3.0f);
}

TEST_F(ParticleMaskTest, WithoutAMaskAboveItCannotClip) {
    GameObject* loose = GameObject::Create("Loose");
    loose->AddComponent<engine::RectTransform>();
    GameObject* fx = MakeSparkle(loose);
    auto* mask = fx->AddComponent<TivraModule::ParticleMask>();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->Mask(), nullptr);
    EXPECT_FALSE(
        fx->GetComponent<engine::ParticleSystemRenderer>()->material()->HasProperty("_UseClipRect") &&
        fx->GetComponent<engine::ParticleSystemRenderer>()->material()->GetFloat("_UseClipRect") == 1.0f);
    EXPECT_TRUE(console.Contains("ParticleMask: no RectMask2D above"));
}

}  // namespace
