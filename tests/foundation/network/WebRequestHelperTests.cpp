// The helper against a real loopback server: ids, what goes out, what comes back.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/foundation/network/HelperTestFixture.h"
#include "tests/support/http/RawSocketServer.h"

namespace helper_tests {
namespace {

using testing_support::RawSocketServer;

// Callback and awaitable forms draw on one counter. The awaitable returns no id, yet it uses up 3,
// which is why the callback request after it gets 4. The expected 2 holds only if no id was used
// before this test.
TEST_F(HelperTest, RequestIdsStartAtTwoAndOnlyGrow) {
    server.Reply("GET", "/a", 200, "a");
    server.Start();
    Delivery<std::string> first;
    Delivery<std::string> second;
    EXPECT_EQ(WebRequestHelper::Get(server.Url("/a"), 5.0f, first.Callback()), 2);
    auto awaited = WebRequestHelper::Get(server.Url("/a"), 5.0f);
    // No frame has run yet, so both requests are still listed, in the order they were started.
    EXPECT_EQ(WebRequestHelper::RunningRequests(), (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(WebRequestHelper::Get(server.Url("/a"), 5.0f, second.Callback()), 4);
    ASSERT_TRUE(FramesUntil([&] { return first.calls && second.calls && awaited.IsCompleted(); }));
    EXPECT_EQ(first.response, "a");
    EXPECT_EQ(awaited.Result().second, "a");
}

TEST_F(HelperTest, GetAwaitableAndCallbackFormsYieldTheSamePair) {
    server.Reply("GET", "/time", 200, "12:00");
    server.Start();
    auto awaited = WebRequestHelper::Get(server.Url("/time"), 5.0f);
    Delivery<std::string> called;
    std::vector<float> progress;
    WebRequestHelper::Get(server.Url("/time"), 5.0f, called.Callback(),
                          [&](float p) { progress.push_back(p); });
    ASSERT_TRUE(FramesUntil([&] { return awaited.IsCompleted() && called.calls == 1; }));
    auto [error, body] = awaited.Result();
    // A default-constructed error stands for success; its text is absent, not merely empty.
    EXPECT_EQ(error, WebRequestError());
    EXPECT_FALSE(error.text.has_value());
    EXPECT_EQ(body, "12:00");
    EXPECT_EQ(called.error, error);
    EXPECT_EQ(called.response, body);
}

TEST_F(HelperTest, HeadYieldsTheResponseHeaders) {
    // The route is registered for GET, and the HEAD requests are answered by it. The method check
    // at the end proves that HEAD was really sent.
    server.Route("GET", "/probe", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Probe", "yes");
        res.set_content("body", "text/plain");
    });
    server.Start();
    auto awaited = WebRequestHelper::Head(server.Url("/probe"), 5.0f);
    Delivery<WebHeaders> called;
    WebRequestHelper::Head(server.Url("/probe"), 5.0f, called.Callback());
    ASSERT_TRUE(FramesUntil([&] { return awaited.IsCompleted() && called.calls == 1; }));
    ASSERT_TRUE(awaited.Result().second.has_value());
    // Looked up in lower case here and in mixed case below: header names match regardless of case.
    EXPECT_EQ(awaited.Result().second->Get("x-probe"), "yes");
    ASSERT_TRUE(called.response.has_value());
    EXPECT_EQ(called.response->Get("X-Probe"), "yes");
    EXPECT_EQ(server.LastRequest().method, "HEAD");
}

// With an HTTP error the caller gets both halves of the pair: the status line as error text and
// the error page as response. The network flag stays false, so the two flags tell a server that
// answered from a transfer that broke.
TEST_F(HelperTest, A404IsAnHttpErrorWithTheErrorPageAsResponse) {
    server.Reply("GET", "/missing", 404, "<h1>no such page</h1>", "text/html");
    server.Start();
    auto awaited = WebRequestHelper::Get(server.Url("/missing"), 5.0f);
    ASSERT_TRUE(FramesUntil([&] { return awaited.IsCompleted(); }));
    auto [error, body] = awaited.Result();
    EXPECT_TRUE(error.isHttpError);
    EXPECT_FALSE(error.isNetworkError);
    EXPECT_EQ(error.text, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(body, "<h1>no such page</h1>");
}

// One row of the header rules. An absent map means the default text/plain, whereas a map that is
// present is used as it stands, so an empty one sends no Content-Type at all. Absent text and
// empty text both send an empty body.
struct PostHeaderCase {
    const char* name;
    std::optional<std::string> data;
    std::optional<WebHeaders> headers;
    const char* contentType;  // null: none sent
    std::string body;
};

// googletest finds this by argument lookup and prints the case by its name instead of dumping its
// bytes.
void PrintTo(const PostHeaderCase& c, std::ostream* os) {
    *os << c.name;
}

class PostHeaderTest : public HelperTest, public ::testing::WithParamInterface<PostHeaderCase> {};

TEST_P(PostHeaderTest, SendsTheCallersMapOrTextPlainAndABodyOnlyWhenThereIsText) {
    const auto& c = GetParam();
    server.Reply("POST", "/api", 200, "{\"result\":\"success\"}", "application/json");
    server.Start();
    auto awaited = WebRequestHelper::Post(server.Url("/api"), c.data, 5.0f, c.headers);
    ASSERT_TRUE(FramesUntil([&] { return awaited.IsCompleted(); }));
    EXPECT_EQ(awaited.Result().second, "{\"result\":\"success\"}");
    auto sent = server.LastRequest();
    if (c.contentType != nullptr)
        EXPECT_EQ(sent.Header("Content-Type"), c.contentType);
    else
        EXPECT_FALSE(sent.HasHeader("Content-Type"));
    // Host and Accept go out even though no case lists them, so a caller's map adds to these
    // headers and does not replace them.
    EXPECT_TRUE(sent.HasHeader("Host"));
    EXPECT_TRUE(sent.HasHeader("Accept"));
    // The length counts bytes, not characters: the single character of Utf8Text is three bytes and
    // gives "3". The two cases without text still send "0".
    EXPECT_EQ(sent.Header("Content-Length"), std::to_string(c.body.size()));
    EXPECT_FALSE(sent.HasHeader("Expect"));
    EXPECT_EQ(sent.body, c.body);
}

// The last argument names each instance after its case. googletest needs these names to be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Maps, PostHeaderTest,
    ::testing::Values(
        PostHeaderCase{"AbsentMap", std::string("hello"), std::nullopt, "text/plain", "hello"},
        PostHeaderCase{"EmptyMap", std::string("hello"), WebHeaders{}, nullptr, "hello"},
        PostHeaderCase{"CallersMap", std::string("{}"), WebHeaders{{"Content-Type", "application/json"}},
                       "application/json", "{}"},
        PostHeaderCase{"EmptyText", std::string(""), std::nullopt, "text/plain", ""},
        PostHeaderCase{"AbsentText", std::nullopt, WebHeaders{}, nullptr, ""},
        PostHeaderCase{"Utf8Text", std::string("\xED\x95\x9C"), std::nullopt, "text/plain", "\xED\x95\x9C"}),
    [](const auto& info) { return std::string(info.param.name); });

// The raw server is used because it keeps the request as text, so the order of the header lines
// can be read.
TEST_F(HelperTest, CallersHeadersGoOutInTheMapsOrder) {
    RawSocketServer raw(RawSocketServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    // Sorting by name would exactly reverse this list, so a helper that sorted its headers would
    // fail here.
    WebHeaders headers{{"X-Second", "2"}, {"X-First", "1"}, {"Authorization", "Bearer t"}};
    auto awaited = WebRequestHelper::Post(raw.Url("/api"), std::string("x"), 5.0f, headers);
    ASSERT_TRUE(FramesUntil([&] { return awaited.IsCompleted(); }));
    EXPECT_EQ(awaited.Result().second, "ok");
    ASSERT_EQ(raw.Requests().size(), 1u);
    const std::string sent = raw.Requests()[0];
    // The line breaks on both sides make the search match one whole header line, not a part of
    // another.
    auto second = sent.find("\r\nX-Second: 2\r\n");
    auto first = sent.find("\r\nX-First: 1\r\n");
    auto auth = sent.find("\r\nAuthorization: Bearer t\r\n");
    ASSERT_NE(second, std::string::npos) << sent;
    EXPECT_LT(second, first);
    EXPECT_LT(first, auth);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test on the request line.
    EXPECT_EQ(sent.rfind("POST /api HTTP/1.1\r\n", 0), 0u) << sent;
}

TEST_F(HelperTest, BytePostsSendOctetStreamAndCanAnswerInBytes) {
    // The length is passed explicitly because the first byte is zero; read as a C string, the
    // literal would be empty.
    std::string binary("\x00\x01\xFE\xFF", 4);
    server.Route("POST", "/bin", [](const httplib::Request& req, httplib::Response& res) {
        // Answering in reverse order, FF FE 01 00, tells the server's bytes from the ones that
        // were sent and shows that a zero byte survives in both directions.
        std::string reversed(req.body.rbegin(), req.body.rend());
        res.set_content(reversed, "application/octet-stream");
    });
    server.Start();
    Bytes data(binary.begin(), binary.end());
    auto awaited = WebRequestHelper::Post(server.Url("/bin"), data, 5.0f);
    Delivery<Bytes> called;
    WebRequestHelper::Post(server.Url("/bin"), data, 5.0f, called.Callback());
    ASSERT_TRUE(FramesUntil([&] { return awaited.IsCompleted() && called.calls == 1; }));
    Bytes reversed(data.rbegin(), data.rend());
    EXPECT_EQ(awaited.Result().second, reversed);
    EXPECT_EQ(called.response, reversed);
    for (const auto& sent : server.Requests()) {
        EXPECT_EQ(sent.Header("Content-Type"), "application/octet-stream");
        EXPECT_EQ(sent.body, binary);
    }
}

TEST_F(HelperTest, TextCallbackPostSendsTextPlain) {
    server.Reply("POST", "/t", 200, "done");
    server.Start();
    Delivery<std::string> called;
    WebRequestHelper::Post(server.Url("/t"), std::string("payload"), 5.0f, called.Callback());
    ASSERT_TRUE(FramesUntil([&] { return called.calls == 1; }));
    EXPECT_EQ(called.response, "done");
    EXPECT_EQ(server.LastRequest().Header("Content-Type"), "text/plain");
    EXPECT_EQ(server.LastRequest().body, "payload");
}

// Records what the helper delivers. The count tells a single delivery from a repeated one, which
// the stored values alone would not show.
class Receiver final : public TivraModule::Network::IWebRequestReceiver {
  public:
    void ProgressDownload(float progress) override { progress_.push_back(progress); }
    void ReceiveWebResponse(WebRequestError error, std::optional<std::string> res) override {
        ++calls;
        error_ = std::move(error);
        response = std::move(res);
    }
    int calls = 0;
    WebRequestError error_;
    std::optional<std::string> response;
    std::vector<float> progress_;
};

// The helper is given shared pointers, but a caller may let go of its receiver while the request
// runs. That request must still finish and leave the running list.
TEST_F(HelperTest, ReceiversGetProgressAndTheAnswerAndAReceiverGoneGetsNothing) {
    auto feed = server.Stream("GET", "/r");
    server.Reply("POST", "/r", 200, "posted");
    server.Reply("GET", "/gone", 200, "unread");
    server.Start();
    auto receiver = std::make_shared<Receiver>();
    auto poster = std::make_shared<Receiver>();
    auto gone = std::make_shared<Receiver>();
    WebRequestHelper::Get(server.Url("/r"), 5.0f, receiver);
    WebRequestHelper::Post(server.Url("/r"), std::string("p"), 5.0f, poster);
    WebRequestHelper::Get(server.Url("/gone"), 5.0f, gone);
    std::weak_ptr<Receiver> watch = gone;
    // Drops the test's own reference while the request is in flight; watch observes the object
    // without keeping it alive.
    gone.reset();
    feed->Push("part one,");
    // The stream is still open here, so this progress is reported during the download and not only
    // at its end.
    ASSERT_TRUE(FramesUntil([&] { return !receiver->progress_.empty(); }));
    feed->Finish();
    ASSERT_TRUE(FramesUntil([&] { return receiver->calls == 1 && poster->calls == 1; }));
    ASSERT_TRUE(FramesUntil([] { return WebRequestHelper::RunningRequests().empty(); }));
    EXPECT_EQ(receiver->response, "part one,");
    EXPECT_GT(receiver->progress_.front(), 0.0f);
    EXPECT_EQ(poster->response, "posted");
    // Once the requests are done, nothing holds the receiver any longer.
    EXPECT_TRUE(watch.expired());
}

// The two shapes report a bad address differently: the callback form throws out of the call, while
// the awaitable form returns a task that has already faulted and throws when its result is read.
TEST_F(HelperTest, AMalformedAddressThrowsToTheCallerOrFailsTheTaskAndUsesNoId) {
    Delivery<std::string> called;
    EXPECT_THROW(WebRequestHelper::Get("not a url", 5.0f, called.Callback()),
                 TivraModule::Network::WebRequestException);
    auto awaited = WebRequestHelper::Post("http://bad host/", std::string("x"), 5.0f, std::nullopt);
    ASSERT_TRUE(awaited.IsFaulted());
    EXPECT_THROW(awaited.Result(), TivraModule::Network::WebRequestException);
    server.Reply("GET", "/a", 200, "a");
    server.Start();
    // Getting id 2 shows that neither failed call used one up. The same Delivery is reused, so a
    // final count of one also shows that the call that threw delivered nothing.
    EXPECT_EQ(WebRequestHelper::Get(server.Url("/a"), 5.0f, called.Callback()), 2);
    ASSERT_TRUE(FramesUntil([&] { return called.calls == 1; }));
    EXPECT_EQ(called.calls, 1);
}

// One way for a server to break the exchange; the script is what the raw server plays to each
// connection.
struct BadServerCase {
    const char* name;
    RawSocketServer::Script script;
};

void PrintTo(const BadServerCase& c, std::ostream* os) {
    *os << c.name;
}

class HelperBadServerTest : public HelperTest, public ::testing::WithParamInterface<BadServerCase> {};

// Every kind of breakage must end as a network error with readable text, never as an HTTP error,
// even where a 200 status line had already arrived.
TEST_P(HelperBadServerTest, GivesANetworkErrorWithTextAndNoCrash) {
    RawSocketServer raw(GetParam().script);
    auto awaited = WebRequestHelper::Get(raw.Url("/x"), 5.0f);
    Delivery<std::string> called;
    WebRequestHelper::Get(raw.Url("/x"), 5.0f, called.Callback());
    ASSERT_TRUE(FramesUntil([&] { return awaited.IsCompleted() && called.calls == 1; }));
    auto [error, body] = awaited.Result();
    EXPECT_TRUE(error.isNetworkError);
    EXPECT_FALSE(error.isHttpError);
    ASSERT_TRUE(error.text.has_value());
    EXPECT_FALSE(error.text->empty());
    EXPECT_TRUE(called.error.isNetworkError);
}

// ClosesMidBody announces 50 bytes and sends 10, so the status line is good and only the missing
// 40 bytes give the failure away.
INSTANTIATE_TEST_SUITE_P(
    Servers, HelperBadServerTest,
    ::testing::Values(
        BadServerCase{"ClosesMidBody",
                      RawSocketServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nhalf of it")},
        BadServerCase{"Garbage", RawSocketServer::Answer("SMTP ready\r\n\r\n\x01\x02")},
        BadServerCase{"ClosesWithoutAnswer", RawSocketServer::CloseAfterRequest()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace helper_tests
