// The additive scene change: the progress ramp, held activation, stalling at time scale 0,
// and one completion a frame after the old scene's unload.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "navigation/periphery/EngineSceneManager.h"
#include "tests/navigation/NavigationTestSupport.h"

using Navlor::EngineSceneManager;
using TivraModule::TivraConstants;

namespace {

class Observer : public Navlor::IChangeScene {
  public:
    std::vector<float> updates;
    std::vector<int> completions;  // frame counts
    void OnChangeSceneUpdate(float progress) override { updates.push_back(progress); }
    void OnChangeSceneComplete() override { completions.push_back(engine::Time::frameCount()); }
};

class EngineSceneManagerTest : public nav_test::NavigationTest {
  protected:
    EngineSceneManagerTest() {
        engine::SceneManager::RegisterScene("PeriphOld", [](engine::Scene&) {});
        engine::SceneManager::RegisterScene("PeriphNew", [](engine::Scene&) {});
        engine::SceneManager::LoadScene("PeriphOld");
        token = engine::SceneManager::sceneUnloaded().Add([this](engine::Scene& scene) {
            unloadedAt.push_back({scene.name(), engine::Time::frameCount()});
        });
    }
    ~EngineSceneManagerTest() override { engine::Time::SetTimeScale(1.0); }
    void Step(int frames) { driver.Frames(frames, 0.1); }

    struct Unload {
        std::string scene;
        int frame;
    };
    std::vector<Unload> unloadedAt;
    engine::EventToken token;
    Observer observer;
};

TEST_F(EngineSceneManagerTest, RampsToOneOverTwoSecondsThenActivatesUnloadsAndCompletesOnce) {
    engine::Task<std::int32_t> change = EngineSceneManager::Change("PeriphNew", &observer);
    EXPECT_TRUE(Logged("CurrentScene: PeriphOld"));
    Step(40);
    ASSERT_TRUE(change.IsCompleted());
    EXPECT_EQ(change.Result(), TivraConstants::Success);
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "PeriphNew");
    EXPECT_EQ(engine::SceneManager::GetSceneByName("PeriphOld"), nullptr);
    EXPECT_TRUE(Logged("CleanUp: PeriphOld"));

    // The load climbs 0, 0.3, 0.6 and then holds at 0.9 (frames of 0.1 s): below 0.9 the
    // ramp is scaled by the load progress (and restarts when it has caught up with a load
    // at 0), from 0.9 on it is the ramp alone. Activation is allowed at the first 1 and the
    // engine finishes it a frame later, so 1 is reported twice.
    std::vector<float> expected = {0.0f, 0.3f * 0.05f, 0.6f * 0.1f};
    for (int k = 3; k <= 20; ++k) expected.push_back(0.05f * static_cast<float>(k));
    expected.push_back(1.0f);
    ASSERT_EQ(observer.updates.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(observer.updates[i], expected[i], 1e-4f) << i;
    EXPECT_EQ(observer.updates[20], 1.0f);

    ASSERT_EQ(unloadedAt.size(), 1u);
    EXPECT_EQ(unloadedAt[0].scene, "PeriphOld");
    ASSERT_EQ(observer.completions.size(), 1u);
    EXPECT_EQ(observer.completions[0], unloadedAt[0].frame + 2);
    Step(5);
    EXPECT_EQ(observer.completions.size(), 1u);
}

TEST_F(EngineSceneManagerTest, AStoppedClockHoldsTheActivationUntilItRunsAgain) {
    engine::Task<std::int32_t> change = EngineSceneManager::Change("PeriphNew", &observer);
    Step(5);
    engine::Time::SetTimeScale(0.0);
    std::size_t before = observer.updates.size();
    float last = observer.updates.back();
    Step(60);
    EXPECT_FALSE(change.IsCompleted());
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "PeriphOld");
    EXPECT_EQ(observer.updates.size(), before + 60);
    EXPECT_FLOAT_EQ(observer.updates.back(), last);
    engine::Time::SetTimeScale(1.0);
    Step(40);
    ASSERT_TRUE(change.IsCompleted());
    EXPECT_EQ(change.Result(), TivraConstants::Success);
    EXPECT_EQ(observer.completions.size(), 1u);
}

TEST_F(EngineSceneManagerTest, UnknownSceneAndMissingObserverFailWithoutActivating) {
    engine::Task<std::int32_t> unknown = EngineSceneManager::Change("NoSuchScene", &observer);
    ASSERT_TRUE(unknown.IsCompleted());
    EXPECT_EQ(unknown.Result(), TivraConstants::Fail);

    engine::Task<std::int32_t> blind = EngineSceneManager::Change("PeriphNew", nullptr);
    Step(40);
    ASSERT_TRUE(blind.IsCompleted());
    EXPECT_EQ(blind.Result(), TivraConstants::Fail);
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "changeScene is null"));
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "PeriphOld");
    EXPECT_TRUE(observer.updates.empty());
}

}  // namespace
