// The session state: readiness and its reasons, the session-expired switch, the bridge
// registry, the readiness wait, the social-login type, and the saved credentials sealed by
// the keystore (legacy plain records migrated, a value that no longer opens kept aside).
#include <gtest/gtest.h>

#include "tests/backend/AccountTestFixture.h"
#include "tests/backend/ScriptedBridge.h"

namespace account_tests {
namespace {

using Backend::LoginBridge;
using Backend::LoginState;
using Backend::VarnokHelper;
using LoginInfo = Backend::VarnokHelper::LoginInfo;

class SessionTest : public AccountTest {
  protected:
    // These tests need no local back-end. gtest runs the constructor before SetUp, so the flag is
    // already in place by then.
    SessionTest() { startServer_ = false; }
    // Reads the raw saved text past VarnokHelper, so that tests can look at the stored form. It is
    // empty when nothing is saved.
    std::string Stored() const { return engine::PlayerPrefs::GetString(VarnokHelper::LoginInfoKey, ""); }
};

TEST_F(SessionTest, ReadinessAndItsReasons) {
    struct Case {
        LoginState state;
        std::optional<std::string> token;
        bool ready;
        std::string reason;
    };
    // The state is judged before the token: Disconnected without a token reports the state, not
    // the missing token. A null and an empty token give the same reason.
    const Case cases[] = {
        {LoginState::Connected, "t", true, ""},
        {LoginState::Connected, std::nullopt, false, "AccessToken is null or empty"},
        {LoginState::Connected, "", false, "AccessToken is null or empty"},
        {LoginState::TryConnect, "t", false, "CurrentState ( TryConnect ) is not connected"},
        {LoginState::DuplicateLogin, "t", false, "CurrentState ( DuplicateLogin ) is not connected"},
        {LoginState::Disconnected, std::nullopt, false, "CurrentState ( Disconnected ) is not connected"},
        {LoginState::SessionExpired, "t", false, "CurrentState ( SessionExpired ) is not connected"},
    };
    // Has to stand before the loop, which writes the state itself.
    EXPECT_EQ(VarnokHelper::CurrentState(), LoginState::TryConnect) << "the state of a new process";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        VarnokHelper::ResetForTests();
        VarnokHelper::SetCurrentState(c.state);
        VarnokHelper::SetAccessToken(c.token);
        EXPECT_EQ(VarnokHelper::IsReady(), c.ready);
        EXPECT_EQ(VarnokHelper::IsReadyFalseReason(), c.reason);
        EXPECT_EQ(VarnokHelper::IsReadyToSocialLogin(), c.ready);
    }
    VarnokHelper::SetLoggedInType(LoginBridge::TYPE::GOOGLE);
    EXPECT_FALSE(VarnokHelper::IsReadyToSocialLogin());
}

TEST_F(SessionTest, TheSessionExpiresOnceAndItsHandlerStillReadsTheOldState) {
    VarnokHelper::SetCurrentState(LoginState::Connected);
    VarnokHelper::SetAccessToken("t");
    VarnokHelper::SetUserId("u");
    std::vector<LoginState> seen;
    // The handler records the state it sees while it runs, which makes the order of raising and
    // storing visible to the check below.
    VarnokHelper::OnSessionExpired().Add([&] { seen.push_back(VarnokHelper::CurrentState()); });
    EXPECT_EQ(VarnokHelper::SetSessionExpire(), TivraModule::TivraConstants::Success);
    // The repeat also returns Success, so callers need not ask whether the session has expired
    // already, but it does not raise the event again.
    EXPECT_EQ(VarnokHelper::SetSessionExpire(), TivraModule::TivraConstants::Success);
    // One entry proves the event came once; its value Connected proves that the handlers run
    // before the new state is stored. Handlers that compare against the old state rely on this
    // order.
    EXPECT_EQ(seen, std::vector<LoginState>{LoginState::Connected});
    EXPECT_EQ(VarnokHelper::CurrentState(), LoginState::SessionExpired);
    // The token is still there, so it is the state alone that makes the session not ready.
    EXPECT_FALSE(VarnokHelper::IsReady());
    EXPECT_EQ(VarnokHelper::IsReadyFalseReason(), "CurrentState ( SessionExpired ) is not connected");
    EXPECT_EQ(VarnokHelper::AccessToken(), "t") << "the token stays";
    EXPECT_EQ(VarnokHelper::UserId(), "u");
    // Both calls are logged, the one without effect included.
    EXPECT_EQ(Lines("--------------------------------- call SetSessionExpire !!").size(), 2u);
    // Other writes only store.
    VarnokHelper::SetCurrentState(LoginState::Disconnected);
    // SetCurrentState raises no event; only SetSessionExpire does.
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(SessionTest, TheBridgeRegistryHoldsOneBridgePerNetwork) {
    // A null bridge is reported and left out, so the list never gains an empty entry from it.
    VarnokHelper::AddLoginBridge(nullptr);
    EXPECT_TRUE(console_.Contains(engine::LogType::Error, "VarnokHelper.AddLoginBridge loginBridge is null"));
    EXPECT_TRUE(VarnokHelper::LoginBridges().empty());

    // Two separate bridges of the same type: the comparisons below are by pointer, so they show
    // which of the two was kept.
    auto facebook = std::make_shared<ScriptedBridge>(LoginBridge::TYPE::FACEBOOK);
    auto second = std::make_shared<ScriptedBridge>(LoginBridge::TYPE::FACEBOOK);
    auto google = std::make_shared<ScriptedBridge>(LoginBridge::TYPE::GOOGLE);
    EXPECT_EQ(VarnokHelper::GetLoginBridge(LoginBridge::TYPE::GOOGLE), nullptr);
    VarnokHelper::AddLoginBridge(facebook);
    // Drops the error line of the null bridge, so that the count of 1 is the refused duplicate
    // alone.
    console_.Clear();
    VarnokHelper::AddLoginBridge(second);
    EXPECT_EQ(console_.Count(engine::LogType::Error), 1u) << "the guard logs the refusal";
    VarnokHelper::AddLoginBridge(google);
    // The first bridge registered for a type wins; the later one does not replace it.
    EXPECT_EQ(VarnokHelper::GetLoginBridge(LoginBridge::TYPE::FACEBOOK), facebook);
    EXPECT_EQ(VarnokHelper::GetLoginBridge(LoginBridge::TYPE::GOOGLE), google);
    EXPECT_EQ(VarnokHelper::GetLoginBridge(LoginBridge::TYPE::APPLE), nullptr);
    EXPECT_EQ(VarnokHelper::GetLoginBridge(LoginBridge::TYPE::NONE), nullptr);
    // The list keeps the order of registration, with the refused bridge absent.
    EXPECT_EQ(VarnokHelper::LoginBridges(), (std::vector<std::shared_ptr<LoginBridge>>{facebook, google}));
}

TEST_F(SessionTest, WaitReadyWaitsForTheStartUpAndThroughADuplicateLogin) {
    struct Case {
        LoginState state;
        bool answer;
        const char* line;
    };
    const Case cases[] = {
        {LoginState::Connected, true, "VarnokHelper :: success end WaitReady : CurrentState == Connected"},
        {LoginState::Disconnected, false,
         "VarnokHelper :: fail end WaitReady : CurrentState == Disconnected"},
        {LoginState::TryConnect, false, "VarnokHelper :: fail end WaitReady : CurrentState == TryConnect"},
        {LoginState::SessionExpired, false,
         "VarnokHelper :: fail end WaitReady : CurrentState == SessionExpired"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        VarnokHelper::ResetForTests();
        console_.Clear();
        // Two waits run side by side to show that one does not use up the outcome of the other.
        // Each writes its own end line, hence the expected count of two.
        engine::Task<bool> wait = VarnokHelper::WaitReady();
        engine::Task<bool> other = VarnokHelper::WaitReady();
        pump_.Frames(5);
        EXPECT_FALSE(wait.IsCompleted()) << "the start-up has not ended";
        // No frame runs between these two writes, so the waits find the final state together with
        // the finished flag. The state then decides the answer: only Connected gives true.
        VarnokHelper::SetCurrentState(c.state);
        VarnokHelper::SetIsInitFinished(true);
        pump_.Frames(2);
        // Fatal, since Result is read next and must not be asked of a task that is still open.
        ASSERT_TRUE(wait.IsCompleted() && other.IsCompleted());
        EXPECT_EQ(wait.Result(), c.answer);
        EXPECT_EQ(other.Result(), c.answer);
        EXPECT_EQ(Lines(c.line).size(), 2u);
    }

    struct Resolution {
        LoginState end;
        bool answer;
    };
    for (const Resolution& r :
         {Resolution{LoginState::Connected, true}, Resolution{LoginState::Disconnected, false}}) {
        SCOPED_TRACE(VarnokHelper::StateName(r.end));
        VarnokHelper::ResetForTests();
        console_.Clear();
        // Here the start-up is already over, yet a duplicate login keeps the wait open until the
        // state changes.
        VarnokHelper::SetCurrentState(LoginState::DuplicateLogin);
        VarnokHelper::SetIsInitFinished(true);
        engine::Task<bool> wait = VarnokHelper::WaitReady();
        pump_.Frames(120);
        EXPECT_FALSE(wait.IsCompleted()) << "however long the resolution takes";
        // One line after 120 frames: the reason is logged once per wait, not on each frame.
        EXPECT_EQ(Lines("VarnokHelper :: more wait WaitReady because DuplicateLogin").size(), 1u);
        VarnokHelper::SetCurrentState(r.end);
        pump_.Frames(2);
        ASSERT_TRUE(wait.IsCompleted()) << "a resolution's end, whatever it is, ends the wait";
        EXPECT_EQ(wait.Result(), r.answer);
    }
}

TEST_F(SessionTest, TheLoggedInTypeIsSavedAndAnUnknownNumberReadsAsNone) {
    EXPECT_EQ(VarnokHelper::LoggedInType(), LoginBridge::TYPE::NONE);
    EXPECT_FALSE(VarnokHelper::IsSocialLoggedIn());
    VarnokHelper::SetLoggedInType(LoginBridge::TYPE::FACEBOOK);
    // The type is saved as its number, 1 for FACEBOOK, so renumbering the enum would change what
    // existing saves mean. The default of -1 shows that the value was really written.
    EXPECT_EQ(engine::PlayerPrefs::GetInt(VarnokHelper::LoggedInTypeKey, -1), 1);
    EXPECT_TRUE(VarnokHelper::IsSocialLoggedIn());
    EXPECT_EQ(Lines("------------------- VarnokHelper :: set LoggedInType : FACEBOOK").size(), 1u);
    // Stands for a saved number that matches no known type. It must read as NONE instead of being
    // cast to an enum value that does not exist.
    engine::PlayerPrefs::SetInt(VarnokHelper::LoggedInTypeKey, 9);
    EXPECT_EQ(VarnokHelper::LoggedInType(), LoginBridge::TYPE::NONE);
}

TEST_F(SessionTest, TheSavedCredentialsAreSealedAndOpenInTheNextRun) {
    const LoginInfo info{"u-5a3e91", "pw-Zq81-secret"};
    VarnokHelper::SetInfo(info);
    const std::string stored = Stored();
    // rfind with position 0 can match only at the very start, so this is a test for the prefix
    // "v1:".
    EXPECT_EQ(stored.rfind("v1:", 0), 0u);
    EXPECT_EQ(stored.find("u-5a3e91"), std::string::npos);
    EXPECT_EQ(stored.find("pw-Zq81-secret"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(engine::Keystore::KeyFile()));

    // Drops what the helper holds in memory. Without it the reads below could be answered from
    // there and would not prove that the saved value opens.
    NewProcess();
    ASSERT_TRUE(VarnokHelper::Info().has_value());
    EXPECT_EQ(VarnokHelper::Info()->password, "pw-Zq81-secret");
    EXPECT_EQ(VarnokHelper::UserId(), "u-5a3e91");

    // Writing none keeps what is saved, so the next run loads it again.
    VarnokHelper::SetInfo(std::nullopt);
    // The comparison is on the raw text, so the saved value must be left untouched, not merely
    // sealed again with the same content.
    EXPECT_EQ(Stored(), stored);
    NewProcess();
    EXPECT_EQ(VarnokHelper::UserId(), "u-5a3e91");

    // The password must not reach the log in any line still held by the console, whether from
    // saving or from loading.
    for (const auto& line : console_.Messages())
        EXPECT_EQ(line.find("pw-Zq81-secret"), std::string::npos) << line;
}

TEST_F(SessionTest, ALegacyPlainRecordIsSealedAtFirstRead) {
    // Written straight to the preferences, because SetInfo would seal it and there would be no
    // plain record to migrate.
    engine::PlayerPrefs::SetString(VarnokHelper::LoginInfoKey, R"({"userId":"u-old","password":"pw-old-1"})");
    // This read is what triggers the migration: it returns the old id and replaces the stored text
    // with the sealed form, as the next lines check.
    EXPECT_EQ(VarnokHelper::UserId(), "u-old");
    EXPECT_EQ(Stored().rfind("v1:", 0), 0u);
    EXPECT_EQ(Stored().find("pw-old-1"), std::string::npos);
    // Forces the password to come from the newly sealed text and not from the values parsed during
    // migration.
    NewProcess();
    EXPECT_EQ(VarnokHelper::Info()->password, "pw-old-1");
    // A successful migration is not damage, so nothing may be put aside.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(VarnokHelper::CorruptLoginInfoKey));
}

TEST_F(SessionTest, AValueThatNoLongerOpensIsKeptAsideAndReadsAsNoAccount) {
    struct Case {
        const char* name;
        // Runs after the credentials are saved and before the new process, so the damage is first
        // noticed by the next read.
        std::function<void()> damage;
        std::optional<std::string> aside;  // none: the sealed value itself
    };
    // Losing the key file leaves the stored text intact, so the sealed value itself is what gets
    // kept aside. The other two rows replace the text, so their replacement is expected there.
    const Case cases[] = {
        {"key file lost", [] { std::filesystem::remove(engine::Keystore::KeyFile()); }, std::nullopt},
        {"not sealed", [] { engine::PlayerPrefs::SetString(VarnokHelper::LoginInfoKey, "garbage"); },
         "garbage"},
        {"broken legacy record",
         [] { engine::PlayerPrefs::SetString(VarnokHelper::LoginInfoKey, "{\"userId\":"); }, "{\"userId\":"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row saves afresh, since the row before ended with other credentials.
        VarnokHelper::SetInfo(LoginInfo{"u-1", "pw-1"});
        // Remembered now because the failing read below removes the value from its own key.
        const std::string sealed = Stored();
        c.damage();
        NewProcess();
        console_.Clear();
        // The first read finds the damage, moves the value aside and logs it. The Info call after
        // it finds no saved value and stays silent, which is why one error line is expected for
        // two reads.
        EXPECT_EQ(VarnokHelper::UserId(), std::nullopt);
        EXPECT_FALSE(VarnokHelper::Info().has_value());
        // The aside key holds the latest damaged value: the second row expects "garbage" although
        // the first row left its sealed text there.
        EXPECT_EQ(engine::PlayerPrefs::GetString(VarnokHelper::CorruptLoginInfoKey, ""),
                  c.aside.value_or(sealed));
        // The value is moved, not copied, so a later run sees no account instead of failing on it
        // again.
        EXPECT_FALSE(engine::PlayerPrefs::HasKey(VarnokHelper::LoginInfoKey));
        EXPECT_TRUE(console_.Contains(engine::LogType::Error, "kept under VARNOK_LOGIN_INFO.corrupt"));
        EXPECT_EQ(console_.Count(engine::LogType::Error), 1u) << "one line, on the first read only";
        // A new account saves and opens as before.
        VarnokHelper::SetInfo(LoginInfo{"u-2", "pw-2"});
        // Shows that the new credentials really open from the saved text, even after the key file
        // was lost.
        NewProcess();
        EXPECT_EQ(VarnokHelper::UserId(), "u-2");
        for (const auto& line : console_.Messages()) EXPECT_EQ(line.find("pw-1"), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace account_tests
