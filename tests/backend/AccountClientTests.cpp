// The account client against the local back-end: addresses, tokens, argument checks, the
// section's time-out and the environment change, the probe, and every fault kind on each
// login endpoint; and no log line of a whole run carries a secret.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>

#include "tests/backend/AccountTestFixture.h"

namespace account_tests {
namespace {

using Backend::CreateIdResponse;
using Backend::ErrorCode;
using Backend::LoginParam;
using Backend::Result;
using Backend::VarnokHelper;
using AccountClient = Backend::Backend;
using nlohmann::ordered_json;
using TivraBackend::Fault;
using TivraBackend::FaultKind;

// Awaits a typed call and converts its result to Result<>, so that calls with different payloads
// fit the one std::function signature of the fault test. The task is taken by value, so it lives
// in this coroutine until the await is over.
template <typename T>
engine::Task<Result<>> Untyped(engine::Task<Result<T>> task) {
    Result<T> result = co_await task;
    co_return Result<>(result);
}

class AccountClientTest : public AccountTest {
  protected:
    // Runs CreateId to its end through Await, which needs a named task because it takes a
    // reference. Nothing is asserted here: callers check the error before they dereference data.
    Result<CreateIdResponse> Create() {
        auto call = AccountClient::CreateId();
        return Await(call);
    }
};

TEST_F(AccountClientTest, CreateLoginAndDeleteCarryTheirTokensAndBodies) {
    WriteVarnokAsset();
    auto created = Create();
    ASSERT_EQ(created.error, ErrorCode::None) << created.message;
    // The members are dereferenced below, so the test stops here if one of them is empty.
    ASSERT_TRUE(created.data && created.data->userId && created.data->password && created.data->accessToken);
    ASSERT_EQ(Requests().size(), 1u);
    // Starts as true so that a false afterwards can only have been written by HeaderOf. The flag
    // is needed because HeaderOf returns an empty string both for an absent header and for an
    // empty one.
    bool authorized = true;
    HeaderOf(Requests()[0], "Authorization", &authorized);
    EXPECT_FALSE(authorized) << "no session token: no Authorization";
    EXPECT_EQ(Requests()[0].body, "");
    EXPECT_EQ(HeaderOf(Requests()[0], "userId"), "");

    // Login is given only the user id and password, so the session token has to be stored in
    // VarnokHelper first for the Authorization header expected below.
    VarnokHelper::SetInfo(VarnokHelper::LoginInfo{created.data->userId, created.data->password});
    VarnokHelper::SetAccessToken(created.data->accessToken);
    auto login = AccountClient::Login(LoginParam{created.data->userId, created.data->password});
    auto logged = Await(login);
    ASSERT_EQ(logged.error, ErrorCode::None) << logged.message;
    ASSERT_TRUE(logged.data && logged.data->accessToken);
    // Requests() returns a vector by value, so the element is copied out; a reference into that
    // temporary would dangle. Index 0 is the creation, 1 the login, 2 the deletion.
    const auto loginRequest = Requests()[1];
    EXPECT_EQ(HeaderOf(loginRequest, "Authorization"), "Bearer " + *created.data->accessToken);
    EXPECT_EQ(HeaderOf(loginRequest, "userId"), *created.data->userId);
    // The body is compared as text, so member order counts: ordered_json keeps userId before
    // password as written here.
    EXPECT_EQ(
        loginRequest.body,
        ordered_json({{"userId", *created.data->userId}, {"password", *created.data->password}}).dump());

    // DeleteId takes its token as an argument, and the header expected below is built from that
    // argument, not from what SetAccessToken was given.
    auto deletion = AccountClient::DeleteId(*logged.data->accessToken);
    auto deleted = Await(deletion);
    EXPECT_EQ(deleted.error, ErrorCode::None) << deleted.message;
    const auto deleteRequest = Requests()[2];
    EXPECT_EQ(deleteRequest.path, "/varnok/DeleteId");
    EXPECT_EQ(deleteRequest.body, "");
    EXPECT_EQ(HeaderOf(deleteRequest, "Authorization"), "Bearer " + *logged.data->accessToken);
    // The account stays at index 0 of the dumped state and is only marked as deleted.
    EXPECT_TRUE(backend_->DumpState()["accounts"][0]["deleted"].get<bool>());

    // No line of the run carries a secret.
    for (const auto& line : console_.Messages()) {
        // An empty secret would be found at position 0 of a line, so this check also fails if one
        // of the three came back empty and something was logged.
        for (const std::string& secret :
             {*created.data->password, *created.data->accessToken, *logged.data->accessToken})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

TEST_F(AccountClientTest, TheSixAddressesAreTheRootsAndPathsJoinedAsText) {
    // One root ends in a slash and the other does not, which shows that nothing is normalised:
    // "/login/" and "/auth/CreateId" give "/login//auth/CreateId", while "/social" and
    // "/GetSocialId" give "/social/GetSocialId".
    WriteVarnokAsset([&](ordered_json& section) {
        section["loginUrl"] = Origin() + "/login/";
        section["socialUrl"] = Origin() + "/social";
    });
    Backend::GetSocialIdParam get{"FACEBOOK", "fb-1"};
    Backend::LinkSocialIdParam link{"FACEBOOK", "fb-1", ""};
    Backend::UnlinkSocialIdParam unlink{"GOOGLE", "g-1"};
    // The six calls are started before a frame is pumped and so run side by side. Their tasks stay
    // named until the wait below has seen all of them complete.
    auto a = AccountClient::CreateId();
    auto b = AccountClient::Login(LoginParam{"u", "p"});
    auto c = AccountClient::DeleteId("t");
    auto d = AccountClient::GetSocialId("t", get);
    auto e = AccountClient::LinkSocialId("t", link);
    auto f = AccountClient::UnlinkSocialId("t", unlink);
    ASSERT_TRUE(testing_support::NetworkFramesUntil(pump_, [&] {
        return a.IsCompleted() && b.IsCompleted() && c.IsCompleted() && d.IsCompleted() && e.IsCompleted() &&
               f.IsCompleted();
    }));
    // A multiset makes the order of arrival irrelevant but still counts repeats: a request sent
    // twice would fail the comparison, where a set would hide it.
    std::multiset<std::string> paths;
    for (const auto& request : Requests()) paths.insert(request.target);
    EXPECT_EQ(paths, (std::multiset<std::string>{"/login//auth/CreateId", "/login//auth/Login",
                                                 "/login//DeleteId", "/social/GetSocialId",
                                                 "/social/LinkSocialId", "/social/UnlinkSocialId"}));
    for (const auto& request : Requests()) {
        if (request.target == "/social/LinkSocialId") {
            // An empty previousId is sent as an empty string and is not left out of the body.
            EXPECT_EQ(request.body, R"({"socialType":"FACEBOOK","socialId":"fb-1","previousId":""})");
        }
        if (request.target == "/social/UnlinkSocialId") {
            EXPECT_EQ(HeaderOf(request, "Authorization"), "Bearer t");
        }
    }
    EXPECT_EQ(a.Result().error, ErrorCode::NetworkError) << "no such route: 404";
    // The getter returns the configured root with its trailing slash still on it.
    EXPECT_EQ(AccountClient::LoginApiRootUrl(), Origin() + "/login/");
}

TEST_F(AccountClientTest, FailedArgumentChecksAnswerInvalidInputAndSendNothing) {
    WriteVarnokAsset();
    // The caller's message and the logged report are separate texts: for a missing GetSocialId
    // param the caller reads "param is null", while the log says "GetSocialId param instance is
    // null".
    struct Case {
        const char* name;
        std::function<Result<>()> call;
        const char* message;
        const char* report;
    };
    // Refused calls must be complete before a frame has run, so the result is read without Await.
    // The generic parameter accepts tasks of differing payloads, and the return type reduces them
    // to Result<>.
    auto now = [](auto task) -> Result<> {
        EXPECT_TRUE(task.IsCompleted()) << "answered at once";
        return task.Result();
    };
    const std::string tag = "VarnokHelper::Backend.";
    // Where both token and param are missing, the token's message is expected, which fixes the
    // order of the checks. The report wording differs between methods too: UnlinkSocialId logs
    // "param is null" where GetSocialId and LinkSocialId log "param instance is null".
    const Case cases[] = {
        {"Login", [&] { return now(AccountClient::Login(std::nullopt)); }, "param is null",
         "Login param is null"},
        {"DeleteId empty", [&] { return now(AccountClient::DeleteId("")); }, "accessToken is null or empty",
         "DeleteId accessToken is null or empty"},
        {"DeleteId none", [&] { return now(AccountClient::DeleteId(std::nullopt)); },
         "accessToken is null or empty", "DeleteId accessToken is null or empty"},
        {"GetSocialId token first", [&] { return now(AccountClient::GetSocialId("", std::nullopt)); },
         "accessToken is null or empty", "GetSocialId accessToken is null or empty"},
        {"GetSocialId param", [&] { return now(AccountClient::GetSocialId("t", std::nullopt)); },
         "param is null", "GetSocialId param instance is null"},
        {"LinkSocialId token", [&] { return now(AccountClient::LinkSocialId(std::nullopt, std::nullopt)); },
         "accessToken is null or empty", "LinkSocialId accessToken is null or empty"},
        {"LinkSocialId param", [&] { return now(AccountClient::LinkSocialId("t", std::nullopt)); },
         "param is null", "LinkSocialId param instance is null"},
        {"UnlinkSocialId token", [&] { return now(AccountClient::UnlinkSocialId("", std::nullopt)); },
         "accessToken is null or empty", "UnlinkSocialId accessToken is null or empty"},
        {"UnlinkSocialId param", [&] { return now(AccountClient::UnlinkSocialId("t", std::nullopt)); },
         "param is null", "UnlinkSocialId param is null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the count of one error below belongs to this call alone.
        console_.Clear();
        Result<> result = c.call();
        EXPECT_EQ(result.error, ErrorCode::InvalidInput);
        EXPECT_EQ(result.message, c.message);
        EXPECT_TRUE(console_.Contains(engine::LogType::Error, tag + c.report));
        EXPECT_EQ(console_.Count(engine::LogType::Error), 1u);
    }
    // A request started by mistake would need frames to go out, so a few are run before the record
    // is checked to be empty.
    pump_.Frames(3);
    EXPECT_TRUE(Requests().empty());
}

TEST_F(AccountClientTest, TheTimeOutIsTheSectionsOr15) {
    struct Case {
        // Empty means that the section has no timeOutSec at all.
        std::optional<int> member;
        float seconds;
    };
    for (const Case& c : {Case{std::nullopt, 15.0f}, Case{30, 30.0f}}) {
        SCOPED_TRACE(c.seconds);
        // Drops the client state of the round before. Without it RestApi() would not be set up
        // again from the new asset, and the initialization line looked for below would not appear
        // after the Clear.
        NewProcess();
        WriteVarnokAsset([&](ordered_json& section) {
            // WriteVarnokAsset puts a timeOutSec of 15 into the section by default. It is erased
            // first, or the case without a member would read 15 from the asset and prove nothing
            // about the default.
            section.erase("timeOutSec");
            if (c.member) section["timeOutSec"] = *c.member;
        });
        console_.Clear();
        EXPECT_EQ(AccountClient::RestApi().timeoutSec(), c.seconds);
        EXPECT_EQ(Backend::VarnokConfig::TimeOutSec(), static_cast<int>(c.seconds));
        EXPECT_FALSE(
            Lines(fmt::format("VarnokHelper::WendoBackend::Initialized/timeoutSec:{}", c.seconds)).empty());
    }
}

TEST_F(AccountClientTest, AfterAnEnvironmentChangeTheProbeFollowsWhileTheEndpointsKeepTheirRoots) {
    // The empty first argument leaves the dev section as it is; only the whole asset gains a
    // production block, whose root has no route on the back-end.
    WriteVarnokAsset({}, [&](ordered_json& asset) {
        asset["configs"]["production"] = {{"varnok", {{"loginUrl", Origin() + "/moved"}, {"timeOutSec", 2}}}};
    });
    // Has to come before the environment change, or VarnokConfig is not registered when the change
    // is raised and the second probe would not follow it.
    Backend::VarnokConfig::Subscribe();
    auto first = AccountClient::CheckNetwork();
    auto reachable = Await(first);
    EXPECT_EQ(reachable.error, ErrorCode::None);
    EXPECT_EQ(reachable.data, true);
    // Read while dev is still the target. The login after the change must still post under this
    // root.
    EXPECT_EQ(AccountClient::LoginApiRootUrl(), Origin() + "/varnok");

    Backend::ConfigManager::SetTargetEnvironment(Backend::Environment::Production);
    auto probe = AccountClient::CheckNetwork();
    auto moved = Await(probe);
    EXPECT_EQ(moved.error, ErrorCode::None);
    // A root that answers without a route is a finished probe: error None with data false, not an
    // error code.
    EXPECT_EQ(moved.data, false) << "no route under /moved";
    auto login = AccountClient::Login(LoginParam{"u", "p"});
    // The outcome of this login is ignored; only the address it was sent to matters, and that is
    // read from the third request.
    Await(login);
    auto requests = Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].method, "HEAD");
    EXPECT_EQ(requests[0].target, "/varnok");
    EXPECT_EQ(requests[1].method, "HEAD");
    EXPECT_EQ(requests[1].target, "/moved");
    EXPECT_EQ(requests[2].target, "/varnok/auth/Login");
}

TEST_F(AccountClientTest, WithoutASectionTheProbeIsRefusedAndTheEndpointsPostToTheirBarePaths) {
    // The dev block exists but holds no varnok section, so both roots are empty.
    WriteAsset(R"({"TargetEnv":"dev","configs":{"dev":{}}})");
    auto probe = AccountClient::CheckNetwork();
    // The refusal comes at once, without a frame, and data holds false where it might have been
    // left empty.
    ASSERT_TRUE(probe.IsCompleted());
    EXPECT_EQ(probe.Result().error, ErrorCode::InvalidInput);
    EXPECT_EQ(probe.Result().message, "login url is empty");
    EXPECT_EQ(probe.Result().data, false);

    console_.Clear();
    // Unlike the probe, CreateId is not refused: it reports both empty roots, although it uses
    // only the login one, and goes on to fail on the address.
    auto created = AccountClient::CreateId();
    auto result = Await(created);
    EXPECT_TRUE(
        console_.Contains(engine::LogType::Error, "VarnokHelper::Backend.LoginApiRootUrl is null or empty"));
    EXPECT_TRUE(
        console_.Contains(engine::LogType::Error, "VarnokHelper::Backend.SocialApiRootUrl is null or empty"));
    EXPECT_EQ(result.error, ErrorCode::InternalError) << "\"/auth/CreateId\" is no address";
    EXPECT_EQ(AccountClient::RestApi().timeoutSec(), 15.0f);
}

TEST_F(AccountClientTest, EveryFaultKindOnEachLoginEndpointEndsWithAClearOutcome) {
    // A short time-out keeps the two silent kinds brief: at 0.05 seconds a frame, one second
    // passes in 20 frames.
    WriteVarnokAsset([](ordered_json& section) { section["timeOutSec"] = 1; });
    // The endpoint lambdas capture these two by reference, so the values assigned in each round
    // are the ones the next call sends.
    std::string token;
    LoginParam param;
    struct Endpoint {
        const char* path;
        std::function<engine::Task<Result<>>()> call;
    };
    const Endpoint endpoints[] = {
        {"/varnok/auth/CreateId", [&] { return Untyped(AccountClient::CreateId()); }},
        {"/varnok/auth/Login", [&] { return Untyped(AccountClient::Login(param)); }},
        {"/varnok/DeleteId", [&] { return Untyped(AccountClient::DeleteId(token)); }},
    };
    struct Kind {
        const char* name;
        std::function<void(Fault&)> set;
        ErrorCode error;
    };
    // The codes tell three outcomes apart: no usable answer (a bad status, a blank body, a broken
    // or silent connection) is NetworkError, text that does not read as the response record is
    // DeserializeFailed, and a record that reads but reports no success is ServerError. Hence a
    // blank body, "[]" and "{}" each expect a different code.
    const Kind kinds[] = {
        {"status",
         [](Fault& f) {
             f.kind = FaultKind::Status;
             f.status = 503;
         },
         ErrorCode::NetworkError},
        {"blank",
         [](Fault& f) {
             f.kind = FaultKind::Body;
             f.shape = TivraBackend::BodyShape::Blank;
         },
         ErrorCode::NetworkError},
        {"[]",
         [](Fault& f) {
             f.kind = FaultKind::Body;
             f.shape = TivraBackend::BodyShape::EmptyArray;
         },
         ErrorCode::DeserializeFailed},
        {"{}",
         [](Fault& f) {
             f.kind = FaultKind::Body;
             f.shape = TivraBackend::BodyShape::EmptyObject;
         },
         ErrorCode::ServerError},
        {"not JSON",
         [](Fault& f) {
             f.kind = FaultKind::Body;
             f.shape = TivraBackend::BodyShape::NotJson;
         },
         ErrorCode::DeserializeFailed},
        {"garbage",
         [](Fault& f) {
             f.kind = FaultKind::Body;
             f.shape = TivraBackend::BodyShape::Garbage;
         },
         ErrorCode::DeserializeFailed},
        {"truncated",
         [](Fault& f) {
             f.kind = FaultKind::Body;
             f.shape = TivraBackend::BodyShape::TruncatedJson;
         },
         ErrorCode::DeserializeFailed},
        {"wrong types",
         [](Fault& f) {
             // The body is still valid JSON here; one member of the wrong type is enough for
             // DeserializeFailed.
             f.kind = FaultKind::WrongTypes;
             f.members = {{"result", TivraBackend::JsonSwap::Array}};
         },
         ErrorCode::DeserializeFailed},
        {"result word",
         [](Fault& f) {
             // The record reads well, yet the client does not take this word for success.
             f.kind = FaultKind::ResultWord;
             f.result = "SUCCESS";
         },
         ErrorCode::ServerError},
        {"cut",
         [](Fault& f) {
             f.kind = FaultKind::Cut;
             f.cutAfter = 5;
         },
         ErrorCode::NetworkError},
        // Twice: a connection kept from the last request that dies at once is tried again.
        {"reset",
         [](Fault& f) {
             f.kind = FaultKind::Reset;
             f.times = 2;
         },
         ErrorCode::NetworkError},
        {"stall", [](Fault& f) { f.kind = FaultKind::Stall; }, ErrorCode::NetworkError},
        {"drip",
         [](Fault& f) {
             f.kind = FaultKind::Drip;
             f.milliseconds = 400;
         },
         ErrorCode::NetworkError},
    };
    for (const Endpoint& endpoint : endpoints) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(endpoint.path) + " " + kind.name);
            // Must come before Create: in the CreateId rounds a fault left over from the last
            // kind, such as a reset with a repeat unused, would hit the account creation and not
            // the call under test.
            backend_->ClearFaults();
            backend_->ReleaseStalled();
            // A fresh account each time: a deletion that went through under a fault ends the last one.
            auto created = Create();
            ASSERT_EQ(created.error, ErrorCode::None);
            token = *created.data->accessToken;
            param = LoginParam{created.data->userId, created.data->password};
            Fault fault;
            // The fault is added only after Create has gone through, and is tied to one method and
            // path, so it strikes just the endpoint under test.
            fault.method = "POST";
            fault.path = endpoint.path;
            kind.set(fault);
            backend_->AddFault(fault);
            auto call = endpoint.call();
            // Game time runs only where silence is to be measured.
            const bool silent = fault.kind == FaultKind::Stall || fault.kind == FaultKind::Drip;
            // With a delta of 0.0 the time-out cannot run down, so a NetworkError from a status or
            // a cut comes from the answer itself and not from a slow machine.
            Result<> result = Await(call, silent ? 0.05 : 0.0);
            EXPECT_EQ(result.error, kind.error)
                << Backend::ErrorCodeExtensions::Name(result.error) << " " << result.message;
            // A failed call must leave the login state where it was, whichever endpoint failed.
            EXPECT_EQ(VarnokHelper::CurrentState(), Backend::LoginState::TryConnect);
        }
    }
    backend_->ReleaseStalled();
    // The client goes on as before.
    backend_->ClearFaults();
    // A creation and a login on the same client show that the faults left nothing behind that
    // blocks later calls.
    auto again = Create();
    ASSERT_EQ(again.error, ErrorCode::None);
    auto login = AccountClient::Login(LoginParam{again.data->userId, again.data->password});
    EXPECT_EQ(Await(login).error, ErrorCode::None);
}

}  // namespace
}  // namespace account_tests
