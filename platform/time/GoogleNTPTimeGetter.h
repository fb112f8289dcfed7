#pragma once
// NTP over UDP to a public time server: one client packet, the server's transmit timestamp
// read back. The socket exchange runs on a worker thread (500 ms receive time-out); the
// answer is handled on the main thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/time/BaseTimeGetter.h"

namespace TivraModule::TimeUtility {

class GoogleNTPTimeGetter final : public BaseTimeGetter {
  public:
    static constexpr std::size_t PacketSize = 48;
    static constexpr int ReceiveTimeoutMs = 500;
    using Packet = std::array<std::uint8_t, PacketSize>;

    // Host and port from the platform-services asset.
    GoogleNTPTimeGetter();
    GoogleNTPTimeGetter(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}

    // Any failure (name resolution, socket, the receive time-out, a short reply) is
    // (false, zero date, 0).
    engine::Task<TimeResult> GetTime() override;

    // All zero but byte 0 = 0x1B: leap indicator 0, version 3, mode 3 (client).
    static Packet MakeRequest();
    static std::uint32_t SwapEndianness(std::uint32_t x);
    // The transmit timestamp (bytes 40-47, big-endian seconds and fraction since 1900, UTC).
    // An all-zero timestamp is (false, the device's UTC now).
    static TimeResult ParseNetworkTime(const Packet& buffer);
    // The blocking exchange the worker runs: the reply, or nothing on any failure.
    static std::optional<Packet> Exchange(const std::string& host, std::uint16_t port);

    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }

  private:
    std::string host_;
    std::uint16_t port_;
};

}  // namespace TivraModule::TimeUtility
