// Firebase messaging: permission and registration, the token road into the hub (once a day),
// and push messages handed to listeners on the main thread.
#include "sdk/firebase/FirebaseMessaging.h"
#include "tests/analytics/firebase/FirebaseFixture.h"

namespace firebase_test {
namespace {

using FirebaseSdk::FirebaseMessaging;

// Puts a recorder behind the analytics hub, so a test can read back what became of a device token
// as an event, next to what the log and the listeners saw.
class FirebaseMessagingTest : public FirebaseTest {
  protected:
    void SetUp() override {
        FirebaseTest::SetUp();
        // The port is set after the base set-up, so nothing done there to the hub can take the
        // recorder's place.
        recorder_ = std::make_shared<Analytics::AnalyticsRecorder>();
        Analytics::AnalyticsHelper::SetPort(recorder_);
    }
    // Gives one inner list per recorded event, in the order recorded; its strings are the pieces
    // the token was cut into.
    std::vector<std::vector<std::string>> DeviceTokenEvents() const {
        std::vector<std::vector<std::string>> out;
        for (const auto& e : recorder_->events)
            if (e.name == "devicetoken") out.push_back(e.values);
        return out;
    }
    // The text is stored unparsed, which lets a test plant a date that cannot be read.
    void SaveSendDate(const std::string& text) {
        engine::PlayerPrefs::SetString(FirebaseInitializer::DeviceTokenSendDateKey, text);
    }
    std::shared_ptr<Analytics::AnalyticsRecorder> recorder_;
};

// The event carries three values of at most 64 characters: 163 is cut into 64 + 64 + 35. A token
// of 128 fills two, and the third is still sent, empty, so the number of values does not depend on
// the token's length.
TEST_F(FirebaseMessagingTest, ARegistrationTokenIsLoggedInPiecesNeverInTheLog) {
    struct Case {
        std::size_t length;
        std::vector<std::size_t> pieces;
    };
    for (const Case& c : {Case{163, {64, 64, 35}}, Case{128, {64, 64, 0}}}) {
        SCOPED_TRACE(c.length);
        // Both cases run in one test, so what the first left behind has to go: the new console
        // starts the line counts at zero, the recorder is emptied by hand, and it is set as the
        // port again after the reset.
        ResetWorld();
        console_ = std::make_unique<testing_support::CapturingConsole>();
        recorder_->events.clear();
        Analytics::AnalyticsHelper::SetPort(recorder_);
        engine::PlayerPrefs::DeleteAll();
        const std::string token(c.length, 't');
        Script([&](FirebaseSdk::StandInSettings& s) { s.token = token; });
        SaveSendDate("2026-01-01 00:00:00");  // reported today already: only the registration's token
        std::vector<std::string> received;
        // Added before the start, so a token that arrives early is not missed.
        FirebaseInitializer::OnTokenReceived().Add(
            [&](const void*, const std::string& t) { received.push_back(t); });
        StartUp();
        ASSERT_TRUE(Checked());
        // The end of the check does not promise that the token has been handed out, so frames run
        // until the listener has it.
        ASSERT_TRUE(RunUntil([&] { return !received.empty(); }));
        auto events = DeviceTokenEvents();
        ASSERT_EQ(events.size(), 1u);
        std::vector<std::size_t> lengths;
        for (const auto& piece : events[0]) lengths.push_back(piece.size());
        EXPECT_EQ(lengths, c.pieces);
        EXPECT_EQ(received, (std::vector<std::string>{token}));
        EXPECT_EQ(FirebaseInitializer::FirebaseDeviceToken(), token);
        EXPECT_EQ(LinesWith("FirebaseInitializer.OnFIRTokenReceived::devicetoken:"), 1u);
        // The first 64 characters are also the first piece, so this finds the whole token as well
        // as that piece alone.
        EXPECT_EQ(LinesWith(token.substr(0, 64)), 0u) << "the token is never written to the log";
    }
}

// Today is 2026-01-01 here. The saved date is compared for being the same day, not for being
// older: tomorrow's date fetches just as yesterday's does, and a date that cannot be read counts
// as never reported.
TEST_F(FirebaseMessagingTest, TheDailyReportFetchesOncePerCalendarDay) {
    struct Case {
        const char* saved;  // null: never reported
        bool fetches;
    };
    FirebaseInitializer::BeforeSceneLoad();  // the type: Implemented
    for (const Case& c :
         {Case{nullptr, true}, Case{"2026-01-01 00:00:00", false}, Case{"2025-12-31 00:00:00", true},
          Case{"2026-01-02 00:00:00", true}, Case{"not a date", true}}) {
        SCOPED_TRACE(c.saved ? c.saved : "none");
        engine::PlayerPrefs::DeleteAll();
        if (c.saved) SaveSendDate(c.saved);
        // Calls pile up over the cases, so each case looks only at the difference.
        const std::size_t before = CallsTo("Messaging", "GetTokenAsync").size();
        FirebaseInitializer::SendDeviceTokenDaily();
        // The date is saved only once a token has come, so the fetch must end before it is read or
        // the next case deletes it.
        Settle();
        EXPECT_EQ(CallsTo("Messaging", "GetTokenAsync").size() - before, c.fetches ? 1u : 0u);
        if (c.fetches) {
            EXPECT_EQ(engine::PlayerPrefs::GetString(FirebaseInitializer::DeviceTokenSendDateKey),
                      "2026-01-01 00:00:00")
                << "today at midnight";
        }
    }
    // One event for each of the four cases that fetch; the case already reported today adds none.
    EXPECT_EQ(DeviceTokenEvents().size(), 4u);
    // Amazon and the mock implementation report nothing.
    UseStore("AmazonStore");
    engine::PlayerPrefs::DeleteAll();
    EXPECT_EQ(FirebaseInitializer::SendDeviceTokenDaily(), TivraModule::TivraConstants::Fail);
}

// Covers a fetch that fails and one that succeeds with an empty token. Each writes its own
// warning, and neither sends an event nor saves the date. That is why the second call gets as far
// as fetching: the first left no date to hold it back.
TEST_F(FirebaseMessagingTest, AFailedTokenFetchOnlyWarns) {
    FirebaseInitializer::BeforeSceneLoad();
    Script([](FirebaseSdk::StandInSettings& s) { s.tokenFailure = "no network"; });
    FirebaseInitializer::SendDeviceTokenDaily();
    Settle();
    EXPECT_EQ(LinesWith("FirebaseInitializer.SendDeviceTokenDaily.GetTokenAsync failed no network"), 1u);
    Script([](FirebaseSdk::StandInSettings& s) {
        // The failure text is cleared too, as otherwise the fetch would fail again before the
        // empty token mattered.
        s.tokenFailure.clear();
        s.token.clear();
    });
    FirebaseInitializer::SendDeviceTokenDaily();
    Settle();
    EXPECT_EQ(LinesWith("FirebaseInitializer.SendDeviceTokenDaily.GetTokenAsync failed result null"), 1u);
    EXPECT_TRUE(DeviceTokenEvents().empty());
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(FirebaseInitializer::DeviceTokenSendDateKey));
}

TEST_F(FirebaseMessagingTest, ThePermissionIsAskedOnceFromApiLevel33AndRegistrationHappensOnce) {
    struct Case {
        std::int32_t apiLevel;
        std::int32_t permission;
        int requests;
    };
    // A request needs both level 33 or higher and a permission of 0: level 32 misses the first, a
    // permission of 2 the second.
    for (const Case& c : {Case{33, 0, 1}, Case{34, 0, 1}, Case{32, 0, 0}, Case{33, 2, 0}}) {
        SCOPED_TRACE(c.apiLevel);
        ResetWorld();
        engine::PlayerPrefs::DeleteAll();
        device_->apiLevel = c.apiLevel;
        device_->permission = c.permission;
        device_->permissionRequests = 0;
        StartUp();
        ASSERT_TRUE(Checked());
        EXPECT_EQ(device_->permissionRequests, c.requests);
        // The key is written only when the prompt was really requested; a device that was not
        // asked is not marked as asked.
        EXPECT_EQ(engine::PlayerPrefs::HasKey(FirebaseInitializer::CheckedNotiPermissionKey),
                  c.requests == 1);
        // Registration does not hang on the prompt: it happens once in all four cases.
        EXPECT_EQ(CallsTo("Messaging", "TokenRegistrationOnInitEnabled").size(), 1u);
        EXPECT_EQ(engine::PlayerPrefs::GetInt(FirebaseInitializer::RegisteredTokenKey, 0), 1);
        // The next start of the app asks and registers nothing again.
        Settle();
        FirebaseInitializer::ResetUncheckedForTests();
        FirebaseStandIn::ResetForTests();
        StartUp();
        ASSERT_TRUE(Checked());
        EXPECT_EQ(device_->permissionRequests, c.requests);
        EXPECT_TRUE(CallsTo("Messaging", "TokenRegistrationOnInitEnabled").empty());
    }
}

TEST_F(FirebaseMessagingTest, WithoutAutomaticPermissionNothingRegistersUntilThePromptIsAsked) {
    TivraPlatform::Platform::SetAutoPushPermission(false);
    FirebaseInitializer::BeforeSceneLoad();
    // Too early: the call only logs. The zero handlers after the check show that it is not
    // remembered and made up for later.
    TivraPlatform::Platform::ShowPushPermission();
    EXPECT_EQ(
        LinesWith("파이어베이스 초기화 전에 이 로직이 실행된 상황입니다. 함수 실행 타이밍을 체크해주세요"),
        1u);
    // Raising the back-end step is what sets the dependency check going.
    TivraPlatform::Platform::InitBAAS().Raise();
    ASSERT_TRUE(Checked());
    EXPECT_EQ(FirebaseMessaging::TokenHandlerCount(), 0u);
    EXPECT_TRUE(CallsTo("Messaging", "GetTokenAsync").empty());
    TivraPlatform::Platform::ShowPushPermission();
    EXPECT_EQ(FirebaseMessaging::TokenHandlerCount(), 1u);
    EXPECT_EQ(CallsTo("Messaging", "TokenRegistrationOnInitEnabled").size(), 1u);
}

TEST_F(FirebaseMessagingTest, PushMessagesReachListenersOnTheMainThreadWithTheirOwnCopy) {
    StartUp();
    ASSERT_TRUE(Checked());
    std::vector<Analytics::FirebaseMessageArgs> got;
    bool onMain = true;
    FirebaseInitializer::OnMessageReceived().Add(
        [&](const void*, const Analytics::FirebaseMessageArgs& args) {
            // Once one delivery comes on another thread the flag stays false, whatever follows.
            onMain = onMain && TivraModule::TivraLogger::IsMainThread();
            got.push_back(args);
        });
    FirebaseSdk::FirebaseMessage withAll;
    withAll.Notification = FirebaseSdk::FirebaseNotification{"Title", "Body"};
    withAll.Data = {{"UserLv", "3"}};
    FirebaseMessaging::DeliverMessage(withAll);
    // A message with neither notification nor data still reaches the listener, with empty texts
    // and an empty map.
    FirebaseMessaging::DeliverMessage(FirebaseSdk::FirebaseMessage{});
    ASSERT_TRUE(RunUntil([&] { return got.size() == 2; }));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(got[0].NotificationTitle, "Title");
    EXPECT_EQ(got[0].NotificationBody, "Body");
    EXPECT_EQ(got[0].Data, (std::map<std::string, std::string>{{"UserLv", "3"}}));
    got[0].Data["UserLv"] = "changed";
    EXPECT_EQ(withAll.Data.at("UserLv"), "3");
    EXPECT_EQ(got[1].NotificationTitle, "");
    EXPECT_TRUE(got[1].Data.empty());
    EXPECT_EQ(LinesWith("FirebaseInitializer.OnFIRMessageReceived::"), 2u);
}

}  // namespace
}  // namespace firebase_test
