/*
 * Serves accepted connections, normally with a thread for each, while bounding how many are open,
 * how large a request's head may grow and how long a request may take to arrive. A connection
 * first needs a place from Admit; then the HTTP library reads its requests through a
 * ConnectionStream, which checks the bytes as they pass. When a bound is broken the stream records
 * a refusal and fails further reads, and the error handler or WriteRefusal turns that record into
 * a 408 or 431 answer. The refused connection is drained and closed before its place is released.
 * Waits for incoming bytes wake at short intervals to notice that the listening socket has gone.
 */
#include "server/Connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <system_error>

namespace TivraBackend {
namespace {

using Clock = std::chrono::steady_clock;

// How often a wait looks whether the server is stopping.
constexpr auto kStopCheck = std::chrono::milliseconds(100);
// One recv can fetch this much, and the library's single-byte reads are then served from memory
// instead of costing a system call apiece.
constexpr std::size_t kBufferBytes = 16 * 1024;
// What a refused request may still send while its answer goes out, before the close.
constexpr std::size_t kDrainBytes = 16 * 1024 * 1024;
// Draining ends at this time or at kDrainBytes, whichever comes first, so a client that keeps
// sending cannot hold the thread.
constexpr auto kDrainTime = std::chrono::seconds(1);

// Gives poll a usable time-out. A negative duration becomes 0, since poll would take a negative
// number as wait for ever, and the upper clamp of 1,000,000 ms keeps the cast to int from
// overflowing. Fractions are cut off, so 0.4 ms becomes 0.
int Milliseconds(Clock::duration duration) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 1000 * 1000));
}

// Leaves ip and port untouched and returns false for a family other than IPv4 or IPv6, so callers
// must supply their own fallback.
bool AddressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& in = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &in.sin6_addr, text, sizeof text);
        port = ntohs(in.sin6_port);
    } else {
        return false;
    }
    ip = text;
    return true;
}

// The second argument must already be in lower case, as only the first is converted. The cast
// matters because tolower is undefined for negative char values.
bool LowerEquals(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
    }
    return true;
}

// The library's side of one connection, with a read buffer: it reads a request's head a
// byte at a time.
class ConnectionStream : public httplib::Stream {
  public:
    ConnectionStream(socket_t sock, const ConnectionLimits& limits, const std::atomic<socket_t>& listening,
                     time_t readTimeoutSec, time_t writeTimeoutSec)
        : sock_(sock),
          limits_(limits),
          listening_(listening),
          readTimeout_(std::chrono::seconds(readTimeoutSec)),
          writeTimeout_(std::chrono::seconds(writeTimeoutSec)),
          buffer_(kBufferBytes) {}

    // Must run before each request is processed: it restarts the deadline and clears the previous
    // request's head and body state. The read buffer is left alone, as it may already hold the
    // start of a pipelined request.
    void BeginRequest() {
        deadline_ = Clock::now() + limits_.requestDeadline;
        inHead_ = true;
        noBody_ = false;
        head_.clear();
        lineStart_ = 0;
        refusal_ = RequestRefusal::None;
        written_ = 0;
    }
    bool HasBuffered() const { return begin_ < end_; }
    RequestRefusal refusal() const { return refusal_; }
    std::size_t WrittenThisRequest() const { return written_; }

    // Buffered bytes have left the socket, so poll would not report them; they have to be checked
    // first.
    bool is_readable() const override {
        if (HasBuffered()) return true;
        pollfd p{sock_, POLLIN, 0};
        return ::poll(&p, 1, Milliseconds(readTimeout_)) > 0;
    }
    bool is_writable() const override {
        pollfd p{sock_, POLLOUT, 0};
        return ::poll(&p, 1, Milliseconds(writeTimeout_)) > 0;
    }

    // While the head is being read, bytes pass through ScanHead, which may shorten the count so
    // that a read never runs past the head. Once a refusal is set, further reads fail until
    // BeginRequest clears it.
    ssize_t read(char* ptr, size_t size) override {
        if (refusal_ != RequestRefusal::None) return -1;
        // HTTP/1.1: no length and no chunked coding means no body.
        if (!inHead_ && noBody_) return 0;
        if (!HasBuffered()) {
            ssize_t got = Fill();
            if (got <= 0) return got;
        }
        std::size_t count = std::min(size, end_ - begin_);
        if (inHead_) count = ScanHead(count);
        // ScanHead may have set the refusal just now, in which case none of the bytes are handed
        // over.
        if (refusal_ != RequestRefusal::None) return -1;
        std::memcpy(ptr, buffer_.data() + begin_, count);
        begin_ += count;
        return static_cast<ssize_t>(count);
    }

    // Sends the whole buffer or fails. Each wait gets the full write time-out afresh, and the
    // request's deadline plays no part. MSG_NOSIGNAL turns a closed peer into an error instead of
    // a SIGPIPE that would end the process.
    ssize_t write(const char* ptr, size_t size) override {
        std::size_t sent = 0;
        while (sent < size) {
            pollfd p{sock_, POLLOUT, 0};
            int ready = ::poll(&p, 1, Milliseconds(writeTimeout_));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) return -1;
            ssize_t n = ::send(sock_, ptr + sent, size - sent, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return -1;
            }
            sent += static_cast<std::size_t>(n);
        }
        // Lets process_and_close_socket tell whether a refused request has already had an answer.
        written_ += size;
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            AddressOf(address, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            AddressOf(address, ip, port);
    }
    socket_t socket() const override { return sock_; }

  private:
    // Waits for bytes within the read time-out and the request's deadline.
    ssize_t Fill() {
        // Silence is measured from this call, while the deadline runs from BeginRequest. With a 5
        // s read time-out and a 10 s deadline, a silent client fails after 5 s without a refusal,
        // but one sending a byte every 4 s is refused as Late at 10 s.
        auto quietSince = Clock::now();
        for (;;) {
            if (listening_ == INVALID_SOCKET) return -1;
            auto now = Clock::now();
            if (now >= deadline_) {
                refusal_ = RequestRefusal::Late;
                return -1;
            }
            if (now - quietSince >= readTimeout_) return -1;
            // Sleeps until the nearest of the deadline, the end of the allowed silence and the
            // next stop check. The minimum of 1 ms below avoids a busy loop when less than a
            // millisecond remains.
            auto wait = std::min({deadline_ - now, readTimeout_ - (now - quietSince),
                                  std::chrono::duration_cast<Clock::duration>(kStopCheck)});
            pollfd p{sock_, POLLIN, 0};
            int ready = ::poll(&p, 1, std::max(1, Milliseconds(wait)));
            if (ready < 0 && errno != EINTR) return -1;
            if (ready <= 0) continue;
            ssize_t n = ::recv(sock_, buffer_.data(), buffer_.size(), 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return n;
            // Overwriting from the start loses nothing, because read calls Fill only when the
            // buffer is used up.
            begin_ = 0;
            end_ = static_cast<std::size_t>(n);
            return n;
        }
    }

    // Takes up to count buffered bytes of the head; stops at its blank line.
    std::size_t ScanHead(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            char c = buffer_[begin_ + i];
            head_.push_back(c);
            if (head_.size() > limits_.maxHeaderBytes) {
                refusal_ = RequestRefusal::HeadTooLarge;
                return 0;
            }
            if (c != '\n') continue;
            // After a 16-byte request line and a 9-byte header, lineStart_ is 25; the closing CR
            // LF brings the size to 27, and 27 - 25 is 2. An empty line at the very start has
            // lineStart_ 0 and does not end the head.
            bool blank = head_.size() - lineStart_ == 2 && head_[lineStart_] == '\r';
            if (blank && lineStart_ > 0) {
                EndHead();
                // Stops right after the blank line, so body bytes stay in the buffer and are read
                // under the body's rules.
                return i + 1;
            }
            lineStart_ = head_.size();
        }
        return count;
    }

    // Decides whether a body may follow. The search starts after the first newline, which skips
    // the request line, and a header counts by its name alone: Content-Length: 0 still makes the
    // request sized, and the library handles the length.
    void EndHead() {
        inHead_ = false;
        bool sized = false;
        std::string_view head(head_);
        std::size_t at = head.find('\n');
        while (at != std::string_view::npos && at + 1 < head.size()) {
            std::size_t next = head.find('\n', at + 1);
            std::string_view line =
                head.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
            std::string_view name = line.substr(0, line.find(':'));
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
            if (LowerEquals(name, "content-length") || LowerEquals(name, "transfer-encoding")) sized = true;
            at = next;
        }
        noBody_ = !sized;
        head_.clear();
    }

    socket_t sock_;
    const ConnectionLimits& limits_;
    const std::atomic<socket_t>& listening_;
    Clock::duration readTimeout_;
    Clock::duration writeTimeout_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;

    Clock::time_point deadline_{};
    bool inHead_ = true;
    bool noBody_ = false;
    std::string head_;
    std::size_t lineStart_ = 0;
    RequestRefusal refusal_ = RequestRefusal::None;
    std::size_t written_ = 0;
};

// The library's error handler receives no stream, so it finds the connection's refusal through
// this pointer. Being per thread, it cannot pick up a connection served on another one.
thread_local ConnectionStream* tCurrent = nullptr;

// The refused request's answer when the library wrote none (it writes nothing when the
// request line itself did not arrive).
void WriteRefusal(ConnectionStream& stream, RequestRefusal refusal) {
    std::string body = nlohmann::json{{"result", "failure"}, {"reason", RefusalReason(refusal)}}.dump();
    int status = RefusalStatus(refusal);
    std::string text =
        "HTTP/1.1 " + std::to_string(status) + " " +
        (status == 408 ? "Request Timeout" : "Request Header Fields Too Large") +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    stream.write(text.data(), text.size());
}

// Closes after the answer without a reset: unread bytes at close would make the kernel
// send one, and the client could lose the answer.
void DrainAndClose(socket_t sock) {
    ::shutdown(sock, SHUT_WR);
    // Sending was shut down before this, so the client sees the end of the answer and usually
    // closes, which makes recv return 0 and ends the loop early.
    auto until = Clock::now() + kDrainTime;
    std::size_t drained = 0;
    char sink[16 * 1024];
    while (drained < kDrainBytes) {
        auto left = until - Clock::now();
        if (left <= Clock::duration::zero()) break;
        pollfd p{sock, POLLIN, 0};
        if (::poll(&p, 1, std::max(1, Milliseconds(left))) <= 0) break;
        ssize_t n = ::recv(sock, sink, sizeof sink, 0);
        if (n <= 0) break;
        drained += static_cast<std::size_t>(n);
    }
    ::close(sock);
}

}  // namespace

RequestRefusal CurrentRequestRefusal() {
    return tCurrent == nullptr ? RequestRefusal::None : tCurrent->refusal();
}

// Anything but Late maps to 431, None included, so callers test for None first. RefusalReason
// works the same way.
int RefusalStatus(RequestRefusal refusal) {
    return refusal == RequestRefusal::Late ? 408 : 431;
}

std::string RefusalReason(RequestRefusal refusal) {
    return refusal == RequestRefusal::Late ? "The request did not arrive in time"
                                           : "The request's header block is too large";
}

BackendServer::BackendServer(ConnectionLimits limits, LogLine log) : limits_(limits), log_(std::move(log)) {
    set_tcp_nodelay(true);
    // At least 1, since a limit of 0 would make the serving loop close connections without
    // handling a request.
    set_keep_alive_max_count(std::max<std::size_t>(1, limits_.keepAliveRequests));
    new_task_queue = [] { return new ConnectionThreads(); };
    // A refusal found while the library reads the headers reaches its error answer here.
    set_error_handler(HandlerWithResponse([](const httplib::Request&, httplib::Response& response) {
        RequestRefusal refusal = CurrentRequestRefusal();
        // Other errors keep the library's usual answer.
        if (refusal == RequestRefusal::None) return HandlerResponse::Unhandled;
        response.status = RefusalStatus(refusal);
        response.set_header("Connection", "close");
        response.set_content(nlohmann::json{{"result", "failure"}, {"reason", RefusalReason(refusal)}}.dump(),
                             "application/json");
        return HandlerResponse::Handled;
    }));
}

std::size_t BackendServer::OpenConnections() const {
    std::lock_guard lock(mutex_);
    return open_;
}

// Calling listen again on a listening socket changes its queue length, so it has to follow the
// library's own listen. Before the socket exists this does nothing.
void BackendServer::WidenBacklog() {
    socket_t sock = svr_sock_;
    if (sock != INVALID_SOCKET) ::listen(sock, SOMAXCONN);
}

// Takes a place under both limits in one locked step, so two threads cannot share the last one. A
// true result must be matched by one Release; a false result has taken nothing.
bool BackendServer::Admit(const std::string& address) {
    std::lock_guard lock(mutex_);
    std::size_t& held = perAddress_[address];
    if (held < limits_.maxPerAddress && open_ < limits_.maxConnections) {
        ++held;
        ++open_;
        return true;
    }
    // The lookup above creates an entry for a new address. Removing it when it holds nothing keeps
    // refused addresses from piling up in the map.
    if (held == 0) perAddress_.erase(address);
    // One line a second at most: a flood of refusals must not flood the log.
    auto now = Clock::now();
    if (now - lastRefusalLog_ >= std::chrono::seconds(1)) {
        lastRefusalLog_ = now;
        log_("refused a connection from " + address + ": " +
             (open_ >= limits_.maxConnections
                  ? std::to_string(open_) + " connections are open"
                  : std::to_string(limits_.maxPerAddress) + " connections from that address are open"));
    }
    return false;
}

void BackendServer::Release(const std::string& address) {
    std::lock_guard lock(mutex_);
    auto found = perAddress_.find(address);
    if (found != perAddress_.end() && --found->second == 0) perAddress_.erase(found);
    --open_;
}

// The idle wait between requests, bounded by the keep-alive time-out and not by the request
// deadline, which starts once bytes are there. A hang-up also makes poll report the socket; the
// read that follows then finds it.
bool BackendServer::WaitForRequest(socket_t sock) const {
    auto until = Clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    while (svr_sock_ != INVALID_SOCKET) {
        auto left = until - Clock::now();
        if (left <= Clock::duration::zero()) return false;
        pollfd p{sock, POLLIN, 0};
        int ready = ::poll(&p, 1, std::max(1, Milliseconds(std::min<Clock::duration>(left, kStopCheck))));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
    return false;
}

bool BackendServer::process_and_close_socket(socket_t sock) {
    std::string address;
    {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        int port = 0;
        if (getpeername(sock, reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
            !AddressOf(peer, address, port))
            address = "?";
    }
    // A connection over the limits is closed without an HTTP answer, before any stream or buffer
    // is set up for it.
    if (!Admit(address)) {
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return false;
    }
    int yes = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);

    ConnectionStream stream(sock, limits_, svr_sock_, read_timeout_sec_, write_timeout_sec_);
    tCurrent = &stream;
    bool served = false;
    RequestRefusal refused = RequestRefusal::None;
    for (std::size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        // Bytes left in the buffer are a pipelined request. Polling the socket for it could wait
        // in vain, as those bytes have already been taken off it.
        if (!stream.HasBuffered() && !WaitForRequest(sock)) break;
        stream.BeginRequest();
        bool closed = false;
        // On the last permitted request left is 1, which tells the library to announce the close
        // to the client.
        served = process_request(stream, left == 1, closed, nullptr);
        refused = stream.refusal();
        if (refused != RequestRefusal::None) {
            // Skipped if the error handler's answer has gone out, so that the client does not
            // receive two.
            if (stream.WrittenThisRequest() == 0) WriteRefusal(stream, refused);
            log_(RefusalReason(refused) + ": refused, and its connection closed (" +
                 (refused == RequestRefusal::Late
                      ? "deadline " + std::to_string(limits_.requestDeadline.count()) + " ms"
                      : "cap " + std::to_string(limits_.maxHeaderBytes) + " bytes") +
                 ")");
            served = false;
            break;
        }
        if (!served || closed) break;
    }
    // The stream is about to go out of scope, and the pointer must not outlive it.
    tCurrent = nullptr;
    if (refused != RequestRefusal::None) {
        DrainAndClose(sock);
    } else {
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }
    // Comes after the close, so a connection still being drained keeps counting against the
    // limits.
    Release(address);
    return served;
}

ConnectionThreads::~ConnectionThreads() {
    shutdown();
}

// The task is held through a shared pointer so that it survives a failed thread start and can
// still run here. That fallback runs after the lock's scope ends, so a slow connection does not
// hold the mutex.
void ConnectionThreads::enqueue(std::function<void()> task) {
    auto shared = std::make_shared<std::function<void()>>(std::move(task));
    {
        std::lock_guard lock(mutex_);
        ReapLocked();
        std::size_t id = next_++;
        try {
            // The mutex is held while the thread starts, so even a task that ends at once cannot
            // report its id before the entry is in the map.
            threads_.emplace(id, std::thread([this, id, shared] {
                                 (*shared)();
                                 *shared = nullptr;
                                 // Reported after the task and its captures are gone. A thread
                                 // cannot join itself, so it leaves its id for a later enqueue to
                                 // reap.
                                 std::lock_guard done(mutex_);
                                 finished_.push_back(id);
                             }));
            return;
        } catch (const std::system_error&) {
            // No thread to be had: served here, slower, rather than dropped unanswered.
        }
    }
    (*shared)();
}

// Moves the threads out under the lock but joins them without it, because finishing threads need
// the same mutex to report their ids. A second call finds an empty map, so the destructor may
// follow an explicit shutdown.
void ConnectionThreads::shutdown() {
    std::map<std::size_t, std::thread> all;
    {
        std::lock_guard lock(mutex_);
        all.swap(threads_);
        finished_.clear();
    }
    for (auto& [id, thread] : all) {
        if (thread.joinable()) thread.join();
    }
}

void ConnectionThreads::ReapLocked() {
    for (std::size_t id : finished_) {
        auto found = threads_.find(id);
        // A thread that ended during shutdown may report an id whose entry was already moved out.
        // Ids are not reused, so skipping it cannot miss a newer thread.
        if (found == threads_.end()) continue;
        // Finished: the join only waits for its last instructions.
        found->second.join();
        threads_.erase(found);
    }
    finished_.clear();
}

}  // namespace TivraBackend
