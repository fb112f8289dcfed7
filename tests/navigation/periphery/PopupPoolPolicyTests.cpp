// The pool policy: a popup closed with destruction goes back to the object pool and the
// next opening takes the same object again.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/prefs/PlayerPrefs.h"
#include "navigation/core/PopupManager.h"
#include "navigation/periphery/PopupPoolPolicy.h"
#include "presentation/pool/Pool.h"
#include "presentation/pool/PoolManager.h"
#include "presentation/pool/PoolSetting.h"
#include "presentation/pool/Recycler.h"
#include "tests/navigation/NavigationTestSupport.h"

using Navlor::PopupManager;
using Navlor::PopupPoolPolicy;

namespace {

// Runs popups through a memory policy backed by the object pool, first by calling the policy
// directly and then through PopupManager. The fixture registers a template, lists it in a pool
// setting, and installs that setting and the policy before the test body runs. Both tests compare
// pointers to show that a closed popup and the next one opened are the same object.
class PopupPoolPolicyTest : public nav_test::NavigationTest {
  protected:
    PopupPoolPolicyTest() {
        TivraModule::Recycler::EnsureRegistered();
        engine::TemplateRegistry::RegisterTemplate("Pooled", R"json({
          "name": "Pooled", "transform": {"type": "RectTransform"},
          "components": [{"type": "Canvas"}, {"type": "JournalPopup"}, {"type": "KVRecycler"}]})json");
        setting = std::make_shared<TivraModule::PoolSetting>();
        // The name must match the registered template. A name missing from this list, such as
        // NotPooled below, cannot be loaded.
        setting->templates = {"Pooled"};
        TivraModule::PoolManager::SetSettingOverride(setting);
        policy = std::make_shared<PopupPoolPolicy>();
        PopupManager::SetMemoryPolicy(policy);
    }
    ~PopupPoolPolicyTest() override {
        // Pool managers, inactive ones included, are destroyed at once because no further frame
        // runs here. Left alone, one could carry its objects and this setting into the next test.
        for (auto* manager : engine::FindObjectsOfType<TivraModule::PoolManager>(true))
            engine::DestroyImmediate(manager->gameObject());
        TivraModule::PoolManager::SetSettingOverride(nullptr);
    }
    std::shared_ptr<TivraModule::PoolSetting> setting;
    std::shared_ptr<PopupPoolPolicy> policy;
};

TEST_F(PopupPoolPolicyTest, AClosedPopupGoesBackToThePoolAndIsTakenAgain) {
    engine::Task<Navlor::IPopupHandler*> first = policy->LoadPopup("Pooled");
    ASSERT_TRUE(first.IsCompleted());
    Navlor::IPopupHandler* handler = first.Result();
    ASSERT_NE(handler, nullptr);
    EXPECT_TRUE(policy->Holds("Pooled"));
    engine::GameObject* object = policy->popupInstances["Pooled"].Get();
    EXPECT_TRUE(TivraModule::Pool::IsOccupied(object));

    engine::Task<Navlor::IPopupHandler*> again = policy->LoadPopup("Pooled");
    EXPECT_EQ(again.Result(), handler);  // held: no second pool item

    // Closing drops the policy's entry and frees the pool item but keeps the object alive. A
    // second call finds nothing held and returns false.
    EXPECT_TRUE(policy->DestroyPopup("Pooled"));
    EXPECT_FALSE(policy->Holds("Pooled"));
    EXPECT_FALSE(TivraModule::Pool::IsOccupied(object));
    EXPECT_FALSE(policy->DestroyPopup("Pooled"));

    engine::Task<Navlor::IPopupHandler*> reused = policy->LoadPopup("Pooled");
    EXPECT_EQ(reused.Result(), handler);
    EXPECT_EQ(policy->popupInstances["Pooled"].Get(), object);

    engine::Task<Navlor::IPopupHandler*> unknown = policy->LoadPopup("NotPooled");
    ASSERT_TRUE(unknown.IsCompleted());
    EXPECT_EQ(unknown.Result(), nullptr);
    // A failed load must leave no entry behind, or Holds would report a popup that does not exist.
    EXPECT_FALSE(policy->Holds("NotPooled"));
}

TEST_F(PopupPoolPolicyTest, ThePopupStackOpensAPooledPopupTwiceWithOneObject) {
    PopupManager::Show("Pooled");
    Frames(3);
    Navlor::IPopupHandler* shown = PopupManager::CurrentPopup();
    ASSERT_NE(shown, nullptr);
    PopupManager::CloseByName(shown->GetName());
    Frames(3);
    EXPECT_EQ(PopupManager::CurrentPopup(), nullptr);
    // Shows that closing through the manager reached the policy, which gave the popup up. The
    // second Show then has to fetch it from the pool again.
    EXPECT_FALSE(policy->Holds("Pooled"));
    PopupManager::Show("Pooled");
    Frames(3);
    EXPECT_EQ(PopupManager::CurrentPopup(), shown);
}

}  // namespace
