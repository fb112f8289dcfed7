// The lifecycle event hubs: order, the list a raise runs over, a failing subscriber and
// unsubscribing the last occurrence.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/NavigationEvents.h"
#include "tests/navigation/NavigationTestSupport.h"

namespace Navlor {
// Raises events from tests, as the page manager and the popup stack do.
struct NavigationEventsAccess {
    // Hands on the result of Publish: Success even when nobody is subscribed, Fail when a
    // subscriber throws.
    static std::int32_t Raise(LifecycleEvent& event) { return event.Publish(); }
};
}  // namespace Navlor

using Navlor::GameSceneEvent;
using Navlor::LifecycleEvent;
using Navlor::NavigationEventsAccess;
using Navlor::PopupEvent;
using TivraModule::TivraConstants;

namespace {

// Plain functions cannot capture anything, so the subscribers share this list; the fixture empties
// it before each test.
std::vector<std::string> calls;
// A named function can be passed to Unsubscribe again by its address, which is how the tests take
// it off.
void First() {
    calls.push_back("first");
}
void Second() {
    calls.push_back("second");
}

class EventsTest : public nav_test::NavigationTest {
  protected:
    EventsTest() { calls.clear(); }
};

TEST_F(EventsTest, SubscribersRunInOrderAndRaisesAreTraced) {
    struct Row {
        LifecycleEvent* event;
        const char* trace;
    };
    const Row rows[] = {
        {&GameSceneEvent::OnWillEnter, "GameSceneEvent.PublishOnWillEnter START"},
        {&GameSceneEvent::OnDidEnter, "GameSceneEvent.PublishOnDidEnter START"},
        {&GameSceneEvent::OnWillLeave, "GameSceneEvent.PublishOnWillLeave START"},
        {&GameSceneEvent::OnDidLeave, "GameSceneEvent.PublishOnDidLeave START"},
        {&PopupEvent::OnWillEnter, "PopupEvent.PublishOnWillEnter START"},
        {&PopupEvent::OnDidEnter, "PopupEvent.PublishOnDidEnter START"},
        {&PopupEvent::OnWillLeave, "PopupEvent.PublishOnWillLeave START"},
        {&PopupEvent::OnDidLeave, "PopupEvent.PublishOnDidLeave START"},
    };
    for (const Row& row : rows) {
        console.Clear();
        calls.clear();
        // The first raise has no subscribers and must still succeed and write its trace line.
        EXPECT_EQ(NavigationEventsAccess::Raise(*row.event), TivraConstants::Success) << row.trace;
        EXPECT_TRUE(Logged(row.trace));
        // Second goes in twice around First, so the expected calls show both that order is kept
        // and that duplicates are not merged.
        row.event->Subscribe(&Second);
        row.event->Subscribe(&First);
        row.event->Subscribe(&Second);
        NavigationEventsAccess::Raise(*row.event);
        EXPECT_EQ(calls, (std::vector<std::string>{"second", "first", "second"})) << row.trace;
    }
    EXPECT_EQ(PopupEvent::OnDidEnter.Count(), 3);
    EXPECT_EQ(GameSceneEvent::OnDidEnter.Count(), 3) << "the hubs keep separate lists";
}

TEST_F(EventsTest, UnsubscribeRemovesTheLastOccurrenceOnly) {
    // The events are static and outlive a test, so the exact call lists expected here depend on
    // starting without subscribers.
    LifecycleEvent& event = PopupEvent::OnWillEnter;
    int tag = 0;
    event.Subscribe(&First);
    // A lambda has no address to unsubscribe by, so the address of tag serves as the key; its
    // value plays no part.
    event.Subscribe(&tag, [] { calls.push_back("keyed-1"); });
    event.Subscribe(&First);
    event.Subscribe(&tag, [] { calls.push_back("keyed-2"); });
    // The list is First, keyed-1, First, keyed-2. Removing from the end takes the third entry,
    // then keyed-2, which leaves First and keyed-1. Removing from the front would leave First and
    // keyed-2.
    event.Unsubscribe(&First);
    event.Unsubscribe(&tag);
    event.Unsubscribe(&Second);  // absent: nothing
    NavigationEventsAccess::Raise(event);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "keyed-1"}));
}

TEST_F(EventsTest, ARaiseRunsOverTheListItStartedWith) {
    LifecycleEvent& event = PopupEvent::OnDidLeave;
    int self = 0;
    // The subscriber changes the list while it is being raised. Walking the live list by index
    // would go wrong: after the change it is First, Second, so position 1 would be Second and
    // First would be skipped. The first raise must give self, first; the change shows from the
    // second raise on.
    event.Subscribe(&self, [&] {
        calls.push_back("self");
        event.Unsubscribe(&self);
        event.Subscribe(&Second);
    });
    event.Subscribe(&First);
    NavigationEventsAccess::Raise(event);
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "first"}));
    calls.clear();
    NavigationEventsAccess::Raise(event);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
}

TEST_F(EventsTest, AFailingSubscriberStopsTheRestAndTheRaiseFails) {
    LifecycleEvent& event = GameSceneEvent::OnDidEnter;
    event.Subscribe(&First);
    int failing = 0;
    // The exception does not leave Publish: it ends the run before Second, turns the result into
    // Fail, and its text is logged as a warning.
    event.Subscribe(&failing, [] { throw TivraModule::InvalidOperationException("subscriber broke"); });
    event.Subscribe(&Second);
    console.Clear();
    EXPECT_EQ(NavigationEventsAccess::Raise(event), TivraConstants::Fail);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "subscriber broke"));
}

TEST_F(EventsTest, ASubscriberTiedToADestroyedObjectIsSkipped) {
    auto* owner = engine::GameObject::Create("Listener");
    // The key here is a GameObject, which ties the subscription to its life. The first raise adds
    // "owned" and "first"; after the destruction, without any Unsubscribe, the second adds just
    // "first".
    PopupEvent::OnWillLeave.Subscribe(owner, [] { calls.push_back("owned"); });
    PopupEvent::OnWillLeave.Subscribe(&First);
    NavigationEventsAccess::Raise(PopupEvent::OnWillLeave);
    engine::Destroy(owner);
    Frames(1);
    NavigationEventsAccess::Raise(PopupEvent::OnWillLeave);
    EXPECT_EQ(calls, (std::vector<std::string>{"owned", "first", "first"}));
}

}  // namespace
