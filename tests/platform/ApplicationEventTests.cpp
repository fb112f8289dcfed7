// Focus, pause and quit deliveries to the registered listeners, and GUI passes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "platform/events/ApplicationEventBehaviour.h"
#include "platform/events/ApplicationEventHelper.h"
#include "tests/platform/PlatformTestSupport.h"

using TivraModule::TivraConstants;
using TivraPlatform::ApplicationEventHelper;
using TivraPlatform::IApplicationEventListener;
using TivraPlatform::IGuiListener;

namespace {

// A plain engine object that hears the events and runs an optional action first.
class Listener final : public engine::Object, public IApplicationEventListener, public IGuiListener {
  public:
    // Listeners built with the same log write into one shared vector, so the order of its lines is
    // the order of calls across all of them, not just within one.
    Listener(std::string name, std::int32_t order, std::shared_ptr<std::vector<std::string>> log)
        : name_(std::move(name)), order_(order), log_(std::move(log)) {}
    // Runs inside the delivery, after the line is logged, so a test can throw from it or change
    // the registry in the middle of a walk. An empty function means the listener just logs.
    std::function<void()> onEvent;

    std::int32_t callbackOrder() override { return order_; }
    std::int32_t OnApplicationFocus(bool focus) override {
        return Hear(std::string("focus ") + (focus ? "on" : "off"));
    }
    std::int32_t OnApplicationPause(bool pause) override {
        return Hear(std::string("pause ") + (pause ? "on" : "off"));
    }
    std::int32_t OnApplicationQuit() override { return Hear("quit"); }
    std::int32_t OnGUI() override { return Hear("gui"); }

  private:
    // The line is logged before the action runs, so a listener whose action throws still shows up
    // in the log. In that case the Success return is never reached and the exception goes up to
    // the helper.
    std::int32_t Hear(const std::string& what) {
        log_->push_back(name_ + " " + what);
        if (onEvent) onEvent();
        return TivraConstants::Success;
    }
    std::string name_;
    std::int32_t order_;
    std::shared_ptr<std::vector<std::string>> log_;
};

// Not an engine object: the registry cannot tell when it is gone.
class PlainListener final : public IApplicationEventListener {
  public:
    std::int32_t callbackOrder() override { return 0; }
    std::int32_t OnApplicationFocus(bool) override { return 0; }
    std::int32_t OnApplicationPause(bool) override { return 0; }
    std::int32_t OnApplicationQuit() override { return 0; }
};

class ApplicationEventTest : public platform_testing::PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Done here so that each test starts with the engine's events already routed to the
        // helper; several tests never call a Deliver method and rely on that route.
        ApplicationEventHelper::Initialize();
    }
    // The test keeps ownership and hands the helper a raw pointer, so a listener that leaves its
    // scope or is reset is destroyed while it may still be registered.
    std::unique_ptr<Listener> Make(const std::string& name, std::int32_t order) {
        return std::make_unique<Listener>(name, order, log_);
    }
    std::shared_ptr<std::vector<std::string>> log_ = std::make_shared<std::vector<std::string>>();
};

TEST_F(ApplicationEventTest, EngineEventsReachListenersInAscendingCallbackOrder) {
    // Added in the order 32, 0, 5 so that the expected order 0, 5, 32 can't come from insertion
    // order, forwards or backwards.
    auto late = Make("firebase", 32);
    auto early = Make("context", 0);
    auto middle = Make("ads", 5);
    ApplicationEventHelper::AddListener(late.get());
    ApplicationEventHelper::AddListener(early.get());
    ApplicationEventHelper::AddListener(middle.get());
    ApplicationEventHelper::AddListener(early.get());  // a set: once only

    engine::Application::SetPaused(true);
    engine::Application::SetFocused(false);
    // The quit lines are expected after both calls, the request and the processing of it.
    engine::Application::Quit();
    engine::Application::ProcessQuitRequest();
    EXPECT_EQ(*log_, (std::vector<std::string>{"context pause on", "ads pause on", "firebase pause on",
                                               "context focus off", "ads focus off", "firebase focus off",
                                               "context quit", "ads quit", "firebase quit"}));
    // The text with the colon is logged for each of the three listeners, while the End text below
    // is logged once for a whole delivery. The repeated add of the early listener must not raise
    // the count to four.
    EXPECT_EQ(LinesWith("ApplicationEventHelper.OnApplicationPause(True): ").size(), 3u);
    EXPECT_EQ(LinesWith("ApplicationEventHelper.OnApplicationQuit End").size(), 1u);

    log_->clear();
    ApplicationEventHelper::RemoveListener(early.get());
    // Removing a listener that is already gone must neither throw nor disturb the two that remain.
    ApplicationEventHelper::RemoveListener(early.get());
    engine::Application::SetPaused(false);
    EXPECT_EQ(*log_, (std::vector<std::string>{"ads pause off", "firebase pause off"}));
}

TEST_F(ApplicationEventTest, AFailingListenerIsLoggedAndTheOthersStillHear) {
    auto first = Make("first", 0);
    auto second = Make("second", 1);
    // The exception leaves OnApplicationPause itself. The helper has to catch it per listener; a
    // single guard around the whole walk would keep the second listener from hearing the pause.
    first->onEvent = [] { throw std::runtime_error("pause handler broke"); };
    ApplicationEventHelper::AddListener(first.get());
    ApplicationEventHelper::AddListener(second.get());
    ApplicationEventHelper::DeliverPause(true);
    EXPECT_EQ(*log_, (std::vector<std::string>{"first pause on", "second pause on"}));
    EXPECT_TRUE(ForwardedContains("pause handler broke"));
    EXPECT_EQ(LinesWith("ApplicationEventHelper.OnApplicationPause(True) End").size(), 1u);
}

TEST_F(ApplicationEventTest, EachDeliveryWalksItsOwnSnapshot) {
    auto first = Make("first", 0);
    auto removed = Make("removed", 1);
    auto destroyed = Make("destroyed", 2);
    auto added = Make("added", 3);
    // This runs while the pause is being delivered to the first listener, before the walk reaches
    // orders 1, 2 and 3. The captures are references, so the reset destroys the very object the
    // walk would visit third.
    first->onEvent = [&] {
        ApplicationEventHelper::RemoveListener(removed.get());
        ApplicationEventHelper::AddListener(added.get());
        destroyed.reset();
    };
    ApplicationEventHelper::AddListener(first.get());
    ApplicationEventHelper::AddListener(removed.get());
    ApplicationEventHelper::AddListener(destroyed.get());
    ApplicationEventHelper::DeliverPause(true);
    EXPECT_EQ(*log_, (std::vector<std::string>{"first pause on", "removed pause on"}))
        << "a removed listener hears the current event; a destroyed one is skipped; an added one waits";
    log_->clear();
    // Without this the second delivery would run the action again and change the registry once
    // more.
    first->onEvent = nullptr;
    ApplicationEventHelper::DeliverPause(false);
    EXPECT_EQ(*log_, (std::vector<std::string>{"first pause off", "added pause off"}));
    // Four listeners were made; one was removed and one destroyed, which leaves the first and the
    // added one. The destroyed one no longer counts, though nobody removed it.
    EXPECT_EQ(ApplicationEventHelper::ListenerCount(), 2u);
}

TEST_F(ApplicationEventTest, WithNoListenersAPauseStillLogsItsStartAndEnd) {
    ApplicationEventHelper::DeliverPause(true);
    EXPECT_EQ(LinesWith("ApplicationEventHelper.OnApplicationPause(True) Start").size(), 1u);
    EXPECT_EQ(LinesWith("ApplicationEventHelper.OnApplicationPause(True) End").size(), 1u);
}

TEST_F(ApplicationEventTest, ListenersMustBeEngineObjects) {
    // It implements the listener interface but does not derive from the engine's object type, so
    // it is refused, as is a null pointer. Both give Fail as a return value and leave the registry
    // empty.
    PlainListener plain;
    EXPECT_EQ(ApplicationEventHelper::AddListener(&plain), TivraConstants::Fail);
    EXPECT_EQ(ApplicationEventHelper::AddListener(nullptr), TivraConstants::Fail);
    EXPECT_EQ(ApplicationEventHelper::ListenerCount(), 0u);
}

TEST_F(ApplicationEventTest, GuiPassesReachGuiListenersAndAChangeEndsThePass) {
    // All three share callback order 0, and the expected calls follow the order in which they were
    // added.
    auto a = Make("a", 0);
    auto b = Make("b", 0);
    auto c = Make("c", 0);
    ApplicationEventHelper::AddGuiListener(a.get());
    ApplicationEventHelper::AddGuiListener(b.get());
    // One frame of the pump is expected to bring exactly one GUI pass, with no direct call to the
    // helper.
    pump_.Frame();
    EXPECT_EQ(*log_, (std::vector<std::string>{"a gui", "b gui"}));
    log_->clear();
    // Unlike a pause, a GUI pass does not walk a snapshot. The first listener is heard and adds a
    // third, and the change then ends the pass before the second listener gets its turn.
    a->onEvent = [&] { ApplicationEventHelper::AddGuiListener(c.get()); };
    ApplicationEventHelper::DeliverGui();
    EXPECT_EQ(*log_, (std::vector<std::string>{"a gui"}));
    EXPECT_TRUE(ForwardedContains("Collection was modified"));
    log_->clear();
    a->onEvent = nullptr;
    ApplicationEventHelper::DeliverGui();
    // The addition outlives the broken pass: the next undisturbed pass reaches all three, with the
    // new one last.
    EXPECT_EQ(*log_, (std::vector<std::string>{"a gui", "b gui", "c gui"}));
}

TEST_F(ApplicationEventTest, TheEventObjectIsMadeOnceAndSurvivesSceneLoads) {
    // SetUp has already made the event object, so this is the second call and must not add another
    // behaviour.
    ApplicationEventHelper::Initialize();
    auto objects = engine::FindObjectsOfType<TivraPlatform::ApplicationEventBehaviour>();
    EXPECT_EQ(objects.size(), 1u);
    ASSERT_NE(engine::GameObject::Find(ApplicationEventHelper::ObjectName), nullptr);
}

}  // namespace
