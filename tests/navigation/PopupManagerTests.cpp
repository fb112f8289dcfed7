// The popup stack: the open and close sequences step by step, drop rules, queued chains,
// close results, the closing operations, Clear, destroy and reload, sorting orders and
// failures that must not leave the screen locked.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/TivraException.h"
#include "navigation/core/DeveloperHooks.h"
#include "navigation/core/EscapeButtonHandler.h"
#include "navigation/core/NavigationEvents.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "tests/navigation/NavigationTestSupport.h"

using nav_test::Journal;
using nav_test::LockState;
using Navlor::EscapeButtonHandler;
using Navlor::IPopupHandler;
using Navlor::PopupManager;
using TivraModule::TivraConstants;

namespace {

// Drives the popup stack through PopupManager and checks the order of what happens. Popup hooks,
// static popup events, developer hooks and close callbacks all write into one shared journal, so a
// single list shows how they interleave. A test makes a request, steps frames with Frames or
// Settle while loads and animations run, and then compares the journal, the names on the stack and
// the lock state. The journal is emptied between phases to keep earlier lines out of a comparison.
std::string NameOf(const void* caller) {
    return static_cast<IPopupHandler*>(const_cast<void*>(caller))->GetName();
}

// The pointer form of any_cast gives null for another type instead of throwing, so a wrong type
// shows as "?" and an empty result as "none". A result passed as a literal must therefore arrive
// as std::string to be journalled by its text.
std::string Text(const std::any& value) {
    if (const auto* text = std::any_cast<std::string>(&value)) return *text;
    return value.has_value() ? "?" : "none";
}

// Loads "Late" twenty frames later than the default policy would; the rest as it does.
class LatePolicy : public Navlor::IPopupMemoryPolicy {
  public:
    // The name is taken by value because this coroutine suspends: a reference could dangle by the
    // time the name is used after the wait.
    engine::Task<IPopupHandler*> LoadPopup(std::string popupName) override {
        if (popupName == "Late") {
            // Counted before the wait, so a second load started while the first is still pending
            // would show up as 2.
            ++lateLoads;
            for (int i = 0; i < 20; ++i) {
                engine::Task<void> frame = engine::NextFrame();
                co_await frame;
            }
        }
        // The real load starts only after the twenty frames, so its own time comes on top of them.
        engine::Task<IPopupHandler*> loading = inner.LoadPopup(popupName);
        IPopupHandler* handler = co_await loading;
        co_return handler;
    }
    // The inner policy made the instances, so it also has to be the one that destroys them.
    bool DestroyPopup(const std::string& popupName) override { return inner.DestroyPopup(popupName); }

    Navlor::PopupInstantiatePolicy inner{false};
    int lateLoads = 0;
};

class PopupTest : public nav_test::NavigationTest {
  protected:
    // Sets up every source of journal lines before a test opens a popup. The four developer hooks
    // are given by position: add and remove key bindings, then add and remove cheat buttons.
    PopupTest() {
        Navlor::DeveloperHooks::Install({
            [](const void* c) { return Note("AddKeyBindings:" + NameOf(c)); },
            [](const void* c) { return Note("RemoveKeyBindings:" + NameOf(c)); },
            [](const void* c) { return Note("AddCheatButtons:" + NameOf(c)); },
            [](const void* c) { return Note("RemoveCheatButtons:" + NameOf(c)); },
        });
        using Navlor::PopupEvent;
        // The journal's address serves as the subscriber key for all four events. A test that
        // subscribes under another key can unsubscribe without touching these.
        PopupEvent::OnWillEnter.Subscribe(&Journal(), [] { Note("PopupEvent.OnWillEnter"); });
        PopupEvent::OnDidEnter.Subscribe(&Journal(), [] { Note("PopupEvent.OnDidEnter"); });
        PopupEvent::OnWillLeave.Subscribe(&Journal(), [] { Note("PopupEvent.OnWillLeave"); });
        PopupEvent::OnDidLeave.Subscribe(&Journal(), [] { Note("PopupEvent.OnDidLeave"); });
        // These open and close without an animation, so a few frames are enough for them. "Slow"
        // is the animated one, and "High" starts at sorting order 20.
        for (const char* name : {"A", "B", "C", "D", "X", "Late"}) nav_test::RegisterPopupTemplate(name);
        nav_test::RegisterPopupTemplate("Slow", 0, true);
        nav_test::RegisterPopupTemplate("High", 20);
        // The result is not needed; the call makes sure the handler is there before a popup opens.
        EscapeButtonHandler::Instance();
    }

    // Static, so the lambdas in the constructor can call it without capturing the fixture. It
    // returns Success because the developer hooks must return a status.
    static std::int32_t Note(const std::string& line) {
        Journal().push_back(line);
        return TivraConstants::Success;
    }
    // The name is captured by value since the callback runs long after this call returns. The lock
    // text holds the two locks first and the number of back-key listeners last. " changing" is
    // added only while a sequence runs, so an expected line without it also proves that the
    // sequence had ended before the callback.
    static Navlor::CloseCallback Record(const std::string& who) {
        return [who](const std::any& result) {
            Journal().push_back(who + ".callback=" + Text(result) + " lock=" + LockState() +
                                (PopupManager::IsChanging() ? " changing" : ""));
        };
    }
    // Loads take a frame, animations half a second.
    void Settle() { Frames(60); }
    // Lists the stack from bottom to top. A null entry is written as text so that it fails a
    // comparison instead of crashing the test.
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (IPopupHandler* popup : PopupManager::GetOpenedPopups())
            out.push_back(popup ? popup->GetName() : "null");
        return out;
    }
    // Returns the lines so far and empties the journal, so the next phase compares only its own.
    std::vector<std::string> Take() {
        auto out = Journal();
        Journal().clear();
        return out;
    }
    // Inactive objects are searched too, because a closed popup that was kept is hidden. Objects
    // on their way out are skipped, so after a reload the name finds the new instance. Gives null
    // when there is none.
    static nav_test::JournalPopup* Popup(const std::string& name) {
        for (auto* popup : engine::FindObjectsOfType<nav_test::JournalPopup>(true))
            if (popup->GetName() == name && !popup->IsBeingDestroyed()) return popup;
        return nullptr;
    }
};

TEST_F(PopupTest, OpenAndCloseRunTheirStepsInOrder) {
    PopupManager::Show("Slow", std::any(std::string("hello")), Record("Slow"));
    // One frame for the load and one to get into the half-second animation, which leaves the
    // sequence open for the checks below.
    Frames(2);
    EXPECT_TRUE(PopupManager::IsChanging()) << "animating in";
    EXPECT_TRUE(Logged("PopupManager.ShowInternalAsync START"));
    console.Clear();
    // Dropped, not postponed: no line of A appears in the journal compared below, even after
    // everything has settled.
    PopupManager::Show("A");
    Frames(2);
    EXPECT_TRUE(Logged("Popup IsChanging"));
    Settle();
    EXPECT_FALSE(PopupManager::IsChanging());
    // The parameter line already shows 1/1/0, so both locks are taken before the first hook runs.
    // The listener count is still 0 there, because the popup joins the back-key stack only at the
    // end of the opening.
    EXPECT_EQ(Take(), (std::vector<std::string>{"Slow.param=hello lock=1/1/0", "Slow.OnWillEnter",
                                                "PopupEvent.OnWillEnter", "AddKeyBindings:Slow",
                                                "AddCheatButtons:Slow", "Slow.AnimationIn", "Slow.OnDidEnter",
                                                "PopupEvent.OnDidEnter"}));
    EXPECT_EQ(LockState(), "0/0/1") << "unlocked, and pushed on the back-key stack";
    ASSERT_NE(PopupManager::CurrentPopup(), nullptr);
    EXPECT_EQ(PopupManager::CurrentPopup()->GetName(), "Slow");

    console.Clear();
    // The last argument keeps the popup registered instead of destroying it, which lets the test
    // look at it after the close.
    PopupManager::CloseByName("Slow", "RETRY", false);
    EXPECT_EQ(PopupManager::GetPopupStackCount(), 0) << "off the stack before its close sequence";
    Frames(2);
    PressBack();
    EXPECT_EQ(Popup("Slow")->escapes, 0) << "the back key waits while it animates out";
    Settle();
    // The callback comes last and sees 0/0/0: by then both locks are given back, the listener is
    // gone and the sequence is over, so a callback may open another popup straight away.
    EXPECT_EQ(Take(), (std::vector<std::string>{"RemoveKeyBindings:Slow", "RemoveCheatButtons:Slow",
                                                "Slow.OnWillLeave", "PopupEvent.OnWillLeave",
                                                "Slow.AnimationOut", "Slow.OnDidLeave",
                                                "PopupEvent.OnDidLeave", "Slow.callback=RETRY lock=0/0/0"}));
    EXPECT_TRUE(Logged("PopupManager.CloseInternalAsync START"));
    EXPECT_TRUE(Logged("PopupManager.CloseAfter START"));
    EXPECT_FALSE(Popup("Slow")->gameObject()->activeSelf()) << "hidden";
    EXPECT_TRUE(PopupManager::Contains("Slow")) << "kept when not destroyed";
}

TEST_F(PopupTest, RequestsThatCannotOpenAreDroppedWithoutCallbacks) {
    PopupManager::Show("A", Record("first"));
    Frames(2);
    console.Clear();
    // A is already open, so this request and the next are refused. The callback "second" must
    // never run, which the count of exactly one callback line below confirms.
    PopupManager::Show("A", Record("second"));
    // A refused ShowAsync still has to complete, or a caller awaiting it would hang.
    engine::Task<std::any> dropped = PopupManager::ShowAsync("A", std::string("again"));
    Frames(3);
    EXPECT_TRUE(Logged("Target Popup is Active Already."));
    EXPECT_TRUE(dropped.IsCompleted()) << "a dropped ShowAsync completes";
    EXPECT_FALSE(dropped.Result().has_value()) << "with none";

    // No template has this name. Both ways of asking must fail with a log and leave the stack as
    // it was.
    PopupManager::Show("Missing");
    PopupManager::Queue("Missing");
    Frames(3);
    EXPECT_TRUE(Logged("req.asset == null"));
    EXPECT_TRUE(Logged("LoadOrCreatePopup: PopupHandler == null"));
    EXPECT_TRUE(Logged("POPUP NOT EXIST: Missing"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"A"}));
    PopupManager::Close(std::string("bye"));
    Frames(2);
    auto journal = Take();
    // Counts the callback lines of all popups, so a late call of "second" would make it 2.
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& l) { return l.find(".callback=") != std::string::npos; }),
              1);
    EXPECT_NE(std::find(journal.begin(), journal.end(), "first.callback=bye lock=0/0/0"), journal.end());
}

TEST_F(PopupTest, RequestsWhileASequenceRunsAreDroppedOrChained) {
    PopupManager::Show("Slow");
    Settle();
    // Takes Slow off the stack at once but leaves it animating out, so the stack is empty while
    // the manager is still changing.
    PopupManager::Close(std::any(), false);
    Frames(2);
    ASSERT_TRUE(PopupManager::IsChanging());
    console.Clear();
    // With nothing on the stack there is no popup to chain to, so this is handled like a show and
    // dropped because a sequence is running.
    engine::Task<std::any> queued = PopupManager::QueueAsync("A");
    PopupManager::Close();
    PopupManager::CloseByName("Slow");
    // Success here does not mean that anything closed; the call is ignored while a sequence runs.
    EXPECT_EQ(PopupManager::CloseImmediate(), TivraConstants::Success);
    Frames(3);
    EXPECT_TRUE(Logged("Popup IsChanging")) << "with the stack empty the queue request became a show request";
    EXPECT_TRUE(queued.IsCompleted());
    EXPECT_FALSE(queued.Result().has_value());
    Settle();
    EXPECT_EQ(PopupManager::GetPopupStackCount(), 0);
    // These closes destroy by default, unlike the first one, so Slow would be gone had one of them
    // taken effect.
    EXPECT_TRUE(PopupManager::Contains("Slow")) << "the closes during the sequence were ignored";

    // A queue from a hook of the opening popup chains to it.
    PopupManager::Show("A");
    Frames(2);
    // Subscribed after A has entered, so only X's entry triggers it. It has to be removed before B
    // opens, or B's own entry would queue another B.
    Navlor::PopupEvent::OnDidEnter.Subscribe(&console, [] { PopupManager::Queue("B"); });
    PopupManager::Show("X");
    Frames(2);
    Navlor::PopupEvent::OnDidEnter.Unsubscribe(&console);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "X"}));
    // B was chained to X, so it opens when X closes and lands on top of A, which stays open.
    PopupManager::Close();
    Frames(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(PopupTest, QueuedPopupsOpenOneAfterAnotherWithTheirOwnParamAndCallback) {
    PopupManager::Show("A", Record("A"));
    Frames(2);
    // Both requests wait behind A in the order they were made: closing A opens B, and closing B
    // opens C.
    PopupManager::Queue("B", std::string("for B"), Record("B"));
    PopupManager::Queue("C", std::string("for C"), Record("C"));
    Frames(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A"}));
    // Drops the lines of A's opening, so the filtered list below starts with A's callback.
    Journal().clear();
    PopupManager::Close(std::string("a"));
    Frames(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"B"}));
    PopupManager::Close(std::string("b"));
    Frames(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"C"}));
    PopupManager::Close(std::string("c"));
    Frames(2);
    auto journal = Take();
    std::vector<std::string> seen;
    // Keeps only parameter and callback lines and cuts the lock text off, leaving the order and
    // the values to compare. A line without lock text would be kept whole.
    for (const auto& line : journal)
        if (line.find(".param=") != std::string::npos || line.find(".callback=") != std::string::npos)
            seen.push_back(line.substr(0, line.find(" lock=")));
    EXPECT_EQ(seen, (std::vector<std::string>{"A.callback=a", "B.param=for B", "B.callback=b",
                                              "C.param=for C", "C.callback=c"}));
}

// Three requests while the first popup is still loading: a popup that loads sooner waits
// its turn, and the one queued twice is loaded once and opens twice, first and third.
TEST_F(PopupTest, QueuedPopupsOpenInTheOrderTheyWereQueuedWhileTheFirstStillLoads) {
    // The test keeps its own pointer so that it can read the load counter after handing the policy
    // to the manager.
    auto policy = std::make_shared<LatePolicy>();
    PopupManager::SetMemoryPolicy(policy);
    PopupManager::Queue("Late", std::string("first"), Record("Late"));
    PopupManager::Queue("A", std::string("second"), Record("A"));
    // The third request has no journalled callback. Its result is read from the task, which is why
    // the list at the end stops at its parameter line.
    engine::Task<std::any> third = PopupManager::QueueAsync("Late", std::string("third"));
    // Enough for A to load on its own, but not for Late with its twenty extra frames.
    Frames(5);
    EXPECT_EQ(Names(), std::vector<std::string>{}) << "nothing overtakes the first while it loads";
    // Makes 35 frames in all, past the delay and the load that follows it.
    Frames(30);
    EXPECT_EQ(policy->lateLoads, 1) << "one load for both requests of the popup";
    EXPECT_EQ(Names(), (std::vector<std::string>{"Late"}));
    // Closed and destroyed as usual: the popup waiting its second turn is kept for it.
    for (const char* result : {"1", "2", "3"}) {
        PopupManager::Close(std::string(result));
        Frames(3);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{});
    ASSERT_TRUE(third.IsCompleted());
    EXPECT_EQ(Text(third.Result()), "3");
    std::vector<std::string> seen;
    for (const auto& line : Take())
        if (line.find(".param=") != std::string::npos || line.find(".callback=") != std::string::npos)
            seen.push_back(line.substr(0, line.find(" lock=")));
    EXPECT_EQ(seen, (std::vector<std::string>{"Late.param=first", "Late.callback=1", "A.param=second",
                                              "A.callback=2", "Late.param=third"}));
}

TEST_F(PopupTest, AQueueChainsToTheCurrentTopAndWaitsBehindAPopupACallbackOpens) {
    PopupManager::Show("A");
    Frames(2);
    PopupManager::Show("X");
    Frames(2);
    // Chains to X, the top at this moment, and not to A below it. Had it waited for A, closing X
    // would open nothing.
    PopupManager::Queue("B");
    Frames(2);
    PopupManager::Close();  // X: its follow-up B opens over A
    Frames(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));

    // B is now on top, so C waits for B.
    PopupManager::Queue("C");
    Frames(2);
    PopupManager::Close(std::any(), false);  // B; its callback is none, but C follows
    Frames(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));

    // C's close callback opens an animated popup at once: C's follow-up waits behind it.
    PopupManager::CloseAllImmediate();
    // Opened and closed once only to leave Slow loaded; CloseImmediate does not destroy it.
    PopupManager::Show("Slow");
    Settle();
    PopupManager::CloseImmediate();  // registered now, so the callback's Show starts at once
    // This callback runs when C closes, the same moment at which C's follow-up B would be due.
    PopupManager::Show("C", [](const std::any&) { PopupManager::Show("Slow"); });
    Frames(2);
    PopupManager::Queue("B");
    Frames(2);
    // Two popups now compete. The callback's Slow starts first and B must wait, so only Slow is on
    // the stack after settling.
    PopupManager::Close();
    Settle();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Slow"}));
    // B was held back, not lost: it opens once Slow has closed.
    PopupManager::Close();
    Settle();
    EXPECT_EQ(Names(), (std::vector<std::string>{"B"}));
}

TEST_F(PopupTest, ShowAsyncYieldsTheCloseResultOrATypedDefault) {
    engine::Task<std::any> untyped = PopupManager::ShowAsync("A");
    Frames(2);
    PopupManager::CloseByName("A", "RETRY");
    // Steps until the task completes, giving up after the limit so that a task that never finishes
    // fails the test instead of hanging it.
    ASSERT_TRUE(driver.pump().Until([&] { return untyped.IsCompleted(); }, 30));
    EXPECT_EQ(Text(untyped.Result()), "RETRY");

    // The typed form converts the close result to the requested type. B and D are open together so
    // that one CloseAll reaches a string task and an int task with the same value.
    engine::Task<std::string> text = PopupManager::ShowAsync<std::string>("B");
    Frames(2);
    engine::Task<int> number = PopupManager::ShowAsync<int>("D");
    Frames(2);
    PopupManager::CloseAll("MAIN");
    ASSERT_TRUE(driver.pump().Until([&] { return text.IsCompleted() && number.IsCompleted(); }, 60));
    EXPECT_EQ(text.Result(), "MAIN");
    // "MAIN" is not an int, so the task gives 0 instead of throwing.
    EXPECT_EQ(number.Result(), 0) << "a result of another type gives the type's default";
    EXPECT_EQ(PopupManager::GetPopupStackCount(), 0);
}

TEST_F(PopupTest, CloseAllClosesFollowUpsTooWithTheSameResult) {
    PopupManager::Show("A", Record("A"));
    Frames(2);
    PopupManager::Show("B", Record("B"));
    Frames(2);
    // Waits behind B, the top, and has not opened when CloseAll is called.
    PopupManager::Queue("C", std::any(), Record("C"));
    Frames(2);
    Journal().clear();
    // Closing B lets C open, and C is closed in turn before A is reached. That gives the callback
    // order B, C, A.
    PopupManager::CloseAll(std::string("QUIT"));
    Settle();
    std::vector<std::string> callbacks;
    for (const auto& line : Take())
        if (line.find(".callback=") != std::string::npos) callbacks.push_back(line);
    // The last figure counts the listeners left when each callback runs. For B and C only A's
    // remains, and for A none does.
    EXPECT_EQ(callbacks, (std::vector<std::string>{"B.callback=QUIT lock=0/0/1", "C.callback=QUIT lock=0/0/1",
                                                   "A.callback=QUIT lock=0/0/0"}));
    EXPECT_EQ(PopupManager::GetPopupStackCount(), 0);
    EXPECT_FALSE(PopupManager::Contains("A")) << "destroyed by default";
}

TEST_F(PopupTest, CloseImmediateLosesTheFollowUps) {
    PopupManager::Show("Slow", Record("Slow"));
    Settle();
    // Chained to Slow, so it would open after an ordinary close.
    engine::Task<std::any> follow = PopupManager::QueueAsync("B");
    Frames(2);
    Journal().clear();
    EXPECT_EQ(PopupManager::CloseImmediate(std::string("now")), TivraConstants::Success);
    // Read without stepping a frame in between: the whole close, callback included, has to be done
    // when CloseImmediate returns.
    auto journal = Take();
    EXPECT_EQ(std::find(journal.begin(), journal.end(), "Slow.AnimationOut"), journal.end())
        << "no animation";
    EXPECT_EQ(journal.back(), "Slow.callback=now lock=0/0/0");
    Frames(3);
    EXPECT_EQ(PopupManager::GetPopupStackCount(), 0) << "the follow-up never opens";
    // The waiting request never opens, yet its task completes with an empty result so that an
    // awaiting caller goes on.
    EXPECT_TRUE(follow.IsCompleted());
    EXPECT_FALSE(follow.Result().has_value());
    EXPECT_TRUE(PopupManager::Contains("Slow")) << "CloseImmediate never destroys";
}

TEST_F(PopupTest, CloseAllImmediateClosesEverythingButNothingWhileChanging) {
    PopupManager::Show("A");
    Frames(2);
    PopupManager::Show("Slow");
    // A is open and Slow is still animating in, which already counts as being on the stack.
    Frames(3);
    ASSERT_TRUE(PopupManager::IsChanging());
    // Returns Success although it does nothing, so callers cannot tell from the status whether the
    // popups were closed.
    EXPECT_EQ(PopupManager::CloseAllImmediate(), TivraConstants::Success);
    EXPECT_EQ(PopupManager::GetPopupStackCount(), 2);
    EXPECT_TRUE(PopupManager::Contains("A") && PopupManager::Contains("Slow")) << "no open popup destroyed";
    Settle();
    // Outside a sequence the same call empties the stack and, unlike CloseImmediate, also destroys
    // the popups.
    EXPECT_EQ(PopupManager::CloseAllImmediate(std::string("x")), TivraConstants::Success);
    Frames(2);
    EXPECT_EQ(PopupManager::GetPopupStackCount(), 0);
    EXPECT_FALSE(PopupManager::Contains("A"));
    EXPECT_FALSE(PopupManager::Contains("Slow"));
    EXPECT_EQ(LockState(), "0/0/0");
}

TEST_F(PopupTest, ClearDropsTheStackWithoutCloseSequences) {
    PopupManager::Show("A", Record("A"));
    Frames(2);
    PopupManager::Show("B", Record("B"));
    Frames(2);
    // A request still waiting, to show that Clear also answers callbacks of popups that never
    // opened.
    PopupManager::Queue("C", std::any(), Record("C"));
    Frames(2);
    Journal().clear();
    EXPECT_EQ(PopupManager::Clear(), TivraConstants::Success);
    // Only the top popup B gets the leave hooks and events. The callbacks then run from the bottom
    // of the stack up, and the queued C comes last, each with an empty result. No key-binding or
    // cheat-button removal is journalled, since the close sequence does not run. The listener
    // count stays at 2.
    EXPECT_EQ(Take(), (std::vector<std::string>{"B.OnWillLeave", "PopupEvent.OnWillLeave", "B.OnDidLeave",
                                                "PopupEvent.OnDidLeave", "A.callback=none lock=0/0/2",
                                                "B.callback=none lock=0/0/2", "C.callback=none lock=0/0/2"}));
    EXPECT_EQ(PopupManager::GetPopupStackCount(), 0);
    // Clear forgets the stack but does not hide the popups, remove their listeners or unregister
    // them; whoever calls it has to deal with what remains.
    EXPECT_TRUE(Popup("A")->gameObject()->activeSelf() && Popup("B")->gameObject()->activeSelf())
        << "left visible";
    EXPECT_EQ(EscapeButtonHandler::Instance()->Count(), 2) << "listeners stay";
    EXPECT_TRUE(PopupManager::Contains("A"));
}

TEST_F(PopupTest, ClearAbandonsASequenceStillAnimatingIn) {
    // Starts the listener count from zero, so the 0/0/0 below shows that the abandoned popup
    // pushed nothing.
    EscapeButtonHandler::Instance()->ClearListeners();
    PopupManager::Show("Slow", Record("Slow"));
    Frames(3);
    ASSERT_TRUE(PopupManager::IsChanging());
    PopupManager::Clear();
    // The manager is free as soon as Clear returns, without waiting for the animation.
    EXPECT_FALSE(PopupManager::IsChanging());
    Journal().clear();
    // Runs well past the half-second animation. An abandoned sequence that woke up again would
    // journal OnDidEnter in this time.
    Settle();
    auto journal = Take();
    EXPECT_EQ(std::find(journal.begin(), journal.end(), "Slow.OnDidEnter"), journal.end());
    EXPECT_EQ(LockState(), "0/0/0") << "its locks given back, no listener pushed for it";
    PopupManager::Show("A");
    Frames(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A"}));
}

TEST_F(PopupTest, ADestroyedPopupIsLoadedAnewOnTheNextShow) {
    PopupManager::Show("A");
    Frames(2);
    // This reference turns false once the object is destroyed, so it can be tested after the
    // close, where a raw pointer would dangle.
    engine::Ref<engine::GameObject> first = Popup("A")->gameObject();
    EXPECT_EQ(PopupManager::MemoryPolicy(), PopupManager::MemoryPolicy()) << "one default policy, kept";
    // No destroy flag is passed, so the default applies and the popup is destroyed.
    PopupManager::CloseByName("A");
    Frames(2);
    EXPECT_FALSE(first) << "destroyed through the policy";
    EXPECT_FALSE(PopupManager::Contains("A"));
    PopupManager::Show("A");
    Frames(2);
    ASSERT_NE(Popup("A"), nullptr);
    EXPECT_NE(Popup("A")->gameObject(), first.Get());
    EXPECT_EQ(Names(), (std::vector<std::string>{"A"}));
}

TEST_F(PopupTest, EachPopupIsOrderedAboveTheOneBelowIt) {
    // The template starts at 20, and the first popup on the stack gets 1 added: 20 + 1 = 21.
    PopupManager::Show("High");
    Frames(2);
    auto* high = Popup("High");
    EXPECT_EQ(high->GetComponent<engine::Canvas>()->sortingOrder(), 21)
        << "the first popup gets AddSortingOrder(1)";
    PopupManager::Show("A");
    Frames(2);
    // The popup below stands at 21, so the amount added is 21 + 1 = 22; the template of A starts
    // at 0, which gives 22.
    EXPECT_EQ(Popup("A")->GetSortingOrder(), 22) << "over a popup at 21: AddSortingOrder(22)";
    // Keeps A alive, as its order is read after the close.
    PopupManager::Close(std::any(), false);
    Frames(2);
    EXPECT_EQ(Popup("A")->GetSortingOrder(), 0) << "reset when it closes";
}

TEST_F(PopupTest, ClosingAPopupUnderTheTopRemovesItsOwnBackKeyListener) {
    PopupManager::Show("A");
    Frames(2);
    PopupManager::Show("B");
    Frames(2);
    // A lies under B, so removing merely the newest back-key listener would take B's and leave the
    // closed A answering the back key.
    PopupManager::CloseByName("A", std::any(), false);
    Frames(2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"B"}));
    auto listeners = EscapeButtonHandler::Instance()->Listeners();
    ASSERT_EQ(listeners.size(), 1u);
    // The handler keeps listeners by their interface, so the popup is cast to it before the
    // addresses are compared.
    EXPECT_EQ(listeners[0], static_cast<Navlor::IEscapeListener*>(Popup("B")));
    PressBack();
    EXPECT_EQ(Popup("B")->escapes, 1);
    // A was closed without being destroyed, so its counter can still be read.
    EXPECT_EQ(Popup("A")->escapes, 0);
}

// A popup handler outside the component model whose ordering fails: the open sequence
// stops there and gives back exactly the locks it took.
struct BrokenPopup : IPopupHandler {
    // Stays false throughout, so a request to show this popup is not refused as already active.
    bool active = false;
    void OnWillEnter(const std::any&) override {}
    void OnDidEnter(const std::any&) override {}
    void OnWillLeave() override {}
    void OnDidLeave() override {}
    void OnEscape() override {}
    std::int32_t Show() override { return TivraConstants::Success; }
    std::int32_t Hide() override { return TivraConstants::Success; }
    std::string GetName() override { return "Broken"; }
    bool IsActivePopup() override { return active; }
    std::int32_t GetSortingOrder() override { return 0; }
    // The one member that fails. It is reached while the popup is being opened, when the sequence
    // already holds its locks.
    std::int32_t AddSortingOrder(std::int32_t) override {
        throw TivraModule::InvalidOperationException("no canvas");
    }
    std::int32_t ResetSortingOrder() override { return TivraConstants::Success; }
    // There is no animation, so nothing but the ordering can stop the sequence.
    Navlor::IPopupAnimation* GetAnimation() override { return nullptr; }
};

TEST_F(PopupTest, FailuresInsideSequencesLeaveNoLockHeld) {
    nav_test::RegisterPopupTemplate("Faulty");
    // Opened and closed once first, because the failure can be switched on only on a loaded
    // instance. The close keeps that instance, so the next Show meets it.
    PopupManager::Show("Faulty");
    Frames(2);
    Popup("Faulty")->failOn = "OnWillEnter";
    PopupManager::Close(std::any(), false);
    Frames(2);
    Journal().clear();
    PopupManager::Show("Faulty");
    Frames(2);
    auto journal = Take();
    // An exception in a hook skips only the static event paired with it; the later steps still run
    // and the locks are released as usual.
    EXPECT_EQ(std::find(journal.begin(), journal.end(), "PopupEvent.OnWillEnter"), journal.end())
        << "the failing hook's event is skipped";
    EXPECT_NE(std::find(journal.begin(), journal.end(), "Faulty.OnDidEnter"), journal.end())
        << "the sequence goes on";
    EXPECT_EQ(LockState(), "0/0/1");

    // The same on the way out: a failing last hook must not keep a lock or the listener.
    Popup("Faulty")->failOn = "OnDidLeave";
    PopupManager::Close(std::any(), false);
    Frames(2);
    EXPECT_EQ(LockState(), "0/0/0");

    // A local object registered by plain pointer. It has to be removed from the manager before
    // this test ends, or the manager would hold a dangling pointer.
    BrokenPopup broken;
    EXPECT_EQ(PopupManager::Add("Broken", &broken), TivraConstants::Success);
    EXPECT_EQ(PopupManager::Add("Broken", &broken), TivraConstants::Fail) << "a name is registered once";
    // Someone else's locks are held meanwhile; they must survive the failed sequence.
    Navlor::ScreenMultiLock::Lock();
    EscapeButtonHandler::Instance()->Lock();
    console.Clear();
    PopupManager::Show("Broken");
    Frames(2);
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "no canvas"));
    EXPECT_FALSE(PopupManager::IsChanging());
    // Exactly the two locks taken above remain. Lower figures would mean that the failed sequence
    // released locks it did not own, higher ones that it leaked its own. No listener was pushed.
    EXPECT_EQ(LockState(), "1/1/0");
    // Both outside locks are given back before the next popup, pairing the two calls above.
    Navlor::ScreenMultiLock::Unlock();
    EscapeButtonHandler::Instance()->Unlock();
    PopupManager::Show("A");
    Frames(2);
    EXPECT_EQ(PopupManager::CurrentPopup()->GetName(), "A") << "the stack still opens popups";
    // Ends the registration while the object is still alive.
    PopupManager::Remove("Broken");
}

}  // namespace
