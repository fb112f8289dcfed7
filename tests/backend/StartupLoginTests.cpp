// The account's start-up login and its deletion against the local back-end, bridges and
// resolvers scripted, on driven frames: every row of the outcome table with its end state,
// the callbacks' order, the user id's reports, the manual re-run, the deletion's answers,
// the deleted-account road to the quit and the clean next start, and the popups' frame.
#include <gtest/gtest.h>

#include <stdexcept>

#include "analytics/AnalyticsHelper.h"
#include "analytics/FirebaseInitializer.h"
#include "backend/AccountDeletionPopupBase.h"
#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Clock.h"
#include "platform/native/NativeInterface.h"
#include "platform/native/NativeInterfaceBase.h"
#include "server/SocialProof.h"
#include "tests/backend/AccountTestFixture.h"
#include "tests/backend/ScriptedBridge.h"
#include "tools/Help.h"

namespace account_tests {
namespace {

using Backend::LoginBridge;
using Backend::LoginResult;
using Backend::LoginState;
using Backend::ResolveDuplicateLoginResult;
using Backend::VarnokHelper;
using AccountClient = Backend::Backend;
using TivraBackend::Fault;
using TivraBackend::FaultKind;
using TivraModule::TivraConstants;
using TYPE = LoginBridge::TYPE;

// Keeps each named event with its values in arrival order, so a test can check both that an event
// went out and what it carried. Stage events are accepted and dropped.
class RecordingAnalytics : public Analytics::IAnalyticsPort {
  public:
    void LogEvent(const std::string& eventName, const std::vector<std::string>& values) override {
        events.push_back({eventName, values});
    }
    void StartStageEvent(const std::string&, std::int32_t) override {}
    void EndStageEvent(bool, std::int32_t, float, std::int32_t) override {}
    std::vector<std::pair<std::string, std::vector<std::string>>> events;
    std::size_t Count(const std::string& name) const {
        std::size_t count = 0;
        for (const auto& event : events)
            if (event.first == name) ++count;
        return count;
    }
};

// The device's alert: answered by the test, or refused as when another one is open.
class AlertNative : public TivraPlatform::NativeInterfaceBase {
  public:
    // The texts are recorded before refusal is decided, so a refused alert shows up in shown as
    // well. An accepted alert stays open: its callback waits in pending until the test calls it.
    // The fourth text is not kept.
    std::int32_t SystemAlert(const std::string& title, const std::string& message,
                             const std::string& positive, const std::string&,
                             AlertCallback callback) override {
        shown.push_back({title, message, positive});
        // Returns before the callback is stored, so a refused alert can never be answered through
        // pending.
        if (refuse) return TivraConstants::Fail;
        pending = std::move(callback);
        return TivraConstants::Success;
    }
    bool refuse = false;
    std::vector<std::vector<std::string>> shown;
    AlertCallback pending;
};

// Ignores the four strings it is given and is ready at once. choice is the answer to the
// duplicate, while followUp is the answer of the step after it, so a test can let the choice
// succeed and the follow-up fail.
class ScriptedResolver : public Backend::IDuplicateLoginResolver {
  public:
    std::int32_t executeOrder() const override { return 100; }
    bool IsReadyToResolve() override { return true; }
    engine::Task<ResolveDuplicateLoginResult> Execute(std::optional<std::string>, std::optional<std::string>,
                                                      std::optional<std::string>,
                                                      std::optional<std::string>) override {
        co_return choice;
    }
    engine::Task<bool> ProcessAfterResolve(ResolveDuplicateLoginResult) override { co_return followUp; }
    ResolveDuplicateLoginResult choice = ResolveDuplicateLoginResult::SelectServer;
    bool followUp = true;
};

// Puts scripted doubles behind the static entry points of the login, analytics and native layers,
// and copies what each callback reports into members that the tests compare. Accounts are created
// by real client calls against the local back-end.
class StartupTest : public AccountTest {
  protected:
    void SetUp() override {
        AccountTest::SetUp();
        // The back-end's clock is set from the engine's clock, the same one from which the proofs'
        // one-hour expiry is counted.
        backend_->clock().Fix(engine::Clock::UtcNow());
        WriteVarnokAsset();
        // Fixes the reachability answer so that no test depends on the network of the machine it
        // runs on. TearDown removes the override again.
        engine::ApplicationInfo::SetReachabilityOverride(
            engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        Analytics::AnalyticsHelper::SetPort(analytics_);
        Analytics::FirebaseInitializer::ResetForTests();  // its start-up check has finished
        Tools::Help::ResetForTests();
        TivraPlatform::NativeInterface::SetImplementation(native_);
        // The id and the proof belong together: the proof is issued for exactly this provider and
        // id, so a test that changes the id has to issue a new proof too.
        facebook_->id = "fb-S";
        facebook_->proof = TivraBackend::SocialProof::Issue(ProofKey, "FACEBOOK", "fb-S",
                                                            engine::Clock::UtcNow() + std::chrono::hours(1));
        Register();
    }
    void TearDown() override {
        // These three are set through static functions and would outlast the fixture, so they are
        // taken back before the base class tears down the rest.
        TivraPlatform::NativeInterface::SetImplementation(nullptr);
        Analytics::AnalyticsHelper::SetPort(nullptr);
        engine::ApplicationInfo::SetReachabilityOverride(std::nullopt);
        AccountTest::TearDown();
    }
    // What start-up registers, and the order in which the callbacks came.
    void Register() {
        VarnokHelper::AddLoginBridge(facebook_);
        VarnokHelper::AfterAssembliesLoaded();
        // The callbacks capture this fixture. The table tests call Register again after each
        // NewProcess and still expect a single Init entry per run, so they rely on the earlier
        // registrations being gone by then.
        VarnokHelper::OnBeforeInit().Add([this] { order_.push_back("BeforeInit"); });
        VarnokHelper::OnCompleteSocialLogout().Add([this] { order_.push_back("SocialLogout"); });
        VarnokHelper::OnCompleteResolveDuplicateLogin().Add(
            [this](bool, ResolveDuplicateLoginResult) { order_.push_back("Resolve"); });
        // The finished flag, state and reason are copied while the callback runs, not after the
        // run. That way the tests prove a listener already sees the final values when it is told
        // of the result.
        VarnokHelper::OnCompleteInit().Add([this](LoginResult result, TYPE type) {
            order_.push_back("Init");
            inits_.push_back({result, type});
            // Set before the callback.
            finishedAtInit_ = VarnokHelper::IsInitFinished();
            stateAtInit_ = VarnokHelper::CurrentState();
            reasonAtInit_ = VarnokHelper::OnCompleteInitFailReason();
        });
    }
    // Starts a run and drives it to its end. delta is handed on to Await; the stalled login needs
    // one above zero, because its timeout has to elapse.
    std::int32_t Run(double delta = 0.0) {
        auto run = VarnokHelper::InitAsync();
        return Await(run, delta);
    }
    struct Account {
        std::string userId, password, token;
    };
    // Creates the account on the back-end only; nothing is saved on the device until Save is
    // called. The answer's data is dereferenced unchecked, so call this before adding a fault that
    // would hit CreateId.
    Account NewAccount() {
        auto call = AccountClient::CreateId();
        auto created = Await(call);
        return {created.data->userId.value_or(""), created.data->password.value_or(""),
                created.data->accessToken.value_or("")};
    }
    // Stores the id and password but not the token, so a following run has to log in to obtain
    // one.
    static void Save(const Account& account) {
        VarnokHelper::SetInfo(VarnokHelper::LoginInfo{account.userId, account.password});
    }
    // Links the id to the given account with the bridge's current proof, which must have been
    // issued for that id. A failed ASSERT leaves only this helper, and the calling test goes on.
    void Link(const Account& account, const std::string& id) {
        auto call = AccountClient::LinkSocialId(account.token, Backend::LinkSocialIdParam{"FACEBOOK", id, ""},
                                                facebook_->proof);
        ASSERT_EQ(Await(call).error, Backend::ErrorCode::None);
    }
    // Builds an answer whose HTTP part is in order, status 200 with JSON, so that a failure can be
    // expressed in the body alone.
    Fault Answering(const char* path, const std::string& body) {
        Fault fault;
        fault.method = "POST";
        fault.path = path;
        fault.status = 200;
        fault.contentType = "application/json";
        fault.body = body;
        return fault;
    }

    std::shared_ptr<RecordingAnalytics> analytics_ = std::make_shared<RecordingAnalytics>();
    std::shared_ptr<AlertNative> native_ = std::make_shared<AlertNative>();
    std::shared_ptr<ScriptedBridge> facebook_ = std::make_shared<ScriptedBridge>(TYPE::FACEBOOK);
    std::vector<std::string> order_;
    std::vector<std::pair<LoginResult, TYPE>> inits_;
    bool finishedAtInit_ = false;
    // Starts as TryConnect, which no test expects at the callback, so a callback that never came
    // cannot pass for a finished run.
    LoginState stateAtInit_ = LoginState::TryConnect;
    std::optional<std::string> reasonAtInit_;
};

// Three runs in a row: engine offline, engine online with a failing probe, then a clean one. The
// first two must leave the state from which a manual run is allowed.
TEST_F(StartupTest, WithoutANetworkNothingIsCreatedAndAManualRunStartsAgain) {
    engine::ApplicationInfo::SetReachabilityOverride(engine::NetworkReachability::NotReachable);
    EXPECT_EQ(Run(), TivraConstants::Fail);
    EXPECT_EQ(inits_, (std::vector<std::pair<LoginResult, TYPE>>{{LoginResult::NetworkError, TYPE::NONE}}));
    EXPECT_EQ(stateAtInit_, LoginState::Disconnected);
    EXPECT_TRUE(finishedAtInit_);
    EXPECT_EQ(reasonAtInit_, "Network is not connected");
    EXPECT_EQ(Requests().size(), 1u) << "the probe goes out whatever the engine says";
    EXPECT_EQ(Requests()[0].method, "HEAD");
    EXPECT_EQ(VarnokHelper::Info(), std::nullopt);
    // After a failed run WaitReady answers false instead of waiting for a login that is not
    // coming.
    auto ready = VarnokHelper::WaitReady();
    EXPECT_FALSE(Await(ready));

    // Online, but the probe fails.
    engine::ApplicationInfo::SetReachabilityOverride(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    // The fault is spent by one request: the third run below gets its probe through without the
    // faults being cleared.
    Fault probe;
    probe.method = "HEAD";
    probe.path = "/varnok";
    probe.status = 503;
    backend_->AddFault(probe);
    // Emptied between runs so that each comparison sees the entries of one run only.
    inits_.clear();
    auto again = VarnokHelper::ManualInitAsync();
    EXPECT_EQ(Await(again), TivraConstants::Fail);
    EXPECT_EQ(inits_, (std::vector<std::pair<LoginResult, TYPE>>{{LoginResult::NetworkError, TYPE::NONE}}));

    // From Disconnected a manual run goes through; then it is refused.
    inits_.clear();
    auto third = VarnokHelper::ManualInitAsync();
    EXPECT_EQ(Await(third), TivraConstants::Success);
    EXPECT_EQ(inits_, (std::vector<std::pair<LoginResult, TYPE>>{{LoginResult::Success, TYPE::NONE}}));
    auto refused = VarnokHelper::ManualInitAsync();
    EXPECT_EQ(Await(refused), TivraConstants::Fail);
    EXPECT_EQ(Lines("VarnokHelper :: ManualInitAsync : already Connected").size(), 1u);
    // The state is set by hand to reach the other refusals without a run in progress. Each refusal
    // writes its own log line, which tells the three apart.
    VarnokHelper::SetCurrentState(LoginState::TryConnect);
    auto running = VarnokHelper::ManualInitAsync();
    EXPECT_EQ(Await(running), TivraConstants::Fail);
    EXPECT_EQ(Lines("VarnokHelper :: ManualInitAsync : already TryConnect").size(), 1u);
    VarnokHelper::SetCurrentState(LoginState::SessionExpired);
    auto expired = VarnokHelper::ManualInitAsync();
    EXPECT_EQ(Await(expired), TivraConstants::Fail);
    EXPECT_EQ(Lines("VarnokHelper :: ManualInitAsync : SessionExpired").size(), 1u);
    // The one entry is from the third run, so a refused manual run raises no completion callback.
    EXPECT_EQ(inits_.size(), 1u);
}

// There is a saved social type but no saved login info, so the run takes the road of creating an
// account and the old social login has to be cleaned up on the way.
TEST_F(StartupTest, TheFirstStartCreatesTheAccountAndReportsItsId) {
    VarnokHelper::SetLoggedInType(TYPE::FACEBOOK);  // an old login-based user
    // Firebase has not finished its start-up check: the id waits in its gate.
    Analytics::FirebaseInitializer::SetFinishedCheckFirebase(false);
    EXPECT_EQ(Run(), TivraConstants::Success);
    ASSERT_TRUE(VarnokHelper::Info());
    const std::string userId = VarnokHelper::UserId().value_or("");
    EXPECT_FALSE(userId.empty());
    // The social logout is reported before the completion, so a listener of Init can count on it
    // being over.
    EXPECT_EQ(order_, (std::vector<std::string>{"BeforeInit", "SocialLogout", "Init"}));
    // The callback still names FACEBOOK, the type the run began with, although the stored type is
    // NONE once the run is over.
    EXPECT_EQ(inits_, (std::vector<std::pair<LoginResult, TYPE>>{{LoginResult::Success, TYPE::FACEBOOK}}));
    EXPECT_EQ(stateAtInit_, LoginState::Connected);
    EXPECT_EQ(reasonAtInit_, std::nullopt);
    EXPECT_EQ(VarnokHelper::LoggedInType(), TYPE::NONE);
    EXPECT_EQ(facebook_->logouts, 1);
    EXPECT_EQ(Analytics::AnalyticsHelper::GetUserProperty("VarnokId"), userId);
    EXPECT_EQ(Analytics::FirebaseInitializer::QueuedCount(), 1u) << "the id waits in Firebase's gate";
    EXPECT_EQ(Tools::Help::MetaData("varnok_user_id"), userId);
    EXPECT_EQ(Lines("Success CreateId : " + userId).size(), 1u);
    // The user id may appear in the log, as the line above expects, but the password and the
    // access token must not turn up in any console message.
    for (const auto& line : console_.Messages()) {
        EXPECT_EQ(line.find(VarnokHelper::Info()->password.value_or("-")), std::string::npos) << line;
        EXPECT_EQ(line.find(VarnokHelper::AccessToken().value_or("-")), std::string::npos) << line;
    }
}

// Each row spoils one answer, and all rows must end alike: one callback with TivraLoginFail and
// type NONE, state Disconnected. Only the reason and the reports differ with the road taken.
TEST_F(StartupTest, FailedAndOddAnswersEndTheRunDisconnectedWithTheirReason) {
    WriteVarnokAsset([](nlohmann::ordered_json& section) { section["timeOutSec"] = 1; });
    struct Case {
        const char* name;
        bool saved;
        // Sets only what is special to the row; the loop has already filled in the method and
        // path.
        std::function<void(Fault&)> fault;
        const char* path;
        // Only the beginning is compared, so the free text after "message:" can vary. The silent
        // row goes further and expects "timeout" there.
        std::string reason;  // a prefix
    };
    const Case cases[] = {
        {"create fails", false, [](Fault& f) { f.status = 503; }, "/varnok/auth/CreateId",
         "CreateId fail. Backend.CreateId error:NetworkError message:"},
        {"login fails", true, [](Fault& f) { f.status = 503; }, "/varnok/auth/Login",
         "Login fail. Backend.Login error:NetworkError message:"},
        {"login malformed", true,
         [](Fault& f) {
             f.kind = FaultKind::Body;
             f.shape = TivraBackend::BodyShape::NotJson;
         },
         "/varnok/auth/Login", "Login fail. Backend.Login error:DeserializeFailed"},
        {"login truncated", true,
         [](Fault& f) {
             f.kind = FaultKind::Body;
             f.shape = TivraBackend::BodyShape::TruncatedJson;
         },
         "/varnok/auth/Login", "Login fail. Backend.Login error:DeserializeFailed"},
        {"login wrong types", true,
         [](Fault& f) {
             // The body stays valid JSON but carries a number where the token string belongs. It
             // must be reported as DeserializeFailed, just like broken JSON.
             f.kind = FaultKind::WrongTypes;
             f.members = {{"accessToken", TivraBackend::JsonSwap::Number}};
         },
         "/varnok/auth/Login", "Login fail. Backend.Login error:DeserializeFailed"},
        {"login silent", true, [](Fault& f) { f.kind = FaultKind::Stall; }, "/varnok/auth/Login",
         "Login fail. Backend.Login error:NetworkError message:timeout"},
        {"empty token", true,
         [](Fault& f) {
             // The status and the result both say success, yet without a token the login counts as
             // failed, and the reason says so.
             f.status = 200;
             f.contentType = "application/json";
             f.body = R"({"result":"success","accessToken":""})";
         },
         "/varnok/auth/Login", "Login fail. empty AccessToken"},
    };
    // Made once, before any fault is in place, and shared by the rows that log in. Clearing the
    // preferences below forgets it on the device only.
    Account account = NewAccount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults and held requests of the row before must go first, or they would reach into this
        // row's run.
        backend_->ClearFaults();
        backend_->ReleaseStalled();
        // With no login info left, a row that is not saved goes to CreateId; a saved row gets its
        // info back below and goes to Login. This has to match the path the row's fault is set on.
        engine::PlayerPrefs::DeleteAll();
        NewProcess();
        // The one-second timeout is written again for the new process, and it keeps the stalled
        // row short: steps of 0.05 reach it after about twenty.
        WriteVarnokAsset([](nlohmann::ordered_json& section) { section["timeOutSec"] = 1; });
        Register();
        inits_.clear();
        analytics_->events.clear();
        if (c.saved) Save(account);
        Fault fault;
        fault.method = "POST";
        fault.path = c.path;
        c.fault(fault);
        backend_->AddFault(fault);
        EXPECT_EQ(Run(fault.kind == FaultKind::Stall ? 0.05 : 0.0), TivraConstants::Fail);
        ASSERT_EQ(inits_.size(), 1u);
        EXPECT_EQ(inits_[0], std::make_pair(LoginResult::TivraLoginFail, TYPE::NONE));
        EXPECT_EQ(stateAtInit_, LoginState::Disconnected);
        EXPECT_TRUE(finishedAtInit_);
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // reason begins with the expected text.
        EXPECT_EQ(reasonAtInit_.value_or("").rfind(c.reason, 0), 0u) << reasonAtInit_.value_or("");
        if (!c.saved) {
            ASSERT_EQ(analytics_->Count("VarnokCreateIdFail"), 1u);
            // The event carries three values: the error's name first and the login type last. The
            // middle one is left unchecked.
            EXPECT_EQ(analytics_->events[0].second.size(), 3u);
            EXPECT_EQ(analytics_->events[0].second[0], "NetworkError");
            EXPECT_EQ(analytics_->events[0].second[2], "NONE");
            EXPECT_EQ(VarnokHelper::Info(), std::nullopt);
        } else {
            // The id is reported although the login failed, so a failed start can still be traced
            // to its account.
            EXPECT_EQ(Analytics::AnalyticsHelper::GetUserProperty("VarnokId"), account.userId)
                << "set before the login is tried";
            EXPECT_EQ(Tools::Help::MetaData("varnok_fail_user_id"), account.userId);
        }
    }
    // Lets go of a request still held, should the stalled row ever be the last one.
    backend_->ReleaseStalled();
}

// The device's own login passes in every row, so the state is Connected and no failure reason is
// set, even where the social part fails. The rows show how far that part got.
TEST_F(StartupTest, EachSocialRowEndsWithItsStateAndType) {
    struct Case {
        const char* name;
        TYPE saved;
        // Runs once the row's own account exists and before the start-up run, so it can link
        // accounts or add faults. A null function means nothing to arrange.
        std::function<void(const Account& own)> arrange;
        // What InitAsync returns, which is not the same as the callback's result. With no bridge,
        // for example, the run returns Fail while the callback reports Success with type NONE.
        std::int32_t status;
        std::pair<LoginResult, TYPE> init;
        TYPE typeAfter;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"no social type",
         TYPE::NONE,
         nullptr,
         TivraConstants::Success,
         {LoginResult::Success, TYPE::NONE},
         TYPE::NONE,
         {"BeforeInit", "Init"}},
        {"no bridge",
         TYPE::GOOGLE,
         nullptr,
         TivraConstants::Fail,
         {LoginResult::Success, TYPE::NONE},
         TYPE::NONE,
         {"BeforeInit", "Init"}},
        {"lookup fails",
         TYPE::FACEBOOK,
         [this](const Account&) {
             Fault f;
             f.method = "POST";
             f.path = "/varnok/social/GetSocialId";
             f.status = 503;
             this->backend_->AddFault(f);
         },
         TivraConstants::Fail,
         {LoginResult::Success, TYPE::NONE},
         TYPE::NONE,
         {"BeforeInit", "Init"}},
        {"linked here",
         TYPE::FACEBOOK,
         [this](const Account& own) { this->Link(own, *facebook_->id); },
         TivraConstants::Success,
         {LoginResult::Success, TYPE::FACEBOOK},
         TYPE::FACEBOOK,
         {"BeforeInit", "Init"}},
        {"linked elsewhere, its login fails",
         TYPE::FACEBOOK,
         [this](const Account&) {
             // The id is linked to a second account, so the lookup answers with a user other than
             // the device's own.
             this->Link(this->NewAccount(), *facebook_->id);
             // The device's own login passes (spending a delay of nothing), the linked one fails.
             Fault pass;
             // Faults are taken in the order they were added. Without this harmless one the
             // refusal below would hit the device's own login, and the run would end Disconnected
             // before reaching the social part.
             pass.method = "POST";
             pass.path = "/varnok/auth/Login";
             pass.kind = FaultKind::Delay;
             pass.milliseconds = 0;
             this->backend_->AddFault(pass);
             this->backend_->AddFault(
                 this->Answering("/varnok/auth/Login", R"({"result":"failure","reason":"no"})"));
         },
         TivraConstants::Fail,
         {LoginResult::Success, TYPE::NONE},
         TYPE::NONE,
         {"BeforeInit", "Init"}},
        {"resolved",
         TYPE::FACEBOOK,
         [this](const Account&) {
             this->Link(this->NewAccount(), *facebook_->id);
             // With the resolver's defaults the follow-up succeeds, so the run ends with
             // SuccessWithResolveDuplicateLogin and keeps FACEBOOK.
             VarnokHelper::SetDuplicateLoginResolver(std::make_shared<ScriptedResolver>());
         },
         TivraConstants::Success,
         {LoginResult::SuccessWithResolveDuplicateLogin, TYPE::FACEBOOK},
         TYPE::FACEBOOK,
         {"BeforeInit", "Resolve", "Init"}},
        {"not resolved",
         TYPE::FACEBOOK,
         [this](const Account&) {
             this->Link(this->NewAccount(), *facebook_->id);
             auto resolver = std::make_shared<ScriptedResolver>();
             // The choice is still made and its callback still comes, but a failed follow-up drops
             // the social type. The run itself counts as a success.
             resolver->followUp = false;
             VarnokHelper::SetDuplicateLoginResolver(resolver);
         },
         TivraConstants::Success,
         {LoginResult::Success, TYPE::NONE},
         TYPE::NONE,
         {"BeforeInit", "Resolve", "Init"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend_->ClearFaults();
        engine::PlayerPrefs::DeleteAll();
        NewProcess();
        WriteVarnokAsset();
        order_.clear();
        inits_.clear();
        // The bridge is one object for all rows, and an earlier row may have logged it out, so its
        // state and counter are set anew.
        facebook_->loggedIn = true;
        facebook_->logouts = 0;
        // Each row gets its own id, such as "fb-linked here", so a link made in one row cannot be
        // found by another. The proof must then be issued again for the new id.
        facebook_->id = std::string("fb-") + c.name;
        facebook_->proof = TivraBackend::SocialProof::Issue(ProofKey, "FACEBOOK", *facebook_->id,
                                                            engine::Clock::UtcNow() + std::chrono::hours(1));
        Register();
        Account own = NewAccount();
        if (c.arrange) c.arrange(own);
        Save(own);
        VarnokHelper::SetLoggedInType(c.saved);
        EXPECT_EQ(Run(), c.status);
        EXPECT_EQ(inits_, (std::vector<std::pair<LoginResult, TYPE>>{c.init}));
        EXPECT_EQ(stateAtInit_, LoginState::Connected);
        EXPECT_EQ(reasonAtInit_, std::nullopt);
        EXPECT_EQ(VarnokHelper::LoggedInType(), c.typeAfter);
        EXPECT_EQ(order_, c.order);
        // A FACEBOOK login that was dropped must also be logged out at its bridge, exactly once.
        // The GOOGLE row is left out because it has no bridge to ask.
        if (c.typeAfter == TYPE::NONE && c.saved == TYPE::FACEBOOK) {
            EXPECT_EQ(facebook_->logouts, 1);
        }
    }
}

// An exception from a bridge must not escape the run or leave it hanging: it ends as a failed
// login with the exception's text as the reason.
TEST_F(StartupTest, AnUnexpectedFailureEndsTheRunSoNobodyWaitsForEver) {
    Account own = NewAccount();
    Save(own);
    VarnokHelper::SetLoggedInType(TYPE::FACEBOOK);
    VarnokHelper::OnBeforeInit().Add([this] { facebook_->id.reset(); });
    class Throwing : public ScriptedBridge {
      public:
        Throwing() : ScriptedBridge(TYPE::GOOGLE) {}
        std::optional<std::string> UniqueId() override { throw std::runtime_error("the SDK broke"); }
    };
    // Drops what the fixture registered, so that only the throwing bridge and the one callback
    // below take part.
    VarnokHelper::ResetForTests();
    auto throwing = std::make_shared<Throwing>();
    VarnokHelper::AddLoginBridge(throwing);
    VarnokHelper::OnCompleteInit().Add([this](LoginResult result, TYPE type) {
        inits_.push_back({result, type});
    });
    VarnokHelper::SetLoggedInType(TYPE::GOOGLE);
    EXPECT_EQ(Run(), TivraConstants::Fail);
    // The type is still GOOGLE here, unlike the NONE of an ordinary login failure: the run was cut
    // off while working on that login.
    EXPECT_EQ(inits_,
              (std::vector<std::pair<LoginResult, TYPE>>{{LoginResult::TivraLoginFail, TYPE::GOOGLE}}));
    EXPECT_EQ(VarnokHelper::CurrentState(), LoginState::Disconnected);
    EXPECT_EQ(VarnokHelper::OnCompleteInitFailReason(), "the SDK broke");
    // A caller that waits for readiness gets false, even though the run broke off in the middle.
    auto ready = VarnokHelper::WaitReady();
    EXPECT_FALSE(Await(ready));
}

// The account is deleted on the back-end while the device still holds its credentials, so only the
// login attempt can reveal it.
TEST_F(StartupTest, ADeletedAccountIsAnnouncedTheAppQuitsAndTheNextStartIsNew) {
    Account gone = NewAccount();
    auto deletion = AccountClient::DeleteId(gone.token);
    ASSERT_EQ(Await(deletion).error, Backend::ErrorCode::None);
    Save(gone);
    // A key that has nothing to do with the login, to show later that the next start wipes all
    // preferences and not just its own.
    engine::PlayerPrefs::SetString("SOME_OTHER_KEY", "x");
    // Started without Run, because the run cannot finish until the alert is answered. Frames are
    // driven only until the alert appears.
    auto run = VarnokHelper::InitAsync();
    ASSERT_TRUE(testing_support::NetworkFramesUntil(pump_, [&] { return !native_->shown.empty(); }));
    EXPECT_EQ(native_->shown[0],
              (std::vector<std::string>{
                  "Account Deleted",
                  "Your account has been deleted.\nThis game will be automatically closed after "
                  "tapping the 'Quit Game' button.\n\nWhen you open the app again, it will be "
                  "started from to the tutorial.",
                  "Quit Game"}));
    // The mark is already stored while the alert is open, so the clean-up at the next start does
    // not depend on the button being tapped.
    EXPECT_EQ(engine::PlayerPrefs::GetInt("ACCOUNT_DELETED_BY_VARNOK", 0), 1);
    pump_.Frames(5);
    EXPECT_FALSE(run.IsCompleted()) << "the alert is waited for";
    EXPECT_FALSE(engine::Application::QuitRequested() || engine::Application::HasQuit());
    // Plays the tap on the button, which lets the waiting run go on to the quit.
    native_->pending(true);
    EXPECT_EQ(Await(run), TivraConstants::Fail);
    EXPECT_TRUE(engine::Application::QuitRequested() || engine::Application::HasQuit());
    // This road ends in a quit, not in a result: no completion callback comes, and the state stays
    // as it was during the run.
    EXPECT_TRUE(inits_.empty());
    EXPECT_FALSE(VarnokHelper::IsInitFinished());
    EXPECT_EQ(VarnokHelper::CurrentState(), LoginState::TryConnect);

    // The next start: every preference goes, and a new account is made.
    engine::Application::ResetForTests();
    NewProcess();
    WriteVarnokAsset();
    // Has to come before the run. It finds the mark and clears the preferences, the mark included,
    // so a later start is not wiped again.
    VarnokHelper::CheckAccountDeletion();
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("SOME_OTHER_KEY"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("VARNOK_LOGIN_INFO"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("ACCOUNT_DELETED_BY_VARNOK"));
    EXPECT_EQ(Run(), TivraConstants::Success);
    EXPECT_NE(VarnokHelper::UserId(), gone.userId);

    // A device that refuses the alert: the app still quits.
    engine::Application::ResetForTests();
    NewProcess();
    WriteVarnokAsset();
    Save(gone);
    // The refused alert never calls back, so waiting for an answer would hang the run. It must go
    // on to the quit by itself.
    native_->refuse = true;
    EXPECT_EQ(Run(), TivraConstants::Fail);
    EXPECT_TRUE(engine::Application::QuitRequested() || engine::Application::HasQuit());
}

TEST_F(StartupTest, DeletionAnswersForEachRoad) {
    // Not ready.
    auto notReady = VarnokHelper::DeleteUser();
    auto answer = Await(notReady);
    EXPECT_FALSE(answer.isOk);
    EXPECT_EQ(answer.reason, "Not Logined");
    // A refusal on the device is reported as an event too, although no request was sent.
    EXPECT_EQ(analytics_->Count("account_deletion"), 1u);
    EXPECT_TRUE(Requests().empty());

    // Puts the device into the connected state by hand, without a start-up run. The requests are
    // cleared last, so that creating the account is not counted. The saved login type is left for
    // each case to set.
    auto ready = [&] {
        Account account = NewAccount();
        Save(account);
        VarnokHelper::SetAccessToken(account.token);
        VarnokHelper::SetCurrentState(LoginState::Connected);
        backend_->ClearRequests();
        return account;
    };
    // No bridge for the saved type: no re-login, the request goes.
    Account a = ready();
    VarnokHelper::SetLoggedInType(TYPE::GOOGLE);
    auto noBridge = VarnokHelper::DeleteUser();
    answer = Await(noBridge);
    EXPECT_TRUE(answer.isOk) << answer.reason;
    EXPECT_EQ(answer.reason, "");
    // The single request is the deletion itself, as there was no bridge to log in with again.
    EXPECT_EQ(Requests().size(), 1u);
    EXPECT_EQ(VarnokHelper::UserId(), a.userId) << "the device keeps its credentials";
    EXPECT_EQ(analytics_->Count("account_deletion"), 1u) << "no failure event for a success";

    // A re-login answering false: nothing is deleted.
    ready();
    VarnokHelper::SetLoggedInType(TYPE::FACEBOOK);
    // The bridge's login now answers false. The deletion needs this fresh login first, so it stops
    // before any request is sent.
    facebook_->answer = false;
    auto refused = VarnokHelper::DeleteUser();
    answer = Await(refused);
    EXPECT_EQ(answer.reason, "Login Failed");
    EXPECT_TRUE(Requests().empty());
    // FACEBOOK is not reset before its login, in contrast to APPLE below.
    EXPECT_EQ(facebook_->resets, 0);

    // APPLE: reset before the login.
    auto apple = std::make_shared<ScriptedBridge>(TYPE::APPLE);
    // No new account is prepared: the refused deletion above left its account alive and connected,
    // and this case deletes it.
    VarnokHelper::AddLoginBridge(apple);
    VarnokHelper::SetLoggedInType(TYPE::APPLE);
    auto appleRun = VarnokHelper::DeleteUser();
    answer = Await(appleRun);
    EXPECT_TRUE(answer.isOk);
    EXPECT_EQ(apple->resets, 1);
    EXPECT_EQ(apple->logins, 1);

    // A delete error; an expired session also expires the account's state.
    Account b = ready();
    VarnokHelper::SetLoggedInType(TYPE::NONE);
    // The session ends on the back-end only, while the device still holds its token, so the error
    // comes back in the answer to the deletion.
    services_->ExpireSession(b.token);
    auto expired = VarnokHelper::DeleteUser();
    answer = Await(expired);
    EXPECT_EQ(answer.reason.rfind("DeleteId fail. SessionExpired / ", 0), 0u) << answer.reason;
    EXPECT_EQ(VarnokHelper::CurrentState(), LoginState::SessionExpired);

    // Thrown failures become the reason; an aggregate spells out each inner one.
    class ThrowingBridge : public ScriptedBridge {
      public:
        ThrowingBridge() : ScriptedBridge(TYPE::GOOGLE) {}
        // Throws straight from the call and never uses the callback, so the failure has to be
        // caught around the login itself.
        void Login(std::function<void(bool)>) override {
            if (aggregate)
                throw VarnokHelper::AggregateFailure("several broke",
                                                     {std::make_shared<std::runtime_error>("first"),
                                                      std::make_shared<std::invalid_argument>("second")});
            throw std::runtime_error("the SDK broke");
        }
        bool aggregate = false;
    };
    auto throwing = std::make_shared<ThrowingBridge>();
    VarnokHelper::AddLoginBridge(throwing);
    // The state was left at SessionExpired above, and a deletion is only tried when connected.
    ready();
    VarnokHelper::SetLoggedInType(TYPE::GOOGLE);
    auto thrown = VarnokHelper::DeleteUser();
    EXPECT_EQ(Await(thrown).reason, "the SDK broke");
    // The same account serves again, because the exception came before any deletion was sent.
    throwing->aggregate = true;
    auto aggregated = VarnokHelper::DeleteUser();
    // The outer message and the first inner line are joined without a separator, giving "several
    // brokestd::runtime_error. first". Each inner failure has its type name, its text and a line
    // break.
    EXPECT_EQ(Await(aggregated).reason,
              "several broke"
              "std::runtime_error. first\n"
              "std::invalid_argument. second\n");
    EXPECT_TRUE(
        console_.Contains(engine::LogType::Warning, "VarnokHelper.DeleteUser failed exception first, "));
}

// The frame turns an exception into the default value of the handler's return type: false for
// bool, 0 for a number. The caller therefore cannot tell a failure from such a result except by
// the log.
TEST_F(StartupTest, ThePopupFrameLogsAFailureAsAWarningAndASlowCall) {
    using Frame = Backend::AccountDeletionPopupBase;
    EXPECT_EQ(
        Frame::ExecuteInternal([]() -> bool { throw std::runtime_error("the handler broke"); }, "OnAgree"),
        false);
    EXPECT_EQ(Frame::ExecuteInternal([]() -> std::int32_t { throw std::runtime_error("again"); }, "OnAgree"),
              0);
    EXPECT_TRUE(console_.Contains(engine::LogType::Warning, "the handler broke"));
    // A failing handler must stay a warning; nothing may reach the console as an error.
    EXPECT_EQ(console_.Count(engine::LogType::Error), 0u);
    EXPECT_EQ(Frame::ExecuteInternal([] { return 7; }, "OnAgree"), 7);
    // A quick call leaves no timing line, so the line further down comes from the slow call alone.
    EXPECT_TRUE(Lines("ExecuteInternal").empty());
    EXPECT_EQ(Frame::ExecuteInternal(
                  [&] {
                      // Eleven seconds pass on the driven clock inside the call, which makes it
                      // slow without any real waiting.
                      pump_.clock().Advance(11.0);
                      pump_.Frame();
                      return 1;
                  },
                  "OnAgree"),
              1);
    // Accepts the line with or without a space after the bracket. The two searches cannot match
    // the same text, so a sum of 1 means that one line was written.
    EXPECT_EQ(
        Lines("[Profiler]ExecuteInternal took ").size() + Lines("[Profiler] ExecuteInternal took ").size(),
        1u);
    EXPECT_TRUE(Lines("OnAgree").empty()) << "the method's name is logged nowhere";
}

}  // namespace
}  // namespace account_tests
