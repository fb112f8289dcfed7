// The helper's own wait: silence counted from frame deltas, cancellation, release.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/foundation/network/HelperTestFixture.h"
#include "tests/support/http/RawSocketServer.h"

namespace helper_tests {
namespace {

using TivraModule::Network::WebRequestException;

// One run of the silence count: a limit in seconds and the frame times fed to the helper one by
// one. The server never answers, so only these deltas can end the request.
struct SilenceCase {
    const char* name;
    float timeout;
    std::vector<double> deltas;
    int endsAtFrame;  // index into deltas; -1: still waiting after the last
};

void PrintTo(const SilenceCase& c, std::ostream* os) {
    *os << c.name;
}

class SilenceTest : public HelperTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(SilenceTest, EndsOnlyWhenSilenceIsStrictlyLongerThanTheLimit) {
    const auto& c = GetParam();
    server.NeverAnswers("GET", "/silent");
    server.Start();
    Delivery<std::string> called;
    int reqId = WebRequestHelper::Get(server.Url("/silent"), c.timeout, called.Callback());
    int endedAt = -1;
    // The loop stops at the first delivery, so endedAt is the index of the frame that ended the
    // wait, and stays -1 if none did.
    for (std::size_t i = 0; i < c.deltas.size() && called.calls == 0; ++i) {
        pump.Frame(c.deltas[i]);
        if (called.calls != 0) endedAt = static_cast<int>(i);
    }
    EXPECT_EQ(endedAt, c.endsAtFrame);
    if (c.endsAtFrame >= 0) {
        EXPECT_EQ(called.error, kTimeout);
        EXPECT_FALSE(called.response.has_value());
        EXPECT_EQ(called.calls, 1);
    } else {
        // A case that is still waiting is stopped by hand. Ending as canceled and not as a timeout
        // confirms that the limit had not been passed.
        WebRequestHelper::StopRequest(reqId);
        pump.Frame(0.0);
        EXPECT_EQ(called.error, kCanceled);
    }
}

// Frames of 0.5 s or more are not counted as silence. In the third case 0.5, 0.75, 5.0 and 0.5 add
// nothing, 0.25 only equals the limit, and 0.125 brings the sum to 0.375, which ends it at index
// 5. StrictlyLonger stands at exactly 1.0 after index 3 and ends at index 4 with 1.25. With a zero
// limit, frames of no time and the 0.5 frame leave the sum at 0, and 0.125 is the first to exceed
// it.
INSTANTIATE_TEST_SUITE_P(
    Frames, SilenceTest,
    ::testing::Values(
        SilenceCase{"StrictlyLonger", 1.0f, {0.25, 0.25, 0.25, 0.25, 0.25}, 4},
        SilenceCase{"EqualIsNotLonger", 1.0f, {0.25, 0.25, 0.25, 0.25}, -1},
        SilenceCase{"FramesOfHalfASecondOrMoreAddNothing", 0.25f, {0.5, 0.75, 5.0, 0.5, 0.25, 0.125}, 5},
        SilenceCase{"JustUnderHalfASecondCounts", 0.25f, {0.49}, 0},
        SilenceCase{"FramesOfPointFourAddPointFourEach", 1.0f, {0.4, 0.4, 0.4}, 2},
        SilenceCase{"ZeroLimitEndsAtTheFirstFrameThatAddsTime", 0.0f, {0.0, 0.0, 0.5, 0.125}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// A silence of zero is already longer than -1, and the first check happens within Get itself.
// Callers must therefore expect their callback to run before Get has returned the id.
TEST_F(HelperTest, ANegativeLimitEndsTheRequestInsideTheStartingCall) {
    server.NeverAnswers("GET", "/silent");
    server.Start();
    Delivery<std::string> called;
    WebRequestHelper::Get(server.Url("/silent"), -1.0f, called.Callback());
    EXPECT_EQ(called.calls, 1);
    EXPECT_EQ(called.error, kTimeout);
    auto awaited = WebRequestHelper::Get(server.Url("/silent"), -1.0f);
    ASSERT_TRUE(awaited.IsCompleted());
    EXPECT_EQ(awaited.Result().first, kTimeout);
    EXPECT_EQ(engine::WebRequests::InFlightCount(), 0u);
}

TEST_F(HelperTest, ProgressRestartsTheCountSoAFlowingDownloadNeverTimesOut) {
    auto feed = server.Stream("GET", "/slow");
    server.Start();
    Delivery<std::string> called;
    int progressCalls = 0;
    WebRequestHelper::Get(server.Url("/slow"), 0.5f, called.Callback(), [&](float) { ++progressCalls; });
    std::string expected;
    // Each round spends the whole limit in silence, then a chunk arrives: eight rounds
    // are four seconds of waiting against a half-second limit.
    for (int round = 0; round < 8; ++round) {
        // Two quarter-second frames bring the silence to 0.5, equal to the limit but not over it.
        // If the previous chunk had not reset the count, the first of them would end the request.
        pump.Frame(0.25);
        pump.Frame(0.25);
        ASSERT_EQ(called.calls, 0) << "round " << round;
        // Each round sends its own letter, from a to h, so the final comparison would show a lost,
        // repeated or misplaced chunk.
        std::string chunk(100, static_cast<char>('a' + round));
        expected += chunk;
        feed->Push(chunk);
        int before = progressCalls;
        // Frames of no time until the helper has seen the bytes.
        ASSERT_TRUE(FramesUntil([&] { return progressCalls > before; }));
    }
    feed->Finish();
    ASSERT_TRUE(FramesUntil([&] { return called.calls == 1; }));
    EXPECT_EQ(called.error, WebRequestError());
    EXPECT_EQ(called.response, expected);
}

// The counterpart of the flowing download: after its only chunk, 0.25 and 0.25 just reach the
// limit again, and the third quarter makes 0.75 and ends the request.
TEST_F(HelperTest, WithoutProgressTheSameFramesEndTheRequest) {
    auto feed = server.Stream("GET", "/slow");
    server.Start();
    Delivery<std::string> called;
    int progressCalls = 0;
    WebRequestHelper::Get(server.Url("/slow"), 0.5f, called.Callback(), [&](float) { ++progressCalls; });
    pump.Frame(0.25);
    pump.Frame(0.25);
    feed->Push("x");
    // Waiting in frames of no time lets the chunk be noticed without adding to the silence.
    ASSERT_TRUE(FramesUntil([&] { return progressCalls == 1; }));
    pump.Frame(0.25);
    pump.Frame(0.25);
    EXPECT_EQ(called.calls, 0);  // the count started again at the chunk
    pump.Frame(0.25);
    EXPECT_EQ(called.calls, 1);
    EXPECT_EQ(called.error, kTimeout);
}

TEST_F(HelperTest, AFinishedRequestIsReportedFinishedEvenPastItsLimit) {
    server.Reply("GET", "/fast", 200, "made it");
    server.Start();
    Delivery<std::string> called;
    WebRequestHelper::Get(server.Url("/fast"), 0.25f, called.Callback());
    // The transfer ends while no frame runs, so the helper has not looked yet.
    ASSERT_TRUE(testing_support::PumpNetworkUntil([] { return engine::WebRequests::InFlightCount() == 0; }));
    // 0.4 is chosen to lie above the 0.25 limit and below the half second from which a frame would
    // not count. Completion has to win over the limit, or an answer already received would be
    // thrown away.
    pump.Frame(0.4);  // this frame's silence alone passes the limit
    EXPECT_EQ(called.calls, 1);
    EXPECT_EQ(called.error, WebRequestError());
    EXPECT_EQ(called.response, "made it");
}

TEST_F(HelperTest, ATimedOutRequestYieldsTimeoutAndNoBodyAndIsAbortedAndReleased) {
    server.NeverAnswers("GET", "/silent");
    server.Start();
    auto awaited = WebRequestHelper::Get(server.Url("/silent"), 0.25f);
    // Makes sure the server is holding the request, so the timeout aborts a real open transfer and
    // not one still connecting.
    ASSERT_TRUE(FramesUntil([&] { return server.HeldCount() == 1; }));
    pump.Frame(0.25);
    EXPECT_FALSE(awaited.IsCompleted());
    pump.Frame(0.25);
    ASSERT_TRUE(awaited.IsCompleted());
    EXPECT_EQ(awaited.Result().first, kTimeout);
    EXPECT_FALSE(awaited.Result().second.has_value());
    // Delivering the timeout is not enough: the transfer must be gone from the network side, and
    // the count of live requests must be back to its starting value.
    EXPECT_EQ(engine::WebRequests::InFlightCount(), 0u);
    EXPECT_EQ(engine::WebRequests::LiveCount(), liveAtStart);
}

// Stopping only marks the id, and the request acts on it at its next frame. The awaitable then
// faults with "Canceled", while the callback form gets the canceled error through its normal
// delivery.
TEST_F(HelperTest, StopRequestCancelsAtTheNextFrameInBothShapes) {
    server.NeverAnswers("GET", "/silent");
    server.Start();
    auto awaited = WebRequestHelper::Get(server.Url("/silent"), 60.0f);
    Delivery<std::string> called;
    int callbackId = WebRequestHelper::Get(server.Url("/silent"), 60.0f, called.Callback());
    // The awaitable form gives back no id, so the test relies on the first request getting 2.
    WebRequestHelper::StopRequest(2);
    WebRequestHelper::StopRequest(callbackId);
    EXPECT_FALSE(awaited.IsCompleted());  // nothing is aborted at once
    EXPECT_EQ(called.calls, 0);
    pump.Frame(0.0);
    ASSERT_TRUE(awaited.IsFaulted());
    try {
        // Reading the result must throw; reaching the line after it is the failure.
        awaited.Result();
        ADD_FAILURE() << "no failure";
    } catch (const WebRequestException& e) {
        EXPECT_STREQ(e.what(), "Canceled");
    }
    EXPECT_EQ(called.calls, 1);
    EXPECT_EQ(called.error, kCanceled);
    EXPECT_FALSE(called.response.has_value());
    // Handling a stop also removes its mark.
    EXPECT_TRUE(WebRequestHelper::StoppedRequests().empty());
    EXPECT_EQ(engine::WebRequests::InFlightCount(), 0u);
}

// An id that is not running must leave no mark behind, since no request would ever come to clear
// it.
TEST_F(HelperTest, StoppingAnUnknownOrFinishedIdChangesNothing) {
    server.Reply("GET", "/a", 200, "a");
    server.Start();
    Delivery<std::string> called;
    int reqId = WebRequestHelper::Get(server.Url("/a"), 5.0f, called.Callback());
    ASSERT_TRUE(FramesUntil([&] { return called.calls == 1; }));
    WebRequestHelper::StopRequest(reqId);
    WebRequestHelper::StopRequest(12345);
    EXPECT_TRUE(WebRequestHelper::StoppedRequests().empty());
    EXPECT_EQ(called.error, WebRequestError());
}

TEST_F(HelperTest, CancelAllRequestStopsEveryRunningRequest) {
    server.NeverAnswers("GET", "/silent");
    server.Start();
    Delivery<std::string> a;
    Delivery<std::string> b;
    Delivery<Bytes> c;
    WebRequestHelper::Get(server.Url("/silent"), 60.0f, a.Callback());
    WebRequestHelper::Get(server.Url("/silent"), 60.0f, b.Callback());
    // A byte post is mixed in with the text requests to show that canceling covers every response
    // type. No frame runs before the cancel, so an early answer from the server has not been
    // looked at.
    WebRequestHelper::Post(server.Url("/nowhere"), Bytes{1, 2}, 60.0f, c.Callback());
    WebRequestHelper::CancelAllRequest();
    WebRequestHelper::CancelAllRequest();  // listed twice: still one delivery each
    pump.Frame(0.0);
    EXPECT_EQ(a.error, kCanceled);
    EXPECT_EQ(b.error, kCanceled);
    EXPECT_EQ(c.error, kCanceled);
    // Together with the three error checks above, a sum of three means exactly one delivery each.
    EXPECT_EQ(a.calls + b.calls + c.calls, 3);
    EXPECT_TRUE(WebRequestHelper::StoppedRequests().empty());
}

// An exception from the caller's progress function ends the wait without the final callback. The
// request must still leave the running list and its transfer must be stopped, although the stream
// was never finished.
TEST_F(HelperTest, AFailingProgressCallbackEndsTheWaitWithoutLeavingTheTransfer) {
    auto feed = server.Stream("GET", "/slow");
    server.Start();
    Delivery<std::string> called;
    WebRequestHelper::Get(server.Url("/slow"), 5.0f, called.Callback(),
                          [](float) { throw std::runtime_error("progress listener broke"); });
    feed->Push("first bytes");
    ASSERT_TRUE(FramesUntil([] { return WebRequestHelper::RunningRequests().empty(); }));
    EXPECT_EQ(called.calls, 0);  // an error in polling delivers nothing
    EXPECT_EQ(engine::WebRequests::InFlightCount(), 0u);
}

}  // namespace
}  // namespace helper_tests
