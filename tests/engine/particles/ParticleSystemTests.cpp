// Particle simulation on a driven clock: bursts and rates over a duration, lifetimes,
// speeds, colour over life, stop and play with children, and the particle cap.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/TemplateProperties.h"
#include "engine/particles/ParticleSystem.h"
#include "tests/support/FramePump.h"

namespace {

using engine::Color;
using engine::GameObject;
using engine::ParticleShape;
using engine::ParticleSystem;

class ParticleSystemTest : public ::testing::Test {
  protected:
    // A fixed seed makes the random draws, and so the results, the same on each run.
    void SetUp() override { engine::Random::Seed(7); }

    // Gives a short system that tests adjust afterwards: ten particles at time 0, emission for 0.2
    // s, lives of 0.5 s. Settings may be changed freely until Play(), since nothing has been
    // emitted by then.
    ParticleSystem* Make(const char* name = "Fireworks", engine::Transform* parent = nullptr) {
        auto* ps = GameObject::Create(name, parent)->AddComponent<ParticleSystem>();
        auto& s = ps->settings();
        s.duration = 0.2f;
        s.startLifetime = 0.5f;
        s.startSpeed = 0;
        s.bursts = {{0, 10}};
        return ps;
    }

    testing_support::FramePump pump;
};

TEST_F(ParticleSystemTest, ABurstEmitsAtOnceAndDiesAfterItsLifetime) {
    ParticleSystem* ps = Make();
    EXPECT_TRUE(ps->isStopped());
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 0);  // emission runs in the system's update
    pump.Frame();
    EXPECT_EQ(ps->particleCount(), 10);
    // A frame is 1/60 s here, so 1 + 28 frames make 29/60, about 0.483 s: past the 0.2 s of
    // emission but just short of the 0.5 s life. The single frame further down is the thirtieth
    // and reaches it.
    pump.Frames(28);
    EXPECT_EQ(ps->particleCount(), 10);
    EXPECT_FALSE(ps->isEmitting());  // the 0.2 s duration is over
    EXPECT_TRUE(ps->isPlaying());    // until the last particle is gone
    pump.Frame();                    // 0.5 s after the burst
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_TRUE(ps->isStopped());
}

TEST_F(ParticleSystemTest, ARateEmitsSteadilyOverTheDurationAndLoopsWhenAsked) {
    struct Case {
        bool looping;
        int after05, after1, after2;
    };
    // At 10 a second, 30 frames (0.5 s) give 5 particles and 60 frames give 10. After 120 frames a
    // looping system has run its 1 s duration twice and reaches 20, while the other stays at 10.
    for (const Case c : {Case{false, 5, 10, 10}, Case{true, 5, 10, 20}}) {
        ParticleSystem* ps = Make();
        auto& s = ps->settings();
        s.bursts.clear();
        s.duration = 1;
        s.looping = c.looping;
        s.rateOverTime = 10;
        // Longer than the 2 s the test runs, so no particle dies and the count equals the number
        // emitted.
        s.startLifetime = 5;
        ps->Play();
        pump.Frames(30);
        EXPECT_EQ(ps->particleCount(), c.after05) << "looping " << c.looping;
        pump.Frames(30);
        EXPECT_EQ(ps->particleCount(), c.after1) << "looping " << c.looping;
        pump.Frames(60);
        EXPECT_EQ(ps->particleCount(), c.after2) << "looping " << c.looping;
        // Each case makes a system of its own, so this one is destroyed and a frame is run before
        // the next case starts.
        engine::Destroy(ps->gameObject());
        pump.Frame();
    }
}

TEST_F(ParticleSystemTest, ParticlesMoveAtTheirSpeedAndChangeColourOverTheirLife) {
    ParticleSystem* ps = Make();
    auto& s = ps->settings();
    s.bursts = {{0, 1}};
    s.shape = ParticleShape::Cone;
    s.coneAngle = 0;  // straight up
    s.startSpeed = 2;
    s.startLifetime = 1;
    s.startColor = {1, 1, 1, 1};
    // Key times are fractions of the particle's life, and the white start colour leaves the
    // gradient's own values as the expected result.
    s.colorOverLifetime.keys = {{0, {1, 1, 1, 1}}, {1, {1, 0, 0, 0}}};
    ps->Play();
    // 15 frames are 0.25 s, so at speed 2 the particle has risen 0.5 units. The count is asserted
    // first because the next step indexes the list.
    pump.Frames(15);
    ASSERT_EQ(ps->particleCount(), 1);
    const auto& p = ps->particles()[0];
    EXPECT_NEAR(p.age, 0.25f, 1e-4);
    EXPECT_NEAR(p.position.y, 0.5f, 1e-4);
    EXPECT_NEAR(p.position.x, 0, 1e-5);
    pump.Frames(15);
    // Fetched again instead of reusing p, which refers into a list that the system has updated
    // since. At 0.5 s of a 1 s life, green and alpha are halfway from 1 to 0, while red is 1 at
    // both keys.
    const auto& q = ps->particles()[0];
    EXPECT_NEAR(q.color.r, 1, 1e-4);
    EXPECT_NEAR(q.color.g, 0.5f, 1e-3);
    EXPECT_NEAR(q.color.a, 0.5f, 1e-3);
}

TEST_F(ParticleSystemTest, StartValuesAreDrawnBetweenTheirBoundsAndTheCapHolds) {
    ParticleSystem* ps = Make();
    auto& s = ps->settings();
    // The burst asks for more than the cap of 30 set below, so 20 of the 50 must be dropped.
    s.bursts = {{0, 50}};
    s.maxParticles = 30;
    s.startLifetime = {0.5f, 1.0f};
    s.startSize = {2, 3};
    s.startSpeed = {1, 4};
    s.shapeRadius = 0;
    ps->Play();
    // Far shorter than the smallest lifetime of 0.5 s, so no particle can have died before the
    // count is checked.
    pump.Frame(0.01);
    ASSERT_EQ(ps->particleCount(), 30);
    // The bounds checks alone would pass if each draw gave the same number; this flag shows that
    // the sizes really vary.
    bool sizesDiffer = false;
    for (const auto& p : ps->particles()) {
        EXPECT_GE(p.lifetime, 0.5f);
        EXPECT_LE(p.lifetime, 1.0f);
        EXPECT_GE(p.size, 2);
        EXPECT_LE(p.size, 3);
        const float speed = p.velocity.magnitude();
        // Speed is computed back from the velocity vector, so it gets a little slack for rounding;
        // lifetime and size are stored values and need none.
        EXPECT_GE(speed, 1 - 1e-4);
        EXPECT_LE(speed, 4 + 1e-4);
        sizesDiffer |= p.size != ps->particles()[0].size;
    }
    EXPECT_TRUE(sizesDiffer);
}

TEST_F(ParticleSystemTest, StopAndPlayReachTheChildSystems) {
    ParticleSystem* parent = Make("Fireworks");
    ParticleSystem* child = Make("Sparks", parent->transform());
    parent->Play();
    EXPECT_TRUE(child->isPlaying());
    pump.Frame();
    EXPECT_EQ(child->particleCount(), 10);

    // A stopped system's particles live out their life.
    parent->Stop();
    // An explicit stop ends isPlaying() at once, even with particles alive. When the duration
    // simply runs out, it stays true until the last particle dies.
    EXPECT_FALSE(parent->isPlaying());
    EXPECT_FALSE(child->isEmitting());
    // With the first frame this makes 11 frames, about 0.18 s, so the old burst is well within its
    // 0.5 s life here and through the two frames that follow.
    pump.Frames(10);
    EXPECT_EQ(parent->particleCount(), 10);

    // Playing again starts a new burst while the old one finishes.
    parent->Play();
    pump.Frame();
    EXPECT_EQ(parent->particleCount(), 20);
    EXPECT_EQ(child->particleCount(), 20);
    parent->Play();  // already playing: no new burst
    pump.Frame();
    EXPECT_EQ(parent->particleCount(), 20);

    // The false argument leaves the children out: the parent drops its particles at once, while
    // the child keeps its 20.
    parent->Stop(false, engine::ParticleStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(parent->particleCount(), 0);
    EXPECT_EQ(child->particleCount(), 20);
    child->Clear();
    EXPECT_EQ(child->particleCount(), 0);
}

TEST_F(ParticleSystemTest, SettingsComeFromTemplateProperties) {
    // A two-number list sets a range's min and max, while a single number such as startSpeed is
    // also accepted. Colours may be hex text or a list of components, and the colour keys are
    // given here in reverse time order.
    engine::TemplateJson json = {{"duration", 2},
                                 {"looping", true},
                                 {"startLifetime", {0.5, 0.75}},
                                 {"startSpeed", 3},
                                 {"startColor", "#FF000080"},
                                 {"shape", "circle"},
                                 {"bursts", {{{"time", 0.5}, {"count", 4}}}},
                                 {"colorOverLifetime",
                                  {{{"time", 1}, {"color", engine::TemplateJson::array({0, 0, 1, 0})}},
                                   {{"time", 0}, {"color", "#FFFFFF"}}}}};
    engine::TemplateProperties properties(json, "Fx", "ParticleSystem", {});
    ParticleSystem* ps = Make();
    // Make() has already filled in settings, so the checks also show that the properties replace
    // them: the burst list ends with one entry, not with the default burst plus this one.
    ps->ReadProperties(properties);
    const auto& s = ps->settings();
    EXPECT_FLOAT_EQ(s.duration, 2);
    EXPECT_TRUE(s.looping);
    EXPECT_FLOAT_EQ(s.startLifetime.min, 0.5f);
    EXPECT_FLOAT_EQ(s.startLifetime.max, 0.75f);
    EXPECT_FLOAT_EQ(s.startSpeed.min, 3);
    EXPECT_EQ(s.shape, ParticleShape::Circle);
    // Hex 80 is 128 of 255, about 0.502, hence the tolerance.
    EXPECT_NEAR(s.startColor.a, 0.5f, 0.01f);
    ASSERT_EQ(s.bursts.size(), 1u);
    EXPECT_EQ(s.bursts[0].count, 4);
    ASSERT_EQ(s.colorOverLifetime.keys.size(), 2u);
    EXPECT_EQ(s.colorOverLifetime.keys[0].time, 0);  // sorted
    // Halfway between white and {0, 0, 1, 0}. The alpha of 0.5 also shows that a six-digit colour
    // counts as fully opaque.
    EXPECT_EQ(s.colorOverLifetime.Evaluate(0.5f), (Color{0.5f, 0.5f, 1, 0.5f}));
}

}  // namespace
