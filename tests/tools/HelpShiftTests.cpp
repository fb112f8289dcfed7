// The help-desk channel over the SDK stand-in, on a device that says it runs Android: queued
// metadata, the install, push tokens and messages (from another thread too), the screens'
// config, and what happens without the SDK.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analytics/firebase/FirebaseInitializer.h"
#include "foundation/tasks/FrameTask.h"
#include "foundation/tasks/TaskRunner.h"
#include "platform/core/Platform.h"
#include "sdk/helpshift/HelpshiftPanels.h"
#include "sdk/helpshift/HelpshiftSdk.h"
#include "tests/tools/HelpTestSupport.h"
#include "tools/help/HelpShiftManager.h"

namespace {

using Helpshift::HelpshiftSdk;
using Tools::HelpBase::HelpShiftManager;

// Runs each test as an Android 13 device with a configured help desk, which is what lets the
// manager find its SDK; the last test switches to Linux to take that away. Calls made on the SDK
// are recorded and compared by name and arguments.
class HelpShiftTest : public help_testing::HelpTest {
  protected:
    void SetUp() override {
        // The base goes first because it resets the support state and writes the table with the
        // help-desk id and domain. Its TearDown resets ApplicationInfo, so the Android setting
        // does not reach other tests.
        HelpTest::SetUp();
        engine::ApplicationInfo::SetPlatformForTests(engine::RuntimePlatform::Android);
        engine::ApplicationInfo::SetOperatingSystemForTests("Android OS 13 / API-33");
    }
    void TearDown() override {
        // Dropped before the base takes the platform down, so a task still queued cannot run into
        // the next test.
        TivraModule::TaskRunner::ResetForTests();
        HelpTest::TearDown();
    }
    static HelpshiftSdk& Sdk() { return *HelpshiftSdk::GetInstance(); }
    // Names in the order of the calls. Refused and ignored calls are in the record too, with a
    // suffix, so comparing the whole list also proves that nothing else was called.
    static std::vector<std::string> CallNames() {
        std::vector<std::string> names;
        for (const auto& call : Sdk().Calls()) names.push_back(call.name);
        return names;
    }
    // A platform context, so recover points are kept.
    std::shared_ptr<TivraPlatform::PlatformContext> StartContext() {
        auto context = std::make_shared<TivraPlatform::PlatformContext>();
        context->Initialize();
        return context;
    }
};

// Three calls over two keys: the replay adds quibel_pu as false, adds DeviceMemory, then edits
// quibel_pu to true. The map ends with the last value of each key.
TEST_F(HelpShiftTest, MetadataQueuedBeforeInitializeIsAppliedInOrderAndTheQueueStays) {
    HelpShiftManager::SetCustomMetaDataWithInitSafety("quibel_pu", "false");
    HelpShiftManager::SetCustomMetaDataWithInitSafety("DeviceMemory", "2048");
    HelpShiftManager::SetCustomMetaDataWithInitSafety("quibel_pu", "true");
    HelpShiftManager manager;
    EXPECT_EQ(HelpShiftManager::Instance(), nullptr) << "construction does not set it";
    // Queued values reach the manager in Initialize, not in the constructor.
    EXPECT_TRUE(manager.customMetaData().empty());
    manager.Initialize();
    EXPECT_EQ(HelpShiftManager::Instance(), &manager);
    EXPECT_EQ(manager.customMetaData().at("quibel_pu"), "true");
    EXPECT_EQ(manager.customMetaData().at("DeviceMemory"), "2048");
    // Three entries, not two: the queue keeps each call, repeats included, and the replay does not
    // drain it.
    EXPECT_EQ(HelpShiftManager::QueuedMetaData().size(), 3u);
    // The add line and the edit line together show that both values were applied in turn, not just
    // the final one.
    EXPECT_EQ(LinesWith("add quibel_pu's Value -> false").size(), 1u);
    EXPECT_EQ(LinesWith("edit quibel_pu's Value -> true").size(), 1u);

    HelpShiftManager::SetCustomMetaDataWithInitSafety("varnok_user_id", "u-9");
    EXPECT_EQ(manager.customMetaData().at("varnok_user_id"), "u-9") << "set at once after Initialize";
    // Still three: once an instance is set, the value goes straight to the manager and is not
    // queued as well.
    EXPECT_EQ(HelpShiftManager::QueuedMetaData().size(), 3u);
}

TEST_F(HelpShiftTest, InitializeInstallsWithTheTablesIdAndDomainAndAsksTheUnreadCount) {
    // Set ahead of Initialize, because Initialize itself asks for the count.
    Sdk().SetUnreadMessageCount(4);
    HelpShiftManager manager;
    manager.Initialize();
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"install", "setHelpshiftEventsListener",
                                                     "requestUnreadMessageCount"}));
    const auto& install = Sdk().Calls()[0].arguments;
    // The id and domain are the ones WriteTable puts into the configuration table.
    EXPECT_EQ(install["platformId"], "app_17");
    EXPECT_EQ(install["domain"], "desk.localhost");
    EXPECT_EQ(install["config"], nlohmann::json({{"enableLogging", "YES"}}));
    EXPECT_EQ(Sdk().Calls()[2].arguments, true) << "fetched from the server";
    // The count is handed out as text: 4 becomes "4".
    EXPECT_EQ(manager.UnreadMessageCount(), "4");
    EXPECT_EQ(LinesWith("Unread count: 4").size(), 1u);
    EXPECT_EQ(LinesWith("Is Unread count from cache: false").size(), 1u);
    EXPECT_EQ(LinesWith("tivraplatform.helpshift :: HelpShift.Initialize Start").size(), 1u);
    EXPECT_EQ(LinesWith("tivraplatform.helpshift :: HelpShift.Initialize End").size(), 1u);

    // Raised after Initialize, so it goes through the listener registered there; the log line
    // carries the reason's name, not its number.
    Sdk().RaiseAuthenticationFailed(
        Helpshift::HelpshiftAuthenticationFailureReason::REASON_INVALID_AUTH_TOKEN);
    EXPECT_EQ(LinesWith("Helpshift - Authentication Failed for reason REASON_INVALID_AUTH_TOKEN").size(), 1u);
}

TEST_F(HelpShiftTest, TheStandInRefusesABlankInstallAndIgnoresCallsBeforeIt) {
    // A single blank as the id is enough for a refusal, even with a good domain. The SDK then
    // counts as not installed, which is why the next two calls are ignored.
    EXPECT_FALSE(Sdk().Install(" ", "desk.localhost", {}));
    Sdk().ShowFAQs({});
    Sdk().RegisterPushToken("t");
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"install (refused)", "showFAQs (ignored)",
                                                     "registerPushToken (ignored)"}));
    // An ignored call is recorded and logged but opens no panel.
    EXPECT_EQ(Helpshift::HelpshiftPanels::Showing(), "");
    EXPECT_FALSE(LinesWith("Helpshift: showFAQs ignored").empty());
}

TEST_F(HelpShiftTest, ATokenBeforeInitializeIsRegisteredDuringItAndABlankOneIsNot) {
    for (const char* token : {"token-1", "  "}) {
        SCOPED_TRACE(token);
        // The first pass leaves an installed SDK with recorded calls. The second needs a clean
        // start, or the check below for no calls would fail.
        HelpShiftManager::ResetForTests();
        HelpShiftManager manager;
        // The manager listens from its construction on, so tokens raised before Initialize are not
        // lost.
        Analytics::FirebaseInitializer::OnTokenReceived().Raise(nullptr, "older");
        Analytics::FirebaseInitializer::OnTokenReceived().Raise(nullptr, token);
        // A blank token also replaces the earlier one. In the second pass "older" is gone and only
        // blanks are left, so Initialize registers nothing rather than an outdated token.
        EXPECT_EQ(manager.receivedToken(), token) << "kept, the later one replacing the earlier";
        EXPECT_TRUE(Sdk().Calls().empty());
        manager.Initialize();
        auto registered = Sdk().CallsNamed("registerPushToken");
        // The conversion to std::string matters: comparing the two as const char* would compare
        // addresses, not text.
        if (std::string(token) == "token-1") {
            ASSERT_EQ(registered.size(), 1u);
            EXPECT_EQ(registered[0].arguments, "token-1");
        } else {
            EXPECT_TRUE(registered.empty());
        }
    }
}

TEST_F(HelpShiftTest, ATokenRaisedOnAnotherThreadReachesTheSdkOnTheMainThread) {
    // Creates the runner on the main thread before the other thread raises its token, so the
    // pumped frames have a runner to work through the queue.
    TivraModule::TaskRunner::Instance();
    HelpShiftManager manager;
    manager.Initialize();
    std::thread other(
        [] { Analytics::FirebaseInitializer::OnTokenReceived().Raise(nullptr, "from-thread"); });
    // Joining first makes the next checks certain: the raise is over, so an empty list means the
    // call was deferred, not that the thread was slow.
    other.join();
    EXPECT_TRUE(Sdk().CallsNamed("registerPushToken").empty()) << "not on the raising thread";
    EXPECT_EQ(TivraModule::FrameTask::QueuedCount(), 1u);
    // The frames run on the test's own thread, and the queued registration runs with them.
    pump_.Frames(2);
    auto registered = Sdk().CallsNamed("registerPushToken");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].arguments, "from-thread");
}

TEST_F(HelpShiftTest, OnlyPushMessagesFromTheHelpDeskAreHandedOverWithEveryEntry) {
    HelpShiftManager manager;
    manager.Initialize();
    // Wraps the entries in a message and raises it on the main thread; the hand-over is then seen
    // without pumping a frame.
    auto raise = [](std::map<std::string, std::string> data) {
        Analytics::FirebaseMessageArgs message;
        message.Data = std::move(data);
        Analytics::FirebaseInitializer::OnMessageReceived().Raise(nullptr, message);
    };
    // The origin entry decides. Of the three messages only the first has "helpshift" there;
    // another origin and a missing one are both passed over without an error.
    raise({{"origin", "helpshift"}, {"issue_id", "77"}, {"alert", "New reply"}});
    raise({{"origin", "firebase"}, {"issue_id", "78"}});
    raise({{"issue_id", "79"}});
    auto handed = Sdk().CallsNamed("handlePush");
    ASSERT_EQ(handed.size(), 1u);
    // The data goes over unfiltered, the origin entry included.
    EXPECT_EQ(handed[0].arguments,
              nlohmann::json({{"origin", "helpshift"}, {"issue_id", "77"}, {"alert", "New reply"}}));
}

TEST_F(HelpShiftTest, EachScreenCarriesEveryKeyWithTheIdAndAgreementTimeRefreshed) {
    auto context = StartContext();
    HelpShiftManager manager;
    manager.Initialize();
    manager.SetCustomMetaData("quibel_pu", "false");
    // A value set by hand for vid does not last: ShowHelp overwrites it with the device's vendor
    // id, vid-42.
    manager.SetCustomMetaData("vid", "stale");
    manager.ShowHelp();
    EXPECT_EQ(context->recoverPoint(), std::optional<std::string>("helpshift"));
    auto faqs = Sdk().CallsNamed("showFAQs");
    ASSERT_EQ(faqs.size(), 1u);
    // Before any agreement the time is sent as empty text, so the key is present either way.
    EXPECT_EQ(
        faqs[0].arguments,
        nlohmann::json({{"customMetadata",
                         {{"quibel_pu", "false"}, {"vid", "vid-42"}, {"agreed_ad_targeting_time", ""}}}}));

    TivraPlatform::Platform::SetTargetingAdsAgreed(true);
    const std::string agreed = TivraPlatform::Platform::GetTargetingAdsAgreedTime();
    ASSERT_FALSE(agreed.empty());
    // Cleared so that the next check proves ShowContact sets the recover point itself and does not
    // just find the one ShowHelp left.
    context->SetRecoverPointValue(std::nullopt);
    manager.SetCustomMetaData("DeviceMemory", "2048");
    manager.ShowContact();
    EXPECT_EQ(context->recoverPoint(), std::optional<std::string>("helpshift"));
    auto conversation = Sdk().CallsNamed("showConversation");
    ASSERT_EQ(conversation.size(), 1u);
    const auto& metadata = conversation[0].arguments["customMetadata"];
    // Four keys: quibel_pu, DeviceMemory, vid and agreed_ad_targeting_time. What was set before
    // ShowHelp is still there for ShowContact, and the time is read again for each screen.
    EXPECT_EQ(metadata.size(), 4u);
    EXPECT_EQ(metadata["agreed_ad_targeting_time"], agreed);
    EXPECT_EQ(metadata["DeviceMemory"], "2048");
}

TEST_F(HelpShiftTest, WithoutTheSdkTheChannelWarnsKeepsItsDataAndOpensNothing) {
    // Overrides the Android setting from SetUp and has to come before the manager is built and
    // initialized.
    engine::ApplicationInfo::SetPlatformForTests(engine::RuntimePlatform::LinuxPlayer);
    auto context = StartContext();
    HelpShiftManager manager;
    Analytics::FirebaseInitializer::OnTokenReceived().Raise(nullptr, "kept");
    manager.Initialize();
    EXPECT_FALSE(manager.HasSdk());
    EXPECT_EQ(LinesWith("tivraplatform.helpshift :: helpshiftSdk is not initialized").size(), 1u);
    manager.SetCustomMetaData("quibel_pu", "true");
    manager.ShowHelp();
    // Neither screen may reach the SDK object, which exists here as well but must stay without a
    // single recorded call.
    manager.ShowContact();
    EXPECT_TRUE(Sdk().Calls().empty());
    EXPECT_EQ(Helpshift::HelpshiftPanels::Showing(), "");
    EXPECT_EQ(manager.receivedToken(), "kept");
    // One key was set by the test; the other two were filled in by the screens, although these
    // opened nothing.
    EXPECT_EQ(manager.customMetaData().size(), 3u) << "quibel_pu, vid, agreed_ad_targeting_time";
    EXPECT_EQ(manager.UnreadMessageCount(), "0");
}

}  // namespace
