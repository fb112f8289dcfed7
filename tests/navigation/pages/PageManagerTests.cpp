// The page switcher: the fixed change order with and without a transition, the first
// change, a change to the current page, dropped requests, Clear, PageParent and the
// failure paths that must give back the flag and both locks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "navigation/core/DeveloperHooks.h"
#include "navigation/core/EscapeButtonHandler.h"
#include "navigation/core/NavigationEvents.h"
#include "navigation/core/ScreenLock.h"
#include "navigation/pages/PageManager.h"
#include "navigation/pages/PageParent.h"
#include "tests/navigation/pages/PagesTestSupport.h"

using nav_test::Journal;
using Navlor::EscapeButtonHandler;
using Navlor::IPageHandler;
using Navlor::PageManager;
using pages_test::JournalPage;
using pages_test::PageLockState;
using TivraModule::TivraConstants;
using Lines = std::vector<std::string>;

namespace {

// The hooks hand over an untyped pointer. The cast back is valid only if it was an IPageHandler*
// when it became void*; a pointer to the concrete page class could have a different address.
std::string NameOf(const void* caller) {
    return static_cast<IPageHandler*>(const_cast<void*>(caller))->GetName();
}

// An entry for the back-key stack that does nothing when called; tests compare its address and
// position.
struct Listener : Navlor::IEscapeListener {
    void OnEscape() override {}
};

// Page hooks, scene events, developer hooks and the transition all write to one journal, so a test
// can compare their order as a single list. Two hidden pages are registered, and the transition is
// created but not installed, so each test chooses whether to use it.
class PageManagerTest : public pages_test::PagesTest {
  protected:
    PageManagerTest() {
        Navlor::DeveloperHooks::Install({
            [](const void* c) { return Note("AddKeyBindings:" + NameOf(c)); },
            [](const void* c) { return Note("RemoveKeyBindings:" + NameOf(c)); },
            [](const void* c) { return Note("AddCheatButtons:" + NameOf(c)); },
            [](const void* c) { return Note("RemoveCheatButtons:" + NameOf(c)); },
        });
        using Navlor::GameSceneEvent;
        GameSceneEvent::OnWillEnter.Subscribe(&Journal(), [] { Note("Event.OnWillEnter"); });
        GameSceneEvent::OnDidEnter.Subscribe(&Journal(), [] { Note("Event.OnDidEnter"); });
        GameSceneEvent::OnWillLeave.Subscribe(&Journal(), [] { Note("Event.OnWillLeave"); });
        GameSceneEvent::OnDidLeave.Subscribe(&Journal(), [] { Note("Event.OnDidLeave"); });
        a = pages_test::MakePage("A");
        b = pages_test::MakePage("B");
        PageManager::Add("A", a);
        PageManager::Add("B", b);
        // MakePage leaves its page active. Both are hidden here so that entering one produces a
        // "shown" line, and the journal is cleared afterwards to drop the setup lines.
        a->Hide();
        b->Hide();
        Journal().clear();
        transition = std::make_shared<pages_test::FramesTransition>();
    }

    static std::int32_t Note(const std::string& line) {
        Journal().push_back(line);
        return TivraConstants::Success;
    }
    // Uses ChangeImmediate so that A is current without any frames, even if a transition is
    // installed. A failed ASSERT returns from this helper only; the calling test goes on.
    void StartOnA() {
        PageManager::ChangeImmediate("A");
        ASSERT_EQ(PageManager::CurrentPage(), a);
        Journal().clear();
    }
    // Runs no frame if the change has already ended, and gives up after 20 so that a stuck change
    // fails the test instead of blocking it.
    void RunOut() {
        for (int i = 0; i < 20 && PageManager::IsChanging(); ++i) Frames(1);
        ASSERT_FALSE(PageManager::IsChanging());
    }
    // The bottom of the stack comes first in this list.
    std::vector<Navlor::IEscapeListener*> BackKeys() { return EscapeButtonHandler::Instance()->Listeners(); }

    JournalPage* a = nullptr;
    JournalPage* b = nullptr;
    std::shared_ptr<pages_test::FramesTransition> transition;
};

// The expected journal, split at the points where a transition fits in. The developer hooks for
// the old page are removed before its own OnWillLeave, and the scene event follows the page's hook
// in each group.
const Lines kLeaveA = {"RemoveKeyBindings:A", "RemoveCheatButtons:A", "A.OnWillLeave", "Event.OnWillLeave"};
// The page is hidden last, so OnDidLeave still runs on an active page.
const Lines kDidLeaveA = {"A.OnDidLeave", "Event.OnDidLeave", "A.hidden"};
// The page is shown before OnWillEnter. The state 1/1/0 means that the screen lock and one
// back-key lock are held and the back-key stack is empty: A's entry is gone and B's is not yet
// there.
const Lines kEnterB = {"B.shown", "B.OnWillEnter(p) lock=1/1/0", "Event.OnWillEnter", "AddKeyBindings:B",
                       "AddCheatButtons:B"};
// The third number is now 1 because B's back-key entry goes in before OnDidEnter. Both locks are
// still held at this point.
const Lines kDidEnterB = {"B.OnDidEnter(p) lock=1/1/1", "Event.OnDidEnter"};

// Joins the groups in the order given, so a case can place transition lines between them.
Lines Join(std::initializer_list<Lines> parts) {
    Lines out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The install and immediate flags choose the setup and the call. The transitions flag is the
// expected outcome: whether the change plays the transition and so outlasts the call.
struct OrderCase {
    const char* label;
    bool install;
    bool immediate;
    bool transitions;
};

// Without a transition the groups give 4 + 3 + 5 + 2 = 14 journal lines; a transition adds two
// lines each way, making 18. The 14 keep the same order in every case, and ChangeImmediate ignores
// an installed transition.
TEST_F(PageManagerTest, ChangeRunsTheFourteenStepsInOrder) {
    const OrderCase cases[] = {
        {"Change with a transition", true, false, true},
        {"ChangeImmediate with a transition installed", true, true, false},
        {"Change with no transition installed", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PageManager::SetTransition(nullptr);
        StartOnA();
        if (c.install) PageManager::SetTransition(transition);
        std::int32_t status = c.immediate ? PageManager::ChangeImmediate("B", std::string("p"))
                                          : PageManager::Change("B", std::string("p"));
        // Success means here that the request was accepted; with a transition the change is still
        // running at this point.
        EXPECT_EQ(status, TivraConstants::Success);
        EXPECT_EQ(PageManager::IsChanging(), c.transitions) << "without a transition it ends inside the call";
        RunOut();
        Lines expected = c.transitions ? Join({kLeaveA,
                                               {"TransitionOut:A lock=1/1/1", "TransitionOut:A done"},
                                               kDidLeaveA,
                                               kEnterB,
                                               {"TransitionIn:B lock=1/1/0", "TransitionIn:B done"},
                                               kDidEnterB})
                                       : Join({kLeaveA, kDidLeaveA, kEnterB, kDidEnterB});
        EXPECT_EQ(Journal(), expected);
        EXPECT_EQ(PageManager::CurrentPage(), b);
        // Both locks have been given back, and the single back-key entry is B's.
        EXPECT_EQ(PageLockState(), "0/0/1");
        EXPECT_EQ(BackKeys(), (std::vector<Navlor::IEscapeListener*>{b}));
        EXPECT_FALSE(a->gameObject()->activeSelf());
        EXPECT_TRUE(b->gameObject()->activeSelf());
        // Back to a clean start for the next case.
        PageManager::ChangeImmediate("A");
    }
}

// With no current page there is nothing to leave, so neither the leave groups nor TransitionOut
// run. The locks are still taken, as the 1/1/0 in the enter lines shows.
TEST_F(PageManagerTest, FirstChangeSkipsTheLeaveStepsButStillTransitionsIn) {
    PageManager::SetTransition(transition);
    Journal().clear();
    PageManager::Change("B", std::string("p"));
    RunOut();
    EXPECT_EQ(Journal(), Join({kEnterB, {"TransitionIn:B lock=1/1/0", "TransitionIn:B done"}, kDidEnterB}));
    EXPECT_EQ(BackKeys().size(), 1u);
}

// Asking for the current page is not skipped: A is hidden, shown again and gets every hook. Its
// back-key entry is taken out and put back, so there is still just one.
TEST_F(PageManagerTest, ChangeToTheCurrentPageLeavesAndEntersAgain) {
    StartOnA();
    PageManager::ChangeImmediate("A");
    EXPECT_EQ(Journal(),
              Join({kLeaveA,
                    kDidLeaveA,
                    {"A.shown", "A.OnWillEnter(none) lock=1/1/0", "Event.OnWillEnter", "AddKeyBindings:A",
                     "AddCheatButtons:A", "A.OnDidEnter(none) lock=1/1/1", "Event.OnDidEnter"}}));
    EXPECT_EQ(BackKeys(), (std::vector<Navlor::IEscapeListener*>{a}));
    EXPECT_TRUE(a->gameObject()->activeSelf());
}

TEST_F(PageManagerTest, ChangeDuringAChangeIsDropped) {
    StartOnA();
    PageManager::SetTransition(transition);
    PageManager::Change("B", std::string("p"));
    Frames(1);
    ASSERT_TRUE(PageManager::IsChanging());
    // Both calls return Success although they are neither run nor queued, so a caller cannot tell
    // from the code that its request was dropped.
    EXPECT_EQ(PageManager::Change("A"), TivraConstants::Success);
    EXPECT_EQ(PageManager::ChangeImmediate("A"), TivraConstants::Success);
    RunOut();
    EXPECT_EQ(PageManager::CurrentPage(), b);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "A.shown"), 0)
        << "the dropped requests never ran";
    EXPECT_EQ(PageLockState(), "0/0/1");
}

TEST_F(PageManagerTest, BackKeyEntryIsInsertedAndRemovedAtTheBottom) {
    StartOnA();
    Listener popup;
    // Puts a popup's entry above A's. The change must then remove A from underneath it and insert
    // B at the bottom, so that the back key still reaches the popup first.
    EscapeButtonHandler::Instance()->PushListener(&popup);
    PageManager::ChangeImmediate("B");
    EXPECT_EQ(BackKeys(), (std::vector<Navlor::IEscapeListener*>{b, &popup}))
        << "the page goes below the popup";
    // The popup entry is a local object, so it has to leave the handler before this function
    // returns.
    EscapeButtonHandler::Instance()->ClearListeners();
}

TEST_F(PageManagerTest, ClearRunsTheLeaveGroupsOnlyAndForcesIdle) {
    // With no current page, Clear runs no hook at all.
    PageManager::Clear();
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(PageManager::CurrentPage(), nullptr);

    StartOnA();
    PageManager::Clear();
    EXPECT_EQ(Journal(), Join({kLeaveA, {"A.OnDidLeave", "Event.OnDidLeave"}})) << "not hidden";
    EXPECT_EQ(PageManager::CurrentPage(), nullptr);
    EXPECT_TRUE(a->gameObject()->activeSelf());
    // The 1 is A's back-key entry, which Clear leaves behind. It is counted again further down.
    EXPECT_EQ(PageLockState(), "0/0/1") << "back-key stack and locks untouched";
    EXPECT_EQ(PageManager::GetPageCount(), 2);

    PageManager::SetTransition(transition);
    PageManager::Change("B");
    ASSERT_TRUE(PageManager::IsChanging());
    // Clear resets the changing flag at once but does not stop the change that is waiting in its
    // transition. That change finishes in the frames below and adds B's entry to the one left by
    // A, which gives 2 with both locks free.
    PageManager::Clear();
    EXPECT_FALSE(PageManager::IsChanging());
    Frames(5);
    EXPECT_EQ(PageLockState(), "0/0/2") << "the running change still gives back its locks";
    EscapeButtonHandler::Instance()->ClearListeners();
}

// The key passed to Add decides, not the object's name: "A2" is refused under the key "A".
// Removing a page takes it out of the registry but leaves it current, and removing it again still
// returns Success.
TEST_F(PageManagerTest, AddRefusesADuplicateAndRemoveLeavesTheCurrentPage) {
    JournalPage* other = pages_test::MakePage("A2");
    EXPECT_EQ(PageManager::Add("A", other), TivraConstants::Fail);
    EXPECT_TRUE(Logged("An item with the same key has already been added. Key: A"));
    StartOnA();
    EXPECT_EQ(PageManager::Remove("A"), TivraConstants::Success);
    EXPECT_EQ(PageManager::Remove("A"), TivraConstants::Success);
    EXPECT_EQ(PageManager::GetPageCount(), 1);
    EXPECT_EQ(PageManager::CurrentPage(), a);
}

TEST_F(PageManagerTest, PageParentHidesAllAndKeepsTheFirstOfTwoNames) {
    engine::TemplateRegistry::RegisterTemplate("PageParentTest", R"({"name": "Pages",
        "components": [{"type": "PageParent"}],
        "children": [{"name": "Menu", "components": [{"type": "JournalPage"}]},
                     {"name": "Menu", "components": [{"type": "JournalPage"}]},
                     {"name": "Play", "components": [{"type": "JournalPage"}]}]})");
    engine::GameObject* root = engine::Instantiate("PageParentTest");
    ASSERT_NE(root, nullptr);
    auto pages = root->GetComponent<Navlor::PageParent>()->pages();
    ASSERT_EQ(pages.size(), 3u);
    // A, B, Menu and Play. The second Menu is refused, but it is still in the parent's list and is
    // still hidden.
    EXPECT_EQ(PageManager::GetPageCount(), 4);
    EXPECT_TRUE(Logged("An item with the same key has already been added. Key: Menu"));
    for (auto* page : pages) EXPECT_FALSE(page->gameObject()->activeSelf());

    PageManager::ChangeImmediate("Menu");
    EXPECT_EQ(PageManager::CurrentPage(), pages[0]);

    // A same-named page registered elsewhere survives this parent going away.
    PageManager::Remove("Play");
    JournalPage* play = pages_test::MakePage("Play");
    PageManager::Add("Play", play);
    // The parent may take out only entries that still point to its own pages. Menu goes and the
    // new Play stays, leaving A, B and Play.
    engine::Destroy(root);
    Frames(1);
    EXPECT_EQ(PageManager::GetPageCount(), 3);
    // The current page, Menu, was destroyed with the parent, so this change also has to cope with
    // an old page that no longer exists.
    PageManager::ChangeImmediate("Play");
    EXPECT_EQ(PageManager::CurrentPage(), play);
}

// One way for a change to break, with the message it must log and whether A is still the current,
// visible page afterwards.
struct FailureCase {
    const char* label;
    const char* target;
    bool throwOut;
    bool throwIn;
    const char* logged;
    bool oldStaysCurrent;  // it never got to leave
};

// An unknown target fails only after A has left, so A is hidden and no longer current. A break in
// TransitionOut comes before that point, so A stays. A break in TransitionIn comes after it.
TEST_F(PageManagerTest, AFailedChangeGivesBackTheFlagAndBothLocks) {
    const FailureCase cases[] = {
        {"unknown page", "Nope", false, false, "no page registered under 'Nope'", false},
        {"transition out fails outward", "B", true, false, "TransitionOut:A breaks", true},
        {"transition in fails outward", "B", false, true, "TransitionIn:B breaks", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PageManager::SetTransition(nullptr);
        StartOnA();
        transition->throwOut = c.throwOut;
        transition->throwIn = c.throwIn;
        PageManager::SetTransition(transition);
        // Adds a failing page hook to each case. Its exception is logged and the change goes on,
        // so the transition's own failure is still reached.
        a->failOn = "OnWillLeave";
        PageManager::Change(c.target, std::string("p"));
        RunOut();
        a->failOn.clear();
        EXPECT_TRUE(Logged(c.logged));
        EXPECT_TRUE(Logged("A fails in OnWillLeave"));
        EXPECT_EQ(Lines(Journal().begin(), Journal().begin() + 4), kLeaveA)
            << "a failing hook does not skip the rest of its group";
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
        EXPECT_EQ(EscapeButtonHandler::Instance()->LockCount(), 0);
        EXPECT_EQ(a->gameObject()->activeSelf(), c.oldStaysCurrent);
        EXPECT_EQ(PageManager::CurrentPage() == a, c.oldStaysCurrent);

        // The next change works, and an old page that has left does not leave twice.
        PageManager::SetTransition(nullptr);
        // Cleared so that the count below sees the second change alone. A leaves again only if it
        // had stayed current.
        Journal().clear();
        PageManager::ChangeImmediate("B", std::string("p"));
        EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "A.OnWillLeave"), c.oldStaysCurrent ? 1 : 0);
        EXPECT_EQ(PageManager::CurrentPage(), b);
        EXPECT_EQ(PageLockState(), "0/0/1");
        PageManager::ChangeImmediate("A");
        // Clear keeps back-key entries, so the stack is emptied separately before the next case.
        EscapeButtonHandler::Instance()->ClearListeners();
        PageManager::Clear();
    }
}

// The name is still registered but its object is gone. A has already left when this is found, so
// no page is current and the back-key stack is empty, with both locks given back.
TEST_F(PageManagerTest, ADestroyedPageFailsTheChangeInsteadOfHanging) {
    StartOnA();
    engine::Destroy(b->gameObject());
    Frames(1);
    PageManager::ChangeImmediate("B");
    EXPECT_FALSE(PageManager::IsChanging());
    EXPECT_TRUE(Logged("page 'B' was destroyed"));
    EXPECT_EQ(PageLockState(), "0/0/0");
    EXPECT_EQ(PageManager::CurrentPage(), nullptr);
}

}  // namespace
