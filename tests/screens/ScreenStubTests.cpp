// The pooled screen stubs handed out from the packaged templates: each calls back after its
// time in scaled game time, also when it went back to the pool or was destroyed first;
// the fireworks restart their particles and tint their material.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Material.h"
#include "engine/ui/RectTransform.h"
#include "platform/configuration/Configuration.h"
#include "presentation/pool/Pool.h"
#include "screens/BandLucky7.h"
#include "screens/DailyRewardPopupHandler.h"
#include "screens/Fireworks.h"
#include "screens/PopCombo.h"
#include "screens/PopScore.h"
#include "screens/ScreensModule.h"
#include "tests/support/FramePump.h"

namespace {

using TivraModule::Pool;
using TivraModule::PoolManager;
using Config = TivraModule::ConfigurationSystem::Configuration;

class ScreenStubTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        Config::ResetForTests();
        Screens::ScreensModule::Install();
        PoolManager::SetSettingOverride(std::make_shared<TivraModule::PoolSetting>());
    }
    void TearDown() override {
        for (PoolManager* manager : engine::FindObjectsOfType<PoolManager>(true)) {
            engine::DestroyImmediate(manager->gameObject());
        }
        PoolManager::SetSettingOverride(nullptr);
        engine::Time::SetTimeScale(1);
        Config::ResetForTests();
    }

    testing_support::FramePump pump_;
};

// Starts the stub named by the template on a fresh pooled object; the callback counts.
struct StubCase {
    const char* templateName;
    double delay;
    double expectedWait;  // seconds of scaled time until the callback
    std::function<void(engine::GameObject&, double delay, std::function<void()>)> start;
};

std::vector<StubCase> Cases() {
    return {
        {"PopScore", 0.25, 1.25,
         [](engine::GameObject& go, double d, std::function<void()> cb) {
             go.GetComponent<Screens::PopScore>()->Do(d, 120, std::move(cb));
         }},
        {"PopCombo", 0.0, 0.5,
         [](engine::GameObject& go, double d, std::function<void()> cb) {
             go.GetComponent<Screens::PopCombo>()->Do(d, 3, std::move(cb));
         }},
        {"PopCombo", 0.4, 0.9,
         [](engine::GameObject& go, double d, std::function<void()> cb) {
             go.GetComponent<Screens::PopCombo>()->Do(d, 2, std::move(cb));
         }},
        // The band does not read its delay.
        {"BandLucky7", 5.0, 1.0,
         [](engine::GameObject& go, double d, std::function<void()> cb) {
             go.GetComponent<Screens::BandLucky7>()->Do(d, std::move(cb));
         }},
    };
}

TEST_F(ScreenStubTest, EachStubCallsBackAfterItsTimeInScaledTime) {
    for (double scale : {1.0, 0.5}) {
        for (const StubCase& c : Cases()) {
            SCOPED_TRACE(std::string(c.templateName) + " delay " + std::to_string(c.delay) + " scale " +
                         std::to_string(scale));
            engine::Time::SetTimeScale(scale);
            engine::GameObject* go = Pool::GetItem(c.templateName);
            ASSERT_NE(go, nullptr);
            auto* stub = go->GetComponent<Screens::TimedStub>();
            ASSERT_NE(stub, nullptr);
            // Placed on the canvas like the screens they stand for.
            EXPECT_NE(go->GetComponent<engine::RectTransform>(), nullptr);
            int calls = 0;
            c.start(*go, c.delay, [&calls] { ++calls; });
            EXPECT_EQ(stub->pendingCount(), 1);
            const double real = c.expectedWait / scale;
            pump_.Seconds(real - 0.05);
            EXPECT_EQ(calls, 0);
            pump_.Seconds(0.1);
            EXPECT_EQ(calls, 1);
            EXPECT_EQ(stub->pendingCount(), 0);
            pump_.Seconds(1.0);
            EXPECT_EQ(calls, 1);
            Pool::Abandon(go);
            pump_.Frame();
        }
    }
}

TEST_F(ScreenStubTest, CallbackStillFiresWhenTheStubLeftFirst) {
    for (const StubCase& c : Cases()) {
        SCOPED_TRACE(c.templateName);
        engine::GameObject* first = Pool::GetItem(c.templateName);
        std::vector<std::string> order;
        c.start(*first, c.delay, [&order] { order.push_back("first"); });
        Pool::Abandon(first);
        pump_.Frames(2);
        // The same object handed out again for a second effect.
        engine::GameObject* again = Pool::GetItem(c.templateName);
        EXPECT_EQ(again, first);
        c.start(*again, c.delay, [&order] { order.push_back("second"); });
        // And one destroyed outright before its time.
        engine::GameObject* doomed = Pool::GetItem(c.templateName);
        c.start(*doomed, c.delay, [&order] { order.push_back("destroyed"); });
        engine::DestroyImmediate(doomed);

        pump_.Seconds(c.expectedWait + 0.1);
        const std::vector<std::string> expected = {"first", "second", "destroyed"};
        EXPECT_EQ(order, expected);
        Pool::Abandon(again);
        pump_.Frame();
    }
}

TEST_F(ScreenStubTest, PopScoreShowsThePlusTextInItsColour) {
    auto* pop = Pool::GetItem<Screens::PopScore>("PopScore");
    ASSERT_NE(pop, nullptr);
    pop->SetTextColor(engine::Color::red());
    pop->Do(0, 2147483647, {});  // no callback is fine
    EXPECT_EQ(pop->text(), "+2147483647");
    EXPECT_EQ(pop->textColor().r, 1.0f);
    EXPECT_EQ(pop->textColor().g, 0.0f);
    pump_.Seconds(1.1);
    EXPECT_EQ(pop->completedCount(), 1);
}

void ExpectColor(engine::Color actual, engine::Color expected) {
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}

TEST_F(ScreenStubTest, FireworksRestartTheirParticlesAndTintTheMaterial) {
    auto* fireworks = Pool::GetItem<Screens::Fireworks>("Fireworks");
    ASSERT_NE(fireworks, nullptr);
    engine::ParticleSystem* system = fireworks->particleSystem();
    ASSERT_NE(system, nullptr);
    EXPECT_FALSE(system->isPlaying());

    fireworks->Play();
    EXPECT_TRUE(system->isPlaying());
    pump_.Seconds(0.3);
    const int inFlight = system->particleCount();
    EXPECT_GT(inFlight, 0);
    EXPECT_GT(system->time(), 0.2);
    // Playing again starts over: old particles are gone, the burst comes again.
    fireworks->Play();
    EXPECT_LT(system->time(), 0.01);
    pump_.Frame();
    EXPECT_EQ(system->particleCount(), inFlight);
    EXPECT_EQ(fireworks->playCount(), 2);

    const engine::Color tint{0.2f, 0.4f, 0.6f, 0.8f};
    fireworks->SetColor(tint);
    auto* renderer = fireworks->GetComponent<engine::ParticleSystemRenderer>();
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->material(), nullptr);
    ExpectColor(renderer->material()->GetColor("_TintColor"), tint);
    ExpectColor(fireworks->lastColor(), tint);
}

TEST_F(ScreenStubTest, FireworksWithoutAMaterialKeepTheColourForLater) {
    auto* fireworks = Pool::GetItem<Screens::Fireworks>("Fireworks");
    ASSERT_NE(fireworks, nullptr);
    auto* renderer = fireworks->GetComponent<engine::ParticleSystemRenderer>();
    renderer->SetSharedMaterial(nullptr);
    renderer->SetMaterial(nullptr);

    fireworks->SetColor(engine::Color::white());
    EXPECT_TRUE(fireworks->hasColor());
    ExpectColor(fireworks->lastColor(), engine::Color::white());
    EXPECT_EQ(renderer->material(), nullptr);

    renderer->SetSharedMaterial(std::make_shared<engine::Material>("Particles/Additive"));
    fireworks->Play();
    ExpectColor(renderer->material()->GetColor("_TintColor"), engine::Color::white());

    // A bare object with no particle system at all: nothing to do, nothing breaks.
    engine::GameObject* bare = engine::GameObject::Create("Bare");
    auto* lone = bare->AddComponent<Screens::Fireworks>();
    lone->SetColor(engine::Color::green());
    lone->Play();
    EXPECT_EQ(lone->particleSystem(), nullptr);
    EXPECT_EQ(lone->playCount(), 1);
}

// The attendance coins the reminders read: 50 per day of the window, nothing outside it.
TEST(DailyRewardCoinTest, EachDayOfTheWindowPaysFiftyMoreAndOthersNothing) {
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 50}, {1, 100}, {5, 300},       {6, 350},
                                                           {7, 0},  {-1, 0},  {INT32_MAX, 0}, {INT32_MIN, 0}};
    for (const auto& [day, coins] : cases)
        EXPECT_EQ(Screens::DailyRewardPopupHandler::GetRewardCoin(day), coins) << day;
}

}  // namespace
