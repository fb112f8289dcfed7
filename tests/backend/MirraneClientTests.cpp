// The cloud-save client against the local back-end: the form encoder, the two body forms,
// the header set as the service receives it, the answer check and its order, the reason
// mapping, the section, the cross-app routine's differences, and every fault kind.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "backend/mirrane/AnswerCheck.h"
#include "backend/mirrane/MirraneRecords.h"
#include "backend/mirrane/ObjectExt.h"
#include "backend/rest/BackendRequestHeader.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/network/GZipCompressor.h"
#include "tests/backend/MirraneTestFixture.h"
#include "tests/support/http/RawSocketServer.h"

namespace mirrane_tests {
namespace {

using account_tests::HeaderOf;
using Backend::LoginState;
using Backend::VarnokHelper;
using nlohmann::ordered_json;
using TivraBackend::BodyShape;
using TivraBackend::Fault;
using TivraBackend::FaultKind;
using namespace TivraPlatform::Mirrane;
using Client = TivraPlatform::Mirrane::Backend;
using Handler = Client::BackendHeaderHandler;

// The text that marks an expired session. The tests place it in bodies with different statuses to
// see when the check reacts to it.
const std::string kExpiry = "Invalid authentication credentials";

// Builds a map of cloud items from literals. The encoder writes them in the order given here,
// which the expected forms rely on: Stage@2 comes before Coins.
WireMap Items(std::initializer_list<std::pair<const char*, const char*>> entries) {
    WireMap map;
    for (const auto& [key, value] : entries) map.emplace(key, value);
    return map;
}

// A map member becomes one field per item, as in maps[Coins@0]. Names, brackets and @ stay as they
// are and only values are escaped, so {"v":1} turns into %7b%22v%22%3a1%7d.
TEST(MirraneFormTest, RecordsEncodeAsTheServiceReadsThem) {
    UpdateDataParam update{"d1", Items({{"Coins@0", R"({"v":1})"}})};
    EXPECT_EQ(ObjectExt::ToUriString(update), "deviceId=d1&maps[Coins@0]=%7b%22v%22%3a1%7d");

    ReplaceDataIfNotEqualParam replace{"d1", "s 1", Items({{"Stage@2", "[1,2]"}, {"Coins", "{}"}})};
    EXPECT_EQ(ObjectExt::ToUriString(replace),
              "deviceId=d1&lastUpdatedAt=s+1&clientData[Stage@2]=%5b1%2c2%5d&clientData[Coins]=%7b%7d");
    replace.lastUpdatedAt.reset();
    EXPECT_EQ(ObjectExt::ToUriString(replace),
              "deviceId=d1&clientData[Stage@2]=%5b1%2c2%5d&clientData[Coins]=%7b%7d")
        << "a member that is nothing is left out";

    // An empty map adds no field at all, not even an empty one.
    UpdateDataParam emptyMap{"d1", WireMap()};
    EXPECT_EQ(ObjectExt::ToUriString(emptyMap), "deviceId=d1");
    EXPECT_EQ(ObjectExt::ToUriString(UpdateDataParam{}), "") << "a record of nothing is an empty form";
    // No record gives nothing, while an empty record gives an empty text. The client depends on
    // the difference: it sends the one and refuses the other.
    EXPECT_EQ(ObjectExt::ToUriString(std::optional<UpdateDataParam>()), std::nullopt);
    EXPECT_EQ(ObjectExt::ToUriStrings(std::optional<UpdateDataParam>()), std::nullopt);

    struct Case {
        const char* json;
        const char* form;
    };
    // Nesting becomes brackets and list positions become numbers from 0. Nulls, empty objects and
    // empty lists leave no trace, so the third tree shrinks to k=v. Booleans are written with a
    // capital letter.
    const Case trees[] = {
        {R"({"a":{"b":{"c":"x"}}})", "a[b][c]=x"},
        {R"({"list":[{"x":1},{"x":2}]})", "list[0][x]=1&list[1][x]=2"},
        {R"({"n":null,"o":{},"l":[],"k":"v","m":{"e":{}}})", "k=v"},
        {R"({"i":-7,"f":1.5,"t":true,"z":false})", "i=-7&f=1.5&t=True&z=False"},
    };
    for (const Case& c : trees) {
        SCOPED_TRACE(c.json);
        ordered_json tree = ordered_json::parse(c.json);
        EXPECT_EQ(ObjectExt::ToUriString(&tree), c.form);
    }
}

// Builds the expected text by its own rule instead of repeating the encoder: letters, digits and a
// few marks stay, a space becomes a plus, and all other bytes become lower-case hex.
TEST(MirraneFormTest, ValuesAreEscapedByteByByte) {
    std::string every;
    // Appending to a std::string keeps the zero byte as ordinary content, so it is tested like the
    // rest.
    for (int byte = 0; byte < 256; ++byte) every.push_back(static_cast<char>(byte));
    std::string expected;
    const std::string kept = "()*-._~";
    for (int byte = 0; byte < 256; ++byte) {
        // Plain ranges keep the rule to ASCII. The loop counts in int, so bytes from 128 up do not
        // turn negative in these comparisons.
        bool alnum =
            (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
        if (alnum || kept.find(static_cast<char>(byte)) != std::string::npos) {
            expected.push_back(static_cast<char>(byte));
        } else if (byte == ' ') {
            expected.push_back('+');
        } else {
            // Room for the percent sign, two digits and the closing zero; a byte never needs more
            // than two digits. The comma, 0x2c, gives %2c.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02x", byte);
            expected += hex;
        }
    }
    EXPECT_EQ(ObjectExt::Escape(every), expected);
    // A character of several bytes is escaped one byte at a time, so the first one here, three
    // bytes long, gives three escapes.
    EXPECT_EQ(ObjectExt::Escape("\xea\xb0\x80 \xc3\xa9"), "%ea%b0%80+%c3%a9") << "UTF-8 of a non-ASCII text";
    EXPECT_EQ(ObjectExt::Escape("a,b:c\"d"), "a%2cb%3ac%22d");
}

// Names are written unescaped, so one with a separator, a bracket, a dot, a space or a non-ASCII
// byte cannot be allowed. An empty name is refused too.
TEST(MirraneFormTest, NamesThatWouldBreakTheFormAreRefused) {
    for (const char* key : {"a&b", "a=b", "a[b", "a.b", "a b", "", "\xc3\xa9"}) {
        SCOPED_TRACE(key);
        // The first item is good on purpose: one bad name refuses the whole record instead of
        // being dropped from it.
        UpdateDataParam param{"d1", Items({{"ok@1", "1"}, {key, "2"}})};
        EXPECT_EQ(ObjectExt::ToUriString(param), std::nullopt);
        EXPECT_EQ(ObjectExt::ToUriStrings(param), std::nullopt);
    }
    EXPECT_TRUE(ObjectExt::IsCleanName("Stage_x-1@20"));

    // The nested member flattens to a[b], which is also the literal name of the second one.
    ordered_json same = ordered_json::parse(R"({"a":{"b":"1"},"a[b]":"2"})");
    EXPECT_EQ(ObjectExt::ToKeyValue(&same), std::nullopt) << "a repeated name gives nothing";
    // The pairs hold the plain values, so "x y" keeps its space; escaping belongs to the text
    // form. The comparison below covers their order as well.
    ordered_json plain = ordered_json::parse(R"({"a":{"b":"x y"},"c":[3]})");
    auto values = ObjectExt::ToKeyValue(&plain);
    ASSERT_TRUE(values);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>(values->begin(), values->end())),
              (std::vector<std::pair<std::string, std::string>>{{"a[b]", "x y"}, {"c[0]", "3"}}));
}

TEST(MirraneRecordsTest, ReasonsMapByExactTextAndRecordsPrintTheirForms) {
    struct Case {
        std::optional<std::string> reason;
        UploadFailReason mapped;
    };
    // The match is on the exact text, including spelling, case and spaces. "Error occured in
    // update server data " maps only with its trailing space, and without it the reason is
    // Unknown. The spelling must not be tidied up.
    const Case cases[] = {
        {"Unauthorized device", UploadFailReason::SessionExpired},
        {"Error occured in update server data ", UploadFailReason::ServerUpdateFail},
        {"Invalid input", UploadFailReason::NeedUpdateClient},
        {"Error occured in update data", UploadFailReason::NeedHelpContact},
        {"Error occured in update server data", UploadFailReason::Unknown},
        {"unauthorized device", UploadFailReason::Unknown},
        {"", UploadFailReason::Unknown},
        {std::nullopt, UploadFailReason::Unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason.value_or("(none)"));
        EXPECT_EQ(Constants::ReasonStrToUploadFailReason(c.reason), c.mapped);
    }
    // The last two members do not appear in the printed form. A missing reason prints as an empty
    // one, as the last check shows.
    LoadDataResult load{"success", "", true, "s1", std::nullopt, std::nullopt};
    EXPECT_EQ(load.ToString(), "result:success|reason:|isEqual:True|lastUpdatedAt:s1");
    EXPECT_EQ(ReplaceDataIfNotEqualResult({"failure", "r", "s2"}).ToString(),
              "result:failure|reason:r|lastUpdatedAt:s2");
    EXPECT_EQ(UpdateDeviceIdResult({"success", std::nullopt}).ToString(), "result:success|reason:");
}

// Fixture with a cloud section and a logged-in account, so each test starts connected with u-1 and
// t-1.
class MirraneClientTest : public MirraneTest {
  protected:
    void SetUp() override {
        MirraneTest::SetUp();
        // Written before any request is made, because the client keeps the first address it reads.
        WriteCloudAsset();
        LogIn();
    }
    std::string Path(const std::string& endpoint) const { return "/mirrane" + endpoint; }
    // For tests that expect a single request. It uses EXPECT because ASSERT cannot be used in a
    // function that returns a value, and it returns an empty record instead of calling back() on
    // an empty list.
    TivraBackend::RecordedRequest OnlyRequest() {
        auto requests = Requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? TivraBackend::RecordedRequest{} : requests.back();
    }
    // Unpacks with the system's gunzip instead of the project's own compressor, so a mistake
    // shared by both of its directions would still show.
    std::string Gunzip(const std::string& bytes) {
        auto file = folder_.root() / "body.gz";
        {
            // The inner scope closes the file, and so writes it out, before gunzip opens it.
            std::ofstream out(file, std::ios::binary);
            out << bytes;
        }
        std::string command = "gunzip -c '" + file.string() + "'";
        std::string text;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t read = 0;
            while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, read);
            // The exit status must be 0 as well: gunzip may print part of a damaged body before it
            // reports the damage.
            EXPECT_EQ(pclose(pipe), 0);
        }
        return text;
    }
    // Aims a fault at a POST to one endpoint. The caller still chooses its kind.
    Fault On(const std::string& endpoint) {
        Fault fault;
        fault.method = "POST";
        fault.path = Path(endpoint);
        return fault;
    }
};

// Uses a raw socket server because the local back-end records bodies already inflated and so
// cannot show the bytes that were sent.
TEST_F(MirraneClientTest, AGzipBodyDecodesWithTheStockGunzip) {
    const std::string answer = R"({"result":"success","reason":"","lastUpdatedAt":"s1"})";
    testing_support::RawSocketServer raw(testing_support::RawSocketServer::Answer(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
        std::to_string(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer));
    // Rewrites the section before the first request of this test; after one, the client would no
    // longer take a new address.
    WriteCloudAsset([&](ordered_json& section) { section["url"] = raw.Url("/mirrane"); });
    UpdateDataParam param{"d1", Items({{"Coins@0", R"({"v":1})"}, {"Stage@3", "a b"}})};
    auto updating = Client::UpdateData("t-1", param);
    auto updated = Await(updating);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->lastUpdatedAt, "s1");
    ASSERT_EQ(raw.Requests().size(), 1u);
    std::string request = raw.Requests()[0];
    std::size_t head = request.find("\r\n\r\n");
    // Has to stop the test: npos plus 4 wraps round to 3, and the lines below would then unpack
    // from the middle of the request line.
    ASSERT_NE(head, std::string::npos);
    EXPECT_EQ(Gunzip(request.substr(head + 4)),
              "deviceId=d1&maps[Coins@0]=%7b%22v%22%3a1%7d&maps[Stage@3]=a+b");
    raw.Stop();
}

TEST_F(MirraneClientTest, UploadsGoAsGzipFormsAndTheRestAsJson) {
    // Walks through five endpoints in one session, where later steps rely on what earlier ones
    // stored. The uploads go as compressed forms, the other three as JSON.
    auto replacing = Client::ReplaceDataIfNotEqual(
        "t-1", ReplaceDataIfNotEqualParam{"d1", "NONE", Items({{"Coins@0", R"({"v":1})"}})});
    auto replaced = Await(replacing);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->result, "success");
    auto sent = OnlyRequest();
    // The back-end records the body it inflated.
    EXPECT_EQ(sent.body, "deviceId=d1&lastUpdatedAt=NONE&clientData[Coins@0]=%7b%22v%22%3a1%7d");
    EXPECT_EQ(HeaderOf(sent, "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(HeaderOf(sent, "Content-Encoding"), "gzip");
    EXPECT_EQ(HeaderOf(sent, "userId"), "u-1");
    EXPECT_EQ(HeaderOf(sent, "Authorization"), "Bearer t-1");
    EXPECT_FALSE(Lines("Mirrane :: Backend :: ReplaceDataIfNotEqual : deviceId=d1&").empty());

    // OnlyRequest wants exactly one record, so the list is emptied before each further call.
    backend_->ClearRequests();
    auto updating = Client::UpdateData("t-1", UpdateDataParam{"d1", Items({{"Coins@0", "{\"v\":2}"}})});
    auto updated = Await(updating);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->result, "success");
    EXPECT_EQ(OnlyRequest().body, "deviceId=d1&maps[Coins@0]=%7b%22v%22%3a2%7d");

    backend_->ClearRequests();
    // The missing time goes out as null in JSON, whereas the form encoder leaves such a member
    // out.
    auto loading = Client::LoadData("t-1", LoadDataParam{"d1", std::nullopt});
    auto loaded = Await(loading);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->result, "success");
    ASSERT_TRUE(loaded->serverData);
    // The value is the one UpdateData sent, which replaced the 1 stored by the first upload.
    EXPECT_EQ(loaded->serverData->at("Coins@0"), "{\"v\":2}");
    sent = OnlyRequest();
    EXPECT_EQ(sent.body, R"({"deviceId":"d1","lastUpdatedAt":null})");
    EXPECT_EQ(HeaderOf(sent, "Content-Type"), "application/json");
    // Starts as true, so the check passes only if HeaderOf really reports the header as absent.
    bool encoded = true;
    HeaderOf(sent, "Content-Encoding", &encoded);
    EXPECT_FALSE(encoded);

    backend_->ClearRequests();
    // Sends back the time just received and a key count of 1, matching the single stored item, so
    // the service answers that both sides are equal.
    auto asking =
        Client::LoadDataIfNotEqual("u-1", "t-1", LoadDataIfNotEqualParam{"d1", loaded->lastUpdatedAt, 1});
    auto asked = Await(asking);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->result, "success");
    EXPECT_TRUE(asked->isEqual);
    EXPECT_EQ(OnlyRequest().body,
              R"({"deviceId":"d1","lastUpdatedAt":")" + *loaded->lastUpdatedAt + R"(","keyCounts":1})");

    backend_->ClearRequests();
    auto registering = Client::UpdateDeviceId("t-1", UpdateDeviceIdParam{"d2"});
    auto registered = Await(registering);
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->result, "success");
    EXPECT_EQ(OnlyRequest().body, R"({"deviceId":"d2"})");
}

TEST_F(MirraneClientTest, AnEmptyFormGoesWithoutABodyAndARefusedNameIsNotSent) {
    // An empty form is not an error for the client. The request goes out with its gzip header and
    // no body, and it is the service that refuses it.
    auto empty = Client::UpdateData("t-1", UpdateDataParam{});
    auto answered = Await(empty);
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->reason, "Invalid input") << "the service refuses a form without a device";
    auto sent = OnlyRequest();
    EXPECT_EQ(sent.body, "");
    EXPECT_EQ(HeaderOf(sent, "Content-Encoding"), "gzip");

    backend_->ClearRequests();
    console_.Clear();
    // The first name would, if written as it is, start a second deviceId field inside the form.
    // Both uploads must refuse it before anything is sent; two names through two calls give the
    // four lines counted below.
    for (const char* key : {"Coins&deviceId=other", "a=b"}) {
        auto injected = Client::UpdateData("t-1", UpdateDataParam{"d1", Items({{key, "1"}})});
        EXPECT_FALSE(Await(injected));
        auto replacing =
            Client::ReplaceDataIfNotEqual("t-1", ReplaceDataIfNotEqualParam{"d1", "s", Items({{key, "1"}})});
        EXPECT_FALSE(Await(replacing));
    }
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(Lines("the record does not make a form; nothing is sent").size(), 4u);
    EXPECT_TRUE(console_.Contains(engine::LogType::Error,
                                  "a member name does not make a form name : Coins&deviceId=other"));
}

TEST_F(MirraneClientTest, TheHeaderSetCarriesTheGivenOrTheSessionsTokenAndTheGivenUserId) {
    // The back-end wants "userId" to name the token's account: another id is refused as an
    // expired session.
    auto asking = Client::LoadDataIfNotEqual("u-other", "t-1", LoadDataIfNotEqualParam{"d1", "NONE", 0});
    EXPECT_FALSE(Await(asking));
    EXPECT_EQ(HeaderOf(OnlyRequest(), "userId"), "u-other");
    // The refusal ends the session for the whole client, not just for this call.
    EXPECT_EQ(VarnokHelper::CurrentState(), LoginState::SessionExpired);
    EXPECT_FALSE(Lines("Session Expired !!").empty());
    EXPECT_FALSE(Lines("Mirrane :: Backend :: SetUserId : u-other").empty());

    struct Case {
        const char* name;
        std::optional<std::string> sessionToken;
        std::optional<std::string> given;
        std::optional<std::string> authorization;  // none: absent
    };
    // A given token wins over the session's. An empty one counts as not given and falls back to
    // the session's. With neither, the header is left out altogether instead of being sent empty.
    const Case cases[] = {
        {"given", "t-1", "t-given", "Bearer t-given"},
        {"session's", "t-1", "", "Bearer t-1"},
        {"none", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend_->ClearRequests();
        console_.Clear();
        VarnokHelper::SetAccessToken(c.sessionToken);
        auto registering = Client::UpdateDeviceId(c.given, UpdateDeviceIdParam{"d1"});
        // The result is ignored, since only the headers that arrived matter here.
        Await(registering);
        bool present = false;
        std::string value = HeaderOf(OnlyRequest(), "Authorization", &present);
        EXPECT_EQ(present, c.authorization.has_value());
        EXPECT_EQ(value, c.authorization.value_or(""));
        EXPECT_EQ(Lines("Backend.UpdateDeviceId accessToken instance is null or empty").size(),
                  c.given && !c.given->empty() ? 0u : 1u)
            << "the check only logs; the request went out";
    }

    // Built directly to look at what a request cannot show. The user id is there without any
    // SetUserId call.
    Handler handler(Client::ApiRequestType::Json, "t");
    EXPECT_TRUE(handler.HasUserId());
    EXPECT_FALSE(handler.UseGzip());
    console_.Clear();
    // An empty id is reported as an error and still replaces the old one, as the header read below
    // shows.
    handler.SetUserId("");
    EXPECT_TRUE(console_.Contains(engine::LogType::Error,
                                  "Mirrane :: Backend :: SetUserId : userId is null or empty"));
    EXPECT_EQ(handler.Headers().Get("userId"), "");
    EXPECT_TRUE(Handler(Client::ApiRequestType::Gzip, "t").UseGzip());
    // A request type that is neither Json nor Gzip is refused when the handler is built, before
    // any header is used.
    EXPECT_THROW(Handler(static_cast<Client::ApiRequestType>(2), "t"),
                 TivraModule::ArgumentOutOfRangeException);
}

// One answer to LoadData with what must follow. `record` says whether the caller gets a result,
// `expired` whether the session ends, and `fault` fills in a fault that is already aimed at the
// endpoint.
struct CheckCase {
    const char* name;
    std::function<void(Fault&)> fault;
    bool record;
    bool expired;
    const char* line;              // a line that must be written; null: none asked for
    const char* absent = nullptr;  // a line that must not be written
};

// The order is expired session, transport error, blank text, then parsing. The 500 that carries
// the expiry text shows it: the session ends and no error.text line is written. A successful
// answer that merely quotes the text in its data is left alone.
TEST_F(MirraneClientTest, TheAnswerCheckTakesTheFirstMatch) {
    auto status = [](int code, std::string body) {
        // Captures by value, because the status and the body are parameters that are gone by the
        // time the case runs.
        return [=](Fault& f) {
            f.kind = FaultKind::Status;
            f.status = code;
            f.body = body;
        };
    };
    auto shape = [](BodyShape s) {
        return [=](Fault& f) {
            f.kind = FaultKind::Body;
            f.shape = s;
        };
    };
    const std::string address = backend_->Url("/mirrane/LoadData");
    const std::string deserialize = address + "::fail deserialize : ";
    // An empty list fails to deserialize with a line, whereas a text that is not JSON yields
    // nothing without that line. The last case shows that the result word is not judged here:
    // "failure" still gives a record.
    const CheckCase cases[] = {
        {"expiry text, 200", status(200, kExpiry), false, true, "Session Expired !!"},
        {"expiry text, 500", status(500, R"({"result":"failure","reason":")" + kExpiry + "\"}"), false, true,
         "Session Expired !!", "error.text"},
        {"401 of the back-end", status(401, R"({"result":"failure","reason":")" + kExpiry + "\"}"), false,
         true, "Session Expired !!"},
        {"success quoting it",
         status(200, R"({"result":"success","reason":"","serverData":{"Note":")" + kExpiry + "\"}}"), true,
         false, nullptr, "Session Expired !!"},
        {"transport error", status(500, "boom"), false, false,
         "Mirrane :: Backend :: error.text : HTTP/1.1 500 Internal Server Error"},
        {"blank", shape(BodyShape::Blank), false, false,
         "Mirrane :: Backend :: resultStr is null or white space"},
        {"white space", status(200, " \n\t "), false, false,
         "Mirrane :: Backend :: resultStr is null or white space"},
        {"not JSON", shape(BodyShape::NotJson), false, false, nullptr, "::fail deserialize : "},
        {"array", shape(BodyShape::EmptyArray), false, false, "::fail deserialize : "},
        {"wrong member type",
         [](Fault& f) {
             // Puts a text where the record has a boolean, so the JSON is valid but does not fit.
             f.kind = FaultKind::WrongTypes;
             f.members = {{"isEqual", TivraBackend::JsonSwap::Text}};
         },
         false, false, "::fail deserialize : "},
        {"any result word",
         [](Fault& f) {
             f.kind = FaultKind::ResultWord;
             f.result = "failure";
             f.reason = "whatever";
         },
         true, false, nullptr},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases may have ended the session, so state and token are set again and the
        // outcome depends on this case alone.
        VarnokHelper::SetCurrentState(LoginState::Connected);
        VarnokHelper::SetAccessToken("t-1");
        backend_->ClearFaults();
        Fault fault = On("/LoadData");
        c.fault(fault);
        backend_->AddFault(fault);
        console_.Clear();
        auto loading = Client::LoadData("t-1", LoadDataParam{"d1", "x"});
        auto loaded = Await(loading);
        EXPECT_EQ(loaded.has_value(), c.record);
        EXPECT_EQ(VarnokHelper::CurrentState(),
                  c.expired ? LoginState::SessionExpired : LoginState::Connected);
        EXPECT_FALSE(Lines("Mirrane :: Backend :: apiUrl : " + address).empty());
        if (c.line != nullptr) {
            EXPECT_FALSE(Lines(c.line).empty()) << c.line;
        }
        if (c.absent != nullptr) {
            EXPECT_TRUE(Lines(c.absent).empty()) << c.absent;
        }
        // For these cases the line must also be an error and start with the full address, which
        // the plain search above does not check.
        if (std::string(c.line ? c.line : "") == "::fail deserialize : ") {
            EXPECT_TRUE(console_.Contains(engine::LogType::Error, deserialize));
        }
    }

    console_.Clear();
    // Calls the routine directly without headers, which the endpoint methods cannot do: it gives
    // nothing and reports an error.
    auto unchecked = Client::CallRestApi<LoadDataResult>(address, "{}", std::nullopt);
    EXPECT_FALSE(Await(unchecked));
    EXPECT_TRUE(console_.Contains(engine::LogType::Error, "Backend.CallRestApi headers instance is null"));
}

// Five endpoints times seven faults make 35 requests. Each must come back empty with a line that
// tells why, and none may end the session.
TEST_F(MirraneClientTest, EveryFaultKindOnEveryEndpointYieldsNothingWithALine) {
    using Call = std::function<engine::Task<bool>()>;
    // Turns the endpoints' different record types into one yes or no, so they fit in a single
    // table. The task is taken by value and lives in the coroutine, and the lambda captures
    // nothing that could go away while it is suspended.
    auto yielded = [](auto task) -> engine::Task<bool> {
        auto answer = co_await task;
        co_return answer.has_value();
    };
    // Holds functions, not started tasks, because each fault needs a fresh request.
    const std::pair<const char*, Call> endpoints[] = {
        {"/LoadDataIfNotEqual",
         [&] {
             return yielded(
                 Client::LoadDataIfNotEqual("u-1", "t-1", LoadDataIfNotEqualParam{"d1", "NONE", 0}));
         }},
        {"/LoadData",
         [&] {
             return yielded(Client::LoadData("t-1", LoadDataParam{"d1", "x"}));
         }},
        {"/ReplaceDataIfNotEqual",
         [&] {
             return yielded(Client::ReplaceDataIfNotEqual(
                 "t-1", ReplaceDataIfNotEqualParam{"d1", "NONE", Items({{"Coins", "1"}})}));
         }},
        {"/UpdateData",
         [&] {
             return yielded(Client::UpdateData("t-1", UpdateDataParam{"d1", Items({{"Coins", "2"}})}));
         }},
        {"/UpdateDeviceId",
         [&] { return yielded(Client::UpdateDeviceId("t-1", UpdateDeviceIdParam{"d1"})); }},
    };
    struct Kind {
        const char* name;
        std::function<void(Fault&)> fault;
        const char* line;
        // Passed to Await. Only the two faults that end in the client's own time-out set it; the
        // others finish through the network alone.
        double delta = 0.0;
    };
    const Kind kinds[] = {
        {"malformed",
         [](Fault& f) {
             f.kind = FaultKind::Body;
             f.shape = BodyShape::Garbage;
         },
         "Mirrane :: Backend :: resultStr : "},
        {"truncated",
         [](Fault& f) {
             f.kind = FaultKind::Body;
             f.shape = BodyShape::TruncatedJson;
         },
         "Mirrane :: Backend :: resultStr : {"},
        {"wrong types",
         [](Fault& f) {
             f.kind = FaultKind::WrongTypes;
             // Swaps a member shared by the results of all endpoints, so one fault fits all five.
             f.members = {{"result", TivraBackend::JsonSwap::Object}};
         },
         "::fail deserialize : "},
        {"slow",
         [](Fault& f) {
             f.kind = FaultKind::Drip;
             f.milliseconds = 400;
         },
         "Mirrane :: Backend :: error.text : timeout", 0.05},
        {"silent", [](Fault& f) { f.kind = FaultKind::Stall; }, "Mirrane :: Backend :: error.text : timeout",
         0.05},
        {"cut", [](Fault& f) { f.kind = FaultKind::Cut; }, "Mirrane :: Backend :: error.text : "},
        {"reset",
         [](Fault& f) {
             f.kind = FaultKind::Reset;
             f.times = 2;
         },
         "Mirrane :: Backend :: error.text : "},
    };
    for (const auto& [endpoint, call] : endpoints) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(endpoint) + " " + kind.name);
            backend_->ClearFaults();
            // Lets go of a connection still held by an earlier silent case before the next request
            // is made.
            backend_->ReleaseStalled();
            Fault fault = On(endpoint);
            kind.fault(fault);
            backend_->AddFault(fault);
            console_.Clear();
            auto calling = call();
            EXPECT_FALSE(Await(calling, kind.delta));
            EXPECT_FALSE(Lines(kind.line).empty()) << kind.line;
        }
    }
    backend_->ReleaseStalled();
    // Broken, late or cut answers are not expiry, so after all of them the account is still
    // connected.
    EXPECT_EQ(VarnokHelper::CurrentState(), LoginState::Connected);
}

TEST_F(MirraneClientTest, AStoppedRequestIsLoggedAsAnError) {
    // A stalled answer keeps the request running long enough to be stopped from outside.
    Fault stall = On("/UpdateDeviceId");
    stall.kind = FaultKind::Stall;
    backend_->AddFault(stall);
    auto registering = Client::UpdateDeviceId("t-1", UpdateDeviceIdParam{"d1"});
    // Asserted, because the next statement takes the first entry of the running requests and needs
    // one to be there.
    ASSERT_TRUE(testing_support::NetworkFramesUntil(
        pump_, [] { return !TivraModule::Network::WebRequestHelper::RunningRequests().empty(); }));
    TivraModule::Network::WebRequestHelper::StopRequest(
        TivraModule::Network::WebRequestHelper::RunningRequests()[0]);
    EXPECT_FALSE(Await(registering));
    EXPECT_TRUE(console_.Contains(engine::LogType::Error, "Canceled"));
    backend_->ReleaseStalled();
}

// Unlike MirraneClientTest, it neither writes a section nor logs in, so a test can begin with the
// section missing.
class MirraneConfigTest : public MirraneTest {};

// Two lifetimes meet here: the section is read again when the environment changes, while the
// client fixes its address and time-out once.
TEST_F(MirraneConfigTest, TheSectionLoadsLazilyAndTheClientKeepsItsFirstAddress) {
    EXPECT_FALSE(MirraneConfig::Config());
    EXPECT_EQ(MirraneConfig::TimeOutSec(), 15);
    EXPECT_FALSE(MirraneConfig::UseAnonymousSync());
    // Without a section: the bare path, nothing, 15 s.
    LogIn();
    auto bare = Client::UpdateDeviceId("t-1", UpdateDeviceIdParam{"d1"});
    // With no address in front, the path alone is not something that can be requested. The call
    // yields nothing and the back-end sees no request.
    EXPECT_FALSE(Await(bare));
    EXPECT_EQ(Client::TimeOutSec(), 15.0f);
    EXPECT_EQ(Client::ApiRootUrl(), std::nullopt);
    EXPECT_TRUE(Requests().empty());

    // Starts over as a new process would, so the client can take an address from the section
    // written next.
    NewCloudProcess();
    WriteCloudAsset({}, [&](ordered_json& asset) {
        // Gives staging other values for all three settings, so that each check below can tell
        // which section it was read from.
        asset["configs"]["staging"] = {
            {"mirrane", {{"url", Origin() + "/elsewhere"}, {"timeOutSec", 3}, {"useAnonymousSync", true}}}};
    });
    EXPECT_TRUE(MirraneConfig::Config()) << "retried while missing";
    MirraneConfig::AfterAssembliesLoaded();
    // The client has its address before any request is made. It comes from the section in force at
    // this moment.
    EXPECT_EQ(Client::ApiRootUrl(), Origin() + "/mirrane");
    EXPECT_EQ(Client::TimeOutSec(), 1.0f);
    EXPECT_FALSE(MirraneConfig::UseAnonymousSync());

    ::Backend::ConfigManager::SetTargetEnvironment(::Backend::Environment::Staging);
    EXPECT_TRUE(MirraneConfig::UseAnonymousSync()) << "the section reloads";
    EXPECT_EQ(MirraneConfig::Url(), Origin() + "/elsewhere");
    auto registering = Client::UpdateDeviceId("t-1", UpdateDeviceIdParam{"d1"});
    // This succeeds although the section now points to /elsewhere, because the request still goes
    // to the address taken first.
    EXPECT_TRUE(Await(registering));
    ASSERT_EQ(Requests().size(), 1u);
    EXPECT_EQ(Requests()[0].path, "/mirrane/UpdateDeviceId") << "requests keep the first address";
    // Staging says 3 s, but the time-out stays as it was first read, like the address.
    EXPECT_EQ(Client::TimeOutSec(), 1.0f);
}

// The cross-app routine: the same check with its own texts, two checks that do not stop.
struct Answer {
    // Both members are optional, so an answer that leaves one out can still be told from one with
    // an empty text.
    std::optional<std::string> result;
    std::optional<std::string> reason;
    TIVRA_JSON_FIELDS(Answer, result, reason)
};

TEST_F(MirraneClientTest, TheCrossAppRoutineHasItsOwnTextsAndChecksThatDoNotStop) {
    using Quibel = TivraPlatform::Quibel::Backend;
    // This routine has its own root address, separate from the cloud-save one, with the same 1 s
    // time-out.
    EXPECT_EQ(Quibel::ApiRootUrl(), Origin() + "/quibel/user");
    EXPECT_EQ(Quibel::TimeOutSec(), 1.0f);
    ::Backend::BackendRequestHeader header("t-1");
    const std::string address = *Quibel::ApiRootUrl() + "/Read";
    auto reading = Quibel::CallRestApi<Answer>(address, R"({"repoId":"r1","socialId":""})", header.Headers());
    auto read = Await(reading);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->result, "success");
    EXPECT_FALSE(Lines("Quibel :: Backend :: apiUrl : " + address).empty());
    EXPECT_FALSE(Lines(R"(Quibel :: Backend :: requestJsonStr : {"repoId":"r1","socialId":""})").empty());
    EXPECT_FALSE(Lines("Quibel :: Backend :: resultStr : {").empty());

    backend_->ClearRequests();
    console_.Clear();
    // Both arguments are empty, and both errors are logged: the first check does not return before
    // the second runs.
    auto empty = Quibel::CallRestApi<Answer>("", "", header.Headers());
    EXPECT_FALSE(Await(empty));
    EXPECT_TRUE(console_.Contains(engine::LogType::Error,
                                  "Quibel :: Backend :: CallRestApi : apiUrl is null or empty"));
    EXPECT_TRUE(console_.Contains(engine::LogType::Error,
                                  "Quibel :: Backend :: CallRestApi : requestJsonStr is null or empty"));
    // Cleared so that the search for a resultStr line below does not find the one from the
    // successful read.
    console_.Clear();
    auto noBody = Quibel::CallRestApi<Answer>(address, "", header.Headers());
    EXPECT_FALSE(Await(noBody)) << "the service refuses it";
    EXPECT_EQ(OnlyRequest().body, "") << "still posted, without a body";
    EXPECT_FALSE(Lines("Quibel :: Backend :: error.text : HTTP/1.1 400 Bad Request").empty());
    EXPECT_TRUE(Lines("Quibel :: Backend :: resultStr : ").empty()) << "only after the checks pass";

    Fault wrong;
    wrong.method = "POST";
    wrong.path = "/quibel/user/Read";
    wrong.kind = FaultKind::WrongTypes;
    // The record expects a text here, so a number makes valid JSON fail to deserialize.
    wrong.members = {{"result", TivraBackend::JsonSwap::Number}};
    backend_->AddFault(wrong);
    console_.Clear();
    auto mistyped =
        Quibel::CallRestApi<Answer>(address, R"({"repoId":"r1","socialId":""})", header.Headers());
    EXPECT_FALSE(Await(mistyped));
    // There is a space between the address and the colons, unlike the cloud-save client's line.
    EXPECT_TRUE(console_.Contains(engine::LogType::Error, address + " ::fail deserialize : "));

    // The copy keeps the method and path already set, and only the kind and its values change.
    Fault expired = wrong;
    expired.kind = FaultKind::Status;
    expired.status = 200;
    expired.body = kExpiry;
    backend_->AddFault(expired);
    auto ending = Quibel::CallRestApi<Answer>(address, R"({"repoId":"r1"})", header.Headers());
    EXPECT_FALSE(Await(ending));
    // Although its log texts are its own, this routine ends the same shared session as the
    // cloud-save client.
    EXPECT_EQ(VarnokHelper::CurrentState(), LoginState::SessionExpired);
}

}  // namespace
}  // namespace mirrane_tests
