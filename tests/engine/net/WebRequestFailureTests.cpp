// Servers that misbehave, transfers cut off by us, and the progress the pump reports.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/core/FrameLoop.h"
#include "engine/net/WebRequest.h"
#include "tests/engine/net/NetTestFixture.h"
#include "tests/support/http/RawSocketServer.h"

namespace net_tests {
namespace {

using engine::WebRequest;
using engine::WebRequestResult;
using testing_support::RawSocketServer;

// Drives requests into failures and checks the result, the error text and the release of the
// request. Raw socket servers play broken answers that a proper HTTP server would not send; the
// fixture's loopback server covers size caps, silence and streaming. A request advances as the
// test pumps frames, so tests wait by pumping until a condition holds. Abort and a frame loop
// reset are the exceptions: they must end the request with no further frame.
struct BadServerCase {
    const char* name;
    RawSocketServer::Script script;
    WebRequestResult result;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const BadServerCase& c, std::ostream* os) {
    *os << c.name;
}

// NetTest already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class BadServerTest : public NetTest, public ::testing::WithParamInterface<BadServerCase> {};

TEST_P(BadServerTest, EndsWithAClearErrorAndNoCrash) {
    RawSocketServer raw(GetParam().script);
    // Taken as a baseline and compared once the block below has let go of the request, so a failed
    // transfer that stays alive shows up.
    std::size_t live = engine::WebRequests::LiveCount();
    {
        auto request = WebRequest::Get(raw.Url("/x"));
        request->SendWebRequest();
        ASSERT_TRUE(Finish(request));
        EXPECT_EQ(request->result(), GetParam().result);
        ASSERT_TRUE(request->error().has_value());
        EXPECT_FALSE(request->error()->empty());
    }
    EXPECT_EQ(engine::WebRequests::LiveCount(), live);
}

// CutShortMidBody promises 100 bytes and sends 5. Garbage needs its explicit length of 14 because
// it starts with a NUL. BadGzip delivers all 9 promised bytes, so the transfer itself is complete
// and just the decoding fails, hence the different result. The case names become part of the test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Servers, BadServerTest,
    ::testing::Values(
        BadServerCase{"CutShortMidBody",
                      RawSocketServer::Answer("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort"),
                      WebRequestResult::ConnectionError},
        BadServerCase{"Garbage", RawSocketServer::Answer(std::string("\x00\x01\xFFgarbage\r\n\r\n", 14)),
                      WebRequestResult::ConnectionError},
        BadServerCase{
            "BrokenChunks",
            RawSocketServer::Answer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n"),
            WebRequestResult::ConnectionError},
        BadServerCase{"ClosesWithoutAnswer", RawSocketServer::CloseAfterRequest(),
                      WebRequestResult::ConnectionError},
        BadServerCase{"BadGzip",
                      RawSocketServer::Answer(
                          "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 9\r\n\r\nnot gzip!"),
                      WebRequestResult::DataProcessingError}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NetTest, ARefusedConnectionIsAConnectionError) {
    int port;
    {
        // Borrows a port that was just free to bind; leaving the block closes the listener, so the
        // connection is refused.
        RawSocketServer closed(RawSocketServer::CloseAfterRequest());
        port = closed.port();
    }
    auto request = SendAndFinish(WebRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/"));
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    EXPECT_TRUE(request->error().has_value());
}

TEST_F(NetTest, ABodyPastTheSizeCapIsADataProcessingError) {
    server.Reply("GET", "/big", 200, std::string(100, 'b'), "application/octet-stream");
    server.Start();
    auto request = WebRequest::Get(server.Url("/big"));
    // The body is 100 bytes against a cap of 10, set before the send.
    request->SetMaxResponseBytes(10);
    SendAndFinish(request);
    EXPECT_EQ(request->result(), WebRequestResult::DataProcessingError);
    EXPECT_EQ(request->error(), "Response body is larger than 10 bytes");
}

TEST_F(NetTest, TheTotalTimeOutEndsASilentRequestAsAConnectionError) {
    server.NeverAnswers("GET", "/silent");
    server.Start();
    auto request = WebRequest::Get(server.Url("/silent"));
    request->SetTimeout(1);
    SendAndFinish(request);
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    ASSERT_TRUE(request->error().has_value());
    // Refused and aborted requests end with the same result, so the message is what tells a
    // timeout apart.
    EXPECT_NE(request->error()->find("timed out"), std::string::npos) << *request->error();
}

TEST_F(NetTest, AbortEndsARunningRequestAtOnceAndReleaseFreesIt) {
    server.NeverAnswers("GET", "/silent");
    server.Start();
    std::size_t live = engine::WebRequests::LiveCount();
    {
        auto request = WebRequest::Get(server.Url("/silent"));
        auto operation = request->SendWebRequest();
        // Waits until the server holds the request, so that Abort cuts a transfer that is really
        // under way.
        ASSERT_TRUE(testing_support::NetworkFramesUntil(pump, [&] { return server.HeldCount() == 1; }));
        request->Abort();
        // No frame is pumped after Abort, so the request, its operation and the in-flight count
        // must all have changed within the call.
        EXPECT_TRUE(request->isDone());
        EXPECT_TRUE(operation->isDone());
        EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
        EXPECT_EQ(request->error(), "Request aborted");
        EXPECT_EQ(engine::WebRequests::InFlightCount(), 0u);
        request->Dispose();
    }
    // The live count is checked after the block, when the local request and operation handles are
    // gone too.
    EXPECT_EQ(engine::WebRequests::LiveCount(), live);
}

TEST_F(NetTest, AResetOfTheFrameLoopAbortsWhatIsStillRunning) {
    server.NeverAnswers("GET", "/silent");
    server.Start();
    auto request = WebRequest::Get(server.Url("/silent"));
    request->SendWebRequest();
    // One frame lets the transfer start, but the server never answers, so it is still running at
    // the reset.
    pump.Frame();
    engine::FrameLoop::ResetForTests();
    EXPECT_TRUE(request->isDone());
    EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
    EXPECT_EQ(engine::WebRequests::InFlightCount(), 0u);
}

TEST_F(NetTest, ProgressRisesWithEveryChunkEvenWithoutContentLength) {
    auto feed = server.Stream("GET", "/stream");
    server.Start();
    auto request = WebRequest::Get(server.Url("/stream"));
    request->SendWebRequest();
    std::string expected;
    float last = request->downloadProgress();
    EXPECT_FLOAT_EQ(last, 0.0f);
    for (int i = 0; i < 4; ++i) {
        // The first chunk is a single byte and the other three are 3000 each, 9001 bytes in total,
        // so even the smallest arrival must move the progress.
        std::string chunk(i == 0 ? 1 : 3000, static_cast<char>('a' + i));
        expected += chunk;
        feed->Push(chunk);
        ASSERT_TRUE(
            testing_support::NetworkFramesUntil(pump, [&] { return request->downloadProgress() > last; }));
        last = request->downloadProgress();
        // With no known total the progress cannot be a true fraction; it has to keep rising yet
        // stay below 1 until the stream finishes.
        EXPECT_LT(last, 1.0f);
        EXPECT_FALSE(request->isDone());
    }
    feed->Finish();
    ASSERT_TRUE(Finish(request));
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_FLOAT_EQ(request->downloadProgress(), 1.0f);
    EXPECT_EQ(request->text(), expected);
    // Confirms that the server sent no length, without which the test would not cover the case it
    // is meant for.
    EXPECT_FALSE(request->GetResponseHeader("Content-Length").has_value());
}

}  // namespace
}  // namespace net_tests
