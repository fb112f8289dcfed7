#pragma once
// A real HTTP server on 127.0.0.1 and a free port for the back-end tests (cpp-httplib).
// It records every request its routes receive, holds "never answers" handlers until it
// lets them go (teardown never hangs), and can stream a chunked answer fed by the test.
#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string target;  // path and query as sent
    // As the server parsed them; the server's own address entries are left out.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    bool HasHeader(std::string_view name) const;
    // The first value of the field (names ignore case), or empty.
    std::string Header(std::string_view name) const;
    std::size_t HeaderCount(std::string_view name) const;
};

// Chunks of a streamed answer, handed over by the test one by one.
class ChunkFeed {
  public:
    void Push(std::string chunk);
    // Ends the answer after the chunks pushed so far.
    void Finish();
    // Drops the connection at once (and lets a waiting handler go).
    void Abort();
    // Chunks written to the connection so far.
    std::size_t Written() const;

  private:
    friend class LoopbackServer;
    // For the server's thread: the next chunk, or none when the answer ends (aborted:
    // false).
    bool Next(std::optional<std::string>& chunk);
    void MarkWritten();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> chunks_;
    bool finished_ = false;
    bool aborted_ = false;
    std::size_t written_ = 0;
};

class LoopbackServer {
  public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Bound to 127.0.0.1 on a port the system picks; serving starts with Start().
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Routes (patterns as cpp-httplib reads them). HEAD is served by the GET routes.
    void Route(std::string_view method, const std::string& pattern, Handler handler);
    void Reply(std::string_view method, const std::string& pattern, int status, std::string body,
               std::string contentType = "text/plain");
    // Holds the request until the test or teardown releases it, then answers 503.
    void NeverAnswers(std::string_view method, const std::string& pattern);
    // A chunked answer (no Content-Length) of the chunks the test pushes. The content
    // type is one the server does not compress, so each chunk leaves as pushed.
    std::shared_ptr<ChunkFeed> Stream(std::string_view method, const std::string& pattern,
                                      std::string contentType = "application/octet-stream");

    void Start();
    // Releases held handlers and feeds, stops serving and joins. Safe to repeat.
    void Stop();

    int port() const { return port_; }
    std::string Url(std::string_view path = "/") const;

    std::vector<RecordedRequest> Requests() const;
    std::size_t RequestCount() const;
    // The last request recorded; empty when none.
    RecordedRequest LastRequest() const;
    // Handlers now held by NeverAnswers.
    std::size_t HeldCount() const;
    void ReleaseHeld();

    // For settings of the server itself (keep-alive and the like), before Start().
    httplib::Server& server() { return server_; }

  private:
    void Record(const httplib::Request& request);
    Handler Wrap(Handler handler);

    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    bool started_ = false;
    bool stopped_ = false;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool releaseHeld_ = false;
    std::size_t held_ = 0;
    std::vector<RecordedRequest> requests_;
    std::vector<std::shared_ptr<ChunkFeed>> feeds_;
};

}  // namespace testing_support
