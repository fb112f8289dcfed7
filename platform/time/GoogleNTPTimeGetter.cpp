#include "platform/time/GoogleNTPTimeGetter.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>

#include "engine/tasks/TaskCompletionSource.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/tasks/TaskManager.h"
#include "foundation/tasks/TaskRunner.h"
#include "platform/time/TimeServiceSettings.h"

namespace TivraModule::TimeUtility {

namespace {

// Closes the socket however the exchange ends.
struct SocketCloser {
    int fd;
    ~SocketCloser() {
        if (fd >= 0) ::close(fd);
    }
};

std::uint32_t ReadLittleEndian(const GoogleNTPTimeGetter::Packet& buffer, std::size_t at) {
    return static_cast<std::uint32_t>(buffer[at]) | (static_cast<std::uint32_t>(buffer[at + 1]) << 8) |
           (static_cast<std::uint32_t>(buffer[at + 2]) << 16) |
           (static_cast<std::uint32_t>(buffer[at + 3]) << 24);
}

}  // namespace

GoogleNTPTimeGetter::GoogleNTPTimeGetter()
    : host_(TimeServiceSettings::NtpHost()), port_(TimeServiceSettings::NtpPort()) {}

GoogleNTPTimeGetter::Packet GoogleNTPTimeGetter::MakeRequest() {
    Packet packet{};
    packet[0] = 0x1B;
    return packet;
}

std::uint32_t GoogleNTPTimeGetter::SwapEndianness(std::uint32_t x) {
    return ((x & 0x000000FFu) << 24) | ((x & 0x0000FF00u) << 8) | ((x & 0x00FF0000u) >> 8) |
           ((x & 0xFF000000u) >> 24);
}

TimeResult GoogleNTPTimeGetter::ParseNetworkTime(const Packet& buffer) {
    constexpr std::size_t kServerReplyTime = 40;
    std::uint64_t intPart = SwapEndianness(ReadLittleEndian(buffer, kServerReplyTime));
    std::uint64_t fractPart = SwapEndianness(ReadLittleEndian(buffer, kServerReplyTime + 4));
    // At most about 4.3e12 ms: far inside 64 bits and inside the calendar.
    std::uint64_t milliseconds = intPart * 1000 + (fractPart * 1000) / 0x100000000ull;
    const DateTime era(1900, 1, 1);
    DateTime time = era.AddTicks(static_cast<std::int64_t>(milliseconds) * TimeSpan::TicksPerMillisecond);
    if (time == era) return TimeResult{false, DateTime::UtcNow(), 0.0f};
    return TimeResult{true, time, 0.0f};
}

std::optional<GoogleNTPTimeGetter::Packet> GoogleNTPTimeGetter::Exchange(const std::string& host,
                                                                         std::uint16_t port) {
    if (host.empty()) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;  // the socket is IPv4, so only an IPv4 answer is usable
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
    sockaddr_in endPoint{};
    std::memcpy(&endPoint, found->ai_addr, sizeof endPoint);
    ::freeaddrinfo(found);
    endPoint.sin_port = htons(port);

    SocketCloser socket{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)};
    if (socket.fd < 0) return std::nullopt;
    if (::connect(socket.fd, reinterpret_cast<const sockaddr*>(&endPoint), sizeof endPoint) != 0)
        return std::nullopt;
    timeval timeout{};
    timeout.tv_sec = 0;
    timeout.tv_usec = ReceiveTimeoutMs * 1000;
    if (::setsockopt(socket.fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) return std::nullopt;

    Packet buffer = MakeRequest();
    if (::send(socket.fd, buffer.data(), buffer.size(), 0) != static_cast<ssize_t>(buffer.size()))
        return std::nullopt;
    ssize_t received = -1;
    do {
        received = ::recv(socket.fd, buffer.data(), buffer.size(), 0);
    } while (received < 0 && errno == EINTR);
    // A short reply would leave part of our own request in the timestamp.
    if (received != static_cast<ssize_t>(buffer.size())) return std::nullopt;
    return buffer;
}

engine::Task<TimeResult> GoogleNTPTimeGetter::GetTime() {
    // The answer comes back through the task runner's main-thread queue: make sure it exists.
    TaskRunner::Instance();
    engine::TaskCompletionSource<TimeResult> done;
    std::string host = host_;
    std::uint16_t port = port_;
    // Detached: the thread owns all it touches (its copies, the socket it closes itself), and
    // the receive time-out bounds its life.
    std::thread worker([done, host, port] {
        std::optional<Packet> reply;
        try {
            reply = Exchange(host, port);
        } catch (...) {
            reply.reset();
        }
        std::int32_t queued = TivraConstants::Fail;
        try {
            // The reply is parsed on the main thread: the zero case reads the engine's clock.
            queued = TaskManager::ExecuteOnMainThread(
                [done, reply] { done.TrySetResult(reply ? ParseNetworkTime(*reply) : TimeResult{}); });
        } catch (...) {
            queued = TivraConstants::Fail;
        }
        if (queued != TivraConstants::Success) done.TrySetResult(TimeResult{});
    });
    worker.detach();
    engine::Task<TimeResult> answer = done.Task();
    TimeResult result = co_await answer;
    co_return result;
}

}  // namespace TivraModule::TimeUtility
