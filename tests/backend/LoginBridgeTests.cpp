// The Facebook and Google login bridges over their scripted SDK stand-ins, on driven frames:
// saved identities, the classic and the limited login, cancels and failed queries, the wait
// after the app comes back from the login screen, friends, reset and logout; and the proof
// each login hands out, as the local back-end checks it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "backend/login/FacebookLoginBridge.h"
#include "backend/login/GoogleLoginBridge.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "platform/events/ApplicationEventHelper.h"
#include "sdk/facebook/FacebookSdk.h"
#include "sdk/googlesignin/GoogleSignIn.h"
#include "server/SocialProof.h"
#include "tests/backend/AccountTestFixture.h"

namespace account_tests {
namespace {

using Backend::ATTChecker;
using Backend::ATTrackingAuthorizationStatus;
using Backend::FacebookLoginBridge;
using Backend::GoogleLoginBridge;
using Backend::LoginBridge;
using FacebookSdk::FB;
using FacebookSdk::LoginOutcome;
using GoogleSignIn::GoogleSignInClient;
using nlohmann::ordered_json;

// The same text serves as the key for scripted errors and raw answers and as the expected entry in
// the recorded calls, so it has to match the bridge's query character for character.
constexpr const char* PictureQuery = "me/picture?type=normal&redirect=false";

// Fixture for both bridges. The proofs are checked in process by SocialProof::Check, so these
// tests need no running back-end. Frames move only when a test pumps them, which makes every wait
// below countable.
class BridgeTest : public AccountTest {
  protected:
    // gtest constructs the fixture before it calls SetUp, so the flag is already false when the
    // base class's SetUp runs.
    BridgeTest() { startServer_ = false; }
    void SetUp() override {
        AccountTest::SetUp();
        ResetSdks();
        TivraPlatform::ApplicationEventHelper::Initialize();
    }
    static void ResetSdks() {
        FB::ResetForTests();
        GoogleSignInClient::ResetForTests();
        // No forced status: the classic login test then sees AUTHORIZED. Only the limited login
        // test forces another one, and this line drops it again.
        ATTChecker::SetStatusForTests(std::nullopt);
        TivraPlatform::ApplicationEventHelper::ResetForTests();
        engine::Application::ResetForTests();
    }

    // Script for one known user. Tests change single members of the returned copy, so each shows
    // just what differs from a good login. The key is the one ProofHolds checks with, and the
    // token is a distinctive text so that it can be searched for in the log.
    static FacebookSdk::Settings Facebook(LoginOutcome outcome = LoginOutcome::Success) {
        FacebookSdk::Settings settings;
        settings.outcome = outcome;
        settings.userId = "fb-42";
        settings.token = "EAA-secret-token-text";
        settings.picture = "https://localhost/pic/fb-42.png";
        settings.friends = {{"1", "A"}};
        settings.socialProofKey = ProofKey;
        return settings;
    }

    // A login's answers, as they came.
    struct Answers {
        // A list rather than one flag, so that no answer, one answer and two answers can be told
        // apart: comparing with {true} also proves that nobody was called twice.
        std::vector<bool> values;
        // The callback keeps a pointer to this object. The Answers must therefore stay where it
        // is, and outlive any login that may still answer.
        std::function<void(bool)> Callback() {
            return [this](bool value) { values.push_back(value); };
        }
    };

    // Frames of 0.1 s until the login answered (or `seconds` passed).
    void RunUntilAnswered(const Answers& answers, double seconds = 10.0) {
        // Ten frames make a second, so the default 10.0 allows 100 frames. Running out of frames
        // is no failure here; the caller's check of `values` finds the empty list.
        pump_.Until([&] { return !answers.values.empty(); }, static_cast<int>(seconds * 10), 0.1);
    }

    // Lines that end with the text.
    std::size_t Ending(const std::string& text) const {
        // Needed because the line that starts a wait is also the beginning of its "wait complete"
        // and "timeout" lines. Looking at the end of the line counts only the starts.
        std::size_t count = 0;
        // The length is compared first because the subtraction is unsigned: for a line shorter
        // than the text it would wrap to a huge position, and compare would throw.
        for (const auto& line : console_.Messages())
            if (line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0)
                ++count;
        return count;
    }
    static std::string Stored(const char* key) { return engine::PlayerPrefs::GetString(key, ""); }
    // True only if the proof verifies for this id at the current time and names the expected login
    // type. A proof that fails the check gives no type, and the answer is false.
    static bool ProofHolds(const std::string& proof, const std::string& type, const std::string& id) {
        auto proven = TivraBackend::SocialProof::Check(ProofKey, proof, id, engine::Clock::UtcNow());
        return proven && *proven == type;
    }
};

// No frame is pumped here, so the callback has to run inside Login itself.
TEST_F(BridgeTest, FacebookSavedIdentityAnswersTrueAtOnceWithoutTheSdk) {
    // Written before the login starts: a stored record with a user id is what lets the bridge
    // answer without asking the SDK.
    engine::PlayerPrefs::SetString(FacebookLoginBridge::InfoKey,
                                   R"({"token":"","userId":"fb-7","picture":"p"})");
    FacebookLoginBridge bridge;
    Answers answers;
    bridge.Login(answers.Callback());
    EXPECT_EQ(answers.values, std::vector<bool>{true});
    EXPECT_EQ(Lines("VarnokFacebook :: OnCompleteWithResult !! : True").size(), 1u);
    EXPECT_TRUE(FB::Calls().empty());
    EXPECT_EQ(bridge.UniqueId(), "fb-7");
    EXPECT_EQ(bridge.SocialProof(), "") << "a saved identity carries no proof";
    EXPECT_EQ(bridge.BridgeName(), "FACEBOOK");
    // The saved record has no name, so the bridge falls back to this text. The token is stored
    // empty and reads back as empty.
    EXPECT_EQ(bridge.GetDisplayName(), "Unknown");
    EXPECT_EQ(bridge.GetAccessToken(), "");
}

TEST_F(BridgeTest, FacebookClassicLoginSavesTheIdentityWithoutItsTokenAndHoldsTheProof) {
    FB::Script(Facebook());
    FacebookLoginBridge bridge;
    // Asking before any login gives nothing and writes one line about it, which the next check
    // counts.
    EXPECT_EQ(bridge.UniqueId(), std::nullopt);
    EXPECT_EQ(Lines("VarnokFacebook :: FacebookLoginBridge's Info is null !!").size(), 1u);
    Answers answers;
    bridge.Login(answers.Callback());
    RunUntilAnswered(answers);
    // Four seconds is more than the 3 s wait that starts when the app resumes. The wait then ends
    // after the answer, and the checks below can show that it logs completion, no time-out and no
    // second answer.
    pump_.Seconds(4.0, 0.1);  // the resume's wait runs out meanwhile
    EXPECT_EQ(answers.values, std::vector<bool>{true});
    // ordered_json compares the members in their order too, so this fixes the layout of the stored
    // text as well as its values. The token member stays, but empty.
    EXPECT_EQ(
        ordered_json::parse(Stored(FacebookLoginBridge::InfoKey)),
        ordered_json({{"token", ""}, {"userId", "fb-42"}, {"picture", "https://localhost/pic/fb-42.png"}}));
    EXPECT_EQ(bridge.UniqueId(), "fb-42");
    EXPECT_EQ(bridge.AuthorizingStatus(), ATTrackingAuthorizationStatus::AUTHORIZED);
    // The whole call list is compared: one login, then one picture query, and nothing else.
    EXPECT_EQ(FB::Calls(), (std::vector<std::string>{"LogInWithReadPermissions public_profile,email",
                                                     std::string("API ") + PictureQuery + " GET"}));
    EXPECT_TRUE(ProofHolds(bridge.SocialProof(), "FACEBOOK", "fb-42"));
    // The same proof with another id must fail, which shows that the proof is bound to its user
    // and not just signed.
    EXPECT_FALSE(ProofHolds(bridge.SocialProof(), "FACEBOOK", "fb-43"));
    EXPECT_EQ(Lines("VarnokFacebook :: FacebookLoginBridge _ UserId : fb-42").size(), 1u);
    EXPECT_EQ(Lines("VarnokFacebook :: Users AdvertisingID :: ").size(), 1u);
    EXPECT_EQ(Lines("VarnokFacebook :: Platform '").size(), 1u);
    EXPECT_EQ(Lines("VarnokFacebook :: WaitAndHandleLoginResult :: wait complete").size(), 1u);
    EXPECT_TRUE(Lines("timeout !!").empty());
    EXPECT_FALSE(engine::Application::isPaused());
    // Neither the access token nor the proof may reach the console. An empty proof would be found
    // at position 0 of every line, so this loop also fails if the proof is missing.
    for (const auto& line : console_.Messages()) {
        EXPECT_EQ(line.find("EAA-secret-token-text"), std::string::npos) << line;
        EXPECT_EQ(line.find(bridge.SocialProof()), std::string::npos) << line;
    }
}

// Four ways a login can end without a user. They share two log lines, depending on whether a
// result without a token arrived or no usable login at all.
TEST_F(BridgeTest, FacebookCancelsAnswerFalseWithTheirLineAndSaveNothing) {
    struct Case {
        LoginOutcome outcome;
        const char* line;
    };
    for (const Case& c : {Case{LoginOutcome::Cancel, "VarnokFacebook :: result.AccessToken is NULL"},
                          Case{LoginOutcome::Error, "VarnokFacebook :: result.AccessToken is NULL"},
                          Case{LoginOutcome::NoResult, "VarnokFacebook :: User cancelled login"},
                          Case{LoginOutcome::NotLoggedIn, "VarnokFacebook :: User cancelled login"}}) {
        SCOPED_TRACE(c.line);
        // SetUp runs once per test, not once per case. Console and SDK are cleared here, or the
        // counts of one line below would add up over the four cases.
        console_.Clear();
        FB::ResetForTests();
        FB::Script(Facebook(c.outcome));
        FacebookLoginBridge bridge;
        Answers answers;
        bridge.Login(answers.Callback());
        RunUntilAnswered(answers);
        // Runs past the 3 s wait after the resume, which must not add a second false to the one
        // already given.
        pump_.Seconds(4.0, 0.1);
        EXPECT_EQ(answers.values, std::vector<bool>{false});
        EXPECT_EQ(Lines(c.line).size(), 1u);
        EXPECT_EQ(Lines("VarnokFacebook :: OnCompleteWithResult !! : False").size(), 1u);
        EXPECT_FALSE(engine::PlayerPrefs::HasKey(FacebookLoginBridge::InfoKey));
        EXPECT_EQ(bridge.SocialProof(), "");
    }
}

// Only a failed query fails the login. An answer without a usable address still logs the user in
// and saves a null picture: {"data":"x"} gives true and null, while {"data":{"url":"u"}} gives
// true and "u".
TEST_F(BridgeTest, FacebookPictureAnswersDecideTheLoginAndThePicture) {
    struct Case {
        const char* name;
        bool error;
        const char* raw;
        bool answer;
        ordered_json picture;
    };
    for (const Case& c : {Case{"failed query", true, nullptr, false, nullptr},
                          Case{"no data", false, R"({"other":1})", true, nullptr},
                          Case{"data not an object", false, R"({"data":"x"})", true, nullptr},
                          Case{"url not a text", false, R"({"data":{"url":5}})", true, nullptr},
                          Case{"url", false, R"({"data":{"url":"u"}})", true, "u"}}) {
        SCOPED_TRACE(c.name);
        console_.Clear();
        FB::ResetForTests();
        // An identity saved by the case before would make Login answer true at once, and the
        // scripted query would never run.
        engine::PlayerPrefs::DeleteKey(FacebookLoginBridge::InfoKey);
        FacebookSdk::Settings settings = Facebook();
        if (c.error) settings.errors = {{PictureQuery, "boom"}};
        if (c.raw != nullptr) settings.rawAnswers = {{PictureQuery, c.raw}};
        FB::Script(settings);
        FacebookLoginBridge bridge;
        Answers answers;
        bridge.Login(answers.Callback());
        RunUntilAnswered(answers);
        EXPECT_EQ(answers.values, std::vector<bool>{c.answer});
        if (c.answer) {
            EXPECT_EQ(ordered_json::parse(Stored(FacebookLoginBridge::InfoKey))["picture"], c.picture);
        } else {
            // A failed query comes after a successful SDK login, yet nothing of that login may be
            // kept.
            EXPECT_FALSE(engine::PlayerPrefs::HasKey(FacebookLoginBridge::InfoKey));
            EXPECT_TRUE(console_.Contains(
                engine::LogType::Warning,
                std::string("VarnokFacebook :: FB.API :: ") + PictureQuery + " error : boom"));
        }
    }
}

// Timeline from the resume: still waiting at 2.8 s, failed by 3.2 s, and the SDK's own answer at 5
// s, inside the last pump that ends at about 6.2 s.
TEST_F(BridgeTest, FacebookLoginUnansweredThreeSecondsAfterTheResumeFailsAndALateCallbackIsRefused) {
    FacebookSdk::Settings settings = Facebook();
    settings.loginSeconds = 0.5;
    settings.answerAfterResumeSeconds = 5.0;
    FB::Script(settings);
    FacebookLoginBridge bridge;
    Answers answers;
    bridge.Login(answers.Callback());
    // Going through the pause and then the resume fixes the start of the count. The 0.5 s login
    // screen fits well within the 10 and 20 frames allowed.
    ASSERT_TRUE(pump_.Until([] { return engine::Application::isPaused(); }, 10, 0.1));
    ASSERT_TRUE(pump_.Until([] { return !engine::Application::isPaused(); }, 20, 0.1));
    // The wait has already begun in the frame of the resume, before any further time passes.
    EXPECT_EQ(Ending("VarnokFacebook :: WaitAndHandleLoginResult"), 1u);
    pump_.Seconds(2.8, 0.1);
    EXPECT_TRUE(answers.values.empty()) << "still waiting under 3 s after the resume";
    pump_.Seconds(0.4, 0.1);
    EXPECT_EQ(answers.values, std::vector<bool>{false});
    EXPECT_EQ(Lines("--------------------- VarnokFacebook :: WaitAndHandleLoginResult : timeout !! call fail "
                    "callback")
                  .size(),
              1u);
    EXPECT_EQ(Lines("VarnokFacebook :: WaitAndHandleLoginResult :: wait complete").size(), 1u);
    pump_.Seconds(3.0, 0.1);  // the SDK's answer arrives 5 s after the resume
    EXPECT_EQ(Lines("VarnokFacebook :: FacebookLoginCallback :: has already failed by timeout").size(), 1u);
    EXPECT_EQ(answers.values, std::vector<bool>{false}) << "nobody is called twice";
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(FacebookLoginBridge::InfoKey));
    EXPECT_TRUE(FB::Calls().size() == 1u) << "no picture query for a refused answer";
}

// Each resume during a login starts a separate wait that times out by itself. Both write their
// lines, but the login is answered by the first alone.
TEST_F(BridgeTest, FacebookResumesStartAWaitOnlyDuringALoginEachItsOwn) {
    FacebookLoginBridge bridge;
    // A pause and resume with no login running, pumped longer than a wait would last.
    engine::Application::SetPaused(true);
    engine::Application::SetPaused(false);
    pump_.Seconds(4.0, 0.1);
    EXPECT_TRUE(Lines("WaitAndHandleLoginResult").empty()) << "no login, no wait";

    FB::Script(Facebook(LoginOutcome::NoAnswer));
    Answers answers;
    bridge.Login(answers.Callback());
    ASSERT_TRUE(pump_.Until([] { return engine::Application::isPaused(); }, 10, 0.1));
    ASSERT_TRUE(pump_.Until([] { return !engine::Application::isPaused(); }, 20, 0.1));
    // The second resume comes 1 s after the first, while the first wait still runs. The waits end
    // about 3 s and 4 s after the first resume, and the pump below runs to about 5 s, so it covers
    // both.
    pump_.Seconds(1.0, 0.1);
    engine::Application::SetPaused(true);
    engine::Application::SetPaused(false);
    pump_.Seconds(4.0, 0.1);
    EXPECT_EQ(Ending("VarnokFacebook :: WaitAndHandleLoginResult"), 2u);
    EXPECT_EQ(Lines("WaitAndHandleLoginResult : timeout !! call fail callback").size(), 2u);
    EXPECT_EQ(answers.values, std::vector<bool>{false}) << "the second time-out calls nobody";
    // The completion line is written for both time-outs although the callback ran once, so this
    // count is no measure of the answers given.
    EXPECT_EQ(Lines("VarnokFacebook :: OnCompleteWithResult !! : False").size(), 2u);
}

TEST_F(BridgeTest, FacebookResetAndLogout) {
    FacebookLoginBridge bridge;
    // Resetting with nothing saved writes the reset line but no removal line. The removal is
    // counted after the logout instead.
    bridge.Reset();
    EXPECT_EQ(Lines("FacebookLoginBridge :: Reset").size(), 1u);
    EXPECT_TRUE(Lines("Remove FacebookLoginBridge Info").empty());

    FB::Script(Facebook());
    Answers answers;
    bridge.Login(answers.Callback());
    RunUntilAnswered(answers);
    ASSERT_EQ(answers.values, std::vector<bool>{true});
    // Asserted first, because the check after the logout would mean nothing if the SDK had never
    // been logged in.
    ASSERT_TRUE(FB::IsLoggedIn());
    bridge.Logout();
    EXPECT_EQ(Lines("FacebookLoginBridge :: Logout !!").size(), 1u);
    EXPECT_EQ(Lines("Remove FacebookLoginBridge Info").size(), 1u);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(FacebookLoginBridge::InfoKey));
    EXPECT_FALSE(FB::IsLoggedIn());
    // The logout reaches the SDK too, not just the saved record; the identity and the proof are
    // then gone from the same bridge object.
    EXPECT_EQ(FB::Calls().back(), "LogOut");
    EXPECT_EQ(bridge.UniqueId(), std::nullopt);
    EXPECT_EQ(bridge.SocialProof(), "");
}

// Covers the list before a login, after one, on a failed query and after a restart. Each request
// must call back exactly once.
TEST_F(BridgeTest, FacebookFriendsAnswerOnceWithTheFinalList) {
    using List = std::vector<std::string>;
    // Declared outside the block below because the bridge made after the simulated restart reports
    // into the same list.
    std::vector<List> calls;
    auto record = [&](List list) { calls.push_back(std::move(list)); };
    FB::Script(Facebook());
    {
        // The block ends this bridge's life before the restarted one is made, while the identity
        // its login saved stays in PlayerPrefs.
        FacebookLoginBridge bridge;
        bridge.GetFriends(record);
        EXPECT_EQ(calls, std::vector<List>{List{}}) << "not logged in: at once, empty";
        EXPECT_TRUE(FB::Calls().empty());

        Answers answers;
        bridge.Login(answers.Callback());
        RunUntilAnswered(answers);
        calls.clear();
        bridge.GetFriends(record);
        EXPECT_TRUE(calls.empty()) << "the answer has not arrived";
        pump_.Frames(10);
        // A friend becomes two entries of the list, one for the id and one for the name, so {"1",
        // "A"} gives "id : 1" and "name : A".
        EXPECT_EQ(calls, (std::vector<List>{List{"id : 1", "name : A"}}));
        EXPECT_EQ(FB::Calls().back(), "API /me/friends?fields=id,name GET");
        EXPECT_EQ(Lines("---------------------------------------").size(), 1u);

        // A failed query: once, empty.
        calls.clear();
        FacebookSdk::Settings failing = Facebook();
        // The new script keeps the SDK logged in, so the empty list comes from the failed query
        // and not from a missing login. The warning below confirms that the query was made.
        failing.loggedIn = true;
        failing.errors = {{"/me/friends?fields=id,name", "no friends today"}};
        FB::Script(failing);
        bridge.GetFriends(record);
        pump_.Frames(10);
        EXPECT_EQ(calls, std::vector<List>{List{}});
        EXPECT_TRUE(console_.Contains(
            engine::LogType::Warning,
            "VarnokFacebook :: FB.API :: /me/friends?fields=id,name error : no friends today"));
    }
    // A restart with the identity saved and the SDK still logged in: no SDK login has run, so
    // the current profile answers.
    FacebookSdk::Settings kept = Facebook();
    kept.loggedIn = true;
    // Clears the recorded calls as well, so the last check sees only what the restarted bridge
    // asked for.
    FB::ResetForTests();
    FB::Script(kept);
    FacebookLoginBridge restarted;
    calls.clear();
    restarted.GetFriends(record);
    pump_.Frames(10);
    EXPECT_EQ(calls, (std::vector<List>{List{"id : 1", "name : A"}}));
    // The friends come with the profile here; no friends query is sent.
    EXPECT_EQ(FB::Calls(), std::vector<std::string>{"CurrentProfile"});
}

TEST_F(BridgeTest, FacebookLimitedLoginTakesTheCurrentProfile) {
    // Set before Login, because the tracking status decides which of the two SDK logins is called.
    // With DENIED it is the limited one.
    ATTChecker::SetStatusForTests(ATTrackingAuthorizationStatus::DENIED);
    FB::Script(Facebook());
    FacebookLoginBridge bridge;
    Answers answers;
    bridge.Login(answers.Callback());
    RunUntilAnswered(answers);
    EXPECT_EQ(answers.values, std::vector<bool>{true});
    // CurrentProfile takes the place of the picture query: the profile supplies both the user id
    // and the picture.
    EXPECT_EQ(FB::Calls(),
              (std::vector<std::string>{"LogInWithTrackingPreference LIMITED public_profile,email",
                                        "CurrentProfile"}));
    EXPECT_EQ(
        ordered_json::parse(Stored(FacebookLoginBridge::InfoKey)),
        ordered_json({{"token", ""}, {"userId", "fb-42"}, {"picture", "https://localhost/pic/fb-42.png"}}));
    EXPECT_EQ(Lines("VarnokFacebook :: call FacebookLoginCallbackWithoutATT !!").size(), 1u);
    EXPECT_TRUE(ProofHolds(bridge.SocialProof(), "FACEBOOK", "fb-42"));

    // A failed profile fails the login.
    bridge.Reset();
    FacebookSdk::Settings failing = Facebook();
    failing.errors = {{"CurrentProfile", "no profile today"}};
    FB::Script(failing);
    // Without clearing, RunUntilAnswered would see the earlier true and return without pumping a
    // frame.
    answers.values.clear();
    bridge.Login(answers.Callback());
    RunUntilAnswered(answers);
    EXPECT_EQ(answers.values, std::vector<bool>{false});
    EXPECT_TRUE(console_.Contains(engine::LogType::Warning,
                                  "VarnokFacebook :: CurrentProfile error : no profile today"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(FacebookLoginBridge::InfoKey));
}

GoogleSignIn::Settings Google(GoogleSignIn::SignInOutcome outcome = GoogleSignIn::SignInOutcome::Success) {
    GoogleSignIn::Settings settings;
    settings.outcome = outcome;
    settings.account = {"sub-9", "Nine", "https://localhost/g/9.png", "nine@example.com", true, "fr", ""};
    settings.socialProofKey = ProofKey;
    return settings;
}

// No script is set and no frame is pumped: the stored id alone makes the bridge ready.
TEST_F(BridgeTest, GoogleSavedIdentityAnswersTrueWithoutASignIn) {
    engine::PlayerPrefs::SetString(GoogleLoginBridge::InfoKey, R"({"email":"e","id":"sub-1"})");
    GoogleLoginBridge bridge;
    Answers answers;
    bridge.Login(answers.Callback());
    EXPECT_EQ(answers.values, std::vector<bool>{true});
    EXPECT_TRUE(GoogleSignInClient::Calls().empty());
    EXPECT_EQ(bridge.UniqueId(), "sub-1");
    EXPECT_TRUE(bridge.IsReady());
    EXPECT_EQ(bridge.BridgeName(), "GOOGLE");
}

TEST_F(BridgeTest, GoogleSignInSavesTheClaimsItNeedsAndLogsTheUserInfo) {
    GoogleSignInClient::Script(Google());
    GoogleLoginBridge bridge;
    Answers answers;
    bridge.Login(answers.Callback());
    RunUntilAnswered(answers);
    EXPECT_EQ(answers.values, std::vector<bool>{true});
    // Only the email and the id are kept. The name is logged below but saved as null, like the id
    // token and the server code.
    EXPECT_EQ(ordered_json::parse(Stored(GoogleLoginBridge::InfoKey)),
              ordered_json({{"email", "nine@example.com"},
                            {"id", "sub-9"},
                            {"idToken", nullptr},
                            {"serverAuthCode", nullptr},
                            {"displayName", nullptr}}));
    for (const char* line :
         {"GoogleSignIn::UserInfo::sub sub-9", "GoogleSignIn::UserInfo::email nine@example.com",
          "GoogleSignIn::UserInfo::picture https://localhost/g/9.png", "GoogleSignIn::UserInfo::name Nine",
          "GoogleSignIn::UserInfo::email_verified True", "GoogleSignIn::UserInfo::locale fr"})
        EXPECT_EQ(Lines(line).size(), 1u) << line;
    // The cached authorisation is tried first, and the screen opens only because there is none
    // yet.
    EXPECT_EQ(GoogleSignInClient::Calls(), (std::vector<std::string>{"SignIn cached", "SignIn screen"}));
    EXPECT_TRUE(ProofHolds(bridge.SocialProof(), "GOOGLE", "sub-9"));

    // The package's cached authorisation answers a second sign-in without its screen.
    bridge.Reset();
    // The reset removed the saved identity but not the cached authorisation. The old answer has to
    // go as well, or the run below would stop at once.
    answers.values.clear();
    bridge.Login(answers.Callback());
    RunUntilAnswered(answers);
    EXPECT_EQ(answers.values, std::vector<bool>{true});
    // Had the screen been needed, it would be the last call recorded.
    EXPECT_EQ(GoogleSignInClient::Calls().back(), "SignIn cached");
    EXPECT_EQ(bridge.UniqueId(), "sub-9");
}

TEST_F(BridgeTest, GoogleFailedSignInAnswersFalseAndSavesNothing) {
    GoogleSignInClient::Script(Google(GoogleSignIn::SignInOutcome::Error));
    GoogleLoginBridge bridge;
    Answers answers;
    bridge.Login(answers.Callback());
    RunUntilAnswered(answers);
    EXPECT_EQ(answers.values, std::vector<bool>{false});
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(GoogleLoginBridge::InfoKey));
    EXPECT_TRUE(Lines("GoogleSignIn::UserInfo").empty());
    EXPECT_EQ(bridge.SocialProof(), "");
}

// A missing callback is reported as an error but does not stop the sign-in, so the identity is
// there after a second of frames.
TEST_F(BridgeTest, GoogleWithoutACallbackReportsItAndStillSignsIn) {
    GoogleSignInClient::Script(Google());
    GoogleLoginBridge bridge;
    bridge.Login(nullptr);
    EXPECT_TRUE(console_.Contains(engine::LogType::Error, "callback is null"));
    pump_.Seconds(1.0, 0.1);
    EXPECT_EQ(bridge.UniqueId(), "sub-9");
}

TEST_F(BridgeTest, GoogleLogoutResetsAndRevokes) {
    GoogleLoginBridge bridge;
    bridge.Reset();
    EXPECT_EQ(Lines("GoogleLoginBridge :: Reset").size(), 1u);
    EXPECT_TRUE(Lines("Remove GoogleLoginBridge Info").empty());

    GoogleSignInClient::Script(Google());
    Answers answers;
    bridge.Login(answers.Callback());
    RunUntilAnswered(answers);
    bridge.Logout();
    EXPECT_EQ(Lines("GoogleLoginBridge :: Logout !!").size(), 1u);
    EXPECT_EQ(Lines("Remove GoogleLoginBridge Info").size(), 1u);
    // Held in one local list so that both iterators below come from the same vector. Stepping back
    // two is valid because the login above and the logout each recorded calls.
    auto calls = GoogleSignInClient::Calls();
    EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
              (std::vector<std::string>{"SignOut revoke", "Revoke"}));
    EXPECT_FALSE(GoogleSignInClient::HasSavedAuthorization());
    // Drops earlier lines, so the count of one below belongs to this UniqueId call alone.
    console_.Clear();
    EXPECT_EQ(bridge.UniqueId(), std::nullopt);
    EXPECT_EQ(Lines("GoogleLoginBridge's Info is null !!").size(), 1u);
}

TEST_F(BridgeTest, BothBridgesRegisterUnderTheirTypes) {
    // No type is passed on registering, so the helper has to take it from the bridge. The lookup
    // must return the very same object, not an equal one.
    auto facebook = std::make_shared<FacebookLoginBridge>();
    auto google = std::make_shared<GoogleLoginBridge>();
    Backend::VarnokHelper::AddLoginBridge(facebook);
    Backend::VarnokHelper::AddLoginBridge(google);
    EXPECT_EQ(Backend::VarnokHelper::GetLoginBridge(LoginBridge::TYPE::FACEBOOK), facebook);
    EXPECT_EQ(Backend::VarnokHelper::GetLoginBridge(LoginBridge::TYPE::GOOGLE), google);
}

// The packaged stand-ins sign with the packaged back-end's key, so the desktop game's social
// login is accepted by its local back-end.
TEST(PackagedStandIns, SignWithTheLocalBackEndsProofKey) {
    // A missing or unreadable file gives an empty text, and parsing that throws, so the test fails
    // rather than comparing empty settings.
    auto read = [](const std::string& name) {
        std::ifstream in(std::string(TIVRA_ASSETS_DIR) + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        return nlohmann::json::parse(text.str());
    };
    const std::string key = read("backend/settings.json")["socialProofKey"];
    // Checked first, since two empty keys would match and prove nothing.
    ASSERT_FALSE(key.empty());
    auto facebook = FacebookSdk::ReadSettings(read("sdk/FacebookSdk.json"));
    auto google = GoogleSignIn::ReadSettings(read("sdk/GoogleSignIn.json"));
    EXPECT_EQ(facebook.socialProofKey, key);
    EXPECT_EQ(google.socialProofKey, key);
    EXPECT_FALSE(facebook.userId.empty());
    EXPECT_FALSE(google.account.sub.empty());
}

}  // namespace
}  // namespace account_tests
