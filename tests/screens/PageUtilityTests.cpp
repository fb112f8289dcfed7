// Page switching: views made from templates on demand under one parent, reused while
// current, destroyed once left; tweens killed and one frame waited at every change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"
#include "engine/tween/Tweens.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "navigation/core/ScreenLock.h"
#include "navigation/pages/PageManager.h"
#include "navigation/pages/PageParent.h"
#include "screens/PageUtility.h"
#include "tests/navigation/pages/PagesTestSupport.h"

namespace {

using Navlor::PageManager;
using Screens::PageUtility;
using TivraModule::TivraConstants;

// Registers templates for both page names and installs one transition before each test, so a
// change can build its view and be watched part-way. driver, Frames and Logged come from the base
// fixture.
class PageUtilityTest : public pages_test::PagesTest {
  protected:
    PageUtilityTest() {
        // The page name is spliced into the JSON, so "MainScene" gives {"name": "MainScene",
        // "components": [{"type": "JournalPage"}]}. View and page therefore share a name, which
        // ChildrenNamed relies on.
        for (const char* name : {"MainScene", "PlayScene"})
            engine::TemplateRegistry::RegisterTemplate(
                name, std::string(R"({"name": ")") + name + R"(", "components": [{"type": "JournalPage"}]})");
        transition_ = std::make_shared<pages_test::FramesTransition>();
        transition_->frames = 3;
        PageManager::SetTransition(transition_);
    }
    // PageUtility keeps its state in statics that outlive a test, such as the port the last test
    // installs. This body runs before the base destructor, so the reset happens while the base's
    // driver still exists.
    ~PageUtilityTest() override { PageUtility::ResetForTests(); }

    // Starts a change and pumps until it completes, with a bound of 120. A change that never
    // completes records a failure and returns Fail, so Result() is not asked of an unfinished
    // task.
    std::int32_t Run(const std::string& name, std::any param = {}) {
        engine::Task<std::int32_t> change = PageUtility::ChangeAsync(name, std::move(param));
        EXPECT_TRUE(driver.pump().Until([&] { return change.IsCompleted(); }, 120)) << "change to " << name;
        return change.IsCompleted() ? change.Result() : TivraConstants::Fail;
    }
    // Gives "(none)" when no page is current, so a failed comparison prints something readable
    // instead of dereferencing null.
    static std::string Current() {
        auto* page = PageManager::CurrentPage();
        return page != nullptr ? page->GetName() : "(none)";
    }
    // Counts direct children only, inactive ones included, and gives 0 while there is no parent
    // object yet.
    static int ChildrenNamed(const std::string& name) {
        engine::GameObject* parent = PageUtility::PageParentObject();
        int count = 0;
        for (int i = 0; parent != nullptr && i < parent->transform()->childCount(); ++i)
            count += parent->transform()->GetChild(i)->gameObject()->GetName() == name ? 1 : 0;
        return count;
    }

    std::shared_ptr<pages_test::FramesTransition> transition_;
};

TEST_F(PageUtilityTest, TheFirstChangeMakesTheViewAndEachLaterOneDestroysTheViewLeft) {
    EXPECT_EQ(Run("MainScene"), TivraConstants::Success);
    EXPECT_EQ(Current(), "MainScene");
    ASSERT_NE(PageUtility::PageParentObject(), nullptr);
    EXPECT_EQ(PageUtility::PageParentObject()->GetName(), "PageParent");
    EXPECT_NE(PageUtility::PageParentObject()->GetComponent<Navlor::PageParent>(), nullptr);
    EXPECT_EQ(PageUtility::PageNames(), std::vector<std::string>{"MainScene"});
    // The Ref turns false once its object is destroyed, which is how a later check tells a
    // destroyed view from one that is still held. A raw pointer would dangle there.
    engine::Ref<engine::GameObject> main = PageUtility::PageView("MainScene");
    ASSERT_TRUE(main);

    // The page that is current: the same view, nothing destroyed.
    EXPECT_EQ(Run("MainScene"), TivraConstants::Success);
    EXPECT_TRUE(main);
    EXPECT_EQ(PageUtility::PageView("MainScene"), main.Get());
    EXPECT_EQ(PageManager::GetPageCount(), 1);

    EXPECT_EQ(Run("PlayScene", 2), TivraConstants::Success);
    EXPECT_EQ(Current(), "PlayScene");
    EXPECT_FALSE(main) << "the view left is destroyed";
    EXPECT_EQ(PageUtility::PageNames(), std::vector<std::string>{"PlayScene"});
    // The count stays at 1 because MainScene leaves the register as PlayScene enters it; a view
    // merely hidden would leave 2.
    EXPECT_EQ(PageManager::GetPageCount(), 1);
    EXPECT_EQ(PageUtility::PageParentObject()->transform()->childCount(), 1);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
}

TEST_F(PageUtilityTest, AChangeKillsTweensWaitsAFrameAndDestroysTheOldViewAfterwardsWithAssetsUnloaded) {
    ASSERT_EQ(Run("MainScene"), TivraConstants::Success);
    engine::Ref<engine::GameObject> main = PageUtility::PageView("MainScene");
    float value = 0;
    // The tween would move value off 0 within a frame or so if it survived. It captures locals by
    // reference, so it has to be dead before the test returns.
    engine::Tweens::To<float>([&] { return value; }, [&](float v) { value = v; }, 1.0f, 10.0f);
    // The weak pointer owns nothing, so once the returned shared pointer is dropped only the
    // resource cache keeps the asset alive. Expiry then means that the cache let it go.
    std::weak_ptr<engine::TextAsset> unused =
        engine::Resources::Load<engine::TextAsset>("tivramodule.configuration");
    ASSERT_FALSE(unused.expired()) << "cached until unused assets are unloaded";

    engine::Task<std::int32_t> change = PageUtility::ChangeAsync("PlayScene");
    // No frame has been pumped since ChangeAsync was called, so these checks see only what the
    // call does before it first waits.
    EXPECT_EQ(engine::Tweens::ActiveCount(), 0u) << "killed at once";
    EXPECT_FALSE(PageManager::IsChanging()) << "one frame first";
    EXPECT_EQ(PageUtility::PageView("PlayScene"), nullptr);
    // The frames are stepped one by one instead of through Run, because Run shows only the end
    // state and would miss a view destroyed while the transition still plays.
    bool destroyedWhileChanging = false;
    for (int i = 0; i < 120 && !change.IsCompleted(); ++i) {
        Frames(1);
        if (PageManager::IsChanging() && !main) destroyedWhileChanging = true;
    }
    ASSERT_TRUE(change.IsCompleted());
    EXPECT_FALSE(destroyedWhileChanging);
    EXPECT_FALSE(main);
    EXPECT_TRUE(unused.expired());
    EXPECT_EQ(value, 0.0f) << "the killed tween never moved it";
}

TEST_F(PageUtilityTest, APagePlacedInTheSceneIsUsedThenDestroyedAndLaterMadeFromItsTemplate) {
    // The name differs from the "PageParent" that PageUtility gives a parent of its own, so the
    // later check on PageParentObject shows that the scene's object was adopted.
    engine::GameObject* parent = engine::GameObject::Create("ScenePages");
    pages_test::JournalPage* placed = pages_test::MakePage("MainScene");
    placed->transform()->SetParent(parent->transform(), false);
    parent->AddComponent<Navlor::PageParent>();
    engine::Ref<engine::GameObject> placedView = placed->gameObject();

    ASSERT_EQ(Run("MainScene"), TivraConstants::Success);
    EXPECT_EQ(PageUtility::PageParentObject(), parent);
    EXPECT_EQ(PageUtility::PageView("MainScene"), placedView.Get());
    ASSERT_EQ(Run("PlayScene"), TivraConstants::Success);
    EXPECT_FALSE(placedView);

    // The placed view is gone by now, so this MainScene can come only from the template registered
    // by the fixture, and it must land under the same scene parent.
    ASSERT_EQ(Run("MainScene"), TivraConstants::Success);
    engine::GameObject* remade = PageUtility::PageView("MainScene");
    ASSERT_NE(remade, nullptr);
    EXPECT_EQ(remade->GetName(), "MainScene");
    EXPECT_EQ(remade->transform()->parent(), parent->transform());
    EXPECT_EQ(Current(), "MainScene");
}

TEST_F(PageUtilityTest, OfTwoRacingLoadsOnlyTheFirstViewIsRegistered) {
    // Both loads start before a frame is pumped, so neither finds the other's page registered and
    // each makes a view: two children, but one registered page.
    engine::Task<bool> first = PageUtility::LoadOrCreatePage("PlayScene");
    engine::Task<bool> second = PageUtility::LoadOrCreatePage("PlayScene");
    ASSERT_TRUE(driver.pump().Until([&] { return first.IsCompleted() && second.IsCompleted(); }, 10));
    EXPECT_TRUE(first.Result());
    EXPECT_TRUE(second.Result());
    EXPECT_EQ(ChildrenNamed("PlayScene"), 2);
    EXPECT_EQ(PageManager::GetPageCount(), 1);
    engine::GameObject* registered = PageUtility::PageView("PlayScene");
    ASSERT_NE(registered, nullptr);
    engine::Transform* parent = PageUtility::PageParentObject()->transform();
    // Both views have the same name, so their order under the parent tells them apart: child 0 is
    // the registered one.
    EXPECT_EQ(parent->GetChild(0)->gameObject(), registered);
    EXPECT_FALSE(parent->GetChild(1)->gameObject()->activeSelf()) << "the second stays inactive";
}

TEST_F(PageUtilityTest, APageWithoutATemplateFailsWithoutAHangOrAHeldLock) {
    ASSERT_EQ(Run("MainScene"), TivraConstants::Success);
    engine::Task<std::int32_t> change = PageUtility::ChangeAsync("NoSuchPage");
    // The bound is 10 against Run's 120, so a missing template has to end the change quickly and
    // not only eventually.
    ASSERT_TRUE(driver.pump().Until([&] { return change.IsCompleted(); }, 10));
    EXPECT_EQ(change.Result(), TivraConstants::Fail);
    EXPECT_TRUE(Logged("PageUtility.ChangeAsync: no page 'NoSuchPage' to change to"));
    EXPECT_FALSE(PageManager::IsChanging());
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    EXPECT_EQ(Current(), "MainScene") << "no change was asked for";
    EXPECT_NE(PageUtility::PageView("MainScene"), nullptr);
    // And the next change works.
    EXPECT_EQ(Run("PlayScene"), TivraConstants::Success);
}

TEST_F(PageUtilityTest, ChangeReturnsAtOnceAndAnInstalledPortTakesTheRequestInstead) {
    EXPECT_EQ(PageUtility::Change("MainScene"), TivraConstants::Success);
    // Success here means that the request was taken, since no page is current until frames have
    // run.
    EXPECT_EQ(PageManager::CurrentPage(), nullptr);
    // Waits for a current page and for the end of the change, so that the port below is not
    // installed in the middle of a transition.
    auto done = [] { return PageManager::CurrentPage() != nullptr && !PageManager::IsChanging(); };
    ASSERT_TRUE(driver.pump().Until(done, 60));
    EXPECT_EQ(Current(), "MainScene");

    std::vector<std::string> asked;
    PageUtility::SetPort([&](const std::string& name, const std::any&) { asked.push_back(name); });
    PageUtility::Change("PlayScene");
    // Gives a change started in spite of the port time to show itself before Current is read.
    Frames(10);
    EXPECT_EQ(asked, std::vector<std::string>{"PlayScene"});
    EXPECT_EQ(Current(), "MainScene");
}

}  // namespace
