// The ping stand-in and CheckPing: a refused connection is an answer, a name without an
// IPv4 address or one that does not resolve gives -1, silence gives -1 past the limit.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "foundation/network/NetworkChecker.h"
#include "foundation/network/NetworkPing.h"
#include "tests/foundation/network/NetworkTestFixture.h"

namespace network_tests {
namespace {

using TivraModule::Network::NetworkChecker;
using TivraModule::Network::NetworkPing;
using TivraModule::Network::PingHelper;

// Listens with a backlog of one and fills it, so the next handshake gets no answer.
struct SilentListener {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    int filler = socket(AF_INET, SOCK_STREAM, 0);
    std::uint16_t port = 0;
    SilentListener() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener, 0) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port = ntohs(address.sin_port);
        if (connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) port = 0;
    }
    ~SilentListener() {
        close(filler);
        close(listener);
    }
    bool Ready() const { return port != 0; }
};

class NetworkPingTest : public NetworkTest {
  protected:
    void SetUp() override {
        NetworkTest::SetUp();
        saved = NetworkPing::GetOptions();
        // The TCP form against our own refusing port: CI may forbid ICMP sockets.
        NetworkPing::SetOptions({false, static_cast<std::uint16_t>(ClosedPort())});
    }
    void TearDown() override {
        NetworkPing::SetOptions(saved);
        NetworkTest::TearDown();
    }
    int Ping(const std::string& host, double delta = 0.0) {
        auto task = PingHelper::CheckPing(host, 15.0f);
        EXPECT_TRUE(FramesUntil([&] { return task.IsCompleted(); }, delta));
        return task.IsCompleted() ? task.Result() : -2;
    }
    NetworkPing::Options saved;
};

TEST_F(NetworkPingTest, ARefusedConnectionIsAnAnswer) {
    EXPECT_GE(Ping("127.0.0.1"), 0);
    EXPECT_GE(Ping("localhost"), 0);
    EXPECT_FALSE(Logged(engine::LogType::Log, PingHelper::DnsFailLog));
}

TEST_F(NetworkPingTest, NoIpv4AddressGivesMinusOne) {
    EXPECT_EQ(Ping("::1"), -1);  // IPv6 only: not pinged
    EXPECT_FALSE(Logged(engine::LogType::Log, PingHelper::DnsFailLog));
    EXPECT_EQ(Ping("no-such-host.invalid"), -1);
    EXPECT_TRUE(Logged(engine::LogType::Log, PingHelper::DnsFailLog));
    EXPECT_EQ(Ping(""), -1);
}

TEST_F(NetworkPingTest, SilenceGivesMinusOneOnceTheLimitPassed) {
    // A listener whose accept queue is full drops further handshakes: nothing answers.
    SilentListener silent;
    ASSERT_TRUE(silent.Ready());
    NetworkPing::SetOptions({false, silent.port});
    auto task = PingHelper::CheckPing("127.0.0.1", 15.0f);
    pump.Frames(14, 1.0);
    EXPECT_FALSE(task.IsCompleted());  // 14 s of the 15 s limit
    ASSERT_TRUE(FramesUntil([&] { return task.IsCompleted(); }, 1.0));
    EXPECT_EQ(task.Result(), -1);
}

TEST_F(NetworkPingTest, APingCheckerReportsAHostThatAnswers) {
    engine::ApplicationInfo::SetReachabilityOverride(
        engine::NetworkReachability::ReachableViaLocalAreaNetwork);
    std::vector<bool> calls;
    EXPECT_EQ(
        NetworkChecker::AddCheckerWithPing("localhost", 5, 1.0f, 300.0f, [&](bool r) { calls.push_back(r); }),
        1);
    ASSERT_TRUE(FramesUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, std::vector<bool>{true});
    NetworkChecker::ResetForTests();
    engine::ApplicationInfo::SetReachabilityOverride(std::nullopt);
}

TEST_F(NetworkPingTest, TheDefaultFormReachesLoopback) {
    // ICMP where the kernel allows it, else a TCP connect to port 80: either answers here.
    NetworkPing::SetOptions(NetworkPing::Options{});
    NetworkPing ping("127.0.0.1");
    ASSERT_TRUE(FramesUntil([&] { return ping.isDone(); }));
    EXPECT_GE(ping.time(), 0);
    NetworkPing notAnAddress("not an address");
    EXPECT_TRUE(notAnAddress.isDone());
    EXPECT_EQ(notAnAddress.time(), -1);
}

}  // namespace
}  // namespace network_tests
