/*
 * Checks how named messages and delayed calls reach the handlers that a behaviour registers in
 * Awake. The Listener records what arrives, and the tests compare its records with the counts that
 * the send calls return. Immediate sends are checked by reach: own object, upwards or the whole
 * tree. Delayed calls fall due only as the FramePump moves time on, so nothing queued with Invoke
 * is expected before frames are pumped.
 */
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

using engine::Behaviour;
using engine::GameObject;
using engine::Ref;

namespace {

class Listener : public Behaviour {
  public:
    std::vector<int> got;
    int pings = 0;
    int* pingSink = nullptr;  // counts on after the listener is gone

  protected:
    void Awake() override {
        // A message sent without an argument is stored as -1, so the tests can tell it from one
        // that carried a value. An argument of another type than int would make any_cast throw.
        RegisterMessage("OnRefresh", [this](const std::any& arg) {
            got.push_back(arg.has_value() ? std::any_cast<int>(arg) : -1);
        });
        RegisterMessage("Ping", [this](const std::any&) {
            ++pings;
            if (pingSink != nullptr) ++*pingSink;
        });
    }
};

// Registers no handler, so its presence on the root must not raise the count a broadcast returns.
class Bystander : public Behaviour {};

class MessageTest : public ::testing::Test {
  protected:
    testing_support::FramePump pump;
};

TEST_F(MessageTest, AMessageByNameReachesOnlyRegisteredHandlersOfActiveObjects) {
    GameObject* root = GameObject::Create("Root");
    auto* top = root->AddComponent<Listener>();
    root->AddComponent<Bystander>();
    auto* child = GameObject::Create("Child", root->transform())->AddComponent<Listener>();
    GameObject* asleep = GameObject::Create("Asleep", root->transform());
    asleep->SetActive(false);
    auto* sleeper = asleep->AddComponent<Listener>();
    auto* disabled = GameObject::Create("Disabled", root->transform())->AddComponent<Listener>();
    disabled->SetEnabled(false);

    // The 3 are top, child and disabled. The sleeper is left out because its object is inactive,
    // while a disabled component on an active object still counts.
    EXPECT_EQ(root->BroadcastMessage("OnRefresh", 42), 3);
    EXPECT_EQ(top->got, std::vector<int>{42});
    EXPECT_EQ(child->got, std::vector<int>{42});
    EXPECT_EQ(disabled->got, std::vector<int>{42}) << "a disabled behaviour still answers messages";
    EXPECT_TRUE(sleeper->got.empty());

    // SendMessage stays on the one object: only top answers, and the missing argument arrives as
    // -1.
    EXPECT_EQ(root->SendMessage("OnRefresh"), 1);
    EXPECT_EQ(top->got, (std::vector<int>{42, -1}));
    EXPECT_EQ(child->got.size(), 1u);
    EXPECT_EQ(child->SendMessage("Unheard"), 0);
    // Upwards takes in the starting object as well as its ancestors: child and top make 2.
    EXPECT_EQ(child->gameObject()->SendMessageUpwards("Ping"), 2);

    top->UnregisterMessage("OnRefresh");
    EXPECT_EQ(root->SendMessage("OnRefresh"), 0);
}

TEST_F(MessageTest, ADelayedCallRunsAfterScaledTime) {
    auto* listener = GameObject::Create("Timer")->AddComponent<Listener>();
    // At half speed a delay of 0.5 needs 1.0 s of pumped time: after 0.9 s the call is still
    // waiting, after 1.1 s it has run.
    engine::Time::SetTimeScale(0.5);
    listener->Invoke("Ping", 0.5);
    EXPECT_TRUE(listener->IsInvoking("Ping"));
    EXPECT_FALSE(listener->IsInvoking("OnRefresh"));
    pump.Seconds(0.9, 0.1);  // 0.45 s of scaled time
    EXPECT_EQ(listener->pings, 0);
    pump.Seconds(0.2, 0.1);
    EXPECT_EQ(listener->pings, 1);
    EXPECT_FALSE(listener->IsInvoking());

    engine::Time::SetTimeScale(1);
    listener->InvokeRepeating("Ping", 0.1, 0.2);
    pump.Seconds(0.75, 0.05);  // calls at 0.1, 0.3, 0.5, 0.7
    EXPECT_EQ(listener->pings, 5);
    listener->CancelInvoke("Ping");
    pump.Seconds(0.5, 0.05);
    EXPECT_EQ(listener->pings, 5);

    testing_support::CapturingConsole console;
    listener->Invoke("Missing", 0);
    pump.Frame();
    EXPECT_TRUE(console.Contains(engine::LogType::Warning, "Missing"));
}

TEST_F(MessageTest, ADelayedCallIsCancelledWithItsHost) {
    struct Case {
        const char* name;
        std::function<void(Listener*)> act;
    };
    const Case cases[] = {
        {"destroyed", [](Listener* l) { engine::Destroy(l->gameObject()); }},
        {"component destroyed", [](Listener* l) { engine::Destroy(l); }},
        {"deactivated and back",
         [](Listener* l) {
             l->gameObject()->SetActive(false);
             l->gameObject()->SetActive(true);
         }},
        {"parent deactivated", [](Listener* l) { l->transform()->parent()->gameObject()->SetActive(false); }},
        {"cancelled", [](Listener* l) { l->CancelInvoke(); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = GameObject::Create("Parent");
        auto* listener = GameObject::Create("Host", parent->transform())->AddComponent<Listener>();
        // Some cases destroy the listener, which would leave the raw pointer dangling. The Ref
        // turns false instead, so the later check is skipped for those.
        Ref<Listener> ref = listener;
        int pings = 0;
        listener->pingSink = &pings;
        listener->Invoke("Ping", 0.2);
        c.act(listener);
        // Runs well past the 0.2 s delay, so a call that survived the action would show up in the
        // count.
        pump.Seconds(0.5, 0.05);
        EXPECT_EQ(pings, 0);
        if (ref) {
            EXPECT_FALSE(ref->IsInvoking());
        }
        // Ends the listeners that are still alive before the local counter they point to goes out
        // of scope.
        engine::DestroyImmediate(parent);
    }
}

}  // namespace
