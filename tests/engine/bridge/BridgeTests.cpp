/*
 * Checks both directions of the Java bridge against a scripted fake, so no Java runtime is needed.
 * Calls made through JavaBridge go to the installed fake, which answers from its script or fields
 * and records calls for later inspection. In the other direction the fake invokes proxies directly
 * on the calling or another thread, while its messages to scene objects wait for a frame on the
 * main thread. The installed side is shared by the whole process, so it has to be put in place
 * before a test and taken out after it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/bridge/FakeJavaSide.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using engine::FakeJavaSide;
using engine::JavaArgs;
using engine::JavaBridge;
using engine::JavaException;
using engine::JavaHandle;
using engine::JavaValue;

class BridgeTest : public ::testing::Test {
  protected:
    // The test keeps its own pointer to the fake, so it can script answers and read the recorded
    // calls while the bridge uses the same object.
    void SetUp() override { JavaBridge::Install(fake_); }
    void TearDown() override { JavaBridge::Install(nullptr); }
    std::shared_ptr<FakeJavaSide> fake_ = std::make_shared<FakeJavaSide>();
};

TEST(JavaValueTest, ConversionsAndMismatches) {
    EXPECT_TRUE(JavaValue().IsNull());
    // An empty handle counts as null, but the number 0 does not.
    EXPECT_TRUE(JavaValue(JavaHandle{}).IsNull());
    EXPECT_FALSE(JavaValue(0).IsNull());
    EXPECT_EQ(JavaValue(7).AsLong(), 7);
    // 2^40 is a power of two, so a float holds it exactly and a plain equality check works.
    EXPECT_EQ(JavaValue(std::int64_t{1} << 40).AsFloat(), 1099511627776.0f);
    EXPECT_EQ(JavaValue("a").AsString(), "a");
    EXPECT_EQ(JavaValue().AsObject(), JavaHandle{});
    // Text is not parsed into a number, even when it holds digits.
    EXPECT_THROW(JavaValue("7").AsInt(), JavaException);
    EXPECT_THROW(JavaValue(std::int64_t{7}).AsInt(), JavaException);  // no silent narrowing
    EXPECT_THROW(JavaValue().AsString(), JavaException);
    EXPECT_THROW(JavaValue(1.5f).AsBool(), JavaException);
    EXPECT_EQ(engine::ToString(JavaValue(std::vector<std::string>{"a", "b"})), "[a,b]");
    // The L suffix tells a 64-bit value from an int in the text form.
    EXPECT_EQ(engine::ToString(JavaValue(std::int64_t{3})), "3L");
}

TEST(JavaBridgeTest, WithoutAJavaSideEveryCallThrows) {
    // Uninstalls explicitly, so the result does not hang on which test ran before.
    JavaBridge::Install(nullptr);
    EXPECT_FALSE(JavaBridge::IsAvailable());
    EXPECT_THROW(JavaBridge::CallStatic("a.B", "m"), JavaException);
    EXPECT_THROW(JavaBridge::CurrentActivity(), JavaException);
    EXPECT_THROW(JavaBridge::NewProxy("a.I", nullptr), JavaException);
    JavaBridge::Release(JavaHandle{3});  // ignored
}

TEST_F(BridgeTest, CallsAreRecordedAndAnsweredFromTheScript) {
    fake_->Script("a.Ext", "Sum", [](FakeJavaSide&, JavaHandle, const JavaArgs& args) {
        return JavaValue(args.at(0).AsInt() + args.at(1).AsInt());
    });
    EXPECT_EQ(JavaBridge::CallStatic("a.Ext", "Sum", {2, 3}), JavaValue(5));
    // A method without a script answers null instead of throwing, so a test scripts just the
    // answers it cares about.
    EXPECT_TRUE(JavaBridge::CallStatic("a.Ext", "Unscripted").IsNull());
    JavaHandle object = JavaBridge::New("a.Thing", {"x"});
    fake_->Script("a.Thing", "name", "thing");
    EXPECT_EQ(JavaBridge::Call(object, "name").AsString(), "thing");
    fake_->SetField(object, "size", 4);
    EXPECT_EQ(JavaBridge::Get(object, "size").AsInt(), 4);
    EXPECT_THROW(JavaBridge::Get(object, "missing"), JavaException);
    fake_->SetStaticField("a.Build", "SDK_INT", 34);
    EXPECT_EQ(JavaBridge::GetStatic("a.Build", "SDK_INT").AsInt(), 34);

    auto calls = fake_->Calls();
    // The four are Sum, Unscripted, the constructor and name. Field reads are not recorded as
    // calls, nor is the read that threw.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].args, (JavaArgs{2, 3}));
    EXPECT_EQ(calls[2].method, FakeJavaSide::kConstructor);
    EXPECT_EQ(calls[2].args, JavaArgs{"x"});
    EXPECT_EQ(calls[3].object, object);

    // A released handle is dead: the same call that worked above now throws.
    JavaBridge::Release(object);
    EXPECT_TRUE(fake_->IsReleased(object));
    EXPECT_THROW(JavaBridge::Call(object, "name"), JavaException);
}

TEST_F(BridgeTest, NullObjectsMissingClassesAndScriptedFailuresThrow) {
    EXPECT_THROW(JavaBridge::Call(JavaHandle{}, "m"), JavaException);
    fake_->RemoveClass("a.Gone");
    EXPECT_THROW(JavaBridge::New("a.Gone"), JavaException);
    EXPECT_THROW(JavaBridge::CallStatic("a.Gone", "m"), JavaException);
    fake_->ScriptThrow("a.Ext", "Boom", "java.lang.IllegalStateException");
    EXPECT_THROW(JavaBridge::CallStatic("a.Ext", "Boom"), JavaException);
    // With a Java side installed, a missing activity is an empty handle and not an exception.
    fake_->SetActivity({});
    EXPECT_FALSE(JavaBridge::CurrentActivity());
}

TEST_F(BridgeTest, ProxiesAreCalledBackAlsoFromAnotherThread) {
    // Filled without a lock. That works because InvokeProxyOnThread hands back the callback's
    // result, so the other thread's call is over before the vector is read.
    std::vector<std::pair<std::string, std::thread::id>> seen;
    JavaHandle proxy =
        JavaBridge::NewProxy("a.Listener", [&](const std::string& method, const JavaArgs& args) {
            seen.emplace_back(method + ":" + args.at(0).AsString(), std::this_thread::get_id());
            return JavaValue(true);
        });
    EXPECT_EQ(fake_->LastProxy("a.Listener"), proxy);
    EXPECT_EQ(fake_->InvokeProxy(proxy, "onDone", {"here"}), JavaValue(true));
    EXPECT_EQ(fake_->InvokeProxyOnThread(proxy, "onDone", {"there"}), JavaValue(true));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, "onDone:here");
    EXPECT_EQ(seen[0].second, std::this_thread::get_id());
    EXPECT_EQ(seen[1].first, "onDone:there");
    EXPECT_NE(seen[1].second, std::this_thread::get_id());
    EXPECT_THROW(fake_->InvokeProxy(JavaHandle{999}, "x"), JavaException);
}

// The device's messages reach a scene object by name and method, on the main thread.
class Receiver final : public engine::Component {
  public:
    Receiver() {
        // The payload must be exactly a std::string, as any_cast throws on another type.
        RegisterMessage("OnDone", [this](const std::any& text) {
            got.emplace_back(std::any_cast<std::string>(text), std::this_thread::get_id());
        });
    }
    std::vector<std::pair<std::string, std::thread::id>> got;
};

TEST_F(BridgeTest, MessagesAreDeliveredToTheNamedObjectOnTheMainThread) {
    testing_support::FramePump pump;
    testing_support::CapturingConsole console;
    Receiver* receiver = engine::GameObject::Create("Receiver")->AddComponent<Receiver>();
    // Joined before the check below, so an empty list means the message is waiting, not that the
    // thread was slow.
    std::thread device([&] { fake_->SendMessage("Receiver", "OnDone", "ok"); });
    device.join();
    EXPECT_TRUE(receiver->got.empty()) << "not on the device's thread";
    // Neither of these two can be delivered. Each should end in a console warning and leave the
    // receiver alone.
    fake_->SendMessage("Missing", "OnDone", "lost");
    fake_->SendMessage("Receiver", "OnOther", "lost");
    pump.Frame();
    ASSERT_EQ(receiver->got.size(), 1u);
    EXPECT_EQ(receiver->got[0].first, "ok");
    EXPECT_EQ(receiver->got[0].second, std::this_thread::get_id());
    // Counts what was sent, so the two lost messages are included.
    EXPECT_EQ(fake_->SentMessages().size(), 3u);
    std::size_t warnings = 0;
    // Matches the two texts instead of counting lines, so other console output does not disturb
    // the result.
    for (const std::string& line : console.Messages())
        if (line.find("SendMessage: object Missing not found!") != std::string::npos ||
            line.find("SendMessage: Receiver has no receiver for OnOther!") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 2u);
}

}  // namespace
