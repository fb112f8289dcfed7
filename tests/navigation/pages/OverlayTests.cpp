// Overlays: show and close run their hooks once, activity is the overlay's own flag,
// unknown names fail, and OverlayParent drops left-over popups before it registers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "navigation/core/NavigationEvents.h"
#include "navigation/core/PopupManager.h"
#include "navigation/pages/OverlayManager.h"
#include "navigation/pages/OverlayParent.h"
#include "tests/navigation/pages/PagesTestSupport.h"

using nav_test::Journal;
using Navlor::OverlayManager;
using Navlor::PopupManager;
using pages_test::JournalOverlay;
using TivraModule::TivraConstants;
using Lines = std::vector<std::string>;

namespace {

// Starts each test with one registered overlay that is hidden, so the first Show is a real change.
// The journal is cleared last, which keeps setup out of the compared lines.
class OverlayTest : public pages_test::PagesTest {
  protected:
    OverlayTest() {
        engine::GameObject* go = engine::GameObject::Create("Banner");
        banner = go->AddComponent<JournalOverlay>();
        go->SetActive(false);
        OverlayManager::Add("Banner", banner);
        Journal().clear();
    }
    JournalOverlay* banner = nullptr;
};

// The second Show returns Success but runs no hook, so its parameter "q" never reaches the
// overlay. A second Close is just as quiet.
TEST_F(OverlayTest, ShowAndCloseRunTheirHooksOnlyOnChange) {
    EXPECT_EQ(OverlayManager::Show("Banner", std::string("p")), TivraConstants::Success);
    EXPECT_EQ(OverlayManager::Show("Banner", std::string("q")), TivraConstants::Success);
    EXPECT_EQ(Journal(), (Lines{"Banner.OnWillEnter(p)", "Banner.OnDidEnter(p)"}));
    EXPECT_TRUE(OverlayManager::IsActive("Banner"));

    Journal().clear();
    EXPECT_EQ(OverlayManager::Close("Banner"), TivraConstants::Success);
    EXPECT_EQ(OverlayManager::Close("Banner"), TivraConstants::Success);
    EXPECT_EQ(Journal(), (Lines{"Banner.OnWillLeave", "Banner.OnDidLeave"}));
    EXPECT_FALSE(OverlayManager::IsActive("Banner"));
}

TEST_F(OverlayTest, AFailingHookSkipsTheRestOfThatCall) {
    OverlayManager::Show("Banner");
    Journal().clear();
    // The overlay journals the hook before it throws, so the line for OnWillLeave is still
    // expected. OnDidLeave is missing because the failure ends the Close there, before the overlay
    // is hidden. A page change differs: it carries on past a failing hook.
    banner->failOn = "OnWillLeave";
    EXPECT_EQ(OverlayManager::Close("Banner"), TivraConstants::Fail);
    EXPECT_TRUE(Logged("Banner fails in OnWillLeave"));
    EXPECT_EQ(Journal(), (Lines{"Banner.OnWillLeave"}));
    EXPECT_TRUE(OverlayManager::IsActive("Banner")) << "stays active";
}

// Under an inactive holder the banner cannot be seen, yet IsActive still reports true, because it
// follows activeSelf and not activeInHierarchy.
TEST_F(OverlayTest, ActivityIsTheOverlaysOwnFlag) {
    engine::GameObject* holder = engine::GameObject::Create("Holder");
    banner->transform()->SetParent(holder->transform(), false);
    holder->SetActive(false);
    OverlayManager::Show("Banner");
    EXPECT_TRUE(OverlayManager::IsActive("Banner"));
    EXPECT_FALSE(banner->gameObject()->activeInHierarchy());
}

// Show and Close fail on an unknown name, while Remove treats it as already done and returns
// Success. Adding a taken name fails even when it is the same overlay, and the count stays at 1.
TEST_F(OverlayTest, UnknownNamesFailAndChangeNothing) {
    EXPECT_EQ(OverlayManager::Show("Nope"), TivraConstants::Fail);
    EXPECT_EQ(OverlayManager::Close("Nope"), TivraConstants::Fail);
    EXPECT_FALSE(OverlayManager::IsActive("Nope"));
    EXPECT_TRUE(Logged("The given key 'Nope' was not present in the dictionary."));
    EXPECT_EQ(OverlayManager::Add("Banner", banner), TivraConstants::Fail);
    EXPECT_EQ(OverlayManager::GetOverlayCount(), 1);
    EXPECT_EQ(OverlayManager::Remove("Nope"), TivraConstants::Success);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(OverlayTest, OverlayParentClearsPopupsBeforeItRegisters) {
    nav_test::RegisterPopupTemplate("Left");
    PopupManager::Show("Left");
    // Gives the popup time to finish opening, so that it is on the stack when the overlay parent
    // arrives.
    Frames(3);
    ASSERT_EQ(PopupManager::GetPopupStackCount(), 1);
    // Drops Banner, so the overlay counts below start from 0.
    OverlayManager::ResetForTests();
    // Records how many overlays are registered at the moment the popup leaves. A count of 0 proves
    // that the popups went first; the other order would give 2.
    Navlor::PopupEvent::OnDidLeave.Subscribe(&Journal(), [] {
        Journal().push_back("popup left, overlays=" + std::to_string(OverlayManager::GetOverlayCount()));
    });
    // Two children share a name and one starts inactive. All three must be collected and hidden,
    // but just two names can be registered.
    engine::TemplateRegistry::RegisterTemplate("OverlayParentTest", R"({"name": "Scene",
        "components": [{"type": "OverlayParent"}],
        "children": [{"name": "AchieveOverlay", "components": [{"type": "JournalOverlay"}]},
                     {"name": "AchieveOverlay", "components": [{"type": "JournalOverlay"}]},
                     {"name": "Off", "active": false, "components": [{"type": "JournalOverlay"}]}]})");
    engine::GameObject* scene = engine::Instantiate("OverlayParentTest");
    ASSERT_NE(scene, nullptr);

    // No frame runs between Instantiate and this check, so the popups are cleared while the parent
    // is being created.
    EXPECT_EQ(PopupManager::GetPopupStackCount(), 0);
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "popup left, overlays=0"), Journal().end());
    auto overlays = scene->GetComponent<Navlor::OverlayParent>()->overlays();
    ASSERT_EQ(overlays.size(), 3u) << "inactive ones included";
    for (auto* overlay : overlays) EXPECT_FALSE(overlay->gameObject()->activeSelf());
    EXPECT_EQ(OverlayManager::GetOverlayCount(), 2);
    EXPECT_TRUE(Logged("An item with the same key has already been added. Key: AchieveOverlay"));

    OverlayManager::Show("AchieveOverlay");
    // Both objects are hidden after the setup, so the one that becomes active shows which of them
    // holds the name.
    EXPECT_TRUE(overlays[0]->gameObject()->activeSelf()) << "the first of two names stays registered";
    EXPECT_FALSE(overlays[1]->gameObject()->activeSelf());

    engine::Destroy(scene);
    Frames(1);
    // Destroying the parent takes its overlays out of the manager; otherwise the names would still
    // point at destroyed objects.
    EXPECT_EQ(OverlayManager::GetOverlayCount(), 0);
}

}  // namespace
