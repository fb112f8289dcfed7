// The tab swiper with five tabs on a 720-unit viewport (as wide as the 720-pixel screen,
// so a pixel of drag is a unit): loading and unloading as tabs come into view, releases
// by drag distance, slides by index and type, the button row, the swipe conflict handler,
// and a drag through the headless input driver.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/PointerEventData.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/widgets/Button.h"
#include "engine/ui/widgets/ScrollRect.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "presentation/tabs/SwipeConflictHandler.h"
#include "presentation/tabs/TabSwiper.h"
#include "tests/foundation/doubles/FoundationDoubles.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/InputDriver.h"
#include "tests/support/ScreenDriver.h"

using engine::GameObject;
using engine::RectTransform;
using engine::Vector2;
using TivraModule::TabInfo;
using TivraModule::TabLoadType;
using TivraModule::TabSwiperType;
using TivraModule::TabType;

namespace {

// The position in this table is the `kind` of the test tabs and buttons. Ghost has no page in any
// layout here and stands for a type that cannot be found.
const TabType kTypes[] = {{0, "Red"}, {1, "Green"}, {2, "Blue"}, {3, "Gold"}, {4, "Plum"}, {5, "Ghost"}};
const TabSwiperType kSwiperType{0, "TestSwiper"};

std::vector<std::string>& Journal() {
    // One list for the whole process, as every tab writes to it. The fixture empties it before
    // each test, and Take empties it between steps.
    static std::vector<std::string> journal;
    return journal;
}

std::string LoadName(TabLoadType type) {
    switch (type) {
        case TabLoadType::OnInitialize:
            return "init";
        case TabLoadType::Swapped:
            return "swapped";
        case TabLoadType::InterMediateVisible:
            return "between";
        default:
            return "none";
    }
}

class TestTab : public TivraModule::Tab {
  public:
    int kind = 0;
    // Puts a component that the tab cannot switch at the head of its list, to show that the ones
    // behind it are still handled.
    bool addOwnRect = false;
    // The return type is qualified because inside the class the plain name means this method and
    // not the type.
    const TivraModule::TabType& TabType() const override { return kTypes[kind]; }
    void OnWillLoadBy(TabLoadType loadType) override {
        // Written before the base class acts, so the journal holds the order in which the swiper
        // makes its calls. The base call is still needed, since the tests also check what it
        // switches on.
        Journal().push_back(kTypes[kind].ToString() + " load " + LoadName(loadType));
        Tab::OnWillLoadBy(loadType);
    }
    engine::Task<bool> OnDidLoad() override {
        Journal().push_back(kTypes[kind].ToString() + " did");
        return Tab::OnDidLoad();
    }
    void OnDidUnload() override {
        Journal().push_back(kTypes[kind].ToString() + " unload");
        Tab::OnDidUnload();
    }
    engine::Canvas* Canvas() const { return GetComponent<engine::Canvas>(); }
    engine::GraphicRaycaster* Raycaster() const { return GetComponent<engine::GraphicRaycaster>(); }

  protected:
    std::int32_t InitOnWillLoadComponents() override {
        // The base class fills the list first. Inserting at the front afterwards makes the
        // unsupported entry the first one to be reached.
        Tab::InitOnWillLoadComponents();
        if (addOwnRect)
            onWillLoadComponents.insert(onWillLoadComponents.begin(),
                                        engine::Ref<engine::Component>(transform()));
        return 1;
    }
};

class TestTabButton : public TivraModule::TabButton {
  public:
    int kind = 0;
    bool interactWhenFocus = false;
    // Counts every call, including those that change nothing, so a test can tell that no button
    // update took place.
    int toggles = 0;
    bool WillInteractWhenFocus() const override { return interactWhenFocus; }
    const TivraModule::TabType& TabType() const override { return kTypes[kind]; }
    const TivraModule::TabSwiperType& TabSwiperType() const override { return kSwiperType; }
    std::int32_t ToggleTabButton(std::int32_t activeButtonIndex, bool playAnim) override {
        ++toggles;
        return TabButton::ToggleTabButton(activeButtonIndex, playAnim);
    }
};

class TestSwiper : public TivraModule::TabSwiper {
  public:
    // One entry per slide: true when it leads to another tab, false when it returns to the current
    // one.
    std::vector<bool> swipes;
    const TivraModule::TabSwiperType& TabSwiperType() const override { return kSwiperType; }
    void OnAnimSwipe(bool isDifferentTab) override { swipes.push_back(isDifferentTab); }
    using TabSwiper::GetTabInfo;
};

// The value -1 matches no tab, so a default layout has five active tabs with one button each, and
// a test names just the irregularity it needs.
struct Layout {
    int tabs = 5;
    bool buttons = true;
    int inactiveTab = -1;      // a page that is switched off at start
    int buttonless = -1;       // a tab whose button is missing
    int duplicateButton = -1;  // a second button of this kind
};

class TabSwiperTest : public ::testing::Test {
  protected:
    TabSwiperTest() {
        // The journal, the swiper registry and the click callback are static and outlive a test.
        // Leftovers would let one test answer to another's swiper, or call a lambda whose captured
        // variables are gone.
        Journal().clear();
        TivraModule::TabSwiper::ResetRegistryForTests();
        TivraModule::TabButton::OnClickTabButton = nullptr;
        sandbox.RecordMainThread();
        TivraModule::Debugger::SetEnableLocalLog(true);
    }
    ~TabSwiperTest() override {
        TivraModule::Debugger::SetEnableLocalLog(false);
        TivraModule::TabButton::OnClickTabButton = nullptr;
        TivraModule::TabSwiper::ResetRegistryForTests();
    }

    static RectTransform* Rect(GameObject* go) { return dynamic_cast<RectTransform*>(go->transform()); }
    static GameObject* Element(const std::string& name, GameObject* parent, Vector2 size) {
        GameObject* go = GameObject::Create(name, parent != nullptr ? parent->transform() : nullptr);
        auto* rt = go->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        return go;
    }

    TestSwiper* Build(const Layout& layout) {
        GameObject* root = GameObject::Create("Screen");
        root->AddComponent<RectTransform>();
        root->AddComponent<engine::Canvas>();
        root->AddComponent<engine::GraphicRaycaster>();
        GameObject* viewport = Element("Viewport", root, {720, 900});
        viewport->AddComponent<engine::Image>()->SetColor({0.1f, 0.1f, 0.2f, 1});
        GameObject* strip = Element("Strip", viewport, {720, 900});
        Element("Decoration", strip, {10, 10});  // not a tab: no index
        for (int i = 0; i < layout.tabs; ++i) {
            // All pages begin 100 x 100 and in the same place, so the spacing of 720 that the
            // tests find is the swiper's own work.
            GameObject* page = Element("Tab" + std::to_string(i), strip, {100, 100});
            page->AddComponent<engine::Canvas>();
            page->AddComponent<engine::GraphicRaycaster>();
            page->AddComponent<engine::Image>()->SetColor({0.9f, 0.9f, 0.85f, 1});
            auto* tab = page->AddComponent<TestTab>();
            tab->kind = i;
            GameObject* list = Element("List", page, {600, 700});
            auto* scroll = list->AddComponent<engine::ScrollRect>();
            // The list scrolls vertically only, so horizontal drags that begin on it are left for
            // the swiper. The handler on the same object decides between the two.
            scroll->horizontal = false;
            list->AddComponent<TivraModule::SwipeConflictHandler>();
            if (i == layout.inactiveTab) page->SetActive(false);
            // Build appends to `tabs` and `buttons`, so both must be cleared before a second call
            // within one test.
            tabs.push_back(tab);
        }
        swiper = viewport->AddComponent<TestSwiper>();
        swiper->tabParent = strip->transform();
        if (layout.buttons) {
            // The row hangs under the screen root, beside the viewport, so the buttons outlive a
            // destroyed swiper.
            GameObject* row = Element("Buttons", root, {720, 120});
            for (int i = 0; i < layout.tabs; ++i) {
                // Leaves out just this one button; the tabs and buttons after it are still made.
                if (i == layout.buttonless) continue;
                const int copies = i == layout.duplicateButton ? 2 : 1;
                for (int c = 0; c < copies; ++c) {
                    GameObject* go = Element("Button" + std::to_string(i), row, {100, 120});
                    go->AddComponent<engine::Image>();
                    go->AddComponent<engine::Button>();
                    auto* button = go->AddComponent<TestTabButton>();
                    button->kind = i;
                    buttons.push_back(button);
                }
            }
            swiper->tabButtonParent = row->transform();
        }
        engine::Canvas::ForceUpdateCanvases();
        return swiper;
    }

    float StripX() const { return Rect(swiper->TabParent()->gameObject())->anchoredPosition().x; }
    int Current() const { return swiper->CurrentTabInfo() ? swiper->CurrentTabInfo()->index : -1; }
    // An enabled canvas means the page is visible, even if it is only passing by. The raycaster
    // checked by Settled comes on at arrival, so a page can be drawn without being settled.
    bool Drawn(int i) const { return tabs[static_cast<std::size_t>(i)]->Canvas()->enabled(); }
    bool Settled(int i) const { return tabs[static_cast<std::size_t>(i)]->Raycaster()->enabled(); }
    // Hands over the entries and clears the journal, so each check covers only the calls made
    // since the one before.
    std::vector<std::string> Take() {
        std::vector<std::string> out = Journal();
        Journal().clear();
        return out;
    }
    // A drag of `units` toward the next tab (negative: toward the previous) with pointer 0.
    static engine::PointerEventData DragBy(float units, int pointer = 0) {
        engine::PointerEventData data;
        data.pointerId = pointer;
        data.pressPosition = {1000, 500};
        // The finger goes left to bring in the next tab, so positive units lower x. The height
        // does not change, which makes the drag purely horizontal.
        data.position = {1000 - units, 500};
        return data;
    }
    // A fixed number of frames and not a wait for arrival, so the tests check the result
    // themselves.
    void Settle() { driver.Frames(20); }

    testing_support::ScreenDriver driver;
    // Built from the driver's pump, so it has to be declared after `driver`: members are
    // initialised in the order of declaration.
    testing_support::InputDriver input{driver.pump()};
    foundation_doubles::LoggerSandbox sandbox;
    testing_support::CapturingConsole console;
    TestSwiper* swiper = nullptr;
    std::vector<TestTab*> tabs;
    std::vector<TestTabButton*> buttons;
};

TEST_F(TabSwiperTest, InitializeShowsTheDefaultTabAtOnceAndLoadsOnlyIt) {
    Build({.inactiveTab = 5});  // no such tab: all five active
    std::vector<std::shared_ptr<TabInfo>> arrivals;
    // Set before Initialize, because showing the first tab already counts as an arrival.
    swiper->onDidGoToTab = [&](const std::shared_ptr<TabInfo>& info) { arrivals.push_back(info); };
    ASSERT_EQ(swiper->Initialize(kTypes[2]), TivraModule::TivraConstants::Success);
    EXPECT_TRUE(swiper->IsInit());
    EXPECT_EQ(TivraModule::TabSwiper::GetTabSwiper(kSwiperType), swiper);
    EXPECT_EQ(swiper->ActiveTabCount(), 5);
    EXPECT_FLOAT_EQ(swiper->TabSize().x, 720.0f);
    EXPECT_FLOAT_EQ(swiper->RealWidthRatio(), 1.0f);
    EXPECT_EQ(Current(), 2);
    // Tab 2 of 720 wide pages lies at -2 * 720, and the strip is there without a single frame
    // having run.
    EXPECT_FLOAT_EQ(StripX(), -1440.0f) << "no slide";
    EXPECT_EQ(Take(), (std::vector<std::string>{"Blue load init", "Blue did"}));
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_EQ(arrivals[0]->index, 2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Drawn(i), i == 2) << i;
        EXPECT_EQ(Settled(i), i == 2) << i;
        EXPECT_FLOAT_EQ(Rect(tabs[static_cast<std::size_t>(i)]->gameObject())->anchoredPosition().x,
                        720.0f * i);
    }
    // Buttons share the viewport width in tab order; the selected one cannot be pressed.
    for (TestTabButton* button : buttons) {
        EXPECT_EQ(button->toggles, 1);
        // The viewport of 720 shared by five buttons gives 144 each, in place of the 100 they were
        // made with.
        EXPECT_FLOAT_EQ(button->RectArea()->rect().width, 144.0f);
        EXPECT_FLOAT_EQ(button->RectArea()->anchoredPosition().x, 144.0f * button->Index());
        EXPECT_EQ(button->ClickButton()->interactable(), button->Index() != 2) << button->Index();
    }
}

TEST_F(TabSwiperTest, InactivePagesAndMissingButtonRowsAreLeftOut) {
    Build({.buttons = false, .inactiveTab = 1});
    swiper->Initialize(kTypes[0]);
    ASSERT_EQ(swiper->ActiveTabCount(), 4);
    // The inactive page gets no entry, and the others close up: Blue has index 1 here, so going to
    // it moves the strip by one page, to -720.
    const std::vector<int> kinds{0, 2, 3, 4};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(swiper->TabInfos()[i]->index, static_cast<int>(i));
        EXPECT_EQ(swiper->TabInfos()[i]->tab.Get(), tabs[static_cast<std::size_t>(kinds[i])]);
        EXPECT_EQ(swiper->TabInfos()[i]->button.Get(), nullptr);
    }
    EXPECT_EQ(swiper->GetTabInfo(kTypes[1]), nullptr);
    engine::Task<bool> moved = swiper->GoToTab(kTypes[2], false);
    // Without animation nothing has to be waited for, so the task is complete when the call
    // returns.
    ASSERT_TRUE(moved.IsCompleted());
    EXPECT_TRUE(moved.Result());
    EXPECT_EQ(Current(), 1);
    EXPECT_FLOAT_EQ(StripX(), -720.0f);
}

TEST_F(TabSwiperTest, ButtonFaultsStopTheTabListWhereTheyAre) {
    {
        Build({.buttonless = 3});
        swiper->Initialize();
        EXPECT_EQ(swiper->ActiveTabCount(), 3) << "the tabs before the one without a button stay";
        EXPECT_TRUE(console.Contains("No TabButton of type Gold"));
    }
    // Build would otherwise add the second set of tabs and buttons behind the first.
    tabs.clear();
    buttons.clear();
    Build({.duplicateButton = 1});
    swiper->Initialize();
    // A duplicate leaves no tab at all, although Red comes before Green and has a proper button of
    // its own. A missing button, as above, still keeps the tabs before it.
    EXPECT_EQ(swiper->ActiveTabCount(), 0);
    EXPECT_TRUE(console.Contains("A second TabButton of type Green"));
}

TEST_F(TabSwiperTest, ReleasesMoveByTheDraggedShareOfATab) {
    struct Row {
        int from;
        float share;
        int to;
    };
    // The first step needs only a fifth of a tab, 144 units. Beyond that the share is rounded:
    // 1.49 moves one tab and 1.5 moves two. A drag of nine tabs ends on the last one.
    const Row rows[] = {{0, 0.19f, 0}, {0, 0.2f, 1},  {0, 1.49f, 1},  {0, 1.5f, 2},
                        {4, -0.2f, 3}, {4, -1.5f, 2}, {2, -0.19f, 2}, {0, 9.0f, 4}};
    Build({});
    for (const Row& row : rows) {
        // A repeated Initialize puts the same swiper on the row's starting tab, and Take then
        // drops the journal of that load.
        swiper->Initialize(kTypes[row.from]);
        Take();
        engine::PointerEventData drag = DragBy(row.share * 720.0f);
        swiper->OnBeginDrag(drag);
        // One event serves for start, move and end, because it carries the press position and the
        // drag is measured from there, not from the previous call.
        swiper->OnDrag(drag);
        swiper->OnEndDrag(drag);
        Settle();
        EXPECT_EQ(Current(), row.to) << row.from << " by " << row.share;
        EXPECT_FLOAT_EQ(StripX(), -720.0f * row.to) << row.from << " by " << row.share;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Drawn(i), i == row.to) << i;
    }
}

TEST_F(TabSwiperTest, AShortReleaseReturnsWithoutLoadingAndUnloadsTheRevealedNeighbour) {
    Build({});
    swiper->Initialize(kTypes[1]);
    std::vector<int> arrivals;
    swiper->onDidGoToTab = [&](const std::shared_ptr<TabInfo>& info) { arrivals.push_back(info->index); };
    Take();
    // 136.8 units, just under the 144 that would turn the page.
    engine::PointerEventData drag = DragBy(0.19f * 720.0f);
    swiper->OnBeginDrag(drag);
    swiper->OnDrag(drag);
    EXPECT_NEAR(StripX(), -720.0f - 136.8f, 0.01f) << "the strip follows the finger";
    EXPECT_TRUE(Drawn(2)) << "the revealed neighbour is drawn";
    EXPECT_EQ(swiper->TempVisibleTabs().size(), 2u);
    // The neighbour can be seen but takes no input, as it has not been arrived at.
    EXPECT_FALSE(Settled(2));
    swiper->OnEndDrag(drag);
    Settle();
    // The neighbour was loaded on sight and goes without a "did" entry, since it never became the
    // current tab. The tab returned to is not loaded again.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Blue load swapped", "Blue unload"}));
    // The callback also reports a return to the same tab, so a listener cannot take each call for
    // a change. The swipe entry below tells the difference.
    EXPECT_EQ(arrivals, std::vector<int>{1});
    EXPECT_EQ(swiper->swipes, std::vector<bool>{false});
    EXPECT_FLOAT_EQ(StripX(), -720.0f);
    EXPECT_FALSE(Drawn(2));
    for (TestTabButton* button : buttons) EXPECT_EQ(button->toggles, 1) << "no button change";
}

TEST_F(TabSwiperTest, DragsStopAtTheFirstAndLastTab) {
    Build({});
    swiper->Initialize(kTypes[0]);
    engine::PointerEventData right = DragBy(-300);
    swiper->OnBeginDrag(right);
    swiper->OnDrag(right);
    // Nothing lies before the first tab, so the strip stays at 0 however far the finger goes.
    EXPECT_FLOAT_EQ(StripX(), 0.0f);
    swiper->OnEndDrag(right);
    Settle();
    swiper->Initialize(kTypes[4]);
    engine::PointerEventData left = DragBy(300);
    swiper->OnBeginDrag(left);
    swiper->OnDrag(left);
    // The last of five pages stands at -4 * 720. The drag toward a sixth leaves the strip there.
    EXPECT_FLOAT_EQ(StripX(), -2880.0f);
    swiper->OnEndDrag(left);
    Settle();
    EXPECT_EQ(Current(), 4);
}

TEST_F(TabSwiperTest, ALongSlideLoadsThePassedTabsAndUnloadsThemOnArrival) {
    Build({});
    swiper->Initialize(kTypes[0]);
    Take();
    engine::Task<bool> slide = swiper->GoToTab(3);
    // Read before any frame has run. The target is loaded first, then the tabs on the way in index
    // order, so all the slide will show is ready before it begins.
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"Gold load swapped", "Green load between", "Blue load between"}));
    EXPECT_EQ(swiper->swipes, std::vector<bool>{true});
    EXPECT_TRUE(Drawn(1) && Drawn(2) && Drawn(3));
    EXPECT_FALSE(Settled(3));
    for (TestTabButton* button : buttons) {
        EXPECT_EQ(button->ClickButton()->interactable(), button->Index() != 3) << "buttons change at once";
    }
    Settle();
    ASSERT_TRUE(slide.IsCompleted());
    EXPECT_TRUE(slide.Result());
    // On arrival the tab left behind and the passed ones are unloaded in index order, and only
    // then does the target report that it has loaded.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Red unload", "Green unload", "Blue unload", "Gold did"}));
    EXPECT_FLOAT_EQ(StripX(), -2160.0f);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Drawn(i), i == 3) << i;
        EXPECT_EQ(Settled(i), i == 3) << i;
    }
    ASSERT_EQ(swiper->TempVisibleTabs().size(), 1u);
    EXPECT_EQ(swiper->TempVisibleTabs()[0]->index, 3);
}

TEST_F(TabSwiperTest, ANewerNavigationMakesTheOlderAnswerFalseWithoutUnloading) {
    Build({});
    swiper->Initialize(kTypes[0]);
    engine::Task<bool> first = swiper->GoToTab(3);
    // Enough to be under way but not to arrive, so the second call meets a slide in progress.
    driver.Frames(3);
    Take();
    engine::Task<bool> second = swiper->GoToTab(1);
    // Tab 1 is loaded already; tab 2 lies between and is loaded again.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Blue load between"}));
    // The older call finds out in the next frame that it has been replaced. It answers false while
    // the newer slide is still running.
    driver.Frame();
    ASSERT_TRUE(first.IsCompleted());
    EXPECT_FALSE(first.Result());
    EXPECT_FALSE(second.IsCompleted());
    EXPECT_TRUE(Take().empty()) << "the superseded call unloads nothing";
    // Gold was the older call's target and stays drawn, because it may still be in view. The
    // arrival of the newer slide clears it away with the other leftovers.
    EXPECT_TRUE(Drawn(3));
    Settle();
    ASSERT_TRUE(second.IsCompleted());
    EXPECT_TRUE(second.Result());
    EXPECT_EQ(Current(), 1);
    EXPECT_FLOAT_EQ(StripX(), -720.0f);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Drawn(i), i == 1) << i;
}

TEST_F(TabSwiperTest, GoingToTheCurrentTabSlidesBackWithoutLoading) {
    Build({});
    swiper->Initialize(kTypes[2]);
    Take();
    // Moves the strip 140 units off its place at -1440 without a drag, so there is a way to slide
    // back.
    Rect(swiper->TabParent()->gameObject())->SetAnchoredPosition({-1300, 0});
    engine::Task<bool> back = swiper->GoToTab(2);
    Settle();
    ASSERT_TRUE(back.IsCompleted());
    EXPECT_TRUE(back.Result());
    EXPECT_EQ(swiper->swipes, std::vector<bool>{false});
    EXPECT_FLOAT_EQ(StripX(), -1440.0f);
    EXPECT_TRUE(Take().empty()) << "no OnDidLoad";

    // An unknown type is answered at once, and with true. Only the logged error and the unchanged
    // current tab show that nothing was reached.
    engine::Task<bool> ghost = swiper->GoToTab(kTypes[5]);
    ASSERT_TRUE(ghost.IsCompleted());
    EXPECT_TRUE(ghost.Result());
    EXPECT_TRUE(console.Contains(engine::LogType::Error, "Tab of type Ghost does not exist"));
    EXPECT_EQ(Current(), 2);
}

TEST_F(TabSwiperTest, UnsupportedComponentsAreReportedAndTheOthersStillSwitched) {
    Build({});
    tabs[1]->addOwnRect = true;
    swiper->Initialize(kTypes[0]);
    // Green is not the tab being shown, yet its list is already gone through during Initialize, so
    // the error appears before the first move.
    EXPECT_TRUE(console.Contains(engine::LogType::Error, "ToggleComponent: RectTransform is not supported"));
    swiper->GoToTab(1, false);
    EXPECT_TRUE(Drawn(1));
    EXPECT_TRUE(Settled(1));
    EXPECT_TRUE(tabs[1]->GetComponentInChildren<engine::ScrollRect>()->enabled());
    swiper->GoToTab(0, false);
    EXPECT_FALSE(Drawn(1));
    // Unloading reaches into the page: the ScrollRect of the nested list is switched off along
    // with the page's own canvas.
    EXPECT_FALSE(tabs[1]->GetComponentInChildren<engine::ScrollRect>()->enabled()) << "all off on unload";
}

TEST_F(TabSwiperTest, AFocusedButtonStaysPressableWhenItSaysSoAndClicksGoToTheirTab) {
    Build({});
    // Has to be set before Initialize, which toggles each button once and decides there whether it
    // can be pressed.
    for (TestTabButton* button : buttons) button->interactWhenFocus = true;
    swiper->Initialize(kTypes[0]);
    for (TestTabButton* button : buttons) EXPECT_TRUE(button->ClickButton()->interactable());
    std::vector<std::string> clicked;
    TivraModule::TabButton::OnClickTabButton = [&](const TabType& type) {
        clicked.push_back(type.ToString());
    };
    buttons[4]->ClickButton()->onClick.Raise();
    Settle();
    EXPECT_EQ(clicked, std::vector<std::string>{"Plum"});
    EXPECT_EQ(Current(), 4);

    // The registry keeps a destroyed swiper's entry until another swiper of the type starts.
    engine::Destroy(swiper->gameObject());
    driver.Frame();
    // The button is still alive, but the swiper it looks up by type has been destroyed. The click
    // then ends in a warning after the callback has run.
    buttons[1]->ClickButton()->onClick.Raise();
    EXPECT_EQ(clicked, (std::vector<std::string>{"Plum", "Green"})) << "the callback runs first";
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "No TabSwiper of type TestSwiper"));
    buttons.clear();
    tabs.clear();
    // The lookup gives null for a destroyed swiper, not a dangling pointer, and the next
    // Initialize of that type takes over the entry.
    EXPECT_EQ(TivraModule::TabSwiper::GetTabSwiper(kSwiperType), nullptr);
    Build({});
    swiper->Initialize(kTypes[0]);
    EXPECT_EQ(TivraModule::TabSwiper::GetTabSwiper(kSwiperType), swiper);
}

TEST_F(TabSwiperTest, TheConflictHandlerHandsHorizontalDragsToTheSwiperOnly) {
    Build({});
    swiper->Initialize(kTypes[0]);
    driver.Frame();  // the handlers start
    auto* list = tabs[0]->GetComponentInChildren<TivraModule::SwipeConflictHandler>();
    auto* scroll = tabs[0]->GetComponentInChildren<engine::ScrollRect>();
    ASSERT_NE(list, nullptr);
    EXPECT_FLOAT_EQ(list->dragSensitivity, 0.1f);
    // The handler has found the swiper among its parents as the receiver for horizontal drags.
    EXPECT_EQ(list->ParentDragHandler(), static_cast<engine::IDragHandler*>(swiper));
    struct Row {
        Vector2 towardPress;
        bool horizontal;
    };
    // clamp(|x| - 0.1, 0, 1) against |y| of the unit vector.
    const Row rows[] = {{{80, 60}, true},  {{75, 66.1f}, false}, {{70.7f, 70.7f}, false},
                        {{0, 100}, false}, {{-100, 5}, true},    {{0, 0}, false}};
    // (80, 60) has the unit vector (0.8, 0.6), and 0.7 beats 0.6: horizontal. (75, 66.1) gives
    // 0.65 against 0.661 and stays with the list, as does an exact diagonal. No movement compares
    // 0 with 0 and is not horizontal either.
    for (const Row& row : rows) {
        engine::PointerEventData data;
        data.pointerId = 0;
        data.position = {500, 500};
        // The handler looks at the vector from the current position back to the press, so the rows
        // are added to the press and not to the position.
        data.pressPosition = {500 + row.towardPress.x, 500 + row.towardPress.y};
        list->OnBeginDrag(data);
        EXPECT_EQ(list->IsHorizontalSwipe(), row.horizontal) << row.towardPress.x << "," << row.towardPress.y;
        EXPECT_EQ(scroll->enabled(), !row.horizontal);
        // Undone by hand, since the loop never ends its drags, and the next row has to start with
        // the list switched on.
        scroll->SetEnabled(true);
    }

    // A handed-over drag moves the strip only for the swiper's own pointer (0 so far).
    engine::PointerEventData other = DragBy(200, 3);
    // Purely horizontal, so the handler passes it on; it is the swiper that ignores pointer 3.
    list->OnBeginDrag(other);
    list->OnDrag(other);
    EXPECT_FLOAT_EQ(StripX(), 0.0f);
    engine::PointerEventData own = DragBy(200, 0);
    list->OnBeginDrag(own);
    EXPECT_FALSE(scroll->enabled());
    list->OnDrag(own);
    EXPECT_FLOAT_EQ(StripX(), -200.0f);
    // Ending the drag gives the list its scrolling back and releases the swiper's drag as well:
    // 200 of 720 units is a share of 0.28, above the fifth needed to turn the page.
    list->OnEndDrag(own);
    EXPECT_TRUE(scroll->enabled());
    Settle();
    EXPECT_EQ(Current(), 1);
}

TEST_F(TabSwiperTest, AFingerDragThroughTheInputDriverTurnsThePage) {
    Build({});
    swiper->Initialize(kTypes[0]);
    // The conflict handlers need a frame to start before input reaches them.
    driver.Frame();
    // A share of about 0.42 turns the page, while the 100 pixels back further down are only 0.14
    // and let it return.
    input.DragAt({600, 500}, {300, 500}, 6);  // 300 pixels toward the next tab
    Settle();
    EXPECT_EQ(Current(), 1);
    EXPECT_FLOAT_EQ(StripX(), -720.0f);
    input.DragAt({300, 500}, {400, 500}, 4);  // 100 pixels back: under the threshold
    Settle();
    EXPECT_EQ(Current(), 1);
    EXPECT_FLOAT_EQ(StripX(), -720.0f);
}

}  // namespace
