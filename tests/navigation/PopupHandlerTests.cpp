// Popup handlers, popup parents and the instantiate policy: draw-order targets, the
// canvas variant, scene-placed popups and loading, reuse and releasing instances.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Template.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "navigation/core/PopupHandler.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/PopupParent.h"
#include "tests/navigation/NavigationTestSupport.h"

using Navlor::PopupInstantiatePolicy;
using Navlor::PopupManager;
using TivraModule::TivraConstants;

namespace {

// Checks popup handlers at three levels: calling a handler directly, letting a popup parent
// register its children with PopupManager, and loading and destroying through an instantiate
// policy. Each test registers a small JSON template or builds a bare object, then acts on the live
// components and reads their state back. Loading, deferred destruction, clean-up and camera lookup
// need frames, so those tests step the engine with Frames before checking. The fixture adds
// nothing of its own; the console and frame helpers are inherited.
class PopupHandlerTest : public nav_test::NavigationTest {};

// The two orders differ (3 on the root, 7 on the child) so that the tests can tell the highest
// order from the root's own.
constexpr const char* kTwoCanvases = R"json({
  "name": "Layers", "active": false, "transform": {"type": "RectTransform"},
  "components": [{"type": "Canvas", "properties": {"sortingOrder": 3}}, {"type": "JournalPopup"}],
  "children": [{"name": "Front", "transform": {"type": "RectTransform"},
                "components": [{"type": "Canvas", "properties": {"sortingOrder": 7}}]}]
})json";

// The argument is added to the order each canvas started with, not to its present one. Two calls
// with 8 therefore give 3 + 8 = 11 and 7 + 8 = 15, where a running sum would reach 19 and 23.
// GetSortingOrder reports the highest target.
TEST_F(PopupHandlerTest, SortingTargetsAddToTheirInitialOrdersWithoutAccumulating) {
    engine::TemplateRegistry::RegisterTemplate("Layers", kTwoCanvases);
    auto* go = engine::Instantiate("Layers");
    auto* popup = go->GetComponent<nav_test::JournalPopup>();
    auto* back = go->GetComponent<engine::Canvas>();
    auto* front = go->transform()->Find("Front")->gameObject()->GetComponent<engine::Canvas>();
    EXPECT_EQ(popup->GetSortingOrder(), 7);
    popup->AddSortingOrder(8);
    popup->AddSortingOrder(8);
    EXPECT_EQ(back->sortingOrder(), 11);
    EXPECT_EQ(front->sortingOrder(), 15);
    EXPECT_EQ(popup->GetSortingOrder(), 15);
    popup->ResetSortingOrder();
    EXPECT_EQ(back->sortingOrder(), 3);
    EXPECT_EQ(front->sortingOrder(), 7);

    // After this call the canvases stand at 5 and 9. Once the front one is destroyed its live 9 no
    // longer counts, but its initial 7 still beats the 5 of the back one.
    popup->AddSortingOrder(2);
    engine::DestroyImmediate(front->gameObject());
    EXPECT_EQ(popup->GetSortingOrder(), 7) << "a destroyed target counts with its initial value";
    // The back canvas goes to 3 + 1 = 4 and not 5 + 1, again counting from its initial order.
    popup->AddSortingOrder(1);
    EXPECT_EQ(back->sortingOrder(), 4) << "and is skipped by add";

    // A popup without a canvas has nothing to order: it reports 0, and adding still succeeds
    // without changing that.
    auto* bare = engine::GameObject::Create("Bare")->AddComponent<nav_test::JournalPopup>();
    EXPECT_EQ(bare->GetSortingOrder(), 0);
    EXPECT_EQ(bare->AddSortingOrder(5), TivraConstants::Success);
    EXPECT_EQ(bare->GetSortingOrder(), 0);
}

TEST_F(PopupHandlerTest, ACanvasPopupHidesItsCanvasesAndStaysActive) {
    engine::TemplateRegistry::RegisterTemplate("CanvasPopup", R"json({
      "name": "CanvasPopup", "transform": {"type": "RectTransform"},
      "components": [{"type": "Canvas"}, {"type": "CanvasPopupHandler"}],
      "children": [{"name": "Inner", "active": false, "components": [{"type": "Canvas"}]}]})json");
    auto* go = engine::Instantiate("CanvasPopup");
    auto* popup = go->GetComponent<Navlor::CanvasPopupHandler>();
    ASSERT_EQ(popup->canvases().size(), 2u) << "inactive canvases are collected too";
    EXPECT_TRUE(popup->IsActivePopup());
    // Hiding switches the canvases off and leaves the GameObject active, so activeSelf cannot tell
    // whether this kind of popup is showing; IsActivePopup can.
    popup->Hide();
    EXPECT_TRUE(go->activeSelf());
    EXPECT_FALSE(popup->IsActivePopup());
    for (auto& canvas : popup->canvases()) EXPECT_FALSE(canvas->enabled());
    popup->Show();
    EXPECT_TRUE(popup->IsActivePopup());
}

TEST_F(PopupHandlerTest, APopupParentRegistersAndHidesItsPopupsAndUnregistersThemWhenGone) {
    engine::TemplateRegistry::RegisterTemplate("SceneParent", R"json({
      "name": "SceneParent", "components": [{"type": "PopupParent"}],
      "children": [
        {"name": "Help", "components": [{"type": "Canvas"}, {"type": "JournalPopup"}]},
        {"name": "Help", "components": [{"type": "Canvas"}, {"type": "JournalPopup"}]},
        {"name": "Shop", "active": false, "components": [{"type": "Canvas"}, {"type": "JournalPopup"}]}]})json");
    // Cleared first so that the warning found below must come from registering this parent's
    // children.
    console.Clear();
    auto* parent = engine::Instantiate("SceneParent");
    EXPECT_TRUE(PopupManager::Contains("Help"));
    EXPECT_TRUE(PopupManager::Contains("Shop"));
    // Of three children two are called Help, so Help and Shop remain. Shop counts although its
    // template starts it inactive.
    EXPECT_EQ(PopupManager::GetPopupCount(), 2) << "the duplicate is refused";
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "Help"));
    EXPECT_FALSE(parent->transform()->Find("Help")->gameObject()->activeSelf()) << "hidden when registered";
    // Destroy is given a frame to take effect before the registrations are counted.
    engine::Destroy(parent);
    Frames(1);
    EXPECT_EQ(PopupManager::GetPopupCount(), 0);
}

TEST_F(PopupHandlerTest, TheInstantiatePolicyReusesInstancesAndCleansUpEveryFifthDestroy) {
    nav_test::RegisterPopupTemplate("Reused");
    PopupInstantiatePolicy policy(false);
    // The parent object exists as soon as the policy is constructed, before any load.
    ASSERT_NE(policy.popupParent(), nullptr);
    EXPECT_EQ(policy.popupParent()->GetName(), "Popup Parent");

    engine::Task<Navlor::IPopupHandler*> first = policy.LoadPopup("Reused");
    EXPECT_FALSE(first.IsCompleted()) << "the load is asynchronous";
    Frames(2);
    ASSERT_TRUE(first.IsCompleted());
    Navlor::IPopupHandler* handler = first.Result();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetName(), "Reused") << "named like the template";
    // The handler interface gives no access to the GameObject, so the test casts to the concrete
    // component.
    auto* component = dynamic_cast<nav_test::JournalPopup*>(handler);
    EXPECT_FALSE(component->gameObject()->activeSelf()) << "made inactive";
    engine::Task<Navlor::IPopupHandler*> second = policy.LoadPopup("Reused");
    // No frame runs between the request and this check, so the task must have been complete when
    // it was returned.
    ASSERT_TRUE(second.IsCompleted()) << "a held popup comes back at once";
    EXPECT_EQ(second.Result(), handler);

    console.Clear();
    // Neither failed destroy counts towards the clean-up: the first round of the loop below still
    // expects a count of 1.
    EXPECT_FALSE(policy.DestroyPopup("Never"));
    EXPECT_TRUE(Logged("Navlor.DestroyPopup popup is null : Never"));
    EXPECT_FALSE(policy.DestroyPopup(""));

    // The count runs 1, 2, 3, 4, 0 and then repeats, so rounds 5 and 10 start a clean-up. The
    // first round gets the instance already held from above; later rounds load again, because the
    // round before destroyed it.
    for (int i = 1; i <= 10; ++i) {
        engine::Task<Navlor::IPopupHandler*> loading = policy.LoadPopup("Reused");
        Frames(2);
        ASSERT_TRUE(policy.DestroyPopup("Reused"));
        EXPECT_EQ(policy.destroyedPopupCount(), i % 5) << i;
        EXPECT_EQ(policy.isClearingResource(), i == 5 || i == 10) << i;
        // Long enough for a clean-up to finish, so that the next round starts with the flag down.
        Frames(20);
        EXPECT_FALSE(policy.isClearingResource()) << "the clean-up ends after 0.2 s and a frame";
    }
    EXPECT_FALSE(policy.Holds("Reused"));
}

TEST_F(PopupHandlerTest, AnEnabledPopupTakesTheMainCameraAndAgainAfterASceneLoad) {
    engine::SceneManager::RegisterScene("NavCameraScene", [](engine::Scene&) {
        auto* eye = engine::GameObject::Create("Eye");
        eye->SetTag("MainCamera");
        eye->AddComponent<engine::Camera>();
    });
    nav_test::RegisterPopupTemplate("Cam");
    // Shown while no camera is tagged as main, so the canvas can get one only through the later
    // scene load.
    PopupManager::Show("Cam");
    Frames(2);
    auto* popup = dynamic_cast<nav_test::JournalPopup*>(PopupManager::CurrentPopup());
    ASSERT_NE(popup, nullptr);
    auto* canvas = popup->GetComponent<engine::Canvas>();
    EXPECT_EQ(canvas->worldCamera(), nullptr) << "no main camera yet";
    // The popup has to outlive the scene change, since the same canvas pointer is read afterwards.
    engine::SceneManager::LoadScene("NavCameraScene");
    Frames(2);
    EXPECT_EQ(canvas->worldCamera(), nullptr) << "waits 100 ms";
    // Together with the two frames above this passes the 100 ms wait.
    Frames(8);
    EXPECT_NE(canvas->worldCamera(), nullptr);
    EXPECT_EQ(canvas->worldCamera(), engine::Camera::main());
}

}  // namespace
