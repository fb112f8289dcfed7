#pragma once
// The echo facility behind the reachability ping, and CheckPing on top of it. An echo
// goes out on an unprivileged ICMP datagram socket where the kernel allows one; otherwise
// the round trip is the time of a TCP connect, where "connection refused" counts as an
// answer (the host answered). Never blocks; polled once a frame. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/tasks/Task.h"

namespace TivraModule::Network {

class NetworkPing {
  public:
    // How the stand-in may probe: tests pick the TCP form and a port of their own.
    struct Options {
        bool allowIcmp = true;
        std::uint16_t tcpPort = 80;
    };
    static void SetOptions(Options options);
    static Options GetOptions();

    // Starts at once to a dotted IPv4 address; a text that is not one is done at once
    // with no answer.
    explicit NetworkPing(const std::string& address);
    ~NetworkPing();
    NetworkPing(const NetworkPing&) = delete;
    NetworkPing& operator=(const NetworkPing&) = delete;

    // Checks the socket without waiting.
    bool isDone();
    // Round trip in milliseconds once done; -1 when nothing answered.
    int time() const { return time_; }

  private:
    void Finish(int milliseconds);
    void Poll();

    int fd_ = -1;
    bool icmp_ = false;
    bool done_ = false;
    int time_ = -1;
    std::uint16_t sequence_ = 0;
    double start_ = 0;
};

class PingHelper {
  public:
    static constexpr const char* DnsFailLog = "Dns.GetHostEntryAsync fail";
    // Resolves the name (off the main thread), takes its first IPv4 address and pings it:
    // the round trip in milliseconds, or -1 without an address or when no answer came
    // within `timeout` seconds of real time.
    static engine::Task<int> CheckPing(std::string hostName, float timeout);
};

}  // namespace TivraModule::Network
