/*
 * Measures how long an IPv4 host takes to answer, without blocking the calling thread on the
 * network. The constructor sends an ICMP echo where that is allowed and possible, and otherwise
 * starts a non-blocking TCP connect; isDone then polls the socket until Finish records a time, or
 * -1 for a failure. CheckPing puts this together for a host name: it resolves the name on a
 * worker, creates the ping and polls it once per frame until it is done or the timeout passes.
 */
#include "foundation/network/NetworkPing.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/tasks/Awaitables.h"

namespace TivraModule::Network {
namespace {

NetworkPing::Options& CurrentOptions() {
    static NetworkPing::Options options;
    return options;
}

// Rounds to whole milliseconds, so 0.0234 s gives 23. The upper limit keeps the value inside the
// range of int, and a clock that ran backwards counts as 0.
int ElapsedMilliseconds(double start) {
    double ms = (engine::Clock::RealtimeSinceStartup() - start) * 1000.0;
    if (!std::isfinite(ms) || ms < 0) return 0;
    if (ms > 2.0e9) return 2000000000;
    return static_cast<int>(std::lround(ms));
}

std::optional<sockaddr_in> ParseIpv4(const std::string& address, std::uint16_t port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // inet_pton takes only a dotted IPv4 address here, so host names and IPv6 addresses give no
    // result and the ping fails at once.
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return std::nullopt;
    return to;
}

// The first IPv4 address of the name, or empty; runs on a worker.
std::string ResolveIpv4(const std::string& hostName) {
    addrinfo hints{};
    // IPv6 results are accepted and skipped below, so a name that has only those gives empty text
    // rather than a lookup error.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    int rc = getaddrinfo(hostName.c_str(), nullptr, &hints, &list);
    if (rc != 0) throw std::runtime_error(gai_strerror(rc));
    std::string found;
    for (addrinfo* it = list; it != nullptr; it = it->ai_next) {
        if (it->ai_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN] = {};
        auto* in = reinterpret_cast<sockaddr_in*>(it->ai_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr) {
            found = text;
            break;
        }
    }
    freeaddrinfo(list);
    return found;
}

}  // namespace

void NetworkPing::SetOptions(Options options) {
    CurrentOptions() = options;
}

NetworkPing::Options NetworkPing::GetOptions() {
    return CurrentOptions();
}

NetworkPing::NetworkPing(const std::string& address) {
    start_ = engine::Clock::RealtimeSinceStartup();
    // A copy, read only while constructing, so a later SetOptions does not affect a ping already
    // under way.
    Options options = CurrentOptions();
    auto to = ParseIpv4(address, options.tcpPort);
    if (!to) {
        Finish(-1);
        return;
    }
    if (options.allowIcmp) {
        // Allowed only when our group is inside net.ipv4.ping_group_range.
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            icmphdr echo{};
            echo.type = ICMP_ECHO;
            static std::uint16_t nextSequence = 0;
            sequence_ = ++nextSequence;  // wraps: only the latest echo matters
            echo.un.echo.sequence = htons(sequence_);
            // The kernel fills in the identifier and the checksum of a datagram echo.
            sockaddr_in icmpTo = *to;
            icmpTo.sin_port = 0;
            // If the echo cannot be sent, the socket is closed and the TCP attempt below takes
            // over.
            if (sendto(fd, &echo, sizeof echo, 0, reinterpret_cast<sockaddr*>(&icmpTo), sizeof icmpTo) ==
                static_cast<ssize_t>(sizeof echo)) {
                fd_ = fd;
                icmp_ = true;
                return;
            }
            close(fd);
        }
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Finish(-1);
        return;
    }
    fd_ = fd;
    int rc = connect(fd, reinterpret_cast<sockaddr*>(&*to), sizeof *to);
    // A refused connection is still an answer from the host, so it counts as a measured time.
    // errno is looked at only after rc, since it has meaning only when connect failed.
    if (rc == 0 || errno == ECONNREFUSED) {
        Finish(ElapsedMilliseconds(start_));
    } else if (errno != EINPROGRESS) {
        Finish(-1);
    }
}

NetworkPing::~NetworkPing() {
    // Covers a ping dropped before it finished, such as on a timeout; Finish resets fd_ to -1, so
    // the socket is not closed twice.
    if (fd_ >= 0) close(fd_);
}

bool NetworkPing::isDone() {
    // Progress is made only by this call, and the time is taken when the answer is noticed. A
    // reply after 5 ms that is first polled at 17 ms is reported as 17.
    if (!done_) Poll();
    return done_;
}

void NetworkPing::Finish(int milliseconds) {
    done_ = true;
    time_ = milliseconds;
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

void NetworkPing::Poll() {
    if (fd_ < 0) return;
    if (icmp_) {
        unsigned char buffer[512];
        // Reads on past short or unrelated datagrams until the matching reply is found or the
        // queue is empty.
        for (;;) {
            ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n < 0) {
                // Nothing to read yet, or an interrupted call: the ping stays open and the next
                // poll tries again.
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
                Finish(-1);  // an ICMP error for the echo: nothing will answer
                return;
            }
            if (static_cast<std::size_t>(n) < sizeof(icmphdr)) continue;
            icmphdr reply;
            // Copied out because the byte buffer need not be aligned for the header struct.
            std::memcpy(&reply, buffer, sizeof reply);
            if (reply.type == ICMP_ECHOREPLY && ntohs(reply.un.echo.sequence) == sequence_) {
                Finish(ElapsedMilliseconds(start_));
                return;
            }
        }
    }
    int error = 0;
    socklen_t length = sizeof error;
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    // Still connecting while the socket has neither a peer nor an error.
    if (getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0) {
        Finish(ElapsedMilliseconds(start_));
        return;
    }
    // Reading SO_ERROR also clears it, so the outcome has to be decided from this one read. Zero
    // means the connect is still pending, and the next poll looks again.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        Finish(-1);
        return;
    }
    if (error == 0) return;
    Finish(error == ECONNREFUSED ? ElapsedMilliseconds(start_) : -1);
}

engine::Task<int> PingHelper::CheckPing(std::string hostName, float timeout) {
    std::string address;
    bool resolved = true;
    try {
        auto lookup = engine::RunOnWorker([hostName] { return ResolveIpv4(hostName); });
        address = co_await lookup;
    } catch (const std::exception&) {
        // The message is logged after the handler, and address stays empty, so the blank test
        // below ends the call with -1.
        resolved = false;
    }
    if (!resolved) engine::Console::Log(DnsFailLog);
    if (address.find_first_not_of(" \t\r\n") == std::string::npos) co_return -1;

    NetworkPing ping(address);
    // The timeout starts here, so the time spent on the name lookup does not count towards it.
    double start = engine::Clock::RealtimeSinceStartup();
    for (;;) {
        // Tested before the timeout, so an answer that has arrived wins even in the frame where
        // the limit passes, and a timeout of 0 still gets one poll.
        if (ping.isDone()) co_return ping.time();
        if (engine::Clock::RealtimeSinceStartup() - start > timeout) co_return -1;
        engine::Task<void> frame = engine::NextFrame();
        co_await frame;
    }
}

}  // namespace TivraModule::Network
