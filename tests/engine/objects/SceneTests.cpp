/*
 * Checks how scenes replace each other, load side by side and unload, and which objects outlive a
 * load. The fixture registers three scenes whose builders each make one root object with a
 * Recorder, and collects the builds, hook calls and scene events in lists. The tests then compare
 * those lists, so both the outcome and its order are covered. Loads asked for outside a frame
 * happen at once, while async loads and those asked for inside a frame need the FramePump to
 * finish.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "tests/engine/objects/ObjectTestSupport.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

using engine::GameObject;
using engine::LoadSceneMode;
using engine::Ref;
using engine::Scene;
using engine::SceneManager;
using objects_test::Log;
using objects_test::Recorder;

namespace {

// Names of the root objects in the order the scene gives them; children are not listed.
std::vector<std::string> RootNames(const Scene& scene) {
    std::vector<std::string> out;
    for (GameObject* go : scene.GetRootGameObjects()) out.push_back(go->GetName());
    return out;
}

class SceneTest : public ::testing::Test {
  protected:
    SceneTest() {
        for (std::string name : {"Menu", "Game", "Overlay"}) {
            // The name is captured by value because the builder runs long after the loop variable
            // is gone.
            SceneManager::RegisterScene(name, [this, name](Scene& scene) {
                built.push_back(name);
                auto* root = GameObject::Create(name + "Root");
                // Frame hooks are left out of the log, so its content does not depend on how many
                // frames a test pumps.
                root->AddComponent<Recorder>(&log, name)->recordFrames = false;
                // An object made inside a builder must belong to the scene being built, not to the
                // one that is active at that moment.
                EXPECT_EQ(root->scene(), &scene);
            });
        }
        SceneManager::sceneLoaded().Add([this](Scene& s, LoadSceneMode mode) {
            events.push_back("loaded " + s.name() +
                             (mode == LoadSceneMode::Single ? " single" : " additive"));
        });
        SceneManager::sceneUnloaded().Add([this](Scene& s) { events.push_back("unloaded " + s.name()); });
        SceneManager::activeSceneChanged().Add(
            [this](Scene& from, Scene& to) { events.push_back("active " + from.name() + ">" + to.name()); });
    }

    testing_support::FramePump pump;
    Log log;
    std::vector<std::string> built;
    std::vector<std::string> events;
};

TEST_F(SceneTest, ASingleLoadKeepsDontDestroyOnLoadAndHiddenObjectsAndDestroysTheRest) {
    ASSERT_TRUE(SceneManager::LoadFirstScene("Menu"));
    // Refs turn false when their object is destroyed, so they can be tested after the load where
    // raw pointers could not.
    Ref<GameObject> menuRoot = GameObject::Find("MenuRoot");
    Ref<GameObject> keeper = GameObject::Create("Keeper");
    GameObject::Create("KeeperChild", keeper->transform());
    engine::DontDestroyOnLoad(keeper.Get());
    Ref<GameObject> hidden = GameObject::Create("Hidden");
    hidden->SetHideFlags(engine::HideFlags::HideAndDontSave);
    // Neither the kept object nor the hidden one is listed as a root of the active scene any more.
    EXPECT_EQ(RootNames(SceneManager::GetActiveScene()), (std::vector<std::string>{"MenuRoot"}));
    // Drops the events of the first load, so that the list compared below holds only those of the
    // switch to Game.
    events.clear();

    ASSERT_TRUE(SceneManager::LoadScene("Game"));  // outside a frame: at once
    EXPECT_FALSE(menuRoot);
    EXPECT_NE(std::find(log.begin(), log.end(), "Menu.OnDestroy"), log.end());
    EXPECT_TRUE(keeper);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(keeper->scene(), &SceneManager::GetDontDestroyOnLoadScene());
    EXPECT_NE(GameObject::Find("KeeperChild"), nullptr);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Game");
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(RootNames(SceneManager::GetDontDestroyOnLoadScene()), (std::vector<std::string>{"Keeper"}));
    // The order matters to handlers: the old scene is reported gone first, then the active scene
    // changes, and the loaded event comes last.
    EXPECT_EQ(events, (std::vector<std::string>{"unloaded Menu", "active Menu>Game", "loaded Game single"}));

    ASSERT_TRUE(SceneManager::LoadScene("Menu"));
    EXPECT_TRUE(keeper) << "kept across every single load";
    EXPECT_TRUE(hidden);
}

TEST_F(SceneTest, AdditiveLoadAndUnloadOverFrames) {
    SceneManager::LoadFirstScene("Game");
    auto load = SceneManager::LoadSceneAsync("Overlay", LoadSceneMode::Additive);
    ASSERT_NE(load, nullptr);
    EXPECT_FALSE(load->isDone());
    EXPECT_EQ(built, (std::vector<std::string>{"Game"})) << "nothing is built inside the call";
    ASSERT_TRUE(pump.Until([&] { return load->isDone(); }, 10));
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    // An additive load leaves the active scene as it was; only the scene count grows.
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Game");
    Scene* overlay = SceneManager::GetSceneByName("Overlay");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(load->scene(), overlay);
    EXPECT_EQ(RootNames(*overlay), (std::vector<std::string>{"OverlayRoot"}));
    EXPECT_NE(GameObject::Find("GameRoot"), nullptr);

    Ref<GameObject> overlayRoot = GameObject::Find("OverlayRoot");
    auto unload = SceneManager::UnloadSceneAsync("Overlay");
    ASSERT_NE(unload, nullptr);
    // Asking for the unload destroys nothing yet. The object goes when the operation completes
    // over the next frames.
    EXPECT_TRUE(overlayRoot);
    ASSERT_TRUE(pump.Until([&] { return unload->isDone(); }, 10));
    EXPECT_FALSE(overlayRoot);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
    EXPECT_EQ(SceneManager::GetSceneByName("Overlay"), nullptr);

    testing_support::CapturingConsole console;
    // Both refused requests return null instead of an operation, so a caller has to check before
    // using the result.
    EXPECT_EQ(SceneManager::UnloadSceneAsync("Game"), nullptr) << "the last scene stays";
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_TRUE(console.Contains(engine::LogType::Error, "Nowhere"));
}

TEST_F(SceneTest, ProgressHoldsAtNineTenthsUntilActivationIsAllowed) {
    SceneManager::LoadFirstScene("Menu");
    auto load = SceneManager::LoadSceneAsync("Game");
    // Has to be set before the first frame is pumped, or the load could activate the scene on its
    // own.
    load->allowSceneActivation = false;
    float last = 0;
    for (int i = 0; i < 12; ++i) {
        pump.Frame();
        // Progress may stand still but must not go back. Twelve frames give it time to reach the
        // 0.9 where it waits, with Game still unbuilt.
        EXPECT_GE(load->progress(), last);
        last = load->progress();
    }
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    EXPECT_FALSE(load->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Menu");
    EXPECT_EQ(built, (std::vector<std::string>{"Menu"}));

    bool completed = false;
    // Added before activation is allowed, so the callback is in place when the next frame
    // completes the load.
    load->OnCompleted([&](engine::AsyncOperation&) { completed = true; });
    load->allowSceneActivation = true;
    pump.Frame();
    EXPECT_TRUE(completed);
    EXPECT_FLOAT_EQ(load->progress(), 1.0f);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Game");
    EXPECT_EQ(GameObject::Find("MenuRoot"), nullptr);
}

TEST_F(SceneTest, ALoadAskedForDuringAFrameHappensAtItsEnd) {
    SceneManager::LoadFirstScene("Menu");
    Recorder* caller = GameObject::Find("MenuRoot")->GetComponent<Recorder>();
    bool callerAliveAfterCall = false;
    // The load would destroy the very object whose Update is running, along with this lambda. It
    // therefore waits for the end of the frame, and MenuRoot must still be found right after the
    // call.
    caller->onUpdate = [&] {
        SceneManager::LoadScene("Game");
        callerAliveAfterCall = GameObject::Find("MenuRoot") != nullptr;
    };
    pump.Frame();
    EXPECT_TRUE(callerAliveAfterCall);
    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Game");
    EXPECT_EQ(GameObject::Find("MenuRoot"), nullptr);
}

}  // namespace
