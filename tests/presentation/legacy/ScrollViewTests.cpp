// The world-space ScrollView: settling on an index (beyond the last, below the first),
// dragging one item at a time with half speed past the ends, the release rule against
// bounceBackRate, the notifications in order by method name and callback, and the
// warnings for a wrong hierarchy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/input/Physics.h"
#include "engine/render/Camera.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "presentation/legacy/ScrollView.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"
#include "tests/support/InputDriver.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using TivraModule::ScrollView;
using TivraModule::TivraConstants;

// Drives a ScrollView with simulated presses and frames, then checks where its root stops, which
// index it reports and which notices it sends. Make() builds the view with its collider, root and
// items and starts it, Drag() turns world units into screen pixels, and the pump lets time pass so
// that a snap can finish. Notices by method name and by callback go into the one log_, so their
// order relative to each other can be compared. Make() also sets view_, which the handlers read,
// so it comes before any input. Receiver adds nothing of its own and only carries the message
// handlers.
class Receiver : public engine::Behaviour {};

// What Make() builds. The defaults give a correct hierarchy without warnings, so a test changes
// just the field it is about.
struct Shape {
    int items = 3;
    bool rootUnderView = true;
    Vector3 rootScale{1, 1, 1};
    int strayItems = 0;  // items placed outside the root
};

// A 600 x 600 screen over a 10 x 10 world view (60 pixels a unit); items 4 units apart
// to the right, so item k settles with the root at x = -4k.
class ScrollViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TivraModule::Debugger::SetCurrentLogLevel(TivraModule::LogLevel::Verbose);
        engine::Screen::SetSize(600, 600);
        GameObject* go = GameObject::Create("Main Camera");
        go->SetTag("MainCamera");
        // The camera stands at the centre with a half height of 5, so the view runs from -5 to 5
        // and screen point (300, 300) is the world origin.
        go->transform()->SetPosition({0, 0, -10});
        go->AddComponent<engine::Camera>()->SetOrthographicSize(5);
        target_ = GameObject::Create("Listener");
        auto* receiver = target_->AddComponent<Receiver>();
        for (const char* name : {"OnBegin", "OnScroll", "OnEnd"}) {
            // The name is a pointer to a string literal, so the copy held by the handler stays
            // valid after the loop.
            receiver->RegisterMessage(name, [this, name](const std::any& argument) {
                auto* sender = std::any_cast<GameObject*>(argument);
                // The argument has to be the view's own object; another sender adds a suffix that
                // makes the log comparison fail.
                log_.push_back(std::string(name) + (sender == view_->gameObject() ? "" : " from elsewhere"));
            });
        }
    }

    ScrollView* Make(Shape shape = Shape()) {
        GameObject* view = GameObject::Create("Scroll");
        // Inactive until the end of Make(), so the hierarchy checks and the start see the root,
        // the items and the callbacks complete.
        view->SetActive(false);
        // The collider covers the whole 10 x 10 view, so a press anywhere on the screen hits it.
        view->AddComponent<engine::BoxCollider>()->SetSize({10, 10, 1});
        GameObject* root = GameObject::Create("Root", shape.rootUnderView ? view->transform() : nullptr);
        root->transform()->SetLocalScale(shape.rootScale);
        view_ = view->AddComponent<ScrollView>();
        view_->itemRoot = root;
        for (int i = 0; i < shape.items; ++i) {
            // The first strayItems items get no parent; the rest hang under the root.
            bool stray = i < shape.strayItems;
            GameObject* item =
                GameObject::Create("Item" + std::to_string(i), stray ? nullptr : root->transform());
            item->transform()->SetLocalPosition({4.0f * i, 0, 0});
            view_->items.emplace_back(item);
        }
        view_->targetObject = target_;
        view_->messageScrollBegin = "OnBegin";
        view_->messageScroll = "OnScroll";
        view_->messageScrollEnd = "OnEnd";
        view_->onScrollBegin = [this](ScrollView&) { log_.push_back("begin"); };
        view_->onScroll = [this](ScrollView& v) {
            log_.push_back("scroll " + std::to_string(v.GetScrollIndex()));
        };
        view_->onScrollEnd = [this](ScrollView& v) {
            log_.push_back("end " + std::to_string(v.GetScrollIndex()));
        };
        view->SetActive(true);
        pump_.Frame();  // started
        // Notices from starting are dropped, so a test's log begins with its own actions.
        log_.clear();
        return view_;
    }
    // Local x of the root: 0 for item 0, -4 for item 1, -8 for item 2.
    float RootX() const { return view_->itemRoot->transform()->localPosition().x; }
    // A drag of `units` world units to the right (negative: left) from the middle.
    void Drag(float units, bool release = true) {
        Vector2 from{300, 300};
        Vector2 to{300 + 60 * units, 300};
        input_.Down(from);
        // The way is split into two moves, which is why a short drag logs two scroll notices. For
        // -1.2 units the pointer goes from x = 300 to 264 and then to 228.
        input_.Move(Vector2::Lerp(from, to, 0.5f));
        input_.Move(to);
        if (release) input_.Up(to);
    }

    // Declared before input_, which is built with a reference to it.
    testing_support::FramePump pump_;
    testing_support::InputDriver input_{pump_};
    testing_support::CapturingConsole console_;
    GameObject* target_ = nullptr;
    // The view made last. After a test destroys it, the pointer must not be used until the next
    // Make().
    ScrollView* view_ = nullptr;
    std::vector<std::string> log_;
};

TEST_F(ScrollViewTest, SettlesOnTheAskedItemOrTheLast) {
    Make();
    EXPECT_EQ(view_->SetScrollIndex(1), TivraConstants::Success);
    EXPECT_FLOAT_EQ(RootX(), -4.0f);
    // With three items the last index is 2, so 7 ends there, with the root at -4 * 2 = -8.
    EXPECT_EQ(view_->SetScrollIndex(7), TivraConstants::Success);
    EXPECT_EQ(view_->GetScrollIndex(), 2);
    EXPECT_EQ(view_->targetIndex, 2);
    EXPECT_FLOAT_EQ(RootX(), -8.0f);
    EXPECT_EQ(log_, (std::vector<std::string>{"OnScroll", "scroll 0", "OnEnd", "end 1", "OnScroll",
                                              "scroll 1", "OnEnd", "end 2"}))
        << "the scroll notice comes before the index changes";

    log_.clear();
    view_->SetScrollIndex(0, 0.5f);
    EXPECT_FLOAT_EQ(RootX(), -8.0f) << "moving over time";
    // 0.3 of the 0.5 seconds leaves the root on its way; the next 0.3 pass the end, where it must
    // stop exactly at 0.
    pump_.Seconds(0.3);
    EXPECT_GT(RootX(), -8.0f);
    EXPECT_LT(RootX(), 0.0f);
    pump_.Seconds(0.3);
    EXPECT_FLOAT_EQ(RootX(), 0.0f);
    EXPECT_EQ(log_, (std::vector<std::string>{"OnScroll", "scroll 2", "OnEnd", "end 0"}));
}

TEST_F(ScrollViewTest, ANegativeIndexChangesTheIndexesButNotTheContent) {
    Make();
    view_->SetScrollIndex(1);
    log_.clear();
    EXPECT_EQ(view_->SetScrollIndex(-1), TivraConstants::Fail);
    EXPECT_EQ(view_->currentIndex, -1);
    EXPECT_EQ(view_->targetIndex, -1);
    EXPECT_FLOAT_EQ(RootX(), -4.0f);
    // The scroll notice goes out before the index is refused, so it is logged, but no end notice
    // follows.
    EXPECT_EQ(log_, (std::vector<std::string>{"OnScroll", "scroll 1"}));
    EXPECT_TRUE(console_.Contains(engine::LogType::Warning, "item index -1 is out of range"));
}

TEST_F(ScrollViewTest, AReleaseMovesOnOnlyPastTheBounceBackRate) {
    struct Case {
        float units;  // items are 4 units apart
        int settles;
        float rootAtRelease;
    };
    // Of the 4 units to the next item, 0.9 is 0.225 and falls back, while 1.2 is 0.3 and moves on,
    // so the limit lies between them. 3.5 units still move on by one item only. To the right of
    // item 0 there is nothing, so 0.9 counts half, 0.45.
    for (const Case& c :
         {Case{-0.9f, 0, -0.9f}, Case{-1.2f, 1, -1.2f}, Case{-3.5f, 1, -3.5f}, Case{0.9f, 0, 0.45f}}) {
        Make();
        Drag(c.units, false);
        EXPECT_NEAR(RootX(), c.rootAtRelease, 1e-4f) << c.units;
        // Released where the drag ended, so that the release itself adds no movement.
        input_.Up({300 + 60 * c.units, 300});
        pump_.Seconds(3.0);
        EXPECT_EQ(view_->GetScrollIndex(), c.settles) << c.units;
        EXPECT_NEAR(RootX(), -4.0f * c.settles, 1e-4f) << c.units;
        // The next case puts its view in the same place, so this one has to go first.
        engine::DestroyImmediate(view_->gameObject());
    }
}

TEST_F(ScrollViewTest, NotificationsComeInOrderByNameAndCallback) {
    Make();
    Drag(-1.2f);
    pump_.Seconds(3.0);
    EXPECT_EQ(log_, (std::vector<std::string>{"OnBegin", "begin", "OnScroll", "scroll 0", "OnScroll",
                                              "scroll 0", "OnEnd", "end 1"}));

    // A drag past the next item moves on at once and goes on from there.
    log_.clear();
    // From item 1 the first move covers 2.5 units and the second reaches 5, past the 4 to item 2,
    // so the end notice comes while the pointer is still down.
    Drag(-5.0f, false);
    EXPECT_EQ(view_->GetScrollIndex(), 2);
    EXPECT_EQ(log_, (std::vector<std::string>{"OnBegin", "begin", "OnScroll", "scroll 1", "OnScroll",
                                              "scroll 1", "OnEnd", "end 2"}));
    // 5 units are 300 pixels, so the drag ended at x = 0.
    input_.Up({0, 300});
    pump_.Seconds(3.0);
    EXPECT_NEAR(RootX(), -8.0f, 1e-4f);

    // A press during a snap ends it where it was going, without the end notice.
    Drag(3.0f);
    // The drag went 3 of the 4 units from item 2 towards item 1, so the snap is heading for x = -4
    // when the new press comes.
    log_.clear();
    input_.Down({300, 300});
    EXPECT_NEAR(RootX(), -4.0f, 1e-4f);
    EXPECT_EQ(log_, (std::vector<std::string>{"OnBegin", "begin"}));
    input_.Up({300, 300});
}

TEST_F(ScrollViewTest, OneItemFollowsAtHalfSpeedAndSnapsBack) {
    // With a single item both directions lead past an end, so both follow at half speed.
    Make(Shape{.items = 1});
    for (float units : {1.0f, -1.0f}) {
        Drag(units, false);
        EXPECT_NEAR(RootX(), units * 0.5f, 1e-4f);
        input_.Up({300 + 60 * units, 300});
        pump_.Seconds(2.0);
        EXPECT_NEAR(RootX(), 0.0f, 1e-4f);
        EXPECT_EQ(view_->GetScrollIndex(), 0);
    }
}

TEST_F(ScrollViewTest, AWrongHierarchyIsWarnedWhenCreated) {
    struct Case {
        Shape shape;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {Shape{}, {}},
        {Shape{.rootUnderView = false}, {ScrollView::ItemRootParentWarning}},
        {Shape{.rootScale = {1, 2, 1}}, {ScrollView::ItemRootScaleWarning}},
        {Shape{.strayItems = 2}, {ScrollView::ItemParentWarning, ScrollView::ItemParentWarning}},
    };
    for (const Case& c : cases) {
        // The warnings come while Make() runs, so the console is emptied just before it.
        console_.Clear();
        Make(c.shape);
        // The whole list is compared, so an extra warning fails too, and two stray items must give
        // two warnings.
        EXPECT_EQ(console_.Messages(engine::LogType::Warning), c.warnings);
        engine::DestroyImmediate(view_->gameObject());
    }
}

}  // namespace
