// The hub's Firebase sender and the remote boundary reader, against the stand-in SDK.
#include "analytics/firebase/AnalyticsFirebaseSender.h"
#include "analytics/firebase/FirebaseActionEventConfigHelper.h"
#include "platform/events/ApplicationEventHelper.h"
#include "sdk/firebase/FirebaseMessaging.h"
#include "tests/analytics/firebase/FirebaseFixture.h"

namespace firebase_test {
namespace {

using Analytics::AnalyticsFirebaseSender;
using Analytics::EventParameters;
using FirebaseSdk::FirebaseAnalytics;
using TivraModule::TivraConstants;

class FirebaseSenderTest : public FirebaseTest {
  protected:
    // Brings Firebase up to a passed check and then wipes the analytics record, because the start
    // makes calls of its own, such as setting the user id.
    void Ready() {
        StartUp();
        ASSERT_TRUE(Checked());
        // Work left over from the start has to finish before the wipe, or its calls would land
        // among the test's own.
        Settle();
        FirebaseAnalytics::ResetForTests();
    }
    // Uses EXPECT since a fatal assertion cannot stand in a function that returns a value. With
    // nothing logged it returns an empty list instead of touching the first element, so callers
    // check the size before they index.
    std::vector<FirebaseSdk::Parameter> OnlyEvent(const std::string& name) {
        auto events = FirebaseAnalytics::LoggedEventsWithParameters();
        EXPECT_EQ(events.size(), 1u);
        if (events.empty()) return {};
        EXPECT_EQ(events[0].name, name);
        return events[0].parameters;
    }
};

TEST_F(FirebaseSenderTest, OnlyTheThirtySevenListedNamesAreForwarded) {
    Ready();
    AnalyticsFirebaseSender sender;
    EXPECT_EQ(AnalyticsFirebaseSender::RecommendedEvents().size(), 37u);
    // Each listed name is sent once without parameters; 37 logged events afterwards mean that none
    // was dropped or doubled.
    for (const auto& name : AnalyticsFirebaseSender::RecommendedEvents())
        EXPECT_EQ(sender.SendLog(name, EventParameters()), TivraConstants::Success) << name;
    EXPECT_EQ(FirebaseAnalytics::LoggedEvents().size(), 37u);
    // A new console leaves out the lines of the 37 accepted sends, so the silence checked below is
    // that of the refused names alone.
    console_ = std::make_unique<testing_support::CapturingConsole>();
    // The match is exact and minds upper and lower case: "level_start" is forwarded, "Level_start"
    // is not. Events the hub knows from elsewhere, such as "devicetoken", are refused as well.
    for (const char* name : {"session", "devicetoken", "account_deletion", "AEO_LEVEL_10", "Level_start"})
        EXPECT_EQ(sender.SendLog(name, EventParameters()), TivraConstants::Fail) << name;
    EXPECT_EQ(FirebaseAnalytics::LoggedEvents().size(), 37u);
    EXPECT_TRUE(console_->Messages().empty()) << "dropped without a line";
}

// A floating-point value stays a number, while a whole number and a flag become text, the flag as
// "True" with a capital. Parameters keep the order in which they were added.
TEST_F(FirebaseSenderTest, ParametersAreConvertedByTheirKind) {
    Ready();
    AnalyticsFirebaseSender sender;
    EventParameters p;
    p.Add("level_name", std::string(100, 'a'));
    p.Add("long", std::string(101, 'b'));
    p.Add("ratio", 1.5);
    p.Add("count", 7);
    p.Add("flag", true);
    sender.SendLog("level_start", p);
    auto params = OnlyEvent("level_start");
    ASSERT_EQ(params.size(), 5u);
    EXPECT_EQ(params[0], FirebaseSdk::Parameter("level_name", std::string(100, 'a')));
    // A text over the limit is cut to 97 characters and marked with three underscores, 97 + 3 =
    // 100, so the result just fits.
    EXPECT_EQ(params[1], FirebaseSdk::Parameter("long", std::string(97, 'b') + "___"));
    EXPECT_EQ(params[2], FirebaseSdk::Parameter("ratio", 1.5));
    EXPECT_EQ(params[3], FirebaseSdk::Parameter("count", std::string("7")));
    EXPECT_EQ(params[4], FirebaseSdk::Parameter("flag", std::string("True")));
    // The warning names the event and the key but shows only the first ten characters of the
    // value.
    EXPECT_EQ(
        LinesWith(
            "String parameter values can be up to 100 characters long.: (level_start, long, bbbbbbbbbb)"),
        1u);
    // One warning in all: the text of exactly 100 characters is within the limit and passes
    // unchanged.
    EXPECT_EQ(LinesWith("String parameter values"), 1u);
    EXPECT_EQ(LinesWith("AnalyticsFirebaseSender.SendLog::eventName: level_start, data: "), 1u);
}

// An event and a user property given to the hub before the check ends are held back and arrive
// once it has passed.
TEST_F(FirebaseSenderTest, HubEventsNameTheirValuesAndWaitForTheCheck) {
    auto sender = std::make_shared<AnalyticsFirebaseSender>();
    ASSERT_TRUE(Analytics::AnalyticsHelper::AddSender(sender));
    StartUp();
    Analytics::AnalyticsHelper::LogEvent("level_up", Analytics::ANALYTICS_TYPE::FIREBASE,
                                         std::vector<Analytics::AnalyticsValue>{5});
    Analytics::AnalyticsHelper::SetUserProperty("VarnokId", "u1");
    EXPECT_TRUE(FirebaseAnalytics::LoggedEvents().empty()) << "before the check";
    ASSERT_TRUE(Checked());
    auto events = FirebaseAnalytics::LoggedEventsWithParameters();
    ASSERT_EQ(events.size(), 1u);
    // The hub's values come without names, so the sender numbers them from v1; the single value 5
    // goes out as v1 with the text "5".
    EXPECT_EQ(events[0].parameters, (std::vector<FirebaseSdk::Parameter>{{"v1", std::string("5")}}));
    auto properties = CallsTo("Analytics", "SetUserProperty");
    ASSERT_EQ(properties.size(), 1u);
    EXPECT_EQ(properties[0].args, (std::vector<std::string>{"VarnokId", "u1"}));
    EXPECT_EQ(LinesWith("AnalyticsFirebaseSender.SetUserProperty::key: VarnokId, value: u1"), 1u);
}

TEST_F(FirebaseSenderTest, AfterAFailedCheckNothingIsSentAndQuitReleasesNothing) {
    // The store is chosen before the start, which reads it to decide on the check; this one makes
    // the check fail.
    UseStore("LinuxStandAlone");
    AnalyticsFirebaseSender sender;
    StartUp();
    ASSERT_TRUE(Checked());
    // Success means that the name is on the list, not that the event was delivered: nothing is
    // logged here.
    EXPECT_EQ(sender.SendLog("level_start", EventParameters()), TivraConstants::Success);
    sender.OnSetUserProperty("k", "v");
    TivraPlatform::ApplicationEventHelper::DeliverQuit();
    EXPECT_TRUE(FirebaseAnalytics::LoggedEvents().empty());
    EXPECT_TRUE(CallsTo("Analytics", "SetUserProperty").empty());
    // Only a passed check leaves an app to release, so quitting after a failed one disposes of
    // nothing.
    EXPECT_TRUE(CallsTo("App", "Dispose").empty());
}

TEST_F(FirebaseSenderTest, AtQuitAfterASuccessfulCheckTheTokenHandlerGoesAndTheAppIsDisposed) {
    AnalyticsFirebaseSender sender;
    // Ready wipes just the analytics record. The token handler and the default app from the start
    // are still there, so their absence further down is the work of the quit.
    Ready();
    EXPECT_EQ(FirebaseSdk::FirebaseMessaging::TokenHandlerCount(), 1u);
    EXPECT_TRUE(FirebaseSdk::FirebaseApp::HasDefaultInstance());
    TivraPlatform::ApplicationEventHelper::DeliverQuit();
    EXPECT_EQ(FirebaseSdk::FirebaseMessaging::TokenHandlerCount(), 0u);
    EXPECT_FALSE(FirebaseSdk::FirebaseApp::HasDefaultInstance());
}

// Runs the remote reader through a whole start and keeps what its completion callback delivered:
// how often it was raised, and the entries it held the last time.
class RemoteBoundaryTest : public FirebaseTest {
  protected:
    void SetUp() override {
        FirebaseTest::SetUp();
        // The remote value is JSON text, so a serializer is in place before the first reader
        // exists.
        TivraModule::SimpleJsonBase::SimpleJsonConverter::SetSerializer(
            std::make_shared<TivraModule::SimpleJsonBase::PackageJsonSerializer>());
    }
    // Starts Firebase and the reader; frames until the reader is done or nothing is left to do.
    std::shared_ptr<Analytics::FirebaseActionEventConfigHelper> Read() {
        auto helper = std::make_shared<Analytics::FirebaseActionEventConfigHelper>();
        // The reader is set up and the callback added before Firebase starts, so the fetch cannot
        // finish unheard.
        helper->Init();
        helper->AddOnFetchComplete([this](Analytics::ActionEventConfigHelper& h) {
            ++raised_;
            // The entries are copied out, since some tests drop the returned helper at once.
            seen_ = h.Configs();
        });
        StartUp();
        EXPECT_TRUE(Checked());
        Settle();
        return helper;
    }
    int raised_ = 0;
    std::vector<Analytics::ActionEventConfig> seen_;
};

TEST_F(RemoteBoundaryTest, ASuccessfulFetchActivatesCachesAndRaises) {
    const std::string text = R"([{"key":"AEO_LEVEL_CV30","cv30BoundaryValue":23}])";
    Script([&](FirebaseSdk::StandInSettings& s) { s.remoteValues = {{"ActionEventConfigDataSet", text}}; });
    auto helper = Read();
    EXPECT_EQ(raised_, 1);
    EXPECT_EQ(seen_, (std::vector<Analytics::ActionEventConfig>{{"AEO_LEVEL_CV30", 23}}));
    // The text is kept in the preferences under the same name as the remote value, where a later
    // failed fetch finds it.
    EXPECT_EQ(engine::PlayerPrefs::GetString("ActionEventConfigDataSet"), text);
    // Asking with at() throws when no call was recorded, which fails the test instead of reading
    // past the end.
    EXPECT_EQ(CallsTo("RemoteConfig", "SetDefaultsAsync").at(0).args,
              (std::vector<std::string>{"ActionEventConfigDataSet=[]"}));
    EXPECT_EQ(CallsTo("RemoteConfig", "FetchAsync").at(0).args, (std::vector<std::string>{"0"}));
    EXPECT_EQ(CallsTo("RemoteConfig", "ActivateAsync").size(), 1u);
    EXPECT_EQ(LinesWith("Fetch completed successfully!"), 1u);
    EXPECT_EQ(LinesWith("Remote data loaded : " + text), 1u);
}

// With a cached text the callback gets its one entry, without one it gets none; either way it is
// raised once, so whoever waits for the boundaries is not left waiting.
TEST_F(RemoteBoundaryTest, AFailedFetchDeliversTheCachedEntriesOrNone) {
    for (bool cached : {true, false}) {
        SCOPED_TRACE(cached);
        ResetWorld();
        console_ = std::make_unique<testing_support::CapturingConsole>();
        engine::PlayerPrefs::DeleteAll();
        // These members live as long as the test, not one pass of the loop, so they are reset by
        // hand.
        raised_ = 0;
        seen_.clear();
        if (cached)
            engine::PlayerPrefs::SetString("ActionEventConfigDataSet",
                                           R"([{"key":"AEO_SESS_CV30","cv30BoundaryValue":4}])");
        Script([](FirebaseSdk::StandInSettings& s) {
            s.lastFetchStatus = FirebaseSdk::LastFetchStatus::Failure;
            s.failureReason = FirebaseSdk::FetchFailureReason::Throttled;
            s.throttledEndTime = "2026-01-01 01:00:00";
            s.fetchTask = "faulted";
        });
        Read();
        EXPECT_EQ(raised_, 1);
        EXPECT_EQ(seen_.size(), cached ? 1u : 0u);
        EXPECT_EQ(LinesWith("Fetch encountered an error."), 1u);
        EXPECT_EQ(LinesWith("Fetch throttled until 2026-01-01 01:00:00"), 1u);
        // After a failed fetch nothing is activated; the entries come from the preferences alone.
        EXPECT_TRUE(CallsTo("RemoteConfig", "ActivateAsync").empty());
    }
}

TEST_F(RemoteBoundaryTest, InvalidJsonGivesNoEntriesAndStillRaises) {
    Script([](FirebaseSdk::StandInSettings& s) {
        s.remoteValues = {{"ActionEventConfigDataSet", "[{\"key\":"}};
    });
    Read();
    EXPECT_EQ(raised_, 1);
    EXPECT_TRUE(seen_.empty());
    // The text is cached just as it arrived, although it could not be parsed.
    EXPECT_EQ(engine::PlayerPrefs::GetString("ActionEventConfigDataSet"), "[{\"key\":");
    // A valid text of the wrong shape is no entry either (and says so on the console).
    EXPECT_TRUE(Analytics::FirebaseActionEventConfigHelper::SafeDeserialize(R"([{"key":5}])").empty());
    // One line over both texts, so only one of the two failures is reported in these words.
    EXPECT_EQ(LinesWith("fail deserialize config : "), 1u);
}

TEST_F(RemoteBoundaryTest, APendingFetchRaisesNothingAndAFailedCheckNeverReads) {
    Script(
        [](FirebaseSdk::StandInSettings& s) { s.lastFetchStatus = FirebaseSdk::LastFetchStatus::Pending; });
    Read();
    // A pending fetch is neither a success nor a failure, so even the cached entries are not
    // delivered.
    EXPECT_EQ(raised_, 0);
    EXPECT_EQ(LinesWith("Latest Fetch call still pending."), 1u);

    ResetWorld();
    UseStore("LinuxStandAlone");
    Read();
    EXPECT_EQ(raised_, 0);
    // No method is named, so this covers the whole remote config interface: not even the defaults
    // are set.
    EXPECT_TRUE(CallsTo("RemoteConfig").empty());
}

}  // namespace
}  // namespace firebase_test
