// Requests against a real loopback server: what goes out, what comes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/WebRequest.h"
#include "tests/engine/net/NetTestFixture.h"
#include "tests/support/http/RawSocketServer.h"

namespace net_tests {
namespace {

using engine::WebRequest;
using engine::WebRequestResult;

// Copies character by character, so NULs and multi-byte UTF-8 stay as they are: "h\xC3\xA9llo"
// gives six bytes.
std::vector<std::uint8_t> BytesOf(const std::string& s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

TEST_F(NetTest, GetDeliversBodyHeadersAndStatusAfterThePump) {
    server.Route("GET", "/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Probe", "1");
        res.set_content("h\xC3\xA9llo", "text/plain; charset=utf-8");
    });
    server.Start();
    auto request = WebRequest::Get(server.Url("/hello"));
    auto operation = request->SendWebRequest();
    bool completedDone = false;
    // Stores isDone() as seen from inside the callback, so a true value proves two things: the
    // callback ran, and the request already counted as done when it did.
    operation->OnCompleted([&](engine::AsyncOperation&) { completedDone = request->isDone(); });
    EXPECT_FALSE(request->isDone());  // nothing happens until a frame pumps

    ASSERT_TRUE(Finish(request));
    EXPECT_TRUE(completedDone);
    EXPECT_TRUE(operation->isDone());
    EXPECT_EQ(operation->webRequest(), request);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_FALSE(request->error().has_value());
    EXPECT_EQ(request->responseCode(), 200);
    EXPECT_EQ(request->text(), "h\xC3\xA9llo");
    EXPECT_EQ(request->data(), BytesOf("h\xC3\xA9llo"));
    // The server set "X-Probe", so finding it as "x-probe" shows that the lookup ignores case.
    EXPECT_EQ(request->GetResponseHeader("x-probe"), "1");
    EXPECT_FLOAT_EQ(request->downloadProgress(), 1.0f);
    EXPECT_FLOAT_EQ(operation->progress(), 1.0f);

    auto sent = server.LastRequest();
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.Header("Accept"), "*/*");
    EXPECT_TRUE(sent.HasHeader("Host"));
    EXPECT_FALSE(sent.HasHeader("Expect"));
    EXPECT_FALSE(sent.HasHeader("Content-Type"));
}

TEST_F(NetTest, HeadGetsHeadersWithoutBodyAndRedirectsAreFollowed) {
    // The redirect target is a bare path, so the client has to resolve it against the address it
    // asked before it can go on to /new.
    server.Route("GET", "/old",
                 [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/new"); });
    server.Route("GET", "/new", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Where", "new");
        res.set_content("moved here", "application/octet-stream");
    });
    server.Start();

    auto get = SendAndFinish(WebRequest::Get(server.Url("/old")));
    EXPECT_EQ(get->result(), WebRequestResult::Success);
    EXPECT_EQ(get->responseCode(), 200);
    EXPECT_EQ(get->text(), "moved here");
    // Only the final answer's headers are kept.
    EXPECT_EQ(get->GetResponseHeader("X-Where"), "new");
    EXPECT_FALSE(get->GetResponseHeader("Location").has_value());

    // cpp-httplib answers HEAD through the GET route, with the headers but no body. The client
    // must therefore finish without waiting for the ten bytes of "moved here".
    auto head = SendAndFinish(WebRequest::Head(server.Url("/new")));
    EXPECT_EQ(head->result(), WebRequestResult::Success);
    EXPECT_TRUE(head->data().empty());
    EXPECT_EQ(head->GetResponseHeader("X-Where"), "new");
    EXPECT_EQ(server.LastRequest().method, "HEAD");
}

struct StatusCase {
    int status;
    const char* statusLine;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of StatusCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.statusLine;
}

// Takes the parameter through WithParamInterface because NetTest is already a GoogleTest fixture;
// TestWithParam would add a second ::testing::Test base.
class StatusTest : public NetTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTest, ErrorStatusIsAProtocolErrorNamedByItsStatusLineWithTheBodyKept) {
    server.Reply("GET", "/page", GetParam().status, "error page", "text/html");
    server.Start();
    auto request = SendAndFinish(WebRequest::Get(server.Url("/page")));
    EXPECT_EQ(request->result(), WebRequestResult::ProtocolError);
    // error() is optional, and an empty optional does not equal any text, so this also checks that
    // an error is present.
    EXPECT_EQ(request->error(), GetParam().statusLine);
    EXPECT_EQ(request->responseCode(), GetParam().status);
    EXPECT_EQ(request->text(), "error page");
}

INSTANTIATE_TEST_SUITE_P(Statuses, StatusTest,
                         ::testing::Values(StatusCase{404, "HTTP/1.1 404 Not Found"},
                                           StatusCase{400, "HTTP/1.1 400 Bad Request"},
                                           StatusCase{500, "HTTP/1.1 500 Internal Server Error"}));

TEST_F(NetTest, RawUploadWithoutContentTypeSendsNoneAndNoExpect) {
    // Past 1 MiB libcurl would add "Expect: 100-continue" of its own.
    std::string big(2 * 1024 * 1024 + 3, 'z');
    server.Reply("POST", "/up", 200, "ok");
    server.Start();
    auto request = WebRequest::Create(server.Url("/up"), WebRequest::kPost);
    // No content type is passed along. libcurl labels a POST as application/x-www-form-urlencoded
    // by itself, so sending no such header takes a deliberate step in the request code.
    request->SetUploadData(BytesOf(big));
    request->SetDownloadBuffer(true);
    SendAndFinish(request);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    auto sent = server.LastRequest();
    EXPECT_FALSE(sent.HasHeader("Content-Type"));
    EXPECT_FALSE(sent.HasHeader("Expect"));
    // The length is 2 * 1,048,576 + 3 = 2,097,155 bytes, so the body does not end on a round
    // buffer boundary.
    EXPECT_EQ(sent.Header("Content-Length"), std::to_string(big.size()));
    EXPECT_EQ(sent.body, big);
}

TEST_F(NetTest, CallerHeadersGoOutAsSetIncludingEmptyValues) {
    // The raw server shows the exact lines (the HTTP server drops empty fields).
    testing_support::RawSocketServer raw(
        testing_support::RawSocketServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
    auto request = WebRequest::Create(raw.Url("/up"), WebRequest::kPost);
    // The type given with the data is only a default: the Content-Type header set on the next line
    // replaces it, and just one of them may go out.
    request->SetUploadData(BytesOf("{}"), "ignored/when-a-header-names-one");
    request->SetRequestHeader("Content-Type", "application/json");
    // libcurl reads a header entry with nothing after its colon as an order to drop that header,
    // so an empty value needs its own form to be sent at all.
    request->SetRequestHeader("X-Empty", "");
    request->SetRequestHeader("X-Tab", "a\tb");
    SendAndFinish(request);
    ASSERT_EQ(raw.Requests().size(), 1u);
    const std::string sent = raw.Requests()[0];
    // The line breaks on both sides pin the whole header line, so neither a longer name nor a
    // longer value can match.
    EXPECT_NE(sent.find("\r\nContent-Type: application/json\r\n"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("ignored/"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\r\nX-Empty:"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\r\nX-Tab: a\tb\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\r\n\r\n{}"), std::string::npos) << sent;
}

TEST_F(NetTest, FormPostIsUrlEncodedWithLowerCaseHex) {
    server.Route("POST", "/form", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_param_value("a b") + "|" + req.get_param_value("k"),
                        "application/octet-stream");
    });
    server.Start();
    auto request =
        SendAndFinish(WebRequest::PostForm(server.Url("/form"), {{"a b", "x&y=z"}, {"k", "\xC3\xA9"}}));
    auto sent = server.LastRequest();
    // The space becomes "+", "&" becomes %26 and "=" becomes %3d, while the bytes C3 A9 become
    // %c3%a9. The plain "&" and "=" that remain are separators, so the server can split the fields
    // again.
    EXPECT_EQ(sent.body, "a+b=x%26y%3dz&k=%c3%a9");
    EXPECT_EQ(sent.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request->text(), "x&y=z|\xC3\xA9");  // the server reads it back as sent
}

TEST_F(NetTest, MultipartPostCarriesFieldsAndFiles) {
    // Filled on the server's side before it answers, so the test may read it only once the request
    // has finished.
    std::string seen;
    server.Route("POST", "/upload", [&seen](const httplib::Request& req, httplib::Response& res) {
        auto field = req.get_file_value("field");
        auto file = req.get_file_value("log");
        seen = field.content + "|" + file.filename + "|" + file.content_type + "|" + file.content;
        res.set_content("ok", "text/plain");
    });
    server.Start();
    std::vector<engine::MultipartFormSection> sections{
        {"field", BytesOf("value"), "", ""},
        {"log", BytesOf("line 1\nline 2\n"), "log.txt", "text/plain"},
    };
    auto request = SendAndFinish(WebRequest::PostMultipart(server.Url("/upload"), sections));
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(seen, "value|log.txt|text/plain|line 1\nline 2\n");
    EXPECT_EQ(server.LastRequest().Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
}

TEST_F(NetTest, PutSendsItsBytes) {
    server.Route("PUT", "/item", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("got " + std::to_string(req.body.size()), "text/plain");
    });
    server.Start();
    auto request = SendAndFinish(WebRequest::Put(server.Url("/item"), BytesOf("12345")));
    EXPECT_EQ(server.LastRequest().method, "PUT");
    EXPECT_EQ(server.LastRequest().body, "12345");
    EXPECT_EQ(request->text(), "got 5");
}

TEST_F(NetTest, RequestWithoutDownloadBufferKeepsNoBodyButStillReportsTheOutcome) {
    server.Reply("GET", "/log", 200, std::string(1000, 'x'), "application/octet-stream");
    server.Start();
    // SetDownloadBuffer is not called here, so the body is received and counted but not kept:
    // data() stays empty while downloadedBytes() reaches 1000.
    auto request = WebRequest::Create(server.Url("/log"), WebRequest::kGet);
    SendAndFinish(request);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_TRUE(request->data().empty());
    EXPECT_EQ(request->downloadedBytes(), 1000u);
}

TEST(WebRequestBuilding, MalformedOrUnsupportedAddressesThrowWhileBuilt) {
    const char* urls[] = {"",
                          "not a url",
                          "http://",
                          "ftp://127.0.0.1/file",
                          "file:///etc/passwd",
                          "http://exa mple.com/",
                          "http://127.0.0.1:99999/"};
    for (const char* url : urls) {
        EXPECT_THROW(WebRequest::Get(url), engine::WebRequestException) << url;
    }
    // Good addresses are remembered; that must not let a bad one through, however alike.
    for (const char* good : {"http://127.0.0.1/", "http://127.0.0.1:8080/", "https://example.com/"}) {
        EXPECT_NO_THROW(WebRequest::Get(good));
        EXPECT_NO_THROW(WebRequest::Get(good));
    }
    for (const char* url : urls) {
        EXPECT_THROW(WebRequest::Get(url), engine::WebRequestException) << url;
    }
    // The explicit length of 18 is the 17 characters of the address plus the NUL. Read as a C
    // string it would look like the good address above, so the check has to use the full length.
    EXPECT_THROW(WebRequest::Create(std::string("http://127.0.0.1/\0", 18), "GET"),
                 engine::WebRequestException);
    EXPECT_THROW(WebRequest::Create(std::string("http://a/\0b", 11), "GET"), engine::WebRequestException);
    EXPECT_THROW(WebRequest::Create("http://127.0.0.1/", "G ET"), engine::WebRequestException);
    EXPECT_NO_THROW(WebRequest::Get("https://example.com/path?q=1#frag"));
}

TEST(WebRequestBuilding, InvalidHeaderNamesAndValuesThrow) {
    auto request = WebRequest::Get("http://127.0.0.1/");
    const char* badNames[] = {"", "Bad Name", "X:Y", "X\r\nY", "\xC3\x9C"};
    for (const char* name : badNames) {
        EXPECT_THROW(request->SetRequestHeader(name, "v"), engine::WebRequestException) << name;
    }
    // A line break inside a value would start a header of its own, here "Injected: 1". The string
    // with the NUL needs its length of 3, or it would be cut to "a".
    std::string badValues[] = {"a\r\nInjected: 1", "a\nb", std::string("a\0b", 3), "bell\x07"};
    for (const auto& value : badValues) {
        EXPECT_THROW(request->SetRequestHeader("X-Value", value), engine::WebRequestException);
    }
    EXPECT_FALSE(request->GetRequestHeader("X-Value").has_value());
}

TEST_F(NetTest, ASentRequestCannotBeChangedOrSentAgainAndReleaseIsSafeToRepeat) {
    server.Reply("GET", "/x", 200, "x");
    server.Start();
    auto request = WebRequest::Get(server.Url("/x"));
    request->SendWebRequest();
    // No frame has been pumped yet: the request is closed to changes from SendWebRequest() on, not
    // from the first transfer.
    EXPECT_THROW(request->SendWebRequest(), engine::WebRequestException);
    EXPECT_THROW(request->SetRequestHeader("X-Late", "1"), engine::WebRequestException);
    ASSERT_TRUE(Finish(request));
    request->Dispose();
    request->Dispose();
    EXPECT_TRUE(request->isDisposed());
    EXPECT_THROW(request->SendWebRequest(), engine::WebRequestException);
}

TEST_F(NetTest, ARequestNobodyHoldsRunsToItsEndAndIsFreed) {
    server.Reply("GET", "/x", 200, "x");
    server.Start();
    std::size_t before = engine::WebRequests::LiveCount();
    bool completed = false;
    // The only handle is a temporary that is gone after this statement, so the engine itself has
    // to keep the request alive until its completion. The callback reaches it through the
    // operation for the same reason.
    engine::WebRequest::Get(server.Url("/x"))->SendWebRequest()->OnCompleted([&](engine::AsyncOperation& op) {
        completed = static_cast<engine::WebRequestAsyncOperation&>(op).webRequest()->result() ==
                    WebRequestResult::Success;
    });
    ASSERT_TRUE(testing_support::NetworkFramesUntil(pump, [&] { return completed; }));
    EXPECT_EQ(engine::WebRequests::LiveCount(), before);
}

TEST_F(NetTest, ACompletionMayReleaseItsRequestAndStartAnother) {
    server.Reply("GET", "/x", 200, "first");
    server.Reply("GET", "/y", 200, "second");
    server.Start();
    auto first = WebRequest::Get(server.Url("/x"));
    engine::WebRequestPtr second;
    std::string firstText;
    first->SendWebRequest()->OnCompleted([&](engine::AsyncOperation&) {
        // The text is copied before Dispose(), which gives up the request while its own completion
        // is still being delivered.
        firstText = first->text();
        first->Dispose();
        second = WebRequest::Get(server.Url("/y"));
        second->SendWebRequest();
    });
    ASSERT_TRUE(testing_support::NetworkFramesUntil(pump, [&] { return second && second->isDone(); }));
    EXPECT_EQ(firstText, "first");
    EXPECT_EQ(second->text(), "second");
}

// libcurl sizes its connection cache by the transfers running at the moment, so the last
// request of a batch used to close connections its neighbours had just given back.
TEST_F(NetTest, ABatchThatFinishesOneByOneKeepsItsConnectionsForTheNext) {
    // The server allows 100 requests per connection and three idle seconds, more than the 16 quick
    // requests here need, so a connection lost between the batches was closed by the client.
    server.server().set_keep_alive_max_count(100);
    server.server().set_keep_alive_timeout(3);
    std::mutex mutex;
    std::vector<int> ports;
    server.Route("GET", R"(/after/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
        // The wait comes before the lock; inside it, the handlers would wait for one another.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(req.matches[1])));
        {
            std::lock_guard lock(mutex);
            // The client's port identifies the connection, since a new connection comes from
            // another port.
            ports.push_back(req.remote_port);
        }
        res.set_content("ok", "text/plain");
    });
    server.Start();
    constexpr int kBatch = 8;
    auto runBatch = [&](bool lastOneLate) {
        std::vector<engine::WebRequestPtr> batch;
        for (int i = 0; i < kBatch; ++i) {
            // In a late batch the first seven answer at once and the eighth after 150 ms, so it
            // ends alone, when no other transfer is running.
            int wait = lastOneLate && i == kBatch - 1 ? 150 : 0;
            batch.push_back(WebRequest::Get(server.Url("/after/" + std::to_string(wait))));
            batch.back()->SendWebRequest();
        }
        EXPECT_TRUE(testing_support::NetworkFramesUntil(pump, [&] {
            return std::all_of(batch.begin(), batch.end(), [](const auto& r) { return r->isDone(); });
        }));
        for (const auto& r : batch) EXPECT_EQ(r->result(), WebRequestResult::Success);
        std::lock_guard lock(mutex);
        std::set<int> used(ports.begin(), ports.end());
        ports.clear();
        return used;
    };
    std::set<int> first = runBatch(true);
    // Eight requests in flight together need eight connections; with fewer, some would have been
    // shared and the comparison below would prove less.
    ASSERT_EQ(first.size(), static_cast<std::size_t>(kBatch));
    std::set<int> second = runBatch(false);
    // The second batch may use fewer connections than the first, but none that the first did not
    // open.
    for (int port : second) EXPECT_EQ(first.count(port), 1u) << "a new connection from port " << port;
}

}  // namespace
}  // namespace net_tests
