// The callback request class against a loopback server: callbacks, staged headers, the
// 3 s limit on the whole request and the awaitable POST forms.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/network/Request.h"
#include "tests/foundation/network/NetworkTestFixture.h"

namespace network_tests {
namespace {

using Korvane::Request;
using TivraModule::TivraConstants;

// Every test here registers its routes before server.Start(). The base TearDown then stops the
// server and pumps frames until no request is in flight, so a transfer does not run on into the
// next test.
class RequestTest : public NetworkTest {
  protected:
    void SetUp() override { NetworkTest::SetUp(); }
    // Records what a callback receives.
    Request::TextCallback Into(std::vector<std::string>& texts) {
        // The callback keeps a reference to the caller's vector, so that vector has to outlive the
        // request.
        return [&texts](const std::string& text) { texts.push_back(text); };
    }
};

// An HTTP error status is not a failure for GET: it returns Success, hands the error page to the
// callback, logs success and writes no warning. PostAsync treats a 500 differently and yields no
// body.
TEST_F(RequestTest, A404ReachesTheCallbackWithItsBody) {
    server.Reply("GET", "/missing", 404, "<h1>gone</h1>", "text/html");
    server.Start();
    std::vector<std::string> texts;
    EXPECT_EQ(Request::GET(server.Url("/missing"), Into(texts)), TivraConstants::Success);
    ASSERT_TRUE(FramesUntil([&] { return !texts.empty(); }));
    EXPECT_EQ(texts, std::vector<std::string>{"<h1>gone</h1>"});
    EXPECT_TRUE(Logged(engine::LogType::Log, "Request.Get url : " + server.Url("/missing")));
    EXPECT_TRUE(Logged(engine::LogType::Log, "Request::GET success!"));
    EXPECT_EQ(Count(engine::LogType::Warning), 0u);
}

// Staging holds one value per name and is used up by the next request. Both GETs are issued before
// a frame is pumped, so the header has to go with the first call made, not with whichever transfer
// happens to run first.
TEST_F(RequestTest, StagedHeadersGoOntoTheNextRequestOnly) {
    server.Reply("GET", "/first", 200, "1");
    server.Reply("GET", "/second", 200, "2");
    server.Start();
    EXPECT_EQ(Request::SetHeader(std::string("X-Token"), std::string("first"), server.Url("/first")),
              TivraConstants::Success);
    // A second value under the same name (names ignore case) is refused; the first stays.
    EXPECT_EQ(Request::SetHeader(std::string("X-Token"), std::string("second")), TivraConstants::Fail);
    EXPECT_EQ(Request::SetHeader(std::string("x-token"), std::string("third")), TivraConstants::Fail);
    std::vector<std::string> texts;
    Request::GET(server.Url("/first"), Into(texts));
    Request::GET(server.Url("/second"), Into(texts));
    ASSERT_TRUE(FramesUntil([&] { return texts.size() == 2; }));
    // The two run side by side: find each by its path, not by arrival.
    std::optional<testing_support::RecordedRequest> first;
    std::optional<testing_support::RecordedRequest> second;
    // The conditional picks one of the two optionals as the target of the assignment. Any path
    // other than /first lands in second.
    for (const auto& request : server.Requests()) (request.path == "/first" ? first : second) = request;
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Header("X-Token"), "first");
    // A count of one shows that the refused values were not added beside the first.
    EXPECT_EQ(first->HeaderCount("X-Token"), 1u);
    EXPECT_FALSE(second->HasHeader("X-Token"));
    EXPECT_TRUE(Request::PendingHeaders().empty());
}

TEST_F(RequestTest, AHeaderStagedForOneHostNeverReachesAnother) {
    server.Reply("GET", "/other", 200, "other");
    server.Start();
    const std::string url = server.Url("/other");
    // The same server under another name: what arrives there shows what would have leaked.
    std::string elsewhere = url;
    elsewhere.replace(elsewhere.find("127.0.0.1"), 9, "localhost");
    struct Case {
        const char* why;
        // The address the header is staged for. When absent, the header is tied to no host, and it
        // must then be dropped as well.
        std::optional<std::string> forUrl;
    };
    for (const Case& c : {Case{"another host", elsewhere}, Case{"no host", std::nullopt}}) {
        SCOPED_TRACE(c.why);
        // Without this the second pass could find the warning logged by the first.
        console.Clear();
        ASSERT_EQ(
            Request::SetHeader(std::string("Authorization"), std::string("Bearer s3cret-token"), c.forUrl),
            TivraConstants::Success);
        std::vector<std::string> texts;
        Request::GET(url, Into(texts));
        // The request itself still goes out and is answered; only the header is held back.
        ASSERT_TRUE(FramesUntil([&] { return !texts.empty(); }));
        EXPECT_FALSE(server.LastRequest().HasHeader("Authorization"));
        EXPECT_TRUE(Logged(engine::LogType::Warning, "Authorization"));
        // The warning has to name the header so the drop can be traced, but no captured line,
        // whatever its level, may show part of its value.
        for (const std::string& line : console.Messages())
            EXPECT_EQ(line.find("s3cret"), std::string::npos) << "a log line holds the value: " << line;
        EXPECT_TRUE(Request::PendingHeaders().empty()) << "dropped, not left for a later request";
    }
}

// Absent or empty input is refused with an assertion text, while malformed input is refused by a
// separate guard whose wording is not fixed here. Both return Fail, log at least one error and
// leave nothing staged.
TEST_F(RequestTest, ABadHeaderIsRefusedAndBreaksNothingAfterIt) {
    struct Case {
        const char* why;
        std::optional<std::string> name;
        std::optional<std::string> value;
        const char* assertion;  // null: refused by the guard instead
    };
    const std::vector<Case> cases = {
        {"absent name", std::nullopt, "v", "Request.SetHeader name instance is null or empty"},
        {"empty name", "", "v", "Request.SetHeader name instance is null or empty"},
        {"absent value", "X-A", std::nullopt, "Request.SetHeader value instance is null or empty"},
        {"empty value", "X-A", "", "Request.SetHeader value instance is null or empty"},
        {"name with a space", "X A", "v", nullptr},
        {"value with a line break", "X-A", "v\r\nX-Injected: 1", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Clearing per case ties the error count and the text to this case alone.
        console.Clear();
        EXPECT_EQ(Request::SetHeader(c.name, c.value), TivraConstants::Fail);
        EXPECT_GE(Count(engine::LogType::Error), 1u);
        if (c.assertion != nullptr) {
            EXPECT_TRUE(Logged(engine::LogType::Error, c.assertion));
        }
    }
    EXPECT_TRUE(Request::PendingHeaders().empty());

    server.Reply("GET", "/ok", 200, "ok");
    server.Start();
    // A valid header staged after six refusals must still go out. X-Injected comes from the case
    // whose value holds a line break: written out raw, that value would have become a header line
    // of its own.
    Request::SetHeader(std::string("X-Good"), std::string("1"), server.Url("/ok"));
    std::vector<std::string> texts;
    Request::GET(server.Url("/ok"), Into(texts));
    ASSERT_TRUE(FramesUntil([&] { return !texts.empty(); }));
    EXPECT_EQ(server.LastRequest().Header("X-Good"), "1");
    EXPECT_FALSE(server.LastRequest().HasHeader("X-Injected"));
}

// The limit runs on real time: the frames pumped here have a delta of zero, so a limit counted
// from frame deltas would never be reached.
TEST_F(RequestTest, TheThreeSecondLimitCoversTheWholeTransfer) {
    // A slow but steady answer: a chunk every 0.4 s never falls silent, and is cut off at 3 s.
    auto feed = server.Stream("GET", "/slow");
    server.Start();
    std::vector<std::string> texts;
    Request::GET(server.Url("/slow"), Into(texts));
    auto started = std::chrono::steady_clock::now();
    // Set one second back so that the first poll already exceeds the 400 ms gap and pushes a chunk
    // at once.
    auto lastPush = started - std::chrono::seconds(1);
    // This condition also drives the test: it is polled between frames, feeds the stream when a
    // chunk is due, and turns true at the first warning, which is how the cut-off shows.
    auto warned = [&] {
        auto now = std::chrono::steady_clock::now();
        if (now - lastPush > std::chrono::milliseconds(400)) {
            feed->Push("chunk");
            lastPush = now;
        }
        return Count(engine::LogType::Warning) > 0;
    };
    ASSERT_TRUE(FramesUntil(warned, 0.0, std::chrono::seconds(8)));
    auto elapsed = std::chrono::steady_clock::now() - started;
    // The clock starts after GET has returned, so the measured time can fall slightly short of 3
    // s; 100 ms of slack allows for that.
    EXPECT_GE(elapsed, std::chrono::milliseconds(2900));
    // Chunks at about 0, 0.4, 0.8 and so on up to 2.8 s make eight at best. Asking for five leaves
    // room for a slow machine and still proves the answer kept flowing.
    EXPECT_GE(feed->Written(), 5u);
    feed->Finish();
    // A few more frames after the stream ends give a late callback the chance to show itself
    // before texts is checked.
    pump.Frames(3);
    EXPECT_TRUE(texts.empty());
    EXPECT_FALSE(Logged(engine::LogType::Log, "Request::GET success!"));
}

// Each request is awaited before the next one starts. That fixes the order of texts and makes the
// form the last request the server saw, which the Content-Type check relies on.
TEST_F(RequestTest, PutAndPostSendTheirBodies) {
    server.Route("PUT", "/put", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("put:" + req.body, "text/plain");
    });
    server.Route("PATCH", "/patch", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("patch:" + req.body, "text/plain");
    });
    server.Route("POST", "/form", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("form:" + req.body, "text/plain");
    });
    server.Start();
    std::vector<std::string> texts;
    Request::PUT(server.Url("/put"), {'a', 'b'}, Into(texts));
    ASSERT_TRUE(FramesUntil([&] { return texts.size() == 1; }));
    Request::PUT(server.Url("/patch"), "PATCH", {'c'}, Into(texts));
    ASSERT_TRUE(FramesUntil([&] { return texts.size() == 2; }));
    Request::POST(server.Url("/form"), {{"name", "a b"}, {"x", "1&2"}}, Into(texts));
    ASSERT_TRUE(FramesUntil([&] { return texts.size() == 3; }));
    // The form fields are URL-encoded: the space in "a b" becomes a plus sign, and the ampersand
    // in "1&2" becomes %26, giving 1%262. Left raw, it would split the value into two fields.
    EXPECT_EQ(texts, (std::vector<std::string>{"put:ab", "patch:c", "form:name=a+b&x=1%262"}));
    EXPECT_EQ(server.LastRequest().Header("Content-Type"), "application/x-www-form-urlencoded");
    for (const char* line :
         {"Request.Put data : byte[]", "Request.Put(PATCH) url : ", "Request.Put(PATCH) data : byte[]",
          "Request::PUT success!", "Request.Post form: ", "Form upload complete!"}) {
        EXPECT_TRUE(Logged(engine::LogType::Log, line)) << line;
    }
}

TEST_F(RequestTest, ACallbackThatThrowsIsCaughtAndTheRequestReleased) {
    server.Reply("GET", "/a", 200, "a");
    server.Start();
    // Taken before the GET, so the final comparison shows whether this request was released,
    // whatever else was alive.
    std::size_t live = engine::WebRequests::LiveCount();
    bool called = false;
    Request::GET(server.Url("/a"), [&](const std::string&) {
        called = true;
        throw TivraModule::InvalidOperationException("callback failed");
    });
    ASSERT_TRUE(FramesUntil([&] { return called; }));
    // The callback sets called before it throws, so one more frame is given for the error to be
    // logged and the request to be released.
    pump.Frame();
    EXPECT_TRUE(Logged(engine::LogType::Error, "callback failed"));
    EXPECT_EQ(engine::WebRequests::LiveCount(), live);
}

// The /json route echoes content type, X-Extra and body separated by bars, so one string shows all
// that was sent. An HTTP error and a refused connection both yield an absent result, and each logs
// one error.
TEST_F(RequestTest, PostAsyncYieldsTheBodyOrAbsent) {
    server.Route("POST", "/json", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(
            req.get_header_value("Content-Type") + "|" + req.get_header_value("X-Extra") + "|" + req.body,
            "text/plain");
    });
    server.Reply("POST", "/fail", 500, "boom");
    server.Start();
    // Staged once and used up by the first post. The form post that follows to the same address
    // shows an empty middle field in its echo.
    Request::SetHeader(std::string("X-Extra"), std::string("yes"), server.Url("/json"));
    auto json = Request::PostAsync(server.Url("/json"), std::optional<std::string>(R"({"a":1})"));
    auto form = Request::PostAsync(server.Url("/json"), Request::Form{{"k", "v"}});
    auto failed = Request::PostAsync(server.Url("/fail"), std::optional<std::string>("{}"));
    auto unreachable = Request::PostAsync("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/",
                                          std::optional<std::string>("{}"));
    ASSERT_TRUE(FramesUntil([&] {
        return json.IsCompleted() && form.IsCompleted() && failed.IsCompleted() && unreachable.IsCompleted();
    }));
    EXPECT_EQ(json.Result(), std::optional<std::string>(R"(application/json|yes|{"a":1})"));
    EXPECT_EQ(form.Result(), std::optional<std::string>("application/x-www-form-urlencoded||k=v"));
    // The server did send "boom", but the awaitable form drops the body of a 500.
    EXPECT_EQ(failed.Result(), std::nullopt);
    EXPECT_EQ(unreachable.Result(), std::nullopt);
    EXPECT_EQ(Count(engine::LogType::Error), 2u);
    EXPECT_TRUE(Logged(engine::LogType::Log, "<color=red>send</color>"));
    EXPECT_TRUE(Logged(engine::LogType::Log, "<color=red>sended</color>"));
}

}  // namespace
}  // namespace network_tests
