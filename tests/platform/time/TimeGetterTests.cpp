/*
 * Checks the time sources one by one, first their parsing and then whole exchanges over the
 * loopback interface. The parsing tests pass bodies or packets straight to static functions and
 * compare the TimeResult. The exchange tests start a local UDP or HTTP server, call GetTime and
 * pump frames until the returned task completes, since the work goes on outside the calling code.
 * A source that gets no usable answer completes with a default TimeResult, while a cancelled
 * request throws when its result is taken.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/tasks/OperationCanceled.h"
#include "platform/time/CustomTimeGetter.h"
#include "platform/time/GoogleNTPTimeGetter.h"
#include "platform/time/KorvaneTimeGetter.h"
#include "platform/time/ServerTime.h"
#include "tests/platform/time/TimeTestSupport.h"
#include "tests/support/http/LoopbackServer.h"

namespace {

using TivraModule::DateTime;
using TivraModule::TimeSpan;
using namespace TivraModule::TimeUtility;
using Packet = GoogleNTPTimeGetter::Packet;

// ---- the maker's time service ----

TEST(KorvaneTimeGetterTest, ReadsOnlyTheExactFourteenDigitForm) {
    // An absent body stands for no response text at all, an absent expected value for a failed
    // result.
    struct Case {
        std::optional<std::string> body;
        std::optional<DateTime> expected;
    };
    // The digits are read as year, month, day, hour, minute and second. 29 February 2000 exists
    // because 2000 is divisible by 400. Length is strict: the trailing newline makes 15 characters
    // and the row after it has only 13, and both are refused.
    const Case cases[] = {
        {std::string("20240131235959"), DateTime(2024, 1, 31, 23, 59, 59)},
        {std::string("20000229000000"), DateTime(2000, 2, 29)},
        {std::string("2024-01-31"), std::nullopt},
        {std::string("20240231000000"), std::nullopt},  // no 31 February
        {std::string("20240131235959\n"), std::nullopt},
        {std::string("2024013123595"), std::nullopt},
        {std::string(""), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        TimeResult result = KorvaneTimeGetter::ParseBody(c.body);
        EXPECT_EQ(result.ok, c.expected.has_value()) << c.body.value_or("(none)");
        // A refused body must leave the time at its default and not half filled in.
        EXPECT_EQ(result.time, c.expected.value_or(DateTime())) << c.body.value_or("(none)");
        EXPECT_EQ(result.jump, 0.0f);
    }
}

// ---- the JSON time API ----

TEST(CustomTimeGetterTest, ReadsNowAndDiffInMilliseconds) {
    // Time and jump are compared for failed rows too, so a failure has to leave a known result
    // behind.
    struct Case {
        const char* body;
        bool ok;
        DateTime time;
        float jump;
    };
    // Both numbers are milliseconds: 1706745599000 is 1706745599 s after 1970, and -1500 becomes
    // -1.5 s. A missing "now" fails but still delivers the jump. A quoted number is refused.
    // 18446744073709551615 does not fit a signed 64-bit integer; 9223372036854775807 does, but
    // lies some 292 million years ahead.
    const Case cases[] = {
        {R"({"now": 0})", true, DateTime(1970, 1, 1), 0.0f},
        {R"({"now": 1706745599000, "diff": 3600000})", true, DateTime(2024, 1, 31, 23, 59, 59), 3600.0f},
        {R"({"now": 1706745599000, "diff": -1500})", true, DateTime(2024, 1, 31, 23, 59, 59), -1.5f},
        {R"({"diff": 5000})", false, DateTime(), 5.0f},
        {R"({"now": "1706745599000"})", false, DateTime(), 0.0f},
        {R"({"now": 18446744073709551615})", false, DateTime(), 0.0f},
        {R"({"now": 9223372036854775807})", false, DateTime(), 0.0f},
        {R"([1, 2])", false, DateTime(), 0.0f},
        {"not json", false, DateTime(), 0.0f},
    };
    for (const auto& c : cases) {
        TimeResult result = CustomTimeGetter::ParseBody(std::string(c.body));
        EXPECT_EQ(result.ok, c.ok) << c.body;
        EXPECT_EQ(result.time, c.time) << c.body;
        EXPECT_FLOAT_EQ(result.jump, c.jump) << c.body;
    }
}

TEST(CustomTimeGetterTest, CloudFunctionUrlAppendsTheValuesAsGiven) {
    // The values go in without percent-encoding, so the colon and slashes of the first case and
    // the blank of the second stay as they are. The database name comes last and is left out when
    // absent.
    EXPECT_EQ(CustomTimeGetter::BuildCloudFunctionUrl("fn.example", std::string("https://db.example/x"),
                                                      std::nullopt, "hexmerge"),
              "https://fn.example:443/getTime?dbUrl=https://db.example/x&bundleId=hexmerge");
    EXPECT_EQ(
        CustomTimeGetter::BuildCloudFunctionUrl("fn.example", std::string("db"), std::string("test db"), "b"),
        "https://fn.example:443/getTime?dbUrl=db&bundleId=b&dbName=test db");
}

// ---- NTP ----

Packet WithTransmit(std::uint32_t seconds, std::uint32_t fraction) {
    Packet p{};
    // Writes the most significant byte first, with shifts of 24, 16, 8 and 0: seconds into bytes
    // 40 to 43, the fraction into 44 to 47. A fraction of 0x80000000 puts 0x80 into byte 44 and
    // zeros after it.
    for (int i = 0; i < 4; ++i) {
        p[40 + i] = static_cast<std::uint8_t>(seconds >> (24 - 8 * i));
        p[44 + i] = static_cast<std::uint8_t>(fraction >> (24 - 8 * i));
    }
    return p;
}

TEST(GoogleNTPTimeGetterTest, RequestIsAClientPacket) {
    Packet request = GoogleNTPTimeGetter::MakeRequest();
    ASSERT_EQ(request.size(), 48u);
    // In binary this is 00 011 011: no leap warning, NTP version 3, mode 3 for a client. The
    // remaining 47 bytes may stay zero in a request.
    EXPECT_EQ(request[0], 0x1B);
    for (std::size_t i = 1; i < request.size(); ++i) EXPECT_EQ(request[i], 0) << i;
    EXPECT_EQ(GoogleNTPTimeGetter::SwapEndianness(0x11223344u), 0x44332211u);
}

TEST(GoogleNTPTimeGetterTest, ParsesTheBigEndianTransmitTimestamp) {
    // Holds the time still, so that the comparison with UtcNow at the end can be exact.
    engine::ScopedFakeClock clock;
    // The fraction counts in units of 1/2^32 s, so 0x80000000 is half a second, or 500 ms, on top
    // of one second after 1900.
    TimeResult half = GoogleNTPTimeGetter::ParseNetworkTime(WithTransmit(1, 0x80000000u));
    EXPECT_TRUE(half.ok);
    EXPECT_EQ(half.time, DateTime(1900, 1, 1, 0, 0, 1, 500));

    // 2024-01-31 23:59:59 UTC is 3915734399 s after 1900; the other bytes must not matter.
    Packet reply = WithTransmit(3915734399u, 0);
    // Bytes 32 and 39 are the first and last of the receive timestamp, directly in front of the
    // transmit one. Reading from the wrong offset would change the result.
    reply[32] = 0xFF;
    reply[39] = 0xFF;
    TimeResult real = GoogleNTPTimeGetter::ParseNetworkTime(reply);
    EXPECT_TRUE(real.ok);
    EXPECT_EQ(real.time, DateTime(2024, 1, 31, 23, 59, 59));

    // A zero timestamp means that the server gave no time. The result is marked as failed, yet it
    // carries the device's current time and not the default.
    TimeResult zero = GoogleNTPTimeGetter::ParseNetworkTime(WithTransmit(0, 0));
    EXPECT_FALSE(zero.ok);
    EXPECT_EQ(zero.time, DateTime::UtcNow());
}

// A UDP server on 127.0.0.1 that records each datagram and answers with a fixed reply,
// or stays silent.
class UdpResponder {
  public:
    // Binds before it starts the thread, so the port is known when the constructor returns, and a
    // datagram sent right away waits in the socket until Serve reads it.
    explicit UdpResponder(std::optional<Packet> reply) : reply_(reply) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free one, so parallel test runs do not collide;
        // getsockname below finds out which it was.
        addr.sin_port = 0;
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, once the socket and every member that Serve uses are ready.
        thread_ = std::thread([this] { Serve(); });
    }
    // The thread has to be joined before the socket is closed, or Serve could go on using a
    // descriptor that is already gone.
    ~UdpResponder() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::uint16_t port() const { return port_; }
    // Returns a copy made under the lock, so the caller can inspect it while the thread goes on
    // adding.
    std::vector<std::vector<std::uint8_t>> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

  private:
    void Serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // Waits at most 10 ms at a time, which bounds how long the destructor has to wait for
            // the stop flag to be noticed.
            if (::poll(&p, 1, 10) <= 0) continue;
            std::uint8_t buffer[512];
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) continue;
            {
                // Recorded before the reply is sent, so a client that has its answer will also
                // find its request in the list. The inner block gives up the lock before the send.
                std::lock_guard lock(mutex_);
                requests_.emplace_back(buffer, buffer + n);
            }
            if (reply_)
                ::sendto(fd_, reply_->data(), reply_->size(), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }

    std::optional<Packet> reply_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    // Set by the test's thread and read by the serving one, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
    // Mutable because the const Requests() has to lock it.
    mutable std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> requests_;
};

class NtpExchangeTest : public time_testing::TimeTest {};

TEST_F(NtpExchangeTest, AnswersWithTheServersTransmitTimestamp) {
    // Must exist before the asset is written, because the port is only known after the bind.
    UdpResponder server(WithTransmit(3915734399u, 0));
    WriteServices("http://127.0.0.1:1", "127.0.0.1", server.port());
    GoogleNTPTimeGetter getter;  // host and port from the asset
    ASSERT_EQ(getter.port(), server.port());
    engine::Task<TimeResult> task = getter.GetTime();
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));

    TimeResult result = task.Result();
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.time, DateTime(2024, 1, 31, 23, 59, 59));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(requests[0].size(), 48u);
    EXPECT_EQ(requests[0][0], 0x1B);
}

TEST_F(NtpExchangeTest, SilentServerTimesOutAtTheReceiveTimeout) {
    UdpResponder server(std::nullopt);
    GoogleNTPTimeGetter getter("127.0.0.1", server.port());
    // Uses the steady clock, because the socket waits in real time no matter how fast the test
    // pumps its frames.
    auto started = std::chrono::steady_clock::now();
    engine::Task<TimeResult> task = getter.GetTime();
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    auto waited = std::chrono::steady_clock::now() - started;

    EXPECT_EQ(task.Result(), TimeResult{});
    // The datagram did arrive, and it was not sent a second time while waiting.
    EXPECT_EQ(server.Requests().size(), 1u);
    // The exchange gave up on its receive time-out, not on anything earlier.
    EXPECT_GE(waited, std::chrono::milliseconds(GoogleNTPTimeGetter::ReceiveTimeoutMs - 20));
    // A generous upper limit, so that a slow machine does not fail the test but an endless wait
    // does.
    EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(NtpExchangeTest, UnresolvableHostFails) {
    // The .invalid domain is reserved and never resolves, so the failure does not depend on the
    // network the test runs in.
    GoogleNTPTimeGetter getter("no-such-host.invalid", 123);
    engine::Task<TimeResult> task = getter.GetTime();
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    EXPECT_EQ(task.Result(), TimeResult{});
    // The worker is detached and still logs its queued answer after the main thread took it:
    // let it finish before the case (or the process) ends, or it writes into what is gone.
    EXPECT_TRUE(RunUntil([&] { return CountLines("ExecuteOnMainThread Registered") > 0; }));
    // The log line shows that the worker has reached its logging, not that it has returned from
    // it; the pause gives it time for the rest.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// ---- HTTP sources: one loopback exchange each, and cancellation ----

class HttpGetterTest : public time_testing::TimeTest {
  protected:
    void SetUp() override {
        TimeTest::SetUp();
        SetReachable(true);
    }
    testing_support::LoopbackServer server_;
};

TEST_F(HttpGetterTest, JsonApiExchange) {
    server_.Reply("GET", "/time", 200, R"({"now": 1706745599000, "diff": 60000})", "application/json");
    server_.Start();
    CustomTimeGetter getter(server_.Url("/time"));
    engine::Task<TimeResult> task = getter.GetTime();
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    // The diff of 60000 ms arrives as a jump of 60 s.
    EXPECT_EQ(task.Result(), (TimeResult{true, DateTime(2024, 1, 31, 23, 59, 59), 60.0f}));
    EXPECT_EQ(server_.LastRequest().method, "GET");
}

// Status 500 does not make the task throw. The body is parsed as usual, and "oops" fails only
// because it is not fourteen digits.
TEST_F(HttpGetterTest, HttpErrorBodyIsReadLikeAnyOther) {
    server_.Reply("GET", "/api/time.php", 500, "oops");
    server_.Start();
    KorvaneTimeGetter getter(server_.Url("/api/time.php"));
    engine::Task<TimeResult> task = getter.GetTime();
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    EXPECT_EQ(task.Result(), TimeResult{});
}

// A transport failure also ends as a default result; Result() must not throw here, unlike after a
// cancellation.
TEST_F(HttpGetterTest, ConnectionRefusedIsAFailedAnswer) {
    KorvaneTimeGetter getter("http://127.0.0.1:1/api/time.php");
    engine::Task<TimeResult> task = getter.GetTime();
    ASSERT_TRUE(RunUntil([&] { return task.IsCompleted(); }));
    EXPECT_EQ(task.Result(), TimeResult{});
}

TEST_F(HttpGetterTest, NewerFetchAndDisposalCancelTheRequestInFlight) {
    server_.NeverAnswers("GET", "/api/time.php");
    server_.Start();
    KorvaneTimeGetter getter(server_.Url("/api/time.php"));
    engine::Task<TimeResult> first = getter.GetTime();
    // Waits until the server really holds the first request, so that the second call has something
    // in flight to cancel.
    ASSERT_TRUE(RunUntil([&] { return server_.HeldCount() == 1; }));
    engine::Task<TimeResult> second = getter.GetTime();
    ASSERT_TRUE(RunUntil([&] { return first.IsCompleted(); }));
    // The older task completes instead of hanging, and its cancellation surfaces only when the
    // result is taken.
    EXPECT_THROW(first.Result(), engine::OperationCanceled);

    // The server still counts the first request it never answered, so two held requests mean that
    // the second has arrived.
    ASSERT_TRUE(RunUntil([&] { return server_.HeldCount() == 2; }));
    getter.Dispose();
    EXPECT_TRUE(getter.isDisposed());
    ASSERT_TRUE(RunUntil([&] { return second.IsCompleted(); }));
    EXPECT_THROW(second.Result(), engine::OperationCanceled);
    // Comes last: letting go earlier could end the requests through the server and not through
    // cancellation.
    server_.ReleaseHeld();
}

}  // namespace
