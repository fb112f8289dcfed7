/*
 * Covers two registries. SubjectManager files listeners under the event interfaces their
 * SubjectEvents list names and hands them back per interface. RuntimeGeneratedInitializer pairs
 * senders with receivers of an interface and delivers instances when a receiver's load phase is
 * run. The initializer's registrations are static, so its fixture clears them around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/util/RuntimeGeneratedInitializer.h"
#include "foundation/util/SubjectManager.h"
#include "tests/foundation/doubles/FoundationDoubles.h"

using namespace TivraModule::Messlo;
using namespace TivraModule::Thornet;

namespace {

// The marker is a virtual base so that a listener with several event interfaces, such as
// ClearingRecorder, holds one ISubjectEvent and converts to it without ambiguity.
class IPoolEvent : public virtual ISubjectEvent {
  public:
    virtual void OnTake(const std::string& key) = 0;
};

class IClearEvent : public virtual ISubjectEvent {
  public:
    virtual void OnClear() = 0;
};

// A second base that UsageRecorder leaves out of its SubjectEvents list, so a listener may have
// bases that are not events.
class NotAnEvent {
  public:
    virtual ~NotAnEvent() = default;
};

class UsageRecorder : public IPoolEvent, public NotAnEvent {
  public:
    using SubjectEvents = SubjectEventList<IPoolEvent>;
    void OnTake(const std::string& key) override { taken.push_back(key); }
    std::vector<std::string> taken;
};

// Gets IPoolEvent through its base, and adds one of its own.
class ClearingRecorder : public UsageRecorder, public IClearEvent {
  public:
    using SubjectEvents = SubjectEventList<IPoolEvent, IClearEvent, ISubjectEvent>;
    void OnClear() override { ++cleared; }
    int cleared = 0;
};

}  // namespace

TEST(SubjectManagerTest, SubscribeUnderEachInterfaceOnceAndUnsubscribe) {
    SubjectManager manager;
    EXPECT_TRUE(manager.GetSubject<IPoolEvent>().empty());

    auto plain = std::make_shared<UsageRecorder>();
    auto both = std::make_shared<ClearingRecorder>();
    manager.SubscribeSubjects(plain);
    manager.SubscribeSubjects(both);
    // Subscribing the same object again adds nothing: the pool set stays at 2 (plain and both) and
    // the clear set at 1.
    manager.SubscribeSubjects(both);
    EXPECT_EQ(2u, manager.GetSubject<IPoolEvent>().size());
    ASSERT_EQ(1u, manager.GetSubject<IClearEvent>().size());
    // The cast goes back to the concrete type before comparing, since the interface part of an
    // object with several bases can have another address than the object.
    EXPECT_EQ(both.get(), dynamic_cast<ClearingRecorder*>(manager.GetSubject<IClearEvent>()[0].get()));
    // ClearingRecorder lists the marker among its events, yet no listener is filed under it.
    EXPECT_TRUE(manager.GetSubject<ISubjectEvent>().empty());

    manager.UnsubscribeSubjects(both);
    EXPECT_EQ(1u, manager.GetSubject<IPoolEvent>().size());
    EXPECT_TRUE(manager.GetSubject<IClearEvent>().empty());
    // SubjectCount counts interfaces, not listeners. IPoolEvent and IClearEvent make 2, although
    // the second set is now empty.
    EXPECT_EQ(2u, manager.SubjectCount());  // emptied sets stay

    // The new recorder is a different object from those subscribed, so removal finds no match and
    // must leave the count alone.
    manager.UnsubscribeSubjectSpecific<IClearEvent>(std::make_shared<ClearingRecorder>());  // never there
    manager.SubscribeSubjectSpecific<ISubjectEvent>(plain);  // the marker itself: ignored
    EXPECT_EQ(2u, manager.SubjectCount());
}

TEST(SubjectManagerTest, NotifyingFromTheSnapshotToleratesChanges) {
    SubjectManager manager;
    auto first = std::make_shared<UsageRecorder>();
    auto second = std::make_shared<UsageRecorder>();
    manager.SubscribeSubjectSpecific<IPoolEvent>(first);
    manager.SubscribeSubjectSpecific<IPoolEvent>(second);
    // The loop has to go over the two listeners present at the start. Each pass removes first,
    // which has an effect only once, and adds a new recorder: 2 - 1 + 1 + 1 = 3 at the end. The
    // recorders added on the way are not visited.
    for (const auto& listener : manager.GetSubject<IPoolEvent>()) {
        listener->OnTake("coin");
        manager.UnsubscribeSubjectSpecific<IPoolEvent>(first);
        manager.SubscribeSubjectSpecific<IPoolEvent>(std::make_shared<UsageRecorder>());
    }
    EXPECT_EQ(std::vector<std::string>{"coin"}, first->taken);
    EXPECT_EQ(std::vector<std::string>{"coin"}, second->taken);
    EXPECT_EQ(3u, manager.GetSubject<IPoolEvent>().size());
}

namespace {

class IGreeter {
  public:
    virtual ~IGreeter() = default;
    virtual std::string Hello() = 0;
};
class PlainGreeter : public IGreeter {
  public:
    std::string Hello() override { return "plain"; }
};
class FancyGreeter : public IGreeter {
  public:
    std::string Hello() override { return "fancy"; }
};

}  // namespace

class RuntimeGeneratedInitializerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clearing comes first so that registrations made elsewhere in the process cannot reach
        // these receivers.
        RuntimeGeneratedInitializer::ClearForTests();
        sandbox_.InstallDoubles();
    }
    // The receivers registered in the tests capture locals by reference, so no phase may run them
    // once the test body has returned. Clearing here drops them before the next test.
    void TearDown() override { RuntimeGeneratedInitializer::ClearForTests(); }
    foundation_doubles::LoggerSandbox sandbox_;
};

TEST_F(RuntimeGeneratedInitializerTest, ReceiversGetFreshSendersInTheirPhases) {
    RuntimeGeneratedInitializer::AddSender<IGreeter, PlainGreeter>();
    // The 1 is the sender's order and places it after PlainGreeter, which uses the default. The
    // method receiver therefore gets plain then fancy, and UseHighestOrder picks fancy.
    RuntimeGeneratedInitializer::AddSender<IGreeter, FancyGreeter>(1);
    std::vector<std::shared_ptr<IGreeter>> method;
    std::shared_ptr<IGreeter> property;
    std::shared_ptr<IGreeter> highest;
    RuntimeGeneratedInitializer::AddReceiverMethod<IGreeter>(
        "Greeters.Add", {ReceiveInterfaceLoadType::BeforeSceneLoad},
        [&](std::shared_ptr<IGreeter> g) { method.push_back(g); });
    RuntimeGeneratedInitializer::AddReceiverProperty<IGreeter>(
        "Greeters.Default", ReceiveInterfaceAssignType::DefaultOrOne,
        {ReceiveInterfaceLoadType::BeforeSceneLoad}, [&](std::shared_ptr<IGreeter> g) { property = g; });
    RuntimeGeneratedInitializer::AddReceiverProperty<IGreeter>(
        "Greeters.Best", ReceiveInterfaceAssignType::UseHighestOrder,
        {ReceiveInterfaceLoadType::AfterSceneLoad}, [&](std::shared_ptr<IGreeter> g) { highest = g; });

    // No receiver names this phase, so running it must deliver nothing, even though senders are
    // already registered.
    RuntimeGeneratedInitializer::RunPhase(ReceiveInterfaceLoadType::AfterAssembliesLoaded);
    EXPECT_TRUE(method.empty());
    RuntimeGeneratedInitializer::RunPhase(ReceiveInterfaceLoadType::BeforeSceneLoad);
    // An assertion rather than an expectation, because the next lines index both elements.
    ASSERT_EQ(2u, method.size());
    EXPECT_EQ("plain", method[0]->Hello());
    EXPECT_EQ("fancy", method[1]->Hello());
    ASSERT_TRUE(property);
    EXPECT_NE(method[1], property);  // each receiver gets instances of its own
    // This receiver waits for AfterSceneLoad, so the phase just run has to leave it null.
    EXPECT_EQ(nullptr, highest);
    RuntimeGeneratedInitializer::RunPhase(ReceiveInterfaceLoadType::AfterSceneLoad);
    ASSERT_TRUE(highest);
    EXPECT_EQ("fancy", highest->Hello());
}

TEST_F(RuntimeGeneratedInitializerTest, MissingRequiredSenderIsLogged) {
    bool called = false;
    RuntimeGeneratedInitializer::AddReceiverProperty<IGreeter>(
        "Debugger.DebuggerInitializer", ReceiveInterfaceAssignType::MustExist,
        {ReceiveInterfaceLoadType::SubsystemRegistration}, [&](std::shared_ptr<IGreeter>) { called = true; });
    // No sender for IGreeter is registered here. MustExist then leaves the setter uncalled and
    // reports one line that carries the receiver's name, which is how a reader of the log finds
    // the gap.
    RuntimeGeneratedInitializer::RunPhase(ReceiveInterfaceLoadType::SubsystemRegistration);
    EXPECT_FALSE(called);
    auto lines = sandbox_.reporter->Texts();
    ASSERT_EQ(1u, lines.size());
    EXPECT_NE(std::string::npos, lines[0].find("Debugger.DebuggerInitializer"));
}
