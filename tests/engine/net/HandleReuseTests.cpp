// Kept transfer handles: a handle is kept only for a later request of the same shape (method,
// body or not, redirect limit, timeout), and a send on a kept handle must put exactly what a
// fresh handle puts on the wire, whatever the handle sent before. Only clean plain-http ends
// are kept.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/net/WebRequest.h"
#include "tests/engine/net/NetTestFixture.h"
#include "tests/support/http/RawSocketServer.h"

namespace net_tests {
namespace {

using engine::WebRequest;
using engine::WebRequestPtr;
using engine::WebRequestResult;
using engine::WebRequests;
using testing_support::RecordedRequest;

std::vector<std::uint8_t> BytesOf(const std::string& s) {
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

class HandleReuseTest : public NetTest {
  protected:
    void SetUp() override {
        for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
            server.Route(method, "/echo", [](const httplib::Request& req, httplib::Response& res) {
                res.set_content("echo:" + req.body, "text/plain");
            });
        server.Route("GET", "/hop", [](const httplib::Request&, httplib::Response& res) {
            res.status = 302;
            res.set_header("Location", "/echo");
        });
        server.Route("GET", "/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("late", "text/plain");
        });
        server.Start();
        WebRequests::DropIdleHandles();
    }
    void TearDown() override {
        WebRequests::DropIdleHandles();
        NetTest::TearDown();
    }

    // The follow-up requests, each compared between a fresh and a kept handle.
    WebRequestPtr FollowUpGet() { return WebRequest::Get(server.Url("/hop")); }
    WebRequestPtr FollowUpPost() { return WebRequest::PostForm(server.Url("/echo"), "b=2"); }

    // Sends (unless sent) and finishes the request, then lets it go (its handle is kept or cleaned up).
    RecordedRequest Run(WebRequestPtr request, WebRequestResult expected = WebRequestResult::Success) {
        if (!request->isSent()) request->SendWebRequest();
        EXPECT_TRUE(Finish(request));
        EXPECT_EQ(request->result(), expected) << request->error().value_or("");
        auto sent = server.LastRequest();
        request.reset();
        return sent;
    }
};

void ExpectSameOnTheWire(const RecordedRequest& kept, const RecordedRequest& fresh,
                         const std::string& after) {
    EXPECT_EQ(kept.method, fresh.method) << after;
    EXPECT_EQ(kept.target, fresh.target) << after;
    EXPECT_EQ(kept.body, fresh.body) << after;
    EXPECT_EQ(kept.headers, fresh.headers) << after;
}

TEST_F(HandleReuseTest, AKeptHandleSendsWhatAFreshOneSendsWhateverItSentBefore) {
    // What fresh handles send (each handle dropped before the next send).
    RecordedRequest freshGet = Run(FollowUpGet());
    WebRequests::DropIdleHandles();
    RecordedRequest freshPost = Run(FollowUpPost());
    WebRequests::DropIdleHandles();
    ASSERT_EQ(freshGet.method, "GET");
    ASSERT_EQ(freshGet.path, "/echo");  // the redirect was followed
    ASSERT_EQ(freshPost.body, "b=2");
    // libcurl adds neither to a request without a body, so none is set or taken out.
    EXPECT_FALSE(freshGet.HasHeader("Content-Type"));
    EXPECT_FALSE(freshGet.HasHeader("Expect"));
    EXPECT_EQ(freshPost.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_FALSE(freshPost.HasHeader("Expect"));

    enum class Shape { LikeTheGet, LikeThePost, Other };
    struct Earlier {
        std::string name;
        Shape shape;
        std::function<WebRequestPtr()> make;
    };
    const std::vector<Earlier> earlier = {
        {"a GET with custom headers to another path", Shape::LikeTheGet,
         [&] {
             auto r = WebRequest::Get(server.Url("/echo?first=1"));
             r->SetRequestHeader("X-Earlier", "yes");
             r->SetRequestHeader("Accept", "text/html");
             r->SetRequestHeader("X-Empty", "");
             return r;
         }},
        {"a GET answered 404", Shape::LikeTheGet, [&] { return WebRequest::Get(server.Url("/missing")); }},
        {"a POST with a longer body and custom headers", Shape::LikeThePost,
         [&] {
             auto r = WebRequest::PostForm(server.Url("/echo"), "secret=first&x=1");
             r->SetRequestHeader("X-Earlier", "yes");
             r->SetRequestHeader("Content-Type", "application/json");
             r->SetRequestHeader("Expect", "100-continue");
             r->SetRequestHeader("Accept", "text/html");
             return r;
         }},
        {"a POST with an empty body", Shape::LikeThePost,
         [&] { return WebRequest::PostForm(server.Url("/echo"), ""); }},
        {"a POST with a timeout", Shape::Other,
         [&] {
             auto r = WebRequest::PostForm(server.Url("/echo"), "t=1");
             r->SetTimeout(1);
             return r;
         }},
        {"a PUT of raw bytes", Shape::Other,
         [&] { return WebRequest::Put(server.Url("/echo"), BytesOf("put-bytes")); }},
        {"a HEAD", Shape::Other, [&] { return WebRequest::Head(server.Url("/echo")); }},
        {"a PATCH with an empty custom header", Shape::Other,
         [&] {
             auto r = WebRequest::Create(server.Url("/echo"), "PATCH");
             r->SetUploadData(BytesOf("patched"), "text/plain");
             r->SetRequestHeader("X-Empty", "");
             return r;
         }},
        {"a DELETE without a body", Shape::Other,
         [&] { return WebRequest::Create(server.Url("/echo"), "DELETE"); }},
        {"a GET with redirects off, answered 302", Shape::Other,
         [&] {
             auto r = WebRequest::Get(server.Url("/hop"));
             r->SetRedirectLimit(0);
             return r;
         }},
    };

    for (const auto& e : earlier) {
        for (bool post : {false, true}) {
            WebRequests::DropIdleHandles();
            Run(e.make(),
                e.name == "a GET answered 404" ? WebRequestResult::ProtocolError : WebRequestResult::Success);
            ASSERT_EQ(WebRequests::IdleHandleCount(), 1u) << e.name;
            auto followUp = post ? FollowUpPost() : FollowUpGet();
            followUp->SendWebRequest();
            const bool sameShape = e.shape == (post ? Shape::LikeThePost : Shape::LikeTheGet);
            EXPECT_EQ(WebRequests::IdleHandleCount(), sameShape ? 0u : 1u)
                << e.name << (post ? ", then the POST" : ", then the GET")
                << (sameShape ? ": the kept handle was not taken" : ": a handle of another shape was taken");
            RecordedRequest kept = Run(followUp);
            ExpectSameOnTheWire(kept, post ? freshPost : freshGet, e.name);
            EXPECT_FALSE(kept.HasHeader("X-Earlier")) << e.name;
            EXPECT_FALSE(kept.HasHeader("X-Empty")) << e.name;
        }
    }
}

TEST_F(HandleReuseTest, AKeptHandleCarriesNoResponseStateAndOnlyItsOwnShapesTimeout) {
    // A 302 that is not followed leaves a Location header and the redirect's status behind.
    auto hop = WebRequest::Get(server.Url("/hop"));
    hop->SetRedirectLimit(0);
    Run(std::move(hop));
    auto again = WebRequest::Get(server.Url("/echo"));
    again->SetRedirectLimit(0);
    again->SendWebRequest();
    ASSERT_EQ(WebRequests::IdleHandleCount(), 0u);
    ASSERT_TRUE(Finish(again));
    EXPECT_EQ(again->result(), WebRequestResult::Success) << again->error().value_or("");
    EXPECT_EQ(again->responseCode(), 200);
    EXPECT_EQ(again->text(), "echo:");
    EXPECT_EQ(again->GetResponseHeader("Location"), std::nullopt);
    again.reset();
    WebRequests::DropIdleHandles();

    // A handle kept from a request with a one-second limit serves only requests with that
    // limit: a request without one waits for the slow answer on a fresh handle.
    auto limited = WebRequest::Get(server.Url("/echo"));
    limited->SetTimeout(1);
    Run(std::move(limited));
    ASSERT_EQ(WebRequests::IdleHandleCount(), 1u);
    auto slow = WebRequest::Get(server.Url("/slow"));
    slow->SendWebRequest();
    EXPECT_EQ(WebRequests::IdleHandleCount(), 1u);
    ASSERT_TRUE(Finish(slow));
    EXPECT_EQ(slow->result(), WebRequestResult::Success) << slow->error().value_or("");
    EXPECT_EQ(slow->text(), "late");
    slow.reset();
    ASSERT_EQ(WebRequests::IdleHandleCount(), 2u);

    // One with the same limit takes its handle, and the limit still holds.
    auto slowLimited = WebRequest::Get(server.Url("/slow"));
    slowLimited->SetTimeout(1);
    slowLimited->SendWebRequest();
    EXPECT_EQ(WebRequests::IdleHandleCount(), 1u);
    ASSERT_TRUE(Finish(slowLimited));
    EXPECT_EQ(slowLimited->result(), WebRequestResult::ConnectionError);
}

TEST_F(HandleReuseTest, OnlyCleanPlainHttpEndsAreKeptAndHttpsAlwaysStartsFresh) {
    // A failed transfer is cleaned up, not kept.
    int closedPort = 0;
    {
        testing_support::RawSocketServer closed(testing_support::RawSocketServer::CloseAfterRequest());
        closedPort = closed.port();
    }
    Run(WebRequest::Get("http://127.0.0.1:" + std::to_string(closedPort) + "/"),
        WebRequestResult::ConnectionError);
    EXPECT_EQ(WebRequests::IdleHandleCount(), 0u);

    // Multipart forms are cleaned up with their handle.
    Run(WebRequest::PostMultipart(server.Url("/echo"), {{"field", BytesOf("v"), "", ""}}));
    EXPECT_EQ(WebRequests::IdleHandleCount(), 0u);

    // An aborted transfer is cleaned up.
    {
        auto aborted = WebRequest::Get(server.Url("/slow"));
        aborted->SendWebRequest();
        aborted->Abort();
    }
    EXPECT_EQ(WebRequests::IdleHandleCount(), 0u);

    // An error status still ends the transfer cleanly.
    Run(WebRequest::Get(server.Url("/missing")), WebRequestResult::ProtocolError);
    EXPECT_EQ(WebRequests::IdleHandleCount(), 1u);

    // https never takes a kept handle (its session cache stays a fresh handle's), and its
    // failed handshake against a plain server is not kept either.
    auto secure = WebRequest::Get("https://127.0.0.1:" + std::to_string(server.port()) + "/echo");
    secure->SendWebRequest();
    EXPECT_EQ(WebRequests::IdleHandleCount(), 1u);
    ASSERT_TRUE(Finish(secure));
    EXPECT_EQ(secure->result(), WebRequestResult::ConnectionError);
    secure.reset();
    EXPECT_EQ(WebRequests::IdleHandleCount(), 1u);

    // The store is capped.
    std::vector<WebRequestPtr> many;
    for (int i = 0; i < 40; ++i) many.push_back(WebRequest::Get(server.Url("/echo")));
    for (auto& r : many) r->SendWebRequest();
    for (auto& r : many) ASSERT_TRUE(Finish(r));
    many.clear();
    EXPECT_EQ(WebRequests::IdleHandleCount(), 32u);
}

TEST_F(HandleReuseTest, AFrameLoopResetDropsTheKeptHandles) {
    Run(WebRequest::Get(server.Url("/echo")));
    ASSERT_EQ(WebRequests::IdleHandleCount(), 1u);
    engine::FrameLoop::ResetForTests();
    EXPECT_EQ(WebRequests::IdleHandleCount(), 0u);
}

}  // namespace
}  // namespace net_tests
