// Social login, linking, logout and duplicate-login resolution against the local back-end,
// with scripted bridges and resolvers on driven frames: every failure reason with its one
// callback and the state after it, the fault kinds of the back-end on each request, two
// accounts meeting over one social id, and the account interface for other modules.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "backend/VarnokBaseExtern.h"
#include "engine/core/Clock.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/CancellationToken.h"
#include "server/SocialProof.h"
#include "tests/backend/AccountTestFixture.h"
#include "tests/backend/ScriptedBridge.h"

namespace account_tests {
namespace {

using Backend::ErrorCode;
using Backend::IDuplicateLoginResolver;
using Backend::LoginBridge;
using Backend::LoginResult;
using Backend::LoginState;
using Backend::ResolveDuplicateLoginResult;
using Backend::VarnokBaseExtern;
using Backend::VarnokHelper;
using AccountClient = Backend::Backend;
using TivraBackend::Fault;
using TivraBackend::FaultKind;
using TYPE = LoginBridge::TYPE;

// Credentials of one back-end account as a test holds them. A failed creation leaves all three
// empty, which NewAccount has already reported as a test failure.
struct Account {
    std::string userId;
    std::string password;
    std::string token;
};

// Stands in for the player's decision when two accounts claim one social id. A test sets the
// answers beforehand, and the object records what the helper passed in and how often it asked, so
// both directions of the contract can be checked.
class ScriptedResolver : public IDuplicateLoginResolver {
  public:
    // Lower orders win on installation. The default of 100 leaves room for a rival on either side,
    // such as the 50 in the installation test.
    explicit ScriptedResolver(std::int32_t order = 100) : order_(order) {}
    std::int32_t executeOrder() const override { return order_; }
    // The helper polls this while it waits, so the count gives the number of polls and not the
    // number of resolutions.
    bool IsReadyToResolve() override {
        ++readyChecks;
        return ready;
    }
    // Nulls are written down as "<null>" so that a missing text stays distinct from an empty one.
    // A call with (null, "", null, null) is recorded as {"<null>", "", "<null>", "<null>"}.
    engine::Task<ResolveDuplicateLoginResult> Execute(std::optional<std::string> clientUserId,
                                                      std::optional<std::string> clientAccessToken,
                                                      std::optional<std::string> serverUserId,
                                                      std::optional<std::string> serverAccessToken) override {
        executed.push_back({clientUserId.value_or("<null>"), clientAccessToken.value_or("<null>"),
                            serverUserId.value_or("<null>"), serverAccessToken.value_or("<null>")});
        // Suspending for a frame forces the caller to really await the choice. A caller that read
        // the result straight away would find the task unfinished.
        co_await engine::NextFrame();
        co_return choice;
    }
    engine::Task<bool> ProcessAfterResolve(ResolveDuplicateLoginResult result) override {
        // Recorded before the answer is given, so a follow-up that reports failure still counts as
        // having run. The tests compare this count to prove that a failed link skips the
        // follow-up.
        followUps.push_back(result);
        // What the device holds while the follow-up runs.
        userIdDuringFollowUp = VarnokHelper::UserId().value_or("");
        co_await engine::NextFrame();
        co_return followUp;
    }

    // False keeps the helper polling until its own time limit, and Execute is then not reached.
    bool ready = true;
    ResolveDuplicateLoginResult choice = ResolveDuplicateLoginResult::SelectClient;
    // False makes the whole resolution fail even though the choice itself was valid and may
    // already have been carried out.
    bool followUp = true;
    int readyChecks = 0;
    // One row for each Execute call, in the order client id, client token, server id, server
    // token.
    std::vector<std::vector<std::string>> executed;
    std::vector<ResolveDuplicateLoginResult> followUps;
    std::string userIdDuringFollowUp;

  private:
    std::int32_t order_;
};

// Adds to the account fixture one registered FACEBOOK bridge and a record of the login and
// resolution events. Tests compare whole records instead of the last value, so a callback raised
// twice or not at all shows up.
class SocialTest : public AccountTest {
  protected:
    void SetUp() override {
        AccountTest::SetUp();
        // The back-end's clock is the driven one, so the proofs' expiry reads alike on both sides.
        backend_->clock().Fix(engine::Clock::UtcNow());
        WriteVarnokAsset();
        // FACEBOOK is the one type given a bridge. The tests rely on GOOGLE and APPLE having none
        // when they check the answers for an unregistered type.
        facebook_ = std::make_shared<ScriptedBridge>(TYPE::FACEBOOK);
        facebook_->id = "fb-X";
        // The proof is bound to the id set just above. A test that gives the bridge another id has
        // to issue a new proof with it, or the back-end treats the identity as unproven.
        facebook_->proof = Proof(TYPE::FACEBOOK, "fb-X");
        VarnokHelper::AddLoginBridge(facebook_);
        // The fail reason is read inside the callback, so the record holds what a listener would
        // see at that moment and not what is left after the call has returned.
        loginToken_ = VarnokHelper::OnCompleteSocialLogin().Add([this](LoginResult result, TYPE type) {
            completions_.push_back({result, type, VarnokHelper::OnCompleteSocialLoginFailReason()});
        });
        // The answer and the choice are kept as a pair because they can disagree: a failed
        // follow-up reports false together with SelectClient.
        resolveToken_ = VarnokHelper::OnCompleteResolveDuplicateLogin().Add(
            [this](bool answer, ResolveDuplicateLoginResult choice) {
                resolutions_.push_back({answer, choice});
            });
    }

    // Signs type name and id together with the key the test back-end shares. The hour is counted
    // on the engine's clock and far exceeds the waits of about 30 s driven here, so a proof does
    // not run out halfway through a test.
    static std::string Proof(TYPE type, const std::string& id) {
        return TivraBackend::SocialProof::Issue(ProofKey, LoginBridge::TypeName(type), id,
                                                engine::Clock::UtcNow() + std::chrono::hours(1));
    }

    // Creates the account on the back-end without making the device run on it. The prerequisites
    // test depends on that: after this call a social login still fails with "AccessToken is null".
    // Call Use to switch the device over.
    Account NewAccount() {
        auto call = AccountClient::CreateId();
        auto created = Await(call);
        // EXPECT and not ASSERT, because a fatal assertion cannot return from a function that
        // yields a value. The check for missing data below ends the function instead.
        EXPECT_EQ(created.error, ErrorCode::None) << created.message;
        if (!created.data) return {};
        return {created.data->userId.value_or(""), created.data->password.value_or(""),
                created.data->accessToken.value_or("")};
    }
    // This device runs on the account.
    static void Use(const Account& account) {
        // Info, token and state are set together, as a social login needs the token and the tests
        // afterwards expect Connected. The logged-in type and the server account are not touched,
        // so a test that needs them empty has to clear them itself.
        VarnokHelper::SetInfo(VarnokHelper::LoginInfo{account.userId, account.password});
        VarnokHelper::SetAccessToken(account.token);
        VarnokHelper::SetCurrentState(LoginState::Connected);
    }
    // Goes directly to the client call with the account's own token, so no login completion is
    // recorded for it. The empty previous id says that no other account gives the identity up.
    void Link(const Account& account, TYPE type, const std::string& id) {
        auto call = AccountClient::LinkSocialId(
            account.token, Backend::LinkSocialIdParam{LoginBridge::TypeName(type), id, ""}, Proof(type, id));
        EXPECT_EQ(Await(call).error, ErrorCode::None);
    }
    // The server's owner of the link, or "" when nobody has it.
    std::string LinkOwner(TYPE type, const std::string& id) {
        // The dump is held in a local because the loop walks a reference into it. Iterating over a
        // member of the temporary would leave that reference dangling. The const access also
        // requires "socialLinks" to be present.
        const nlohmann::json state = backend_->DumpState();
        for (const auto& link : state["socialLinks"])
            if (link["socialType"] == LoginBridge::TypeName(type) && link["socialId"] == id)
                return link["userId"].get<std::string>();
        return "";
    }
    // The delta goes on to Await for each driven frame. Zero is enough when the back-end answers;
    // a login that ends through a time limit needs a positive value.
    LoginResult Social(TYPE type, double delta = 0.0) {
        auto call = VarnokHelper::SocialLogin(type);
        return Await(call, delta);
    }
    // Counts exact path matches since the last ClearRequests, so clear first when earlier set-up
    // calls must not be included.
    std::size_t RequestsTo(const std::string& path) const {
        std::size_t count = 0;
        for (const auto& request : Requests())
            if (request.path == path) ++count;
        return count;
    }
    void AddFault(const char* path, const std::function<void(Fault&)>& set) {
        Fault fault;
        fault.method = "POST";
        fault.path = path;
        set(fault);
        backend_->AddFault(fault);
    }

    struct Completion {
        LoginResult result;
        TYPE type;
        // Null and empty are kept apart: success must leave no reason at all, not a blank one.
        std::optional<std::string> reason;
        // Member-wise equality lets a test compare the full list in one step, which checks number,
        // order, type and reason of the callbacks together.
        bool operator==(const Completion&) const = default;
    };
    std::shared_ptr<ScriptedBridge> facebook_;
    std::vector<Completion> completions_;
    // First the overall answer, then the choice reported with it.
    std::vector<std::pair<bool, ResolveDuplicateLoginResult>> resolutions_;
    engine::EventToken loginToken_ = 0;
    engine::EventToken resolveToken_ = 0;
};

// Walks the early checks in their order: a bridge for the type, then the access token, then the
// bridge's own login. Each stage is made to fail while the ones before it pass.
TEST_F(SocialTest, PrerequisitesAndTheBridgeFailBeforeAnyRequest) {
    Account own = NewAccount();
    // Creating the account sent requests of its own. Clearing them lets the count of zero at the
    // end speak for the social logins alone.
    backend_->ClearRequests();

    // No account is in use yet, but the reason is the unsupported type and not the missing token,
    // which shows that the type is checked first.
    EXPECT_EQ(Social(TYPE::NONE), LoginResult::NotSupportedSocial);
    EXPECT_EQ(Social(TYPE::GOOGLE), LoginResult::NotSupportedSocial);
    EXPECT_EQ(completions_, (std::vector<Completion>{
                                {LoginResult::NotSupportedSocial, TYPE::NONE, "Not Supported Social"},
                                {LoginResult::NotSupportedSocial, TYPE::GOOGLE, "Not Supported Social"}}));
    EXPECT_TRUE(Lines("VarnokHelper :: SocialLogin").empty()) << "no log line";

    completions_.clear();
    EXPECT_EQ(Social(TYPE::FACEBOOK), LoginResult::TivraLoginFail);
    EXPECT_EQ(
        completions_,
        (std::vector<Completion>{{LoginResult::TivraLoginFail, TYPE::FACEBOOK, "AccessToken is null"}}));
    EXPECT_EQ(facebook_->logins, 0) << "the bridge is not asked without a token";
    EXPECT_EQ(Lines("VarnokHelper :: SocialLogin : AccessToken is null").size(), 1u);

    Use(own);
    completions_.clear();
    facebook_->answer = false;
    EXPECT_EQ(Social(TYPE::FACEBOOK), LoginResult::NativeLoginFail);
    EXPECT_EQ(completions_, (std::vector<Completion>{{LoginResult::NativeLoginFail, TYPE::FACEBOOK,
                                                      "SocialLogin fail bridge login"}}));

    // A bridge that never answers: 30 s of pause-aware time, then as a false answer.
    completions_.clear();
    facebook_->answer = std::nullopt;
    auto call = VarnokHelper::SocialLogin(TYPE::FACEBOOK);
    // Stops one second short of the 30 s limit to show that the login has not given up early. The
    // Await after it then drives the rest in steps of half a second.
    pump_.Seconds(29.0, 0.5);
    EXPECT_FALSE(call.IsCompleted());
    EXPECT_EQ(Await(call, 0.5), LoginResult::NativeLoginFail);
    EXPECT_EQ(completions_.size(), 1u);
    facebook_->Answer(true);  // a late answer changes nothing
    pump_.Frames(3);
    EXPECT_EQ(completions_.size(), 1u);
    // Covers all the attempts above: none of them, including the one that timed out, reached the
    // back-end.
    EXPECT_EQ(Requests().size(), 0u);
    EXPECT_EQ(VarnokHelper::LoggedInType(), TYPE::NONE);
    EXPECT_EQ(VarnokHelper::CurrentState(), LoginState::Connected);
}

// Follows one identity through both harmless outcomes. The lookup first finds no owner and a link
// is made; the second time it finds the device's own account, and the login ends without another
// link.
TEST_F(SocialTest, ANewIdentityIsLinkedWithAnEmptyPreviousIdAndTheSameAccountSucceedsWithoutALink) {
    Account own = NewAccount();
    Use(own);
    backend_->ClearRequests();
    EXPECT_EQ(Social(TYPE::FACEBOOK), LoginResult::Success);
    EXPECT_EQ(completions_, (std::vector<Completion>{{LoginResult::Success, TYPE::FACEBOOK, std::nullopt}}));
    EXPECT_EQ(VarnokHelper::LoggedInType(), TYPE::FACEBOOK);
    EXPECT_EQ(LinkOwner(TYPE::FACEBOOK, "fb-X"), own.userId);
    // Must be fatal, since the next line takes the second request by index. Index 0 is the lookup
    // and index 1 the link, because the login always asks who owns the id before it claims it.
    ASSERT_EQ(RequestsTo("/varnok/social/LinkSocialId"), 1u);
    const auto link = Requests()[1];
    // Comparing parsed JSON ignores member order but still demands exactly these three members, so
    // the proof cannot have slipped into the body. It travels in the header checked below.
    EXPECT_EQ(nlohmann::json::parse(link.body),
              nlohmann::json({{"socialType", "FACEBOOK"}, {"socialId", "fb-X"}, {"previousId", ""}}));
    EXPECT_EQ(HeaderOf(link, "X-Social-Proof"), facebook_->proof);
    EXPECT_EQ(HeaderOf(Requests()[0], "X-Social-Proof"), facebook_->proof);
    EXPECT_EQ(Lines("VarnokHelper :: SocialLogin : LinkSocialId Response : success / ").size(), 1u);

    // Already linked here: Success, no link.
    completions_.clear();
    // Cleared so that finding FACEBOOK again below proves the second login set it, rather than the
    // value being left over from the first.
    VarnokHelper::SetLoggedInType(TYPE::NONE);
    backend_->ClearRequests();
    EXPECT_EQ(Social(TYPE::FACEBOOK), LoginResult::Success);
    EXPECT_EQ(RequestsTo("/varnok/social/LinkSocialId"), 0u);
    EXPECT_EQ(VarnokHelper::LoggedInType(), TYPE::FACEBOOK);
    EXPECT_EQ(completions_.size(), 1u);
    // Runs over everything logged by both logins: neither the account's password nor the bridge's
    // proof may appear in the console.
    for (const auto& line : console_.Messages()) {
        EXPECT_EQ(line.find(own.password), std::string::npos) << line;
        EXPECT_EQ(line.find(facebook_->proof), std::string::npos) << line;
    }
}

// Without a valid proof the back-end answers the lookup as if the id had no owner. The login
// therefore carries on as for a new identity and tries to link it, and it is the link that gets
// refused. That is why the expected reason names LinkSocialId and not GetSocialId.
TEST_F(SocialTest, AnotherAccountsIdentityWithoutItsProofIsNotFoundAndCannotBeTaken) {
    Account other = NewAccount();
    Link(other, TYPE::FACEBOOK, "fb-X");
    Account own = NewAccount();
    Use(own);
    facebook_->proof = "";  // a bridge that holds no proof
    EXPECT_EQ(Social(TYPE::FACEBOOK), LoginResult::TivraLoginFail);
    ASSERT_EQ(completions_.size(), 1u);
    // rfind with position 0 is a starts-with test. The server's own wording after the prefix is
    // left open.
    EXPECT_EQ(completions_[0].reason.value_or("").rfind("SocialLogin LinkSocialId fail. ServerError / ", 0),
              0u)
        << completions_[0].reason.value_or("");
    EXPECT_EQ(LinkOwner(TYPE::FACEBOOK, "fb-X"), other.userId);
    EXPECT_EQ(VarnokHelper::UserId(), own.userId);
    EXPECT_TRUE(VarnokHelper::ServerInfo() == std::nullopt)
        << "nothing of the other account reached the device";

    // A proof of another id does not open this one either.
    facebook_->proof = Proof(TYPE::FACEBOOK, "fb-Y");
    auto lookup = AccountClient::GetSocialId(own.token, Backend::GetSocialIdParam{"FACEBOOK", "fb-X"},
                                             facebook_->proof);
    auto found = Await(lookup);
    // Fatal because the checks below dereference the data. The call itself succeeds: "not found"
    // is an ordinary answer here, not an error.
    ASSERT_TRUE(found.data);
    EXPECT_EQ(found.data->result, "not found");
    EXPECT_EQ(found.data->userId, std::nullopt);
}

// Answers the route gives instead of its own, as a fault's status body.
Fault Answering(const char* path, const std::string& body) {
    Fault fault;
    fault.method = "POST";
    fault.path = path;
    fault.kind = FaultKind::Status;
    // Status 200 makes the request succeed at transport level, so the client has to find the
    // failure in the body. The same refusal sent with an error status would be reported as
    // NetworkError instead of ServerError.
    fault.status = 200;
    fault.contentType = "application/json";
    fault.body = body;
    return fault;
}

// Each row breaks one point of the lookup or the link and names the reason that must come out. The
// result is the same TivraLoginFail throughout, so the reason alone tells the cases apart.
TEST_F(SocialTest, EachLookupAndLinkFailureHasItsReasonAndOneCallback) {
    struct Case {
        const char* name;
        std::function<Fault()> fault;
        std::string reason;  // a prefix
    };
    const Case cases[] = {
        {"blank lookup",
         [] {
             Fault f;
             f.kind = FaultKind::Body;
             f.shape = TivraBackend::BodyShape::Blank;
             f.method = "POST";
             f.path = "/varnok/social/GetSocialId";
             return f;
         },
         "SocialLogin GetSocialId response is null"},
        {"server error",
         [] {
             // A user id and password are present on purpose: a result of "failure" must win over
             // credentials that came along with it.
             return Answering("/varnok/social/GetSocialId",
                              R"({"result":"failure","reason":"db down","userId":"u","password":"p"})");
         },
         "SocialLogin GetSocialId fail. ServerError / db down"},
        {"no user id",
         [] {
             // The result says success but the user id is empty. The word alone is not enough; the
             // content is checked too, and empty counts as missing.
             return Answering("/varnok/social/GetSocialId",
                              R"({"result":"success","userId":"","password":"p"})");
         },
         "linkedUserId is null"},
        {"no password",
         [] {
             // The user id is valid here so that the check gets past it and stops at the password,
             // this time with null instead of an empty text.
             return Answering("/varnok/social/GetSocialId",
                              R"({"result":"success","userId":"u","password":null})");
         },
         "linkedPassword is null"},
        {"link refused",
         [] { return Answering("/varnok/social/LinkSocialId", R"({"result":"failure","reason":"no"})"); },
         "SocialLogin LinkSocialId fail. ServerError / no"},
        {"link status",
         [] {
             // The route answers 503, which surfaces as NetworkError, while the refusal in the
             // case before came with status 200 and surfaces as ServerError.
             Fault f;
             f.method = "POST";
             f.path = "/varnok/social/LinkSocialId";
             f.status = 503;
             return f;
         },
         "SocialLogin LinkSocialId fail. NetworkError / "},
    };
    Account own = NewAccount();
    Use(own);
    // Every case can share one account and one identity because none of them leaves a link behind.
    // If the refused link had been stored, the next case would find its own account in the lookup
    // and succeed without ever sending a link.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first so that the login meets this case's fault alone.
        backend_->ClearFaults();
        backend_->AddFault(c.fault());
        completions_.clear();
        EXPECT_EQ(Social(TYPE::FACEBOOK), LoginResult::TivraLoginFail);
        ASSERT_EQ(completions_.size(), 1u);
        EXPECT_EQ(completions_[0].result, LoginResult::TivraLoginFail);
        EXPECT_EQ(completions_[0].reason.value_or("").rfind(c.reason, 0), 0u)
            << completions_[0].reason.value_or("");
        // A failed login must cost the player nothing: the device stays on its own account and
        // connected, and no trace of a server account remains.
        EXPECT_EQ(VarnokHelper::LoggedInType(), TYPE::NONE);
        EXPECT_EQ(VarnokHelper::CurrentState(), LoginState::Connected);
        EXPECT_EQ(VarnokHelper::UserId(), own.userId);
        EXPECT_EQ(VarnokHelper::ServerInfo(), std::nullopt);
    }
}

// Crosses three requests with ten ways for an answer to go wrong, 30 logins in all. However the
// answer is broken, the outcome has to be the same: one failure callback, and the device still
// connected on its own account.
TEST_F(SocialTest, EveryFaultKindOnEachRequestEndsTheLoginCleanlyWithOneCallback) {
    // One second keeps the stalled and dripping answers short, as those end through the request's
    // time limit.
    WriteVarnokAsset([](nlohmann::ordered_json& section) { section["timeOutSec"] = 1; });
    Account other = NewAccount();
    // The other account's link on fb-X is what brings the login as far as the Login request. With
    // a free identity the flow would branch to LinkSocialId instead.
    Link(other, TYPE::FACEBOOK, "fb-X");
    struct Kind {
        const char* name;
        std::function<void(Fault&)> set;
    };
    const Kind kinds[] = {
        {"status", [](Fault& f) { f.status = 503; }},
        {"blank",
         [](Fault& f) {
             f.kind = FaultKind::Body;
             f.shape = TivraBackend::BodyShape::Blank;
         }},
        {"not JSON",
         [](Fault& f) {
             f.kind = FaultKind::Body;
             f.shape = TivraBackend::BodyShape::NotJson;
         }},
        {"truncated",
         [](Fault& f) {
             f.kind = FaultKind::Body;
             f.shape = TivraBackend::BodyShape::TruncatedJson;
         }},
        {"{}",
         [](Fault& f) {
             f.kind = FaultKind::Body;
             f.shape = TivraBackend::BodyShape::EmptyObject;
         }},
        {"wrong types",
         [](Fault& f) {
             // The member is still there but holds a number where a text is expected, so a parser
             // that only looks for the name would let it through.
             f.kind = FaultKind::WrongTypes;
             f.members = {{"result", TivraBackend::JsonSwap::Number}};
         }},
        {"result word",
         [](Fault& f) {
             f.kind = FaultKind::ResultWord;
             // The word is matched with its case: "SUCCESS" has to fail where "success" passes.
             f.result = "SUCCESS";
         }},
        {"cut",
         [](Fault& f) {
             f.kind = FaultKind::Cut;
             f.cutAfter = 5;
         }},
        {"slow",
         [](Fault& f) {
             f.kind = FaultKind::Drip;
             f.milliseconds = 400;
         }},
        {"silent", [](Fault& f) { f.kind = FaultKind::Stall; }},
    };
    struct Step {
        const char* path;
        bool ownIdentity;  // a new identity is linked; another account's one is logged in to
        const char* reasons[2];
    };
    // Each step names the start of the reason it must produce, which proves that the fault hit the
    // intended request. The lookup's prefix stops before "fail." because a blank body there reads
    // "SocialLogin GetSocialId response is null".
    const Step steps[] = {
        {"/varnok/social/GetSocialId", false, {"SocialLogin GetSocialId ", ""}},
        {"/varnok/social/LinkSocialId", true, {"SocialLogin LinkSocialId fail. ", ""}},
        {"/varnok/auth/Login", false, {"SocialLogin Login fail. ", ""}},
    };
    // None of the steps should get as far as the resolver. If one did, the Error choice would end
    // in "ResolveDuplicateLogin fail", which matches no step's prefix, and the reason check would
    // catch it.
    auto resolver = std::make_shared<ScriptedResolver>();
    resolver->choice = ResolveDuplicateLoginResult::Error;
    resolver->followUp = false;
    VarnokHelper::SetDuplicateLoginResolver(resolver);
    Account own = NewAccount();
    for (const Step& step : steps) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(step.path) + " " + kind.name);
            backend_->ClearFaults();
            // Lets go of a request that the previous round's silent fault left hanging, so it is
            // not still held while this round runs.
            backend_->ReleaseStalled();
            Use(own);
            // A new identity each time: a link the back-end made before its answer broke stays made.
            facebook_->id = step.ownIdentity ? std::string("fb-new-") + kind.name : std::string("fb-X");
            // Issued anew each round because the id above may have changed, and a proof opens only
            // the id it was made for.
            facebook_->proof = Proof(TYPE::FACEBOOK, *facebook_->id);
            Fault fault;
            fault.method = "POST";
            fault.path = step.path;
            kind.set(fault);
            backend_->AddFault(fault);
            completions_.clear();
            // These two kinds end when time runs out and not when an answer arrives, so their
            // frames have to carry time. The others finish with a delta of zero.
            const bool silent = fault.kind == FaultKind::Stall || fault.kind == FaultKind::Drip;
            LoginResult result = Social(TYPE::FACEBOOK, silent ? 0.05 : 0.0);
            ASSERT_EQ(completions_.size(), 1u);
            EXPECT_EQ(completions_[0].result, result);
            EXPECT_EQ(result, LoginResult::TivraLoginFail);
            const std::string reason = completions_[0].reason.value_or("");
            EXPECT_EQ(reason.rfind(step.reasons[0], 0), 0u) << reason;
            EXPECT_EQ(VarnokHelper::CurrentState(), LoginState::Connected);
            EXPECT_EQ(VarnokHelper::UserId(), own.userId);
            EXPECT_EQ(VarnokHelper::LoggedInType(), TYPE::NONE);
        }
    }
    // The last round is the silent one, so a request can still be held when the loop ends.
    backend_->ReleaseStalled();
}

// The lookup succeeds and names the other account, then logging in to that account is refused. The
// server account may be recorded only after that login has worked, so both its info and its token
// must still be null.
TEST_F(SocialTest, AFailedServerAccountLoginLeavesStateAndTheHeldLoginAlone) {
    Account other = NewAccount();
    Link(other, TYPE::FACEBOOK, "fb-X");
    Account own = NewAccount();
    Use(own);
    backend_->AddFault(Answering("/varnok/auth/Login", R"({"result":"failure","reason":"wrong password"})"));
    EXPECT_EQ(Social(TYPE::FACEBOOK), LoginResult::TivraLoginFail);
    EXPECT_EQ(completions_[0].reason, "SocialLogin Login fail. ServerError / wrong password");
    EXPECT_EQ(VarnokHelper::CurrentState(), LoginState::Connected);
    EXPECT_EQ(VarnokHelper::ServerInfo(), std::nullopt);
    EXPECT_EQ(VarnokHelper::ServerAccessToken(), std::nullopt);
    // The text speaks of a pw. but only the id may follow it. The loop below makes sure the other
    // account's password appears nowhere in the log.
    EXPECT_TRUE(Lines("login with social linked id and pw. id : " + other.userId).size() == 1u);
    for (const auto& line : console_.Messages())
        EXPECT_EQ(line.find(other.password), std::string::npos) << line;
}

// Account a owns the identity and account b runs on the device. Each row scripts a decision and
// states where three things end up: the device's account, the link on the server, and the result
// with its reason.
TEST_F(SocialTest, TwoAccountsMeetOverOneIdentityAndEachChoiceLeavesItsState) {
    struct Case {
        const char* name;
        // False leaves the scripted resolver out altogether, so the login has nobody to ask.
        bool installed;
        ResolveDuplicateLoginResult choice;
        bool followUp;
        LoginResult result;
        std::optional<std::string> reason;
        // True when the device must end on a, the identity's first owner; false when it must be on
        // b.
        bool deviceOnServerAccount;
        // True when the server must have handed the identity from a to b.
        bool linkMoved;
    };
    // The two follow-up failures differ. After SelectClient the link has already moved to b and
    // stays moved although the login fails. After SelectServer the adopted account is put back, so
    // both the device and the link end as they began.
    const Case cases[] = {
        {"no resolver", false, ResolveDuplicateLoginResult::Error, false, LoginResult::TivraLoginFail,
         "ResolveDuplicateLogin fail", false, false},
        {"client", true, ResolveDuplicateLoginResult::SelectClient, true,
         LoginResult::SuccessWithResolveDuplicateLogin, std::nullopt, false, true},
        {"client, follow-up fails", true, ResolveDuplicateLoginResult::SelectClient, false,
         LoginResult::TivraLoginFail, "ResolveDuplicateLogin fail", false, true},
        {"server", true, ResolveDuplicateLoginResult::SelectServer, true,
         LoginResult::SuccessWithResolveDuplicateLogin, std::nullopt, true, false},
        {"server, follow-up fails (own account back)", true, ResolveDuplicateLoginResult::SelectServer, false,
         LoginResult::TivraLoginFail, "ResolveDuplicateLogin fail", false, false},
        {"error", true, ResolveDuplicateLoginResult::Error, false, LoginResult::TivraLoginFail,
         "ResolveDuplicateLogin fail", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty helper, which is why bridge and login listener are
        // registered again. Were SetUp's listener still attached, completions_ would hold two
        // entries and the size check would fail.
        VarnokHelper::ResetForTests();
        VarnokHelper::AddLoginBridge(facebook_);
        loginToken_ = VarnokHelper::OnCompleteSocialLogin().Add([this](LoginResult result, TYPE type) {
            completions_.push_back({result, type, VarnokHelper::OnCompleteSocialLoginFailReason()});
        });
        completions_.clear();
        // An id for each case, because links stay on the back-end between cases. After the
        // "client" case its id belongs to b, and reusing it would start the next case with the
        // wrong owner.
        facebook_->id = std::string("fb-") + c.name;
        facebook_->proof = Proof(TYPE::FACEBOOK, *facebook_->id);
        Account a = NewAccount();
        Link(a, TYPE::FACEBOOK, *facebook_->id);
        Account b = NewAccount();
        Use(b);
        auto resolver = std::make_shared<ScriptedResolver>();
        resolver->choice = c.choice;
        resolver->followUp = c.followUp;
        if (c.installed) VarnokHelper::SetDuplicateLoginResolver(resolver);
        std::vector<LoginState> seen;
        // Notes the state at the moment the resolution is announced. Afterwards it is back to
        // Connected, so the final state alone could not show that DuplicateLogin was ever entered.
        VarnokHelper::OnCompleteResolveDuplicateLogin().Add(
            [&](bool, ResolveDuplicateLoginResult) { seen.push_back(VarnokHelper::CurrentState()); });
        EXPECT_EQ(Social(TYPE::FACEBOOK), c.result);
        ASSERT_EQ(completions_.size(), 1u);
        EXPECT_EQ(completions_[0].reason, c.reason);
        // One entry in every case, including the one without a resolver: the resolution event is
        // raised even when there was nothing to ask.
        EXPECT_EQ(seen, std::vector<LoginState>{LoginState::DuplicateLogin}) << "held while it is resolved";
        EXPECT_EQ(VarnokHelper::CurrentState(), LoginState::Connected);
        // By this point the login to a has worked, so its record is kept whichever way the
        // resolution ends. That differs from a refused login, which leaves it null.
        ASSERT_TRUE(VarnokHelper::ServerInfo());
        EXPECT_EQ(VarnokHelper::ServerInfo()->userId, a.userId);
        const Account& device = c.deviceOnServerAccount ? a : b;
        EXPECT_EQ(VarnokHelper::UserId(), device.userId);
        EXPECT_EQ(VarnokHelper::Info()->password, device.password);
        if (c.deviceOnServerAccount) {
            // Compared with the server token the helper holds and not with a.token, since the
            // device takes over the token from this flow and not the one handed out at creation.
            EXPECT_EQ(VarnokHelper::AccessToken(), VarnokHelper::ServerAccessToken());
        } else {
            EXPECT_EQ(VarnokHelper::AccessToken(), b.token);
        }
        // What a restart would read.
        VarnokHelper::SetInfo(std::nullopt);
        NewProcess();
        EXPECT_EQ(VarnokHelper::UserId(), device.userId);
        EXPECT_EQ(LinkOwner(TYPE::FACEBOOK, *facebook_->id), c.linkMoved ? b.userId : a.userId);
        // Read after NewProcess, so this is the saved type. It is kept only when the login
        // succeeded; a failed follow-up must not leave the device marked as logged in.
        EXPECT_EQ(VarnokHelper::LoggedInType(),
                  c.result == LoginResult::SuccessWithResolveDuplicateLogin ? TYPE::FACEBOOK : TYPE::NONE);
        if (c.choice == ResolveDuplicateLoginResult::SelectServer && c.installed) {
            EXPECT_EQ(resolver->userIdDuringFollowUp, a.userId)
                << "the follow-up runs on the adopted account";
        }
        // The type survives NewProcess, as the check above shows, so it is cleared by hand before
        // the next case.
        VarnokHelper::SetLoggedInType(TYPE::NONE);
        WriteVarnokAsset();
    }
}

// Installation is a contest and not a plain assignment: order 50 replaces 100, a second 100 does
// not replace the first, and null is logged as an error and leaves the installed one in place.
TEST_F(SocialTest, ResolverInstallationKeepsTheLowestOrderAndTheFirstOfEqualOnes) {
    auto first = std::make_shared<ScriptedResolver>(100);
    auto lower = std::make_shared<ScriptedResolver>(50);
    VarnokHelper::SetDuplicateLoginResolver(first);
    VarnokHelper::SetDuplicateLoginResolver(lower);
    EXPECT_EQ(VarnokHelper::InstalledResolver(), lower);
    // Takes the resolver of order 50 out. Otherwise it would beat both candidates of the tie that
    // follows.
    VarnokHelper::ResetForTests();
    auto again = std::make_shared<ScriptedResolver>(100);
    VarnokHelper::SetDuplicateLoginResolver(first);
    VarnokHelper::SetDuplicateLoginResolver(again);
    EXPECT_EQ(VarnokHelper::InstalledResolver(), first);
    VarnokHelper::SetDuplicateLoginResolver(nullptr);
    EXPECT_EQ(VarnokHelper::InstalledResolver(), first);
    EXPECT_TRUE(
        console_.Contains(engine::LogType::Error, "VarnokHelper.SetDuplicateLoginResolver resolver is null"));
}

// Calls the resolution directly, without a login around it, to reach the failures that come before
// the player is asked.
TEST_F(SocialTest, ResolutionWithoutAResolverOrReadinessFailsWithItsReason) {
    // The four texts are placeholders for client id, client token, server id and server token.
    // They need not belong to real accounts, because every path in this test fails before anything
    // is done with them.
    auto resolve = [&] { return VarnokHelper::ResolveDuplicateLogin(TYPE::FACEBOOK, "c", "ct", "s", "st"); };
    auto none = resolve();
    EXPECT_TRUE(none.IsCompleted()) << "no resolver: at once";
    EXPECT_FALSE(none.Result());
    EXPECT_EQ(resolutions_, (std::vector<std::pair<bool, ResolveDuplicateLoginResult>>{
                                {false, ResolveDuplicateLoginResult::Error}}));
    EXPECT_EQ(VarnokHelper::OnCompleteResolveDuplicateLoginFailReason(),
              "ResolveDuplicateLogin duplicateLoginResolver is null");
    EXPECT_TRUE(console_.Contains(engine::LogType::Error,
                                  "VarnokHelper :: ResolveDuplicateLogin : duplicateLoginResolver is null"));

    auto resolver = std::make_shared<ScriptedResolver>();
    resolver->ready = false;
    VarnokHelper::SetDuplicateLoginResolver(resolver);
    // The call without a resolver has already recorded one entry. Clearing it lets the size check
    // below count only the timed-out call.
    resolutions_.clear();
    auto waiting = resolve();
    // Readiness is asked about once a second: after 14.5 s the call is still waiting, and it gives
    // up with 15 checks made and 15 lines logged.
    pump_.Seconds(14.5, 0.1);
    EXPECT_FALSE(waiting.IsCompleted());
    EXPECT_FALSE(Await(waiting, 0.1));
    EXPECT_EQ(resolver->readyChecks, 15);
    EXPECT_EQ(Lines("Varnok :: WaitUntilReadyToResolveDuplicateLogin : wait ..").size(), 15u);
    // "WaitUnitl" is matched exactly as the helper logs it, so a change to the spelling has to be
    // made in both places.
    EXPECT_EQ(Lines("--------------------- Varnok :: WaitUnitlReadyToResolve : timeout !!").size(), 1u);
    EXPECT_EQ(VarnokHelper::OnCompleteResolveDuplicateLoginFailReason(),
              "ResolveDuplicateLogin is not ready");
    EXPECT_EQ(resolutions_.size(), 1u);
    // The time limit has to end the call. Execute must not run on a resolver that never reported
    // ready.
    EXPECT_TRUE(resolver->executed.empty());

    // The cloud-save module's resolver as it stands: never ready.
    VarnokHelper::ResetForTests();
    VarnokHelper::SetDuplicateLoginResolver(std::make_shared<Backend::DuplicateLoginResolver>());
    auto standIn = resolve();
    EXPECT_FALSE(Await(standIn, 0.5));
    EXPECT_EQ(VarnokHelper::OnCompleteResolveDuplicateLoginFailReason(),
              "ResolveDuplicateLogin is not ready");
    EXPECT_TRUE(console_.Contains(
        engine::LogType::Error, "MirraneHelper.IsReadyToResolveDuplicateLogin dataConflictResolver is null"));
}

// Runs each choice through a direct call and looks at four things: the request sent, the account
// on the device, the announced pair and the reason. The order matters, as each part starts from
// the link and the faults the one before it left.
TEST_F(SocialTest, ResolutionChecksItsTextsAndCarriesTheChoiceOut) {
    Account server = NewAccount();
    Link(server, TYPE::FACEBOOK, "fb-X");
    Account client = NewAccount();
    Use(client);
    // A login would normally have filled these in. The call below takes ids and tokens but no
    // password, so SelectServer can get the server account's password only from this record.
    VarnokHelper::SetServerInfo(VarnokHelper::LoginInfo{server.userId, server.password});
    VarnokHelper::SetServerAccessToken(server.token);
    auto resolver = std::make_shared<ScriptedResolver>();
    VarnokHelper::SetDuplicateLoginResolver(resolver);

    // No login runs here, so the bridge is put into the logged-in state by hand. The call names
    // only the type; the social id in the link request, fb-X, has to come from the bridge.
    facebook_->loggedIn = true;
    // Null texts are reported and the resolution goes on; an empty one passes.
    resolver->choice = ResolveDuplicateLoginResult::Error;
    resolver->followUp = false;
    auto nulls =
        VarnokHelper::ResolveDuplicateLogin(TYPE::FACEBOOK, std::nullopt, "", std::nullopt, std::nullopt);
    EXPECT_FALSE(Await(nulls));
    for (const char* line : {"VarnokHelper.ResolveDuplicateLogin clientUserId is null",
                             "VarnokHelper.ResolveDuplicateLogin serverUserId is null",
                             "VarnokHelper.ResolveDuplicateLogin serverAccessToken is null"})
        EXPECT_TRUE(console_.Contains(engine::LogType::Error, line)) << line;
    EXPECT_FALSE(console_.Contains("VarnokHelper.ResolveDuplicateLogin clientAccessToken is null"));
    // Shows that null and empty texts reach the resolver unchanged, not replaced by a default.
    EXPECT_EQ(resolver->executed.back(), (std::vector<std::string>{"<null>", "", "<null>", "<null>"}));
    EXPECT_EQ(VarnokHelper::OnCompleteResolveDuplicateLoginFailReason(),
              "ResolveDuplicateLogin fail resolve (select) : Error");
    EXPECT_EQ(resolutions_.back(), std::make_pair(false, ResolveDuplicateLoginResult::Error));

    // SelectClient: the identity moves from the server account with the client's token.
    resolver->choice = ResolveDuplicateLoginResult::SelectClient;
    // The link will succeed and only the follow-up fails. That separates the effects of the
    // choice, which stay, from the answer, which is false.
    resolver->followUp = false;
    backend_->ClearRequests();
    auto client1 = VarnokHelper::ResolveDuplicateLogin(TYPE::FACEBOOK, client.userId, client.token,
                                                       server.userId, server.token);
    EXPECT_FALSE(Await(client1));
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(
        nlohmann::json::parse(Requests()[0].body),
        nlohmann::json({{"socialType", "FACEBOOK"}, {"socialId", "fb-X"}, {"previousId", server.userId}}));
    EXPECT_EQ(HeaderOf(Requests()[0], "Authorization"), "Bearer " + client.token);
    EXPECT_EQ(LinkOwner(TYPE::FACEBOOK, "fb-X"), client.userId);
    // The answer is false but the choice is still reported as SelectClient, because the link did
    // move.
    EXPECT_EQ(resolutions_.back(), std::make_pair(false, ResolveDuplicateLoginResult::SelectClient));
    EXPECT_EQ(VarnokHelper::OnCompleteResolveDuplicateLoginFailReason(), std::nullopt)
        << "cleared whatever the follow-up";

    // A failed link skips the follow-up.
    const std::size_t followUps = resolver->followUps.size();
    backend_->AddFault(Answering("/varnok/social/LinkSocialId", R"({"result":"failure","reason":"busy"})"));
    auto client2 = VarnokHelper::ResolveDuplicateLogin(TYPE::FACEBOOK, client.userId, client.token,
                                                       server.userId, server.token);
    EXPECT_FALSE(Await(client2));
    EXPECT_EQ(resolver->followUps.size(), followUps);
    EXPECT_EQ(VarnokHelper::OnCompleteResolveDuplicateLoginFailReason(),
              "ResolveDuplicateLogin LinkSocialId fail. ServerError / busy");
    // A failed link turns the announced choice into Error although the resolver picked
    // SelectClient. Listeners can thus tell a choice that was not carried out from one whose
    // follow-up failed.
    EXPECT_EQ(resolutions_.back(), std::make_pair(false, ResolveDuplicateLoginResult::Error));

    // SelectServer: no request; the server account becomes the device's.
    backend_->ClearFaults();
    backend_->ClearRequests();
    resolver->choice = ResolveDuplicateLoginResult::SelectServer;
    resolver->followUp = true;
    auto server1 = VarnokHelper::ResolveDuplicateLogin(TYPE::FACEBOOK, client.userId, client.token,
                                                       server.userId, server.token);
    EXPECT_TRUE(Await(server1));
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(VarnokHelper::UserId(), server.userId);
    EXPECT_EQ(VarnokHelper::AccessToken(), server.token);
    // Reading the password after NewProcess shows that the adopted account was stored during the
    // resolution and does not depend on a later save.
    NewProcess();
    EXPECT_EQ(VarnokHelper::Info()->password, server.password) << "saved at once";
    EXPECT_EQ(resolutions_.back(), std::make_pair(true, ResolveDuplicateLoginResult::SelectServer));
}

// Runs in one sequence over a single bridge, so the logout counters carry over from part to part
// and the expected numbers build on each other.
TEST_F(SocialTest, LogoutDisconnectFriendsAndPlatformSupport) {
    int logouts = 0;
    VarnokHelper::OnCompleteSocialLogout().Add([&] { ++logouts; });
    // Nobody is logged in, so the result is Fail, yet the logout event is still raised. A listener
    // waiting for it is not left hanging.
    auto logout = VarnokHelper::SocialLogout();
    EXPECT_EQ(Await(logout), TivraModule::TivraConstants::Fail);
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(VarnokHelper::LoggedInType(), TYPE::NONE);

    // A bridge: its readiness is waited for, then it logs out.
    VarnokHelper::SetLoggedInType(TYPE::FACEBOOK);
    facebook_->ready = false;
    // Nothing completes while the bridge is not ready. The logout is held back for it and not
    // skipped.
    auto waited = VarnokHelper::SocialLogout();
    pump_.Seconds(2.0, 0.1);
    EXPECT_FALSE(waited.IsCompleted());
    facebook_->ready = true;
    EXPECT_EQ(Await(waited), TivraModule::TivraConstants::Success);
    EXPECT_EQ(facebook_->logouts, 1);
    EXPECT_EQ(VarnokHelper::LoggedInType(), TYPE::NONE);
    EXPECT_EQ(logouts, 2);

    // Never ready: the wait ends after 30 s and the type is still cleared.
    VarnokHelper::SetLoggedInType(TYPE::FACEBOOK);
    facebook_->ready = false;
    auto never = VarnokHelper::SocialLogout();
    pump_.Seconds(29.0, 0.5);
    EXPECT_FALSE(never.IsCompleted());
    // Success even though the bridge was never told to log out: once the wait has run out, only
    // the local type is cleared, and this counts as logged out.
    EXPECT_EQ(Await(never, 0.5), TivraModule::TivraConstants::Success);
    EXPECT_EQ(facebook_->logouts, 1) << "no SDK call on a bridge that never came up";
    EXPECT_EQ(VarnokHelper::LoggedInType(), TYPE::NONE);
    EXPECT_EQ(logouts, 3);
    // Restored because the login further down needs a bridge that is ready.
    facebook_->ready = true;

    // Disconnect.
    auto notReady = VarnokHelper::DisconnectSocialLogin();
    EXPECT_FALSE(Await(notReady));
    EXPECT_EQ(Lines("VarnokHelper :: fail DisconnectSocialLogin : IsReady is false").size(), 1u);
    Account own = NewAccount();
    Use(own);
    ASSERT_EQ(Social(TYPE::FACEBOOK), LoginResult::Success);
    backend_->AddFault(
        Answering("/varnok/social/UnlinkSocialId", R"({"result":"failure","reason":"later"})"));
    // The server refuses to unlink, so the device keeps its type as well. Clearing it locally
    // would leave the two sides disagreeing, with the link still on the server and no logged-in
    // type to try again with.
    auto refused = VarnokHelper::DisconnectSocialLogin();
    EXPECT_FALSE(Await(refused));
    EXPECT_EQ(Lines("VarnokHelper::DisconnectSocialLogin fail. reason : ServerError / later").size(), 1u);
    EXPECT_EQ(VarnokHelper::LoggedInType(), TYPE::FACEBOOK);
    EXPECT_EQ(LinkOwner(TYPE::FACEBOOK, "fb-X"), own.userId);
    backend_->ClearFaults();
    // A baseline instead of a fixed number, so the check below counts just the logout made by the
    // successful disconnect.
    const int before = facebook_->logouts;
    auto disconnected = VarnokHelper::DisconnectSocialLogin();
    EXPECT_TRUE(Await(disconnected));
    EXPECT_EQ(LinkOwner(TYPE::FACEBOOK, "fb-X"), "");
    EXPECT_EQ(facebook_->logouts, before + 1);
    EXPECT_EQ(VarnokHelper::LoggedInType(), TYPE::NONE);
    // No bridge for the saved type.
    VarnokHelper::SetLoggedInType(TYPE::APPLE);
    auto noBridge = VarnokHelper::DisconnectSocialLogin();
    EXPECT_FALSE(Await(noBridge));

    // Friends.
    VarnokHelper::SetLoggedInType(TYPE::NONE);
    // With no type logged in the list is empty at once and the bridge is not asked, which the
    // query counter confirms.
    auto none = VarnokHelper::GetFriends();
    EXPECT_TRUE(Await(none).empty());
    EXPECT_EQ(facebook_->friendQueries, 0);
    VarnokHelper::SetLoggedInType(TYPE::FACEBOOK);
    facebook_->friends = std::vector<std::string>{"id : 1", "name : A"};
    auto some = VarnokHelper::GetFriends();
    EXPECT_EQ(Await(some), (std::vector<std::string>{"id : 1", "name : A"}));
    facebook_->friends = std::nullopt;  // never answers
    auto silent = VarnokHelper::GetFriends();
    // The same limit of 30 s as for login and logout. After it, silence is treated as an empty
    // list and not as an error.
    pump_.Seconds(29.0, 0.5);
    EXPECT_FALSE(silent.IsCompleted());
    EXPECT_TRUE(Await(silent, 0.5).empty());
    VarnokHelper::SetLoggedInType(TYPE::GOOGLE);
    auto unregistered = VarnokHelper::GetFriends();
    EXPECT_TRUE(Await(unregistered).empty());
    EXPECT_EQ(Lines("LoginHelper::").size(), 1u);

    // Platform support.
    EXPECT_FALSE(VarnokHelper::IsCurrentPlatformSupported(TYPE::NONE));
    // GOOGLE is unsupported because nothing is registered for it. For FACEBOOK the bridge itself
    // decides, so switching its flag below changes the answer.
    EXPECT_FALSE(VarnokHelper::IsCurrentPlatformSupported(TYPE::GOOGLE));
    EXPECT_TRUE(VarnokHelper::IsCurrentPlatformSupported(TYPE::FACEBOOK));
    facebook_->supported = false;
    EXPECT_FALSE(VarnokHelper::IsCurrentPlatformSupported(TYPE::FACEBOOK));
}

// Covers the entry points other modules use. Bad input, an early cancel or a missing account must
// give false, null or empty texts without a request, and only a record that has its token may
// replace the device's account.
TEST_F(SocialTest, TheAccountInterfaceRefusesWithoutARequestAndAdoptsAFullRecord) {
    engine::CancellationTokenSource cancelled;
    cancelled.Cancel();
    backend_->ClearRequests();
    // Not ready.
    auto notReady = VarnokBaseExtern::LinkSocialInfoToServerAsync("FACEBOOK", "fb-X");
    EXPECT_FALSE(Await(notReady));
    // Without an account the record holds empty texts, so a caller has to test for empty instead
    // of null.
    EXPECT_EQ(VarnokBaseExtern::GetCurrentLoginInfo().userId, "");
    EXPECT_EQ(VarnokBaseExtern::GetCurrentLoginInfo().password, "");
    EXPECT_EQ(VarnokBaseExtern::GetCurrentLoginInfo().accessToken, "");

    Account own = NewAccount();
    Use(own);
    backend_->ClearRequests();
    // An account is in use from here on, so each refusal below is down to the one thing wrong with
    // its own call. The check for no requests after them covers all five.
    auto emptyId = VarnokBaseExtern::LinkSocialInfoToServerAsync("FACEBOOK", "");
    EXPECT_FALSE(Await(emptyId));
    auto cancelledLink = VarnokBaseExtern::LinkSocialInfoToServerAsync("FACEBOOK", "fb-X", cancelled.Token());
    EXPECT_FALSE(Await(cancelledLink));
    auto emptyLookup = VarnokBaseExtern::GetLinkedSocialInfoAsync("FACEBOOK", "");
    EXPECT_EQ(Await(emptyLookup), std::nullopt);
    auto emptyPassword = VarnokBaseExtern::LoginWithRequestedInfoAsync("u", "");
    EXPECT_EQ(Await(emptyPassword), std::nullopt);
    auto cancelledLogin =
        VarnokBaseExtern::LoginWithRequestedInfoAsync(own.userId, own.password, cancelled.Token());
    EXPECT_EQ(Await(cancelledLogin), std::nullopt);
    EXPECT_TRUE(Requests().empty());

    // The bridge's proof goes with its id; the type is sent as given.
    facebook_->loggedIn = true;
    // Lower case on purpose: LoginBridge uses "FACEBOOK", and the interface must not rewrite what
    // it was given. The answer is not checked, as only the request matters here.
    auto link = VarnokBaseExtern::LinkSocialInfoToServerAsync("facebook", "fb-X");
    Await(link);
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(Requests()[0].body)["socialType"], "facebook");
    EXPECT_EQ(HeaderOf(Requests()[0], "X-Social-Proof"), facebook_->proof);

    Account other = NewAccount();
    Use(own);
    auto login = VarnokBaseExtern::LoginWithRequestedInfoAsync(other.userId, other.password);
    auto info = Await(login);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->userId, other.userId);
    EXPECT_FALSE(info->accessToken.empty());
    // The printable form carries the user id alone, so logging a record gives away neither
    // password nor token.
    EXPECT_EQ(info->ToString(), "userId:" + other.userId);
    EXPECT_EQ(VarnokHelper::UserId(), own.userId) << "the current account is not touched";

    // Complete except for the token. It must be turned down whole, or the device would hold an id
    // without the token that belongs to it.
    VarnokBaseExtern::LoginInfo noToken{other.userId, other.password, ""};
    EXPECT_FALSE(VarnokBaseExtern::ReplaceCurrentUserInfoWithRequestedInfo(noToken));
    EXPECT_FALSE(VarnokBaseExtern::ReplaceCurrentUserInfoWithRequestedInfo(std::nullopt));
    EXPECT_EQ(VarnokHelper::UserId(), own.userId);
    EXPECT_TRUE(completions_.empty());
    // GOOGLE has no bridge here. The replacement announces a login with whatever type is currently
    // set and needs no bridge to do so.
    VarnokHelper::SetLoggedInType(TYPE::GOOGLE);
    EXPECT_TRUE(VarnokBaseExtern::ReplaceCurrentUserInfoWithRequestedInfo(*info));
    EXPECT_EQ(VarnokHelper::UserId(), other.userId);
    EXPECT_EQ(VarnokHelper::AccessToken(), info->accessToken);
    // Adopting a record raises the ordinary login event exactly once. The refused attempts above
    // raised none.
    EXPECT_EQ(completions_, (std::vector<Completion>{{LoginResult::Success, TYPE::GOOGLE, std::nullopt}}));
    auto current = VarnokBaseExtern::GetCurrentLoginInfo();
    EXPECT_EQ(current.userId, other.userId);
    EXPECT_EQ(current.password, other.password);

    // A cancellation while the request is out ends the wait at once.
    engine::CancellationTokenSource later;
    // Holds the answer back, so cancellation is the only thing that can end the call within these
    // few frames.
    backend_->AddFault([] {
        Fault f;
        f.method = "POST";
        f.path = "/varnok/auth/Login";
        f.kind = FaultKind::Stall;
        return f;
    }());
    auto stalled = VarnokBaseExtern::LoginWithRequestedInfoAsync(own.userId, own.password, later.Token());
    // Gives the request some frames to go out first. A cancel before that would only repeat the
    // earlier case where nothing is sent.
    pump_.Frames(5);
    EXPECT_FALSE(stalled.IsCompleted());
    // Counted just before cancelling, so warnings logged earlier in the test do not affect the
    // expected increase of one.
    const std::size_t warnings = console_.Count(engine::LogType::Warning);
    later.Cancel();
    pump_.Frames(2);
    ASSERT_TRUE(stalled.IsCompleted());
    // A cancelled call gives the same null as a refused one; the caller learns of the difference
    // from its own token.
    EXPECT_EQ(stalled.Result(), std::nullopt);
    EXPECT_EQ(console_.Count(engine::LogType::Warning), warnings + 1)
        << "the guard logs the cancellation as a warning";
    // The client has stopped waiting, but the back-end still holds the request until it is
    // released.
    backend_->ReleaseStalled();
}

}  // namespace
}  // namespace account_tests
