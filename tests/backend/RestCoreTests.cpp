// The shared REST core: the header set, and the mapping of every outcome of the local
// back-end and its faults to an error code, a message and the session state.
#include <gtest/gtest.h>

#include "backend/rest/BackendRequestHeader.h"
#include "backend/rest/WendoBackend.h"
#include "tests/backend/AccountTestFixture.h"

namespace account_tests {
namespace {

using Backend::BackendRequestHeader;
using Backend::CreateIdResponse;
using Backend::ErrorCode;
using Backend::LoginState;
using Backend::Result;
using Backend::VarnokHelper;
using Backend::WendoBackend;
using TivraBackend::BodyShape;
using TivraBackend::Fault;
using TivraBackend::FaultKind;

// Joins each field into one "name=value" string in iteration order, so a single vector comparison
// checks names, values, count and order together.
std::vector<std::string> Names(const engine::HttpHeaders& headers) {
    std::vector<std::string> names;
    for (const auto& [name, value] : headers) names.push_back(name + "=" + value);
    return names;
}

// Covers how the token is chosen: a given token with text comes first, then the session's token,
// and with neither there is no Authorization field at all.
TEST_F(AccountTest, TheHeaderSetCarriesTheAccountAndTheGivenOrTheSessionsToken) {
    // userId and sessionToken are what the session holds, while given is the constructor argument.
    // Null and empty are kept apart because both must count as "no token".
    struct Case {
        const char* name;
        std::optional<std::string> userId;
        std::optional<std::string> sessionToken;
        std::optional<std::string> given;
        std::vector<std::string> headers;
    };
    // The userId field is sent even without an account, then with an empty value. An empty given
    // token does not block the fallback: given "" with session "t-session" yields "Bearer
    // t-session".
    const Case cases[] = {
        {"no account, no token",
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {"Content-Type=application/json", "userId="}},
        {"given token",
         "u-1",
         std::nullopt,
         "t-given",
         {"Content-Type=application/json", "userId=u-1", "Authorization=Bearer t-given"}},
        {"session token",
         "u-1",
         "t-session",
         std::nullopt,
         {"Content-Type=application/json", "userId=u-1", "Authorization=Bearer t-session"}},
        {"given wins",
         "u-1",
         "t-session",
         "t-given",
         {"Content-Type=application/json", "userId=u-1", "Authorization=Bearer t-given"}},
        {"empty given falls back",
         "u-1",
         "t-session",
         "",
         {"Content-Type=application/json", "userId=u-1", "Authorization=Bearer t-session"}},
        {"empty session token", std::nullopt, "", "", {"Content-Type=application/json", "userId="}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The session values are static and outlive a row, so both are written on every pass,
        // nullopt included. Otherwise a token from one row would show up in the next.
        VarnokHelper::SetUserId(c.userId);
        VarnokHelper::SetAccessToken(c.sessionToken);
        EXPECT_EQ(Names(BackendRequestHeader(c.given).Headers()), c.headers);
    }
}

TEST_F(AccountTest, HeadersIsACopyAndSetHeaderAndContainsKeyCheckTheirKeys) {
    BackendRequestHeader header;
    // The copy is changed first and the original asked afterwards, which proves that a caller
    // cannot alter the set through what Headers returns.
    engine::HttpHeaders copy = header.Headers();
    copy.Set("X-Extra", "1");
    EXPECT_FALSE(header.ContainsKey("X-Extra"));
    EXPECT_EQ(header.SetHeader("X-Extra", "1"), TivraModule::TivraConstants::Success);
    // userId is already in the set, so this write replaces the value in place. The list below
    // therefore has three fields, with userId still second and X-Extra last.
    EXPECT_EQ(header.SetHeader("userId", "u-2"), TivraModule::TivraConstants::Success);
    EXPECT_EQ(Names(header.Headers()),
              (std::vector<std::string>{"Content-Type=application/json", "userId=u-2", "X-Extra=1"}));
    EXPECT_TRUE(header.ContainsKey("Content-Type"));

    struct Case {
        std::optional<std::string> key;
        std::optional<std::string> value;
        std::int32_t status;
        const char* report;  // error line
    };
    // A missing or empty key is refused with Fail and stores nothing. An empty value is reported
    // on the error log too, yet the field is stored and the status is Success.
    const Case cases[] = {
        {"", "v", TivraModule::TivraConstants::Fail, "SetHeader : key is null or empty"},
        {std::nullopt, "v", TivraModule::TivraConstants::Fail, "SetHeader : key is null or empty"},
        {"X-Empty", "", TivraModule::TivraConstants::Success, "SetHeader : value is null or empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.value_or("(none)"));
        // The first two rows expect the same text, so without clearing here the second could pass
        // on the line written by the first.
        console_.Clear();
        EXPECT_EQ(header.SetHeader(c.key, c.value), c.status);
        EXPECT_TRUE(console_.Contains(engine::LogType::Error, c.report));
    }
    EXPECT_TRUE(header.ContainsKey("X-Empty"));
    // The four are Content-Type, userId, X-Extra and X-Empty. The two refused writes above added
    // nothing.
    EXPECT_EQ(header.Headers().size(), 4u) << "no field without a name";
    // Cleared so that the two lines counted below come from the two ContainsKey calls that follow,
    // one for the empty key and one for the missing key.
    console_.Clear();
    EXPECT_FALSE(header.ContainsKey(""));
    EXPECT_FALSE(header.ContainsKey(std::nullopt));
    EXPECT_EQ(Lines("Varnok :: BackendRequestHeader :: ContainsKey : key is null or empty").size(), 2u);
}

class RestCoreTest : public AccountTest {
  protected:
    // Sends a CreateId request without a body and pumps it to its end while the local back-end
    // object is still in scope. With the default delta of 0.0 no game time passes, so a slow
    // answer cannot turn into a timeout.
    Result<CreateIdResponse> CreateId(double delta = 0.0, std::optional<std::string> token = std::nullopt) {
        WendoBackend rest("Test", 1.0f);
        auto call = rest.CallRestApi<CreateIdResponse>(backend_->Url("/varnok/auth/CreateId"),
                                                       std::optional<std::string>(), token);
        return Await(call, delta);
    }
    // Builds a fault bound to the one route that CreateId calls, so other routes keep their normal
    // answers. The caller may still change the kind and fill in the details before adding it.
    Fault OnCreate(FaultKind kind) {
        Fault fault;
        fault.method = "POST";
        fault.path = "/varnok/auth/CreateId";
        fault.kind = kind;
        return fault;
    }
};

TEST_F(RestCoreTest, TheBackEndReceivesTheHeaderSetAndNoBodyForAnEmptyRequest) {
    VarnokHelper::SetUserId("u-9");
    VarnokHelper::SetAccessToken("t-9");
    // No token is handed over, so the Bearer value checked below has to come from the session.
    auto result = CreateId();
    EXPECT_EQ(result.error, ErrorCode::None);
    // Fatal on purpose, because the next line reads element 0 and would be out of bounds on an
    // empty list. It also shows that one call sends one request.
    ASSERT_EQ(Requests().size(), 1u);
    const auto sent = Requests()[0];
    EXPECT_EQ(sent.body, "");
    // The back-end keeps the fields by name; their order is the set's (tested above).
    EXPECT_EQ(HeaderOf(sent, "Content-Type"), "application/json");
    EXPECT_EQ(HeaderOf(sent, "userId"), "u-9");
    EXPECT_EQ(HeaderOf(sent, "Authorization"), "Bearer t-9");
    // The prefix "Test" is the name given to the WendoBackend constructor in CreateId, so changing
    // it there breaks these log checks.
    EXPECT_TRUE(Lines("Test::CallRestApi::Called/url:" + backend_->Url("/varnok/auth/CreateId")).size() ==
                1u);
    EXPECT_TRUE(Lines("Test::CallRestApi::Respond/url:").size() == 1u);
}

// One row is a fault to inject and everything the caller can observe afterwards: code, message,
// data, session state and, where given, a log line.
struct MappingCase {
    const char* name;
    std::function<void(Fault&)> fault;  // none: the route's own answer
    ErrorCode error;
    std::string message;  // "*": any non-empty text
    // True expects the state SessionExpired after the call. False expects the state to stay
    // Connected, which is checked for failing rows as well.
    bool expired = false;
    // Independent of the error: a record that parses is handed over even when it reports a
    // failure, so ServerError rows expect data while DeserializeFailed rows expect none.
    bool data = false;
    const char* logged = nullptr;  // a line that must be written
};

TEST_F(RestCoreTest, EveryOutcomeMapsToItsCodeAndMessage) {
    // Returns a function that turns a fault into a fixed HTTP answer. The inner lambda captures by
    // value because it runs long after these parameters are gone; references would dangle.
    auto status = [](int code, std::string body, std::string type = "text/plain") {
        return [=](Fault& f) {
            f.kind = FaultKind::Status;
            f.status = code;
            f.body = body;
            f.contentType = type;
        };
    };
    auto shape = [](BodyShape s) {
        return [=](Fault& f) {
            f.kind = FaultKind::Body;
            f.shape = s;
        };
    };
    // What this text means depends on where it stands. In a 200 answer, as the whole body or as
    // the reason of a failure, it ends the session. Under a 401 it is a plain network error, and
    // inside the userId of a success it is mere data.
    const std::string expiry = "Invalid authentication credentials";
    // The rows also fix the order of the checks. A 500 with body "boom" reports the status line as
    // its message and leaves the body to the log. "[]" cannot be read as a record, whereas "{}"
    // can, so the latter has data but lacks a success word and becomes ServerError with an empty
    // message.
    const MappingCase cases[] = {
        {"success", nullptr, ErrorCode::None, "", false, true},
        {"transport error text", status(500, "boom"), ErrorCode::NetworkError,
         "HTTP/1.1 500 Internal Server Error", false, false,
         "Test::CallRestApi::NetworkError/error:HTTP/1.1 500 Internal Server Error/resultStr:boom"},
        {"401 with the expiry text", status(401, R"({"result":"failure","reason":")" + expiry + "\"}"),
         ErrorCode::NetworkError, "HTTP/1.1 401 Unauthorized"},
        {"empty 200 body", shape(BodyShape::Blank), ErrorCode::NetworkError, "result is empty", false, false,
         "Test::CallRestApi::NetworkError/error:result is empty"},
        {"plain expiry text", status(200, expiry), ErrorCode::SessionExpired, "session expired", true, false,
         "Test::CallRestApi::SessionExpired/error:session expired"},
        {"expiry in a failure record", status(200, R"({"result":"failure","reason":")" + expiry + "\"}"),
         ErrorCode::SessionExpired, "session expired", true},
        {"expiry quoted by a success",
         status(200, R"({"result":"success","reason":"","userId":")" + expiry + "\"}"), ErrorCode::None, "",
         false, true},
        {"[]", shape(BodyShape::EmptyArray), ErrorCode::DeserializeFailed, "*", false, false,
         "Test::CallRestApi::DeserializeFailed/error:"},
        {"{}", shape(BodyShape::EmptyObject), ErrorCode::ServerError, "", false, true},
        {"not JSON", shape(BodyShape::NotJson), ErrorCode::DeserializeFailed, "json is invalid"},
        {"garbage", shape(BodyShape::Garbage), ErrorCode::DeserializeFailed, "json is invalid"},
        {"truncated", shape(BodyShape::TruncatedJson), ErrorCode::DeserializeFailed, "json is invalid"},
        {"Success",
         [](Fault& f) {
             // The result word is compared with its letter case: "Success" is not "success", so
             // the answer counts as a failure and its reason becomes the message.
             f.kind = FaultKind::ResultWord;
             f.result = "Success";
             f.reason = "letter case";
         },
         ErrorCode::ServerError, "letter case", false, true},
        {"no result",
         [](Fault& f) {
             // A record without the result word still parses, so data is present, but it is
             // treated as a failure. There is no reason to report, hence the empty message.
             f.kind = FaultKind::ResultWord;
             f.result = std::nullopt;
         },
         ErrorCode::ServerError, "", false, true},
        {"wrong member type",
         [](Fault& f) {
             // The answer is valid JSON here, but userId arrives as a number where text is
             // expected. That gives DeserializeFailed rather than a result with a missing id.
             f.kind = FaultKind::WrongTypes;
             f.members = {{"userId", TivraBackend::JsonSwap::Number}};
         },
         ErrorCode::DeserializeFailed, "*"},
        {"stalled", [](Fault& f) { f.kind = FaultKind::Stall; }, ErrorCode::NetworkError, "timeout"},
        {"dripping",
         [](Fault& f) {
             f.kind = FaultKind::Drip;
             f.milliseconds = 400;
         },
         ErrorCode::NetworkError, "timeout"},
        {"delayed",
         [](Fault& f) {
             // An answer that is merely late must still succeed. This row runs with a game-time
             // step of 0.0, so the wait of 150 milliseconds is not counted as silence.
             f.kind = FaultKind::Delay;
             f.milliseconds = 150;
         },
         ErrorCode::None, "", false, true},
        {"cut", [](Fault& f) { f.kind = FaultKind::Cut; }, ErrorCode::NetworkError, "*"},
        {"reset",
         [](Fault& f) {
             f.kind = FaultKind::Reset;
             f.times = 2;
         },
         ErrorCode::NetworkError, "*"},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An expiry row leaves the state at SessionExpired, so each row starts from a reset.
        // Connected is set after it, as the reset would overwrite it, and gives the check below a
        // state that an unwanted change would disturb.
        VarnokHelper::ResetForTests();
        VarnokHelper::SetCurrentState(LoginState::Connected);
        // Faults and held connections of the row before must be gone, or they could answer this
        // row's request instead of its own fault.
        backend_->ClearFaults();
        backend_->ReleaseStalled();
        if (c.fault) {
            // Status is only a starting value; each row's function sets the kind it needs.
            Fault fault = OnCreate(FaultKind::Status);
            c.fault(fault);
            backend_->AddFault(fault);
        }
        console_.Clear();
        // Game time runs only where silence is to be measured.
        auto result = CreateId(c.message == "timeout" ? 0.05 : 0.0);
        EXPECT_EQ(result.error, c.error)
            << Backend::ErrorCodeExtensions::Name(result.error) << " " << result.message;
        // "*" is for texts this table does not pin down, such as those of a broken connection.
        // They only have to say something.
        if (c.message == "*") {
            EXPECT_FALSE(result.message.empty());
        } else {
            EXPECT_EQ(result.message, c.message);
        }
        EXPECT_EQ(result.data.has_value(), c.data);
        EXPECT_EQ(VarnokHelper::CurrentState(),
                  c.expired ? LoginState::SessionExpired : LoginState::Connected);
        if (c.logged != nullptr) {
            EXPECT_FALSE(Lines(c.logged).empty()) << c.logged;
        }
        if (c.error == ErrorCode::DeserializeFailed && c.message == "*") {
            EXPECT_TRUE(console_.Contains(engine::LogType::Error, "CallRestApi::DeserializeFailed/error:"));
        }
    }
    // The loop releases stalled requests only at the start of a row, so whatever the last rows
    // hold is released here.
    backend_->ReleaseStalled();
}

TEST_F(RestCoreTest, A401ExpiryAnswerOfTheBackEndIsANetworkErrorAndA200OneEndsTheSession) {
    VarnokHelper::SetCurrentState(LoginState::Connected);
    WendoBackend rest("Test", 5.0f);
    // Here the back-end's own answer to an unknown token is used instead of an injected fault. The
    // same refusal is sent first with 401 and then with 200, and only the second may touch the
    // session.
    services_->SetExpiryStatus(401);
    auto refused = rest.CallRestApi<Backend::DeleteIdResponse>(
        backend_->Url("/varnok/DeleteId"), std::optional<std::string>(""), "unknown-token");
    auto first = Await(refused);
    EXPECT_EQ(first.error, ErrorCode::NetworkError);
    EXPECT_EQ(first.message, "HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(VarnokHelper::CurrentState(), LoginState::Connected);

    services_->SetExpiryStatus(200);
    int raised = 0;
    // Added after the 401 call, so the count of 1 belongs to the second call alone.
    VarnokHelper::OnSessionExpired().Add([&] { ++raised; });
    auto expired = rest.CallRestApi<Backend::DeleteIdResponse>(
        backend_->Url("/varnok/DeleteId"), std::optional<std::string>(""), "unknown-token");
    auto second = Await(expired);
    EXPECT_EQ(second.error, ErrorCode::SessionExpired);
    EXPECT_EQ(second.message, "session expired");
    EXPECT_EQ(VarnokHelper::CurrentState(), LoginState::SessionExpired);
    EXPECT_EQ(raised, 1);
}

TEST_F(RestCoreTest, AStoppedRequestAndABadAddressAreInternalErrors) {
    // The stall keeps the request open, so it is certain to be still running when it is stopped.
    Fault stall = OnCreate(FaultKind::Stall);
    backend_->AddFault(stall);
    WendoBackend rest("Test", 30.0f);
    auto call = rest.CallRestApi<CreateIdResponse>(backend_->Url("/varnok/auth/CreateId"),
                                                   std::optional<std::string>(), std::nullopt);
    // The request is not in the running list at once, so frames are pumped until it appears. The
    // assertion is fatal because element 0 is read next.
    ASSERT_TRUE(testing_support::NetworkFramesUntil(
        pump_, [] { return !TivraModule::Network::WebRequestHelper::RunningRequests().empty(); }));
    TivraModule::Network::WebRequestHelper::StopRequest(
        TivraModule::Network::WebRequestHelper::RunningRequests()[0]);
    auto stopped = Await(call);
    // Stopping a request is told apart from a failing network: the code is InternalError, the
    // message "Canceled", and the log has an Exception line instead of a NetworkError line.
    EXPECT_EQ(stopped.error, ErrorCode::InternalError);
    EXPECT_EQ(stopped.message, "Canceled");
    EXPECT_FALSE(Lines("Test::CallRestApi::Exception/error:Canceled").empty());
    backend_->ReleaseStalled();

    // A malformed address must come back as a result too, so callers need no exception handling
    // around the call. The wording of the message is left open.
    auto bad =
        rest.CallRestApi<CreateIdResponse>("no address at all", std::optional<std::string>(), std::nullopt);
    auto malformed = Await(bad);
    EXPECT_EQ(malformed.error, ErrorCode::InternalError);
    EXPECT_FALSE(malformed.message.empty());
}

TEST_F(RestCoreTest, ResultsConvertAndChangeType) {
    Result<int> typed(ErrorCode::ServerError, "no", 3);
    // Converting to the untyped result keeps code and message but drops the data. The value 3 is
    // lost for good, so converting back to Result<int> yields no data.
    Result<> untyped = typed;
    EXPECT_EQ(untyped.error, ErrorCode::ServerError);
    EXPECT_EQ(untyped.message, "no");
    Result<int> back(untyped);
    EXPECT_FALSE(back.data.has_value());
    // Code and message are carried over and only the data is replaced, so a failure stays a
    // failure after the change of type.
    Result<std::string> changed = typed.ChangeType<std::string>("text");
    EXPECT_EQ(changed.error, ErrorCode::ServerError);
    EXPECT_EQ(changed.data, "text");
    // A result built from a value alone is a success: code None, an empty message and the value as
    // data.
    auto [error, message, data] = Result<int>(7).Deconstruct();
    EXPECT_EQ(error, ErrorCode::None);
    EXPECT_EQ(message, "");
    EXPECT_EQ(data, 7);
    EXPECT_FALSE(Result<int>(7).HasError());
    EXPECT_TRUE(back.HasError());
}

}  // namespace
}  // namespace account_tests
