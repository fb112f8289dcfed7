/*
 * An accept thread polls the listening socket and gives each connection a thread of its own, which
 * runs the test's script over the raw socket. Reads and accepts poll in short slices and waiting
 * scripts sleep on a condition variable, so all of them notice the stop flag. The mutex guards the
 * descriptors, the threads and the request texts. Descriptors are closed by Stop after the
 * connection threads are joined, so that no thread can touch a number the system has already given
 * to something else.
 */
#include "tests/support/http/RawSocketServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace testing_support {

namespace {

// In milliseconds, and so roughly the longest time an idle loop takes to notice the stop flag.
constexpr int kPollMs = 20;

// The Content-Length of a request head, 0 when it has none.
std::size_t ContentLength(std::string_view head) {
    std::size_t pos = 0;
    while (pos < head.size()) {
        std::size_t end = head.find("\r\n", pos);
        if (end == std::string_view::npos) end = head.size();
        std::string_view line = head.substr(pos, end - pos);
        // Moves on before the checks that may skip this line, or the loop would stay on it
        // forever. After the last line this passes the end of the head and finishes the loop.
        pos = end + 2;
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name;
        for (char c : line.substr(0, colon))
            name.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
        if (name != "content-length") continue;
        std::string value(line.substr(colon + 1));
        // strtoull skips leading blanks, so " 5" gives 5; text that is not a number gives 0.
        return static_cast<std::size_t>(std::strtoull(value.c_str(), nullptr, 10));
    }
    return 0;
}

}  // namespace

bool RawConnection::ReadMore(std::string& into) {
    char buffer[4096];
    while (!server_.Stopping()) {
        pollfd p{fd_, POLLIN, 0};
        int ready = poll(&p, 1, kPollMs);
        if (ready < 0 && errno != EINTR) return false;
        // A timeout or an interrupted poll goes round again, which tests the stop flag once more.
        if (ready <= 0) continue;
        ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        into.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    return false;
}

std::string RawConnection::ReadRequest() {
    std::string text;
    std::size_t headEnd;
    while ((headEnd = text.find("\r\n\r\n")) == std::string::npos) {
        if (!ReadMore(text)) return {};
    }
    // With the blank line found at 40 and a Content-Length of 5, the request ends at 40 + 4 + 5 =
    // 49 bytes.
    std::size_t total = headEnd + 4 + ContentLength(std::string_view(text).substr(0, headEnd));
    while (text.size() < total) {
        // A body cut short is still recorded and returned, unlike an unfinished head, which gives
        // an empty string and leaves no record.
        if (!ReadMore(text)) break;
    }
    server_.RecordRequest(text);
    return text;
}

bool RawConnection::Send(std::string_view bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // One call may take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished
        // peer into an error return instead of a SIGPIPE that would end the test process.
        ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void RawConnection::WaitForRelease() {
    std::unique_lock lock(server_.mutex_);
    server_.released_.wait(lock, [this] { return server_.Stopping(); });
}

void RawConnection::Close() {
    // The descriptor stays open until Stop, so later calls on this connection fail rather than
    // reach another socket.
    shutdown(fd_, SHUT_RDWR);
}

RawSocketServer::RawSocketServer(Script script) : script_(std::move(script)) {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("RawSocketServer: socket failed");
    int yes = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname reads the choice back below.
    address.sin_port = 0;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 16) != 0) {
        // A constructor that throws gets no destructor call, so the socket has to be closed here.
        close(listenFd_);
        throw std::runtime_error("RawSocketServer: cannot listen on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, when the port is known and the members declared after the thread are built
    // too.
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

RawSocketServer::~RawSocketServer() {
    Stop();
}

RawSocketServer::Script RawSocketServer::Answer(std::string bytes) {
    return [bytes = std::move(bytes)](RawConnection& connection) {
        connection.ReadRequest();
        connection.Send(bytes);
    };
}

RawSocketServer::Script RawSocketServer::Silence() {
    return [](RawConnection& connection) {
        connection.ReadRequest();
        connection.WaitForRelease();
    };
}

RawSocketServer::Script RawSocketServer::CloseAfterRequest() {
    return [](RawConnection& connection) { connection.ReadRequest(); };
}

std::string RawSocketServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> RawSocketServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void RawSocketServer::RecordRequest(std::string text) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(text));
}

void RawSocketServer::AcceptLoop() {
    while (!Stopping()) {
        pollfd p{listenFd_, POLLIN, 0};
        int ready = poll(&p, 1, kPollMs);
        if (ready <= 0) continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        // A connection accepted while Stop was setting the flag is dropped here instead of getting
        // a thread.
        if (Stopping()) {
            close(fd);
            break;
        }
        ++connections_;
        fds_.push_back(fd);
        threads_.emplace_back([this, fd] {
            RawConnection connection(*this, fd);
            // An exception that left the thread function would terminate the whole test process.
            try {
                script_(connection);
            } catch (...) {
            }
            // Closing is left to Stop, which owns the descriptors; this ends the stream.
            shutdown(fd, SHUT_RDWR);
        });
    }
}

void RawSocketServer::Stop() {
    if (stopping_.exchange(true)) return;
    { std::lock_guard lock(mutex_); }
    // The empty lock above waits out a script that has tested the flag but not yet gone to sleep;
    // without it this wake-up could be missed.
    released_.notify_all();
    // Joined first, so that no descriptor or thread is added once the lists are taken.
    if (acceptThread_.joinable()) acceptThread_.join();
    std::vector<std::thread> threads;
    std::vector<int> fds;
    {
        // Released again before the joins, because scripts still need this mutex to record a
        // request or leave their wait.
        std::lock_guard lock(mutex_);
        threads = std::move(threads_);
        fds = std::move(fds_);
    }
    // Wakes scripts blocked in a send or a read, which the condition variable does not reach.
    for (int fd : fds) shutdown(fd, SHUT_RDWR);
    for (auto& t : threads) t.join();
    for (int fd : fds) close(fd);
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
}

}  // namespace testing_support
