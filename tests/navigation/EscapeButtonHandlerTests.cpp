// The back-key stack: who hears the key, what blocks it, the bounds of Insert and Remove,
// listener names and a listener whose object is gone.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "navigation/core/EscapeButtonHandler.h"
#include "navigation/core/ScreenLock.h"
#include "tests/navigation/NavigationTestSupport.h"

using Navlor::EscapeButtonHandler;
using Navlor::IEscapeListener;
using TivraModule::TivraConstants;

namespace {

// It carries no name of its own, so GetName reports it as "Anonymous".
struct CountingListener : IEscapeListener {
    int heard = 0;
    void OnEscape() override { ++heard; }
};

// GetName is handed the listener and still finds the name offered through the second interface.
struct NamedListener : CountingListener, Navlor::IEscapeDetailListener {
    std::string name;
    explicit NamedListener(std::string n) : name(std::move(n)) {}
    std::string EscapeListenerName() const override { return name; }
};

// Unlike the plain listeners, this one is a component: it dies with its GameObject while its entry
// is still on the stack.
class SceneListener : public engine::Behaviour, public IEscapeListener {
  public:
    int heard = 0;
    void OnEscape() override { ++heard; }
};

class EscapeTest : public nav_test::NavigationTest {
  protected:
    // Dereferences the instance, so the handler must exist whenever a test calls this.
    EscapeButtonHandler& handler() { return *EscapeButtonHandler::Instance(); }
};

TEST_F(EscapeTest, OnlyTheLastListenerHearsOneRelease) {
    CountingListener page, lower, upper;
    handler().PushListener(&page);
    handler().PushListener(&lower);
    handler().PushListener(&upper);
    PressBack();
    EXPECT_EQ(upper.heard, 1);
    EXPECT_EQ(lower.heard, 0);
    EXPECT_EQ(page.heard, 0);
    Frames(3);
    EXPECT_EQ(upper.heard, 1) << "one release, one call";

    handler().PushListener(&upper);
    EXPECT_EQ(handler().Count(), 4) << "the same listener may stand twice";
    // The stack is page, lower, upper, upper; two pops take both entries of upper and leave lower
    // on top.
    handler().PopListener();
    handler().PopListener();
    PressBack();
    EXPECT_EQ(lower.heard, 1);
    handler().ClearListeners();
    // Popping an empty stack is allowed and changes nothing.
    handler().PopListener();
    PressBack();
    EXPECT_EQ(lower.heard, 1) << "an empty stack hears nothing";
}

TEST_F(EscapeTest, EitherScreenLockOrAPositiveCountBlocksTheKey) {
    CountingListener top;
    handler().PushListener(&top);
    struct Row {
        const char* blocker;
        std::function<void()> lock, unlock;
    };
    const Row rows[] = {
        {"ScreenLock", [] { Navlor::ScreenLock::Lock(); }, [] { Navlor::ScreenLock::Unlock(); }},
        {"ScreenMultiLock", [] { Navlor::ScreenMultiLock::Lock(); },
         [] { Navlor::ScreenMultiLock::Unlock(); }},
        {"EscapeLock", [this] { handler().Lock(); }, [this] { handler().Unlock(); }},
    };
    // Each blocker is tried alone and then released, so one press in each row is heard and the
    // count stands at 3 after the loop.
    for (const Row& row : rows) {
        int before = top.heard;
        row.lock();
        PressBack();
        EXPECT_EQ(top.heard, before) << row.blocker;
        row.unlock();
        PressBack();
        EXPECT_EQ(top.heard, before + 1) << row.blocker;
    }
    {
        // Creating the scope takes the lock. Two Disposes bring the count from 1 to -1, and it is
        // still -1 after the block, so leaving the scope does not unlock once more.
        Navlor::EscapeLock scope;
        EXPECT_EQ(handler().LockCount(), 1);
        scope.Dispose();
        scope.Dispose();
    }
    EXPECT_EQ(handler().LockCount(), -1) << "every Dispose unlocks, below zero too";
    PressBack();
    EXPECT_EQ(top.heard, 4) << "a count of -1 does not block";
    // The count goes from -1 to 0, which still lets the key through; the next Lock makes it 1, and
    // that blocks.
    handler().Lock();
    PressBack();
    EXPECT_EQ(top.heard, 5) << "back at 0 still dispatches";
    handler().Lock();
    PressBack();
    EXPECT_EQ(top.heard, 5) << "only a count above 0 blocks";
}

TEST_F(EscapeTest, InsertAndRemoveKeepTheirBounds) {
    NamedListener a("A"), b("B"), c("C");
    handler().PushListener(&a);
    // Index 0 is the bottom of the stack and Count() is a valid position. With A alone, inserting
    // B at 1 gives A, B; inserting C at 0 then gives C, A, B.
    EXPECT_EQ(handler().Insert(1, &b), TivraConstants::Success) << "Insert(Count()) appends at the top";
    EXPECT_EQ(handler().Insert(0, &c), TivraConstants::Success);
    EXPECT_EQ(handler().GetListenerNames(), (std::vector<std::string>{"C", "A", "B"}));

    console.Clear();
    // With three entries the valid positions are 0 to 3. Both -1 and 4 leave the stack as it is
    // and log the index with the count, yet the return code is Success, so a caller cannot tell
    // from the code that nothing was inserted.
    EXPECT_EQ(handler().Insert(-1, &a), TivraConstants::Success);
    EXPECT_EQ(handler().Insert(4, &a), TivraConstants::Success);
    EXPECT_TRUE(Logged("i_값이_바르지_않습니다._i:-1,_listener_count:_3"));
    EXPECT_TRUE(Logged("i_값이_바르지_않습니다._i:4,_listener_count:_3"));
    EXPECT_EQ(handler().Count(), 3);

    // The two bounds answer differently: an index equal to the count is a no-op reported as
    // Success, a negative one is a no-op reported as Fail.
    EXPECT_EQ(handler().Remove(3), TivraConstants::Success);
    EXPECT_EQ(handler().Count(), 3);
    EXPECT_EQ(handler().Remove(-1), TivraConstants::Fail);
    EXPECT_EQ(handler().Count(), 3);
    EXPECT_EQ(handler().Remove(1), TivraConstants::Success);
    EXPECT_EQ(handler().GetListenerNames(), (std::vector<std::string>{"C", "B"}));
}

TEST_F(EscapeTest, NamesAndTraceLines) {
    CountingListener anonymous;
    NamedListener named("Store");
    EXPECT_EQ(EscapeButtonHandler::GetName(nullptr), "null");
    EXPECT_EQ(EscapeButtonHandler::GetName(&anonymous), "Anonymous");
    EXPECT_EQ(EscapeButtonHandler::GetName(&named), "Store");

    handler().SetEnableLog(true);
    // Clearing here keeps earlier output from satisfying the checks below.
    console.Clear();
    handler().PushListener(&anonymous);
    handler().PushListener(&named);
    handler().Insert(0, &named);
    handler().Remove(0);
    handler().PopListener();
    handler().ClearListeners();
    // The list in each line is the stack after the change, bottom first. Inserting Store at 0
    // therefore shows (Store, Anonymous, Store), and removing index 0 restores (Anonymous, Store).
    EXPECT_TRUE(Logged("EscapeButtonHandler >> Push: Anonymous, Current: (Anonymous)"));
    EXPECT_TRUE(Logged("EscapeButtonHandler >> Push: Store, Current: (Anonymous, Store)"));
    EXPECT_TRUE(Logged("EscapeButtonHandler >> Insert 0 : Store, Current: (Store, Anonymous, Store)"));
    EXPECT_TRUE(Logged("EscapeButtonHandler >> Remove 0 : Store, Current: (Anonymous, Store)"));
    EXPECT_TRUE(Logged("EscapeButtonHandler >> Pop : Store, Current: (Anonymous)"));
    EXPECT_TRUE(Logged("EscapeButtonHandler >> Clear"));
}

TEST_F(EscapeTest, ADestroyedListenerReadsAsNullAndHearsNothing) {
    CountingListener page;
    auto* go = engine::GameObject::Create("Doomed");
    auto* doomed = go->AddComponent<SceneListener>();
    handler().PushListener(&page);
    handler().PushListener(doomed);
    engine::Destroy(go);
    // A frame is run so that the destruction has taken effect before the stack is read.
    Frames(1);
    EXPECT_EQ(handler().Listeners().back(), nullptr);
    EXPECT_EQ(handler().GetListenerNames().back(), "null");
    console.Clear();
    PressBack();
    // The dead entry still holds the top position, so the key press ends in this log line and does
    // not fall through to page.
    EXPECT_TRUE(Logged("EscapeListener가_null입니다._파괴된_것_같으니_체크해주세요."));
    EXPECT_EQ(page.heard, 0) << "nobody else is called in its place";
    EXPECT_EQ(handler().Count(), 2) << "the entry stays";
}

}  // namespace
