// The game message bus: who is reached by a send, what UnsubscribeAll and Init leave
// behind, sends inside sends, and owners that were destroyed.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "presentation/messages/MessageManager.h"
#include "tests/flow/FlowTestWorld.h"

namespace {

using Flow::MessageKey;
using Flow::MessageManager;

// Each test subscribes recording callbacks, sends keys and compares the journal with the exact
// lines it expects, so both missing and extra calls fail. The listeners hold a pointer to this
// fixture, and a listener may run only while its fixture is alive.
class MessageManagerTest : public flow_testing::FlowTest {
  protected:
    engine::GameObject* Page(const std::string& name) { return engine::GameObject::Create(name); }
    // A listener that writes "name:key" (and the parameter when it is a bool) into the journal.
    MessageManager::Callback Listener(const std::string& name, MessageKey key) {
        // The name and key are copied into the closure, so a line shows the key the listener was
        // made for, not one reported by the bus. UpdateCoin sent with true gives "play:1(true)".
        return [this, name, key](const std::any& param) {
            std::string line = name + ":" + std::to_string(static_cast<int>(key));
            // The pointer form of any_cast gives null on another type instead of throwing. A
            // parameter that is neither a bool nor empty therefore leaves a bare "name:key", while
            // an empty one adds "()".
            if (const bool* b = std::any_cast<bool>(&param))
                line += *b ? "(true)" : "(false)";
            else if (!param.has_value())
                line += "()";
            journal.push_back(line);
        };
    }
    std::vector<std::string> journal;
};

TEST_F(MessageManagerTest, ASendBeforeAnySubscriptionDoesNothingAndCreatesNoEntry) {
    for (MessageKey key : {MessageKey::OnClickRotate, MessageKey::UpdateCoin, MessageKey::ResetHammer}) {
        MessageManager::Send(key, true);
        EXPECT_FALSE(MessageManager::HasListenerList(key));
    }
    EXPECT_EQ(MessageManager::OwnerRecordCount(), 0u);
}

TEST_F(MessageManagerTest, APageThatLeavesIsReachedByNoSendAndHasNoRecordLeft) {
    engine::GameObject* play = Page("PlayScene");
    const std::vector<MessageKey> keys = {MessageKey::UpdateCoin, MessageKey::RefreshBoardPosition,
                                          MessageKey::CaptureScene, MessageKey::ResetHammer};
    // One owner sits under four keys, so the single UnsubscribeAll below has to find it in every
    // one of them.
    for (MessageKey key : keys) MessageManager::Subscribe(key, play, Listener("play", key));
    MessageManager::Send(MessageKey::UpdateCoin, true);
    // One line for four subscriptions shows that a send reaches just the listeners of its own key.
    EXPECT_EQ(journal, (std::vector<std::string>{"play:1(true)"}));
    EXPECT_TRUE(MessageManager::HasOwnerRecord(play));

    MessageManager::UnsubscribeAll(play);
    journal.clear();
    for (MessageKey key : keys) {
        MessageManager::Send(key);
        // A key that once had a listener keeps its list at length zero, unlike a key that was
        // never subscribed, which has no list at all. Init is what removes the list itself.
        EXPECT_TRUE(MessageManager::HasListenerList(key)) << "emptied lists stay";
        EXPECT_EQ(MessageManager::ListenerCount(key), 0u);
    }
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(MessageManager::HasOwnerRecord(play));
    EXPECT_EQ(MessageManager::OwnerRecordCount(), 0u);
}

TEST_F(MessageManagerTest, SubscriptionsAndUnsubscribeAll) {
    struct Case {
        const char* name;
        bool twice;        // the same owner subscribes its callback twice
        bool secondOwner;  // another owner on the same key
        bool unsubscribeFirst;
        std::vector<std::string> beforeLeaving;
    };
    const std::vector<Case> cases = {
        {"the same callback twice is called twice, one UnsubscribeAll removes both",
         true,
         false,
         true,
         {"a:6()", "a:6()"}},
        {"two owners: UnsubscribeAll of the first leaves no listener", false, true, true, {"a:6()", "b:6()"}},
        {"two owners: UnsubscribeAll of the second leaves no listener",
         false,
         true,
         false,
         {"a:6()", "b:6()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bus is static, so each case starts by emptying it. Otherwise a list left by the
        // previous case would still exist under the same key.
        MessageManager::Init();
        journal.clear();
        engine::GameObject* a = Page("a");
        engine::GameObject* b = Page("b");
        const auto key = MessageKey::ResetHammer;
        MessageManager::Callback callback = Listener("a", key);
        MessageManager::Subscribe(key, a, callback);
        if (c.twice) MessageManager::Subscribe(key, a, callback);
        if (c.secondOwner) MessageManager::Subscribe(key, b, Listener("b", key));
        MessageManager::Send(key);
        EXPECT_EQ(journal, c.beforeLeaving);

        // Whichever owner leaves, the count below is zero. With both a and b on the key, removing
        // a takes b's listener along, and removing b takes a's.
        MessageManager::UnsubscribeAll(c.unsubscribeFirst ? a : b);
        journal.clear();
        MessageManager::Send(key);
        EXPECT_TRUE(journal.empty());
        EXPECT_EQ(MessageManager::ListenerCount(key), 0u);
        engine::DestroyImmediate(a);
        engine::DestroyImmediate(b);
    }
}

TEST_F(MessageManagerTest, UnsubscribeAllOfAStrangerAndInitAfterSubscriptions) {
    engine::GameObject* play = Page("PlayScene");
    engine::GameObject* stranger = Page("Stranger");
    MessageManager::Subscribe(MessageKey::UpdateCoin, play, Listener("play", MessageKey::UpdateCoin));
    // An owner without a record and a null owner are both accepted and change nothing, so the play
    // page still hears the next send.
    MessageManager::UnsubscribeAll(stranger);
    MessageManager::UnsubscribeAll(nullptr);
    MessageManager::Send(MessageKey::UpdateCoin, false);
    EXPECT_EQ(journal, (std::vector<std::string>{"play:1(false)"})) << "a stranger removes nothing";

    // Now two owners hold listeners on two different keys, which lets the checks after Init show
    // that it clears across owners and keys.
    MessageManager::Subscribe(MessageKey::SetButtonSignOut, stranger,
                              Listener("s", MessageKey::SetButtonSignOut));
    MessageManager::Init();
    journal.clear();
    MessageManager::Send(MessageKey::UpdateCoin, false);
    MessageManager::Send(MessageKey::SetButtonSignOut);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(MessageManager::HasListenerList(MessageKey::UpdateCoin));
    EXPECT_EQ(MessageManager::OwnerRecordCount(), 0u);
}

TEST_F(MessageManagerTest, SendsInsideASendAndSubscriptionsMadeDuringOne) {
    engine::GameObject* play = Page("PlayScene");
    engine::GameObject* result = Page("ClearPopup");
    // The play page answers a capture with the picture; the result popup joins the capture
    // key while it is being sent.
    MessageManager::Subscribe(MessageKey::CaptureScene, play, [&](const std::any&) {
        journal.push_back("play:capture");
        MessageManager::Subscribe(MessageKey::CaptureScene, result,
                                  Listener("late", MessageKey::CaptureScene));
        // The picture name is wrapped in std::string because the receiver casts to exactly that
        // type. A bare literal would be stored as const char* and the cast would throw.
        MessageManager::Send(MessageKey::MakeShareImage, std::string("board.png"));
        journal.push_back("play:captured");
    });
    MessageManager::Subscribe(MessageKey::MakeShareImage, result, [&](const std::any& param) {
        journal.push_back("result:" + std::any_cast<std::string>(param));
    });
    MessageManager::Send(MessageKey::CaptureScene);
    EXPECT_EQ(journal, (std::vector<std::string>{"play:capture", "result:board.png", "play:captured"}))
        << "the nested send runs at once; the late listener waits for the next send";
    journal.clear();
    // The list now holds the play listener and one late listener. The play callback subscribes a
    // second late one during this send, but that one waits again, so there are four lines and not
    // five: capture, board.png, captured, late.
    MessageManager::Send(MessageKey::CaptureScene);
    EXPECT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal[1], "result:board.png");
    EXPECT_EQ(journal[3], "late:3()");
}

TEST_F(MessageManagerTest, ADestroyedOwnersListenerIsSkippedAndDropped) {
    engine::GameObject* gone = Page("Gone");
    engine::GameObject* stays = Page("Stays");
    MessageManager::Subscribe(MessageKey::OnClickRotate, gone, Listener("gone", MessageKey::OnClickRotate));
    MessageManager::Subscribe(MessageKey::OnClickRotate, stays, Listener("stays", MessageKey::OnClickRotate));
    // The owner goes without UnsubscribeAll, so its subscription is still in the list when the
    // send begins. The counts are read after the send and show one listener and one owner record
    // left.
    engine::DestroyImmediate(gone);
    MessageManager::Send(MessageKey::OnClickRotate);
    EXPECT_EQ(journal, (std::vector<std::string>{"stays:0()"}));
    EXPECT_EQ(MessageManager::ListenerCount(MessageKey::OnClickRotate), 1u);
    EXPECT_EQ(MessageManager::OwnerRecordCount(), 1u);

    // Neither a null owner nor an empty callback subscribes.
    MessageManager::Subscribe(MessageKey::ResetHammer, nullptr, Listener("none", MessageKey::ResetHammer));
    MessageManager::Subscribe(MessageKey::ResetHammer, stays, {});
    // This key is untouched until here in the test, so a missing list proves that neither refused
    // call created one.
    EXPECT_FALSE(MessageManager::HasListenerList(MessageKey::ResetHammer));
}

TEST_F(MessageManagerTest, UpdateCoinWithoutAParameterReachesItsListenerWithNone) {
    engine::GameObject* play = Page("PlayScene");
    MessageManager::Subscribe(MessageKey::UpdateCoin, play, Listener("play", MessageKey::UpdateCoin));
    MessageManager::Send(MessageKey::UpdateCoin);
    MessageManager::Send(MessageKey::UpdateCoin, true);
    // A send without a parameter still calls the listener, with an empty std::any, so a listener
    // of this key has to cope with having no bool to read.
    EXPECT_EQ(journal, (std::vector<std::string>{"play:1()", "play:1(true)"}));
}

TEST_F(MessageManagerTest, AnInstalledPortSeesEverySendAsTheListenersDo) {
    // Keeps the keys alone, in the order sent. The test holds its own shared pointer to the
    // recorder so that it can read them after handing it to the bus.
    struct Recorder : Flow::IMessagePort {
        std::vector<MessageKey> sent;
        void Send(MessageKey key, const std::any&) override { sent.push_back(key); }
    };
    auto recorder = std::make_shared<Recorder>();
    MessageManager::SetPort(recorder);
    engine::GameObject* play = Page("PlayScene");
    MessageManager::Subscribe(MessageKey::ResetHammer, play, Listener("play", MessageKey::ResetHammer));
    MessageManager::Send(MessageKey::ResetHammer);
    // Nobody listens to this key, yet the port sees it. The port is told of a send whether or not
    // it has listeners, and the journal shows that it does not take the listeners' place.
    MessageManager::Send(MessageKey::OnClickRotate);
    EXPECT_EQ(recorder->sent, (std::vector<MessageKey>{MessageKey::ResetHammer, MessageKey::OnClickRotate}));
    EXPECT_EQ(journal, (std::vector<std::string>{"play:6()"}));
}

}  // namespace
