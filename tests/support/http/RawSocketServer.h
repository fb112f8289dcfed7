#pragma once
// A bare TCP server on 127.0.0.1 and a free port that answers HTTP requests with exactly
// the bytes a test scripts: answers cut short, garbage, silence, a closed connection. It
// also keeps each request's raw text, header order included.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testing_support {

class RawSocketServer;

// One accepted connection, handed to the script on its own thread.
class RawConnection {
  public:
    // Reads the request head and, by its Content-Length, its body; empty when the peer
    // closed first or the server is stopping. The text is also recorded on the server.
    std::string ReadRequest();
    bool Send(std::string_view bytes);
    // Blocks until the server stops (or the peer goes away).
    void WaitForRelease();
    // Closes the connection now (the script may also just return).
    void Close();

  private:
    friend class RawSocketServer;
    RawConnection(RawSocketServer& server, int fd) : server_(server), fd_(fd) {}
    bool ReadMore(std::string& into);
    RawSocketServer& server_;
    int fd_;
};

class RawSocketServer {
  public:
    using Script = std::function<void(RawConnection&)>;

    // Listening at once; each connection runs the script.
    explicit RawSocketServer(Script script);
    ~RawSocketServer();
    RawSocketServer(const RawSocketServer&) = delete;
    RawSocketServer& operator=(const RawSocketServer&) = delete;

    // Reads the request, writes the bytes as they stand, closes.
    static Script Answer(std::string bytes);
    // Reads the request, then says nothing and keeps the connection open until stopped.
    static Script Silence();
    // Closes as soon as the request is read, without a byte of answer.
    static Script CloseAfterRequest();

    int port() const { return port_; }
    std::string Url(std::string_view path = "/") const;
    std::vector<std::string> Requests() const;
    std::size_t ConnectionCount() const { return connections_.load(); }

    // Releases waiting scripts, drops every connection and joins. Safe to repeat.
    void Stop();

  private:
    friend class RawConnection;
    void AcceptLoop();
    void RecordRequest(std::string text);
    bool Stopping() const { return stopping_.load(); }

    Script script_;
    int listenFd_ = -1;
    int port_ = -1;
    std::thread acceptThread_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> connections_{0};

    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::vector<int> fds_;
    std::vector<std::thread> threads_;
    std::vector<std::string> requests_;
};

}  // namespace testing_support
