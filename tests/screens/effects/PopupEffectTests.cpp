// The pooled pop-ups, the band and the fireworks from their packaged templates, under the
// driven clock: what each shows when, that every caller hears its completion once (also
// when the object went back to the pool or was destroyed first), and what a second start
// does to a running one.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/tasks/Task.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/configuration/Configuration.h"
#include "presentation/cache/CacheHelpers.h"
#include "presentation/cache/CacheLists.h"
#include "presentation/effects/BandLucky7.h"
#include "presentation/effects/EffectSprites.h"
#include "presentation/effects/Fireworks.h"
#include "presentation/effects/PopCoin.h"
#include "presentation/effects/PopCombo.h"
#include "presentation/effects/PopScore.h"
#include "presentation/pool/Pool.h"
#include "presentation/pool/PoolManager.h"
#include "presentation/pool/PoolSetting.h"
#include "screens/ScreensModule.h"
#include "screens/kit/KitSprites.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using TivraModule::Pool;
using TivraModule::PoolManager;
using Config = TivraModule::ConfigurationSystem::Configuration;

// Runs the pooled effects from their templates and checks their look and their completions against
// game time. Setup points the resources at the assets, installs in-memory preferences and the
// screens module, and gives the pool a setting of its own. A test takes an item from the Pool,
// starts it with a callback, and moves the clock with pump_ or RunTo to chosen moments. Items go
// back through Pool::Abandon, and teardown destroys the pool managers so that the next test starts
// with an empty pool.
class PopupEffectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
        // Preferences live in memory, so a test neither reads nor leaves stored values.
        engine::PlayerPrefs::Install(std::make_unique<engine::MemoryPrefsStore>());
        Screens::ScreensModule::Install();
        PoolManager::SetSettingOverride(std::make_shared<TivraModule::PoolSetting>());
    }
    void TearDown() override {
        // Tweens go first, so none is left working on an object destroyed below. The managers are
        // searched with inactive ones included, and destroying them takes their pools along.
        engine::Tweens::KillAll();
        for (auto* go : objects_) engine::DestroyImmediate(go);
        for (PoolManager* manager : engine::FindObjectsOfType<PoolManager>(true))
            engine::DestroyImmediate(manager->gameObject());
        PoolManager::SetSettingOverride(nullptr);
        engine::Time::SetTimeScale(1);
    }
    // A sprite cache holding only the named sprites of the effects' art.
    static void CacheOnly(const std::vector<std::string>& names) {
        // The cache knows nothing but the given names, so a test can make an effect miss its
        // sprite by leaving the name out.
        auto list = std::make_shared<TivraModule::SpriteCacheScriptable>();
        list->name = "EffectsTest";
        for (const auto& n : names) list->sprites.push_back(Screens::EffectSprites::Get(n));
        TivraModule::SpriteCacheHelper::InitializeManually({list});
    }
    // Frames of 1/60 s until `seconds` of game time passed since `start`.
    void RunTo(double start, double seconds) {
        while (engine::Time::time() - start < seconds - 1e-6) pump_.Frame();
    }
    // The transform must be a RectTransform; the cast yields null for a plain one, and the call
    // would then go through a null pointer.
    static engine::Vector2 Anchored(engine::Transform* t) {
        return dynamic_cast<engine::RectTransform*>(t)->anchoredPosition();
    }

    testing_support::FramePump pump_;
    std::vector<engine::GameObject*> objects_;
};

TEST_F(PopupEffectTest, TheScoreRisesAHundredUnitsAndFadesOutInItsLastThreeTenths) {
    // The delay has no effect.
    for (double delay : {0.0, 5.0}) {
        SCOPED_TRACE(delay);
        auto* pop = Pool::GetItem<Screens::PopScore>("PopScore");
        ASSERT_NE(pop, nullptr);
        auto* rect = dynamic_cast<engine::RectTransform*>(pop->transform());
        // A start away from the origin shows that the rise is relative: 40 goes to 140, while x
        // stays at 30.
        rect->SetAnchoredPosition({30, 40});
        pop->SetTextColor({0.2f, 0.6f, 1.0f, 1});
        int calls = 0;
        const double start = engine::Time::time();
        pop->Do(delay, 120, [&calls] { ++calls; });
        EXPECT_EQ(pop->text->text(), "+120");
        struct Step {
            double at;
            float y;      // anchored height
            float alpha;  // of the text; < 0: between 0 and 1
            int calls;
        };
        // 0.69 s is just before the fade starts at 0.7 s, and 0.98 s just before the end. The rows
        // between have alpha -1, which asks only that the text be partly faded. The 2.0 s row
        // shows that the callback does not come a second time.
        const std::vector<Step> steps = {{0.5, -1, 1, 0},   {0.69, -1, 1, 0}, {0.8, -1, -1, 0},
                                         {0.98, -1, -1, 0}, {1.0, 140, 0, 1}, {2.0, 140, 0, 1}};
        for (const Step& s : steps) {
            RunTo(start, s.at);
            SCOPED_TRACE(s.at);
            if (s.y >= 0) {
                EXPECT_NEAR(Anchored(rect).y, s.y, 0.01f);
            } else {
                // 90 is half of the way from 40 to 140, and it is already passed at 0.5 s.
                EXPECT_GT(Anchored(rect).y, 90.0f);  // exponential-out: most of the rise is early
            }
            const engine::Color c = pop->text->color();
            if (s.alpha >= 0) {
                EXPECT_NEAR(c.a, s.alpha, 1e-3f);
            } else {
                EXPECT_GT(c.a, 0.0f);
                EXPECT_LT(c.a, 1.0f);
            }
            EXPECT_NEAR(c.b, 1.0f, 1e-4f);  // the fade keeps the colour
            EXPECT_EQ(calls, s.calls);
        }
        EXPECT_NEAR(Anchored(rect).x, 30, 1e-4f);
        // Returned before the second round, so that round must start afresh from the pool, opaque
        // again after the fade to 0.
        Pool::Abandon(pop->gameObject());
        pump_.Frame();
    }
}

TEST_F(PopupEffectTest, TheComboBadgeEntersHoldsAndLeavesInOnePointOneSeconds) {
    CacheOnly({"2c", "3c"});
    auto* pop = Pool::GetItem<Screens::PopCombo>("PopCombo");
    ASSERT_NE(pop, nullptr);
    int calls = 0;
    const double start = engine::Time::time();
    // The badge is named one above the combo passed in: 1 shows "2c", and 3 would show "4c".
    pop->Do(0, 1, [&calls] { ++calls; });
    ASSERT_TRUE(pop->image);
    ASSERT_TRUE(pop->image->sprite());
    EXPECT_EQ(pop->image->sprite()->GetName(), "2c");
    EXPECT_TRUE(pop->image->enabled());
    engine::Transform* image = pop->image->transform();
    struct Step {
        double at;
        float x;  // -1000: leaving
        float scaleY;
        int calls;
    };
    // The badge slides in from 550 and unfolds by 0.2 s, holds until 0.9 s, then leaves to -550
    // and folds flat by 1.1 s. 1.083 s is frame 65, one before the end, where the callback must
    // not have come yet; the -1 there leaves the height unchecked.
    const std::vector<Step> steps = {{0, 550, 0, 0}, {0.2, 0, 1, 0},        {0.5, 0, 1, 0},
                                     {0.9, 0, 1, 0}, {1.083, -1000, -1, 0}, {1.1, -550, 0, 1}};
    for (const Step& s : steps) {
        RunTo(start, s.at);
        SCOPED_TRACE(s.at);
        if (s.x < -999) {
            EXPECT_LT(Anchored(image).x, -400.0f);  // exponential-out: nearly gone
        } else {
            EXPECT_NEAR(Anchored(image).x, s.x, 0.5f);
        }
        if (s.scaleY >= 0) {
            EXPECT_NEAR(image->localScale().y, s.scaleY, 1e-3f);
        }
        EXPECT_NEAR(Anchored(image).y, 0, 1e-4f);
        EXPECT_EQ(calls, s.calls);
    }
    EXPECT_NEAR(image->localScale().x, 2, 1e-3f);
}

TEST_F(PopupEffectTest, ASecondComboOnTheSameItemDropsTheFirstWithoutItsCallback) {
    CacheOnly({"2c", "3c", "4c"});
    auto* pop = Pool::GetItem<Screens::PopCombo>("PopCombo");
    std::vector<std::string> calls;
    pop->Do(0, 1, [&calls] { calls.push_back("first"); });
    pump_.Seconds(0.5);
    // The clock for the second combo starts here, half a second into the first, which would
    // otherwise have ended at 1.1 s.
    const double start = engine::Time::time();
    pop->Do(0.25, 3, [&calls] { calls.push_back("second"); });
    EXPECT_EQ(pop->image->sprite()->GetName(), "4c");
    // A reused item starts flat, at the right.
    EXPECT_NEAR(pop->image->transform()->localScale().y, 0, 1e-6f);
    EXPECT_NEAR(Anchored(pop->image->transform()).x, 550, 1e-4f);
    RunTo(start, 0.25);
    EXPECT_NEAR(Anchored(pop->image->transform()).x, 550, 1e-4f);  // still waiting its delay
    // With its delay of 0.25 s the second combo ends at 0.25 + 1.1 = 1.35 s, so it is silent at
    // 1.3 s and done at 1.36 s. By then the first would long have called back had it not been
    // dropped.
    RunTo(start, 1.3);
    EXPECT_TRUE(calls.empty());
    RunTo(start, 1.36);
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
    // A further second rules out a late call from the first and a repeated one from the second.
    pump_.Seconds(1.0);
    EXPECT_EQ(calls, std::vector<std::string>{"second"});
}

TEST_F(PopupEffectTest, AComboWithoutABadgeLogsTheMissAndStillCallsBack) {
    CacheOnly({"2c"});
    testing_support::CapturingConsole console;
    auto* pop = Pool::GetItem<Screens::PopCombo>("PopCombo");
    int calls = 0;
    // 10 asks for "11c", which is not in the cache. The largest 32-bit value asks for
    // "2147483648c", so the one has to be added in a wider type or it would overflow.
    for (std::int32_t combo : {10, 2147483647}) {
        SCOPED_TRACE(combo);
        calls = 0;
        pop->Do(0, combo, [&calls] { ++calls; });
        EXPECT_EQ(pop->image->sprite(), nullptr);
        EXPECT_FALSE(pop->image->enabled());  // nothing drawn rather than a bare box
        // Just past the normal 1.1 s: a missing badge must neither hold back the callback nor lose
        // it.
        pump_.Seconds(1.15);
        EXPECT_EQ(calls, 1);
    }
    EXPECT_TRUE(console.Contains("11c"));
    EXPECT_TRUE(console.Contains("2147483648c"));
}

TEST_F(PopupEffectTest, BandsShowTheThreeWordsInTurnAndAnotherBandEndsARunningOne) {
    CacheOnly({Screens::EffectSprites::Marvelous, Screens::EffectSprites::Super,
               Screens::EffectSprites::Incredible});
    auto* band = Pool::GetItem<Screens::BandLucky7>("BandLucky7");
    ASSERT_NE(band, nullptr);
    ASSERT_TRUE(band->words);
    std::vector<std::string> shown;
    int calls = 0;
    // The first band plays to its end. The others are started back to back with no frame between,
    // so each new start meets a band that is still running.
    for (int i = 0; i < 4; ++i) {
        const double start = engine::Time::time();
        band->Do(3.0, [&calls] { ++calls; });  // the delay is not read
        shown.push_back(band->wordsImage->sprite()->GetName());
        EXPECT_NEAR(band->transform()->localScale().y, 0, 1e-6f);
        // A restarted band begins flat with its words off to the right, whatever state the last
        // one was in.
        EXPECT_NEAR(Anchored(band->words.Get()).x, 960, 1e-4f);
        if (i > 0) continue;
        struct Step {
            double at;
            float bandScale;
            float wordsX;  // NAN: moving
        };
        // The band opens by 0.1 s, the words come in by 0.6 s, hold until 0.8 s and are out at
        // -960 by 1.3 s; the band closes by 1.4 s, and that is when the callback comes.
        const std::vector<Step> steps = {
            {0.1, 1, 960}, {0.6, 1, 0}, {0.8, 1, 0}, {1.3, 1, -960}, {1.4, 0, -960}};
        for (const Step& s : steps) {
            RunTo(start, s.at);
            SCOPED_TRACE(s.at);
            EXPECT_NEAR(band->transform()->localScale().y, s.bandScale, 1e-3f);
            EXPECT_NEAR(Anchored(band->words.Get()).x, s.wordsX, 0.5f);
            EXPECT_EQ(calls, s.at < 1.4 ? 0 : 1);
        }
    }
    const std::vector<std::string> expected = {"band_marvelous", "band_super", "band_incredible",
                                               "band_marvelous"};
    // The fourth start comes round to the first word again. The turn moves on at each start, not
    // at each finished band.
    EXPECT_EQ(shown, expected);
    // The last three were each ended at once by the next, without their callbacks.
    EXPECT_EQ(calls, 1);
    pump_.Seconds(1.45);
    // The fourth band had no successor, so it runs its 1.4 s and adds the second call.
    EXPECT_EQ(calls, 2);
    EXPECT_NEAR(band->transform()->localScale().y, 0, 1e-3f);
}

// Every caller hears its completion once: at its end, when its object went back to the
// pool first, or when it was destroyed first.
TEST_F(PopupEffectTest, EveryEffectCallsBackOnceHoweverItsObjectLeaves) {
    // Do takes different arguments in each effect. The start function hides that, so one test body
    // can serve all three; seconds is the effect's full length.
    struct Case {
        const char* templateName;
        double seconds;
        std::function<void(engine::GameObject&, std::function<void()>)> start;
    };
    const std::vector<Case> cases = {
        {"PopScore", 1.0,
         [](engine::GameObject& go, std::function<void()> cb) {
             go.GetComponent<Screens::PopScore>()->Do(0, 7, std::move(cb));
         }},
        {"PopCombo", 1.1,
         [](engine::GameObject& go, std::function<void()> cb) {
             go.GetComponent<Screens::PopCombo>()->Do(0, 2, std::move(cb));
         }},
        {"BandLucky7", 1.4,
         [](engine::GameObject& go, std::function<void()> cb) {
             go.GetComponent<Screens::BandLucky7>()->Do(0, std::move(cb));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateName);
        // Names are recorded instead of counted, so the order shows who was called as well as how
        // often.
        std::vector<std::string> order;
        engine::GameObject* finishes = Pool::GetItem(c.templateName);
        c.start(*finishes, [&order] { order.push_back("finishes"); });
        engine::GameObject* pooled = Pool::GetItem(c.templateName);
        c.start(*pooled, [&order] { order.push_back("pooled"); });
        engine::GameObject* destroyed = Pool::GetItem(c.templateName);
        c.start(*destroyed, [&order] { order.push_back("destroyed"); });
        pump_.Seconds(0.3);
        Pool::Abandon(pooled);
        engine::DestroyImmediate(destroyed);
        // No frame has passed since the two objects left, so their callbacks must have come from
        // the return and the destruction themselves.
        EXPECT_EQ(order, (std::vector<std::string>{"pooled", "destroyed"}));
        // This brings the clock to 0.05 s before the effect's end, and the next step to 0.05 s
        // after it. For PopScore that is 0.95 s and 1.05 s.
        pump_.Seconds(c.seconds - 0.3 - 0.05);
        EXPECT_EQ(order.size(), 2u);
        pump_.Seconds(0.1);
        EXPECT_EQ(order, (std::vector<std::string>{"pooled", "destroyed", "finishes"}));
        // The pooled one is handed out again clean.
        pump_.Frames(2);
        engine::GameObject* again = Pool::GetItem(c.templateName);
        // The first item is still out and the third is destroyed, so the returned one is what the
        // pool has to give.
        EXPECT_EQ(again, pooled);
        c.start(*again, [&order] { order.push_back("again"); });
        pump_.Seconds(c.seconds + 0.05);
        EXPECT_EQ(order.back(), "again");
        // Four calls for four starts: the new run of the reused item did not bring its earlier
        // callback back.
        EXPECT_EQ(order.size(), 4u);
        Pool::Abandon(finishes);
        Pool::Abandon(again);
        pump_.Frames(2);
    }
}

TEST_F(PopupEffectTest, EffectsStandStillWhileGameTimeIsStoppedAndFailSafelyWithoutTheirParts) {
    auto* pop = Pool::GetItem<Screens::PopScore>("PopScore");
    int calls = 0;
    pop->Do(0, 5, [&calls] { ++calls; });
    pump_.Seconds(0.3);
    // 0.3 s into the rise, the height the text must keep while time stands still.
    const float y = Anchored(pop->transform()).y;
    engine::Time::SetTimeScale(0);
    pump_.Seconds(3.0);
    EXPECT_EQ(calls, 0);
    EXPECT_NEAR(Anchored(pop->transform()).y, y, 1e-5f);
    engine::Time::SetTimeScale(1);
    // Together with the 0.3 s before the stop this makes 1.05 s, past the effect's 1.0 s. The
    // three seconds pumped at scale 0 count for nothing.
    pump_.Seconds(0.75);
    EXPECT_EQ(calls, 1);

    // Objects without their text, image or words: the failure is logged, nothing is shown,
    // and the callback still comes at the effect's end.
    testing_support::CapturingConsole console;
    engine::GameObject* bare = engine::GameObject::Create("Bare");
    objects_.push_back(bare);
    std::vector<std::string> done;
    // The three effects share one object, and none of them finds the parts it draws with.
    bare->AddComponent<Screens::PopScore>()->Do(0, 1, [&done] { done.push_back("score"); });
    bare->AddComponent<Screens::PopCombo>()->Do(0, 1, [&done] { done.push_back("combo"); });
    bare->AddComponent<Screens::BandLucky7>()->Do(0, [&done] { done.push_back("band"); });
    EXPECT_TRUE(console.Contains("PopScore"));
    EXPECT_TRUE(console.Contains("PopCombo.image"));
    EXPECT_TRUE(console.Contains("BandLucky7.words"));
    // 0.95 s is before the earliest end, and the next wait reaches 1.45 s, past the last. The ends
    // come at 1.0, 1.1 and 1.4 s, which fixes the order expected below.
    pump_.Seconds(0.95);
    EXPECT_TRUE(done.empty());
    pump_.Seconds(0.5);
    EXPECT_EQ(done, (std::vector<std::string>{"score", "combo", "band"}));
}

TEST_F(PopupEffectTest, ACoinGoesBackToThePoolOnePointOneSecondsAfterEachTakeOut) {
    // Registered before the first take-out, so the coin's sprite can be found when the template is
    // built.
    engine::SpriteLibrary::Register(Screens::Kit::KitSprites::Get(Screens::Kit::KitSprites::Coin));
    // The second round shows that the countdown starts anew when the same effect is taken out
    // again, not just when an object is first made.
    for (int use = 0; use < 2; ++use) {
        SCOPED_TRACE(use);
        engine::GameObject* coin = Pool::GetItem("PopCoin");
        ASSERT_NE(coin, nullptr);
        ASSERT_NE(coin->GetComponent<Screens::PopCoin>(), nullptr);
        // Nothing is called on the coin: taking it out is what starts the 1.1 s. It is still out
        // at 1.05 s and back by 1.15 s.
        pump_.Seconds(1.05);
        EXPECT_TRUE(Pool::IsOccupied(coin));
        pump_.Seconds(0.1);
        EXPECT_FALSE(Pool::IsOccupied(coin));
        EXPECT_FALSE(coin->activeSelf());
        pump_.Frames(2);
    }
}

TEST_F(PopupEffectTest, FireworksRestartTheBurstTintTheirOwnMaterialAndStopLater) {
    auto* fireworks = Pool::GetItem<Screens::Fireworks>("Fireworks");
    ASSERT_NE(fireworks, nullptr);
    engine::ParticleSystem* system = fireworks->particleSystem();
    ASSERT_NE(system, nullptr);
    // Taking the fireworks out must not set them off; that is left to Play.
    EXPECT_FALSE(system->isPlaying());
    auto* renderer = fireworks->GetComponent<engine::ParticleSystemRenderer>();
    ASSERT_NE(renderer, nullptr);
    // The spark art reached the renderer's own material.
    ASSERT_NE(renderer->material(), nullptr);
    EXPECT_NE(renderer->material()->mainTexture(), nullptr);

    fireworks->Play();
    EXPECT_TRUE(system->isPlaying());
    pump_.Seconds(0.3);
    const int inFlight = system->particleCount();
    EXPECT_GT(inFlight, 0);
    EXPECT_GT(system->time(), 0.2);
    // A new burst at once, while the last one's sparks live on.
    fireworks->Play();
    // The system's own time is back at its start, while the particle count below must exceed the
    // old one. A restart that cleared the sparks in flight would fail there.
    EXPECT_LT(system->time(), 0.01);
    pump_.Frame();
    EXPECT_GT(system->particleCount(), inFlight);
    EXPECT_EQ(fireworks->playCount(), 2);

    const engine::Color tint{1, 1, 1, 1};
    fireworks->SetColor({0.2f, 0.4f, 0.6f, 0.8f});
    // Two colours in a row: the later one must win, which the green and alpha read below tell
    // apart from the first.
    fireworks->SetColor(tint);
    const engine::Color got = renderer->material()->GetColor("_TintColor");
    EXPECT_FLOAT_EQ(got.g, 1.0f);
    EXPECT_FLOAT_EQ(got.a, 1.0f);
    // Only this renderer's copy: the shared material keeps its own tint.
    if (auto shared = renderer->sharedMaterial(); shared && shared != renderer->material()) {
        // 0.2 is the red of the first tint. Finding it here would mean SetColor had written to the
        // material that other renderers share.
        EXPECT_NE(shared->GetColor("_TintColor").r, 0.2f);
    }

    // A looping burst goes on until the reset stops it, 1100 ms of game time later.
    system->settings().looping = true;
    fireworks->Play();
    // The reset is started and not awaited; it goes on by itself while the pump runs frames.
    engine::Forget(fireworks->ResetAsync());
    pump_.Seconds(1.05);
    // Emission is checked, not playing, because sparks already in flight may outlive the stop.
    EXPECT_TRUE(system->isEmitting());
    pump_.Seconds(0.1);
    EXPECT_FALSE(system->isEmitting());
}

TEST_F(PopupEffectTest, FireworksWithoutAMaterialKeepTheColourForLater) {
    auto* fireworks = Pool::GetItem<Screens::Fireworks>("Fireworks");
    auto* renderer = fireworks->GetComponent<engine::ParticleSystemRenderer>();
    // Both the shared material and the renderer's own are taken away, so SetColor has nothing to
    // write to and can only remember the colour.
    renderer->SetSharedMaterial(nullptr);
    renderer->SetMaterial(nullptr);
    fireworks->SetColor(engine::Color::white());
    EXPECT_TRUE(fireworks->hasColor());
    // Remembering the colour must not create a material by the way.
    EXPECT_EQ(renderer->material(), nullptr);
    renderer->SetSharedMaterial(std::make_shared<engine::Material>("Particles/Additive"));
    // Play hands the remembered colour to the material that has arrived since; SetColor is not
    // called again.
    fireworks->Play();
    EXPECT_FLOAT_EQ(renderer->material()->GetColor("_TintColor").a, 1.0f);
    // A bare object with no particle system at all: nothing to do, nothing breaks.
    engine::GameObject* bare = engine::GameObject::Create("Bare");
    objects_.push_back(bare);
    auto* lone = bare->AddComponent<Screens::Fireworks>();
    lone->SetColor(engine::Color::green());
    lone->Play();
    lone->Stop();
    EXPECT_EQ(lone->particleSystem(), nullptr);
    // A Play without a particle system still counts, so the number tells how often it was asked
    // for, not how many bursts were seen.
    EXPECT_EQ(lone->playCount(), 1);
}

}  // namespace
