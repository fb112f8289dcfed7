#pragma once
// The back-end's HTTP server: cpp-httplib's request handling over connections of our own.
// Each connection has its own thread, so a slow client holds only itself; a request's head
// and body must arrive within one deadline however slowly they drip; one client address
// holds a bounded number of connections; the header block has a size cap; a request that
// declares no body (no length, not chunked) is answered without waiting for one. Accepted
// sockets send at once (TCP_NODELAY): an answer's head and body are two writes, and
// Nagle's algorithm would hold the second for the client's delayed acknowledgement.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "server/ConnectionLimits.h"

namespace TivraBackend {

// Why the connection's current request was refused before it was whole.
enum class RequestRefusal { None, Late, HeadTooLarge };

// The refusal of the request this thread is reading (None off a connection thread).
RequestRefusal CurrentRequestRefusal();
// The refusal's status and the failure record's reason.
int RefusalStatus(RequestRefusal refusal);
std::string RefusalReason(RequestRefusal refusal);

class BackendServer : public httplib::Server {
  public:
    using LogLine = std::function<void(const std::string&)>;
    BackendServer(ConnectionLimits limits, LogLine log);

    std::size_t OpenConnections() const;
    // After the bind: the library listens with a backlog of 5, and a burst of clients
    // past it waits out TCP's one-second retry.
    void WidenBacklog();

  private:
    bool process_and_close_socket(socket_t sock) override;
    bool Admit(const std::string& address);
    void Release(const std::string& address);
    bool WaitForRequest(socket_t sock) const;

    ConnectionLimits limits_;
    LogLine log_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::size_t> perAddress_;
    std::size_t open_ = 0;
    std::chrono::steady_clock::time_point lastRefusalLog_{};
};

// A thread per task (per connection), all joined at shutdown.
class ConnectionThreads : public httplib::TaskQueue {
  public:
    ~ConnectionThreads() override;
    void enqueue(std::function<void()> task) override;
    void shutdown() override;

  private:
    void ReapLocked();

    std::mutex mutex_;
    std::map<std::size_t, std::thread> threads_;
    std::vector<std::size_t> finished_;
    std::size_t next_ = 0;
};

}  // namespace TivraBackend
