/*
 * Each route's handler is wrapped so that a matched request is first copied into a list and then
 * answered, while tests read copies of that list from their own thread. One mutex guards the list,
 * the held-handler count, the release flag and the feeds; each feed has a lock of its own. A
 * streamed answer goes from the test into a feed and on to a content provider, which blocks a
 * worker until a chunk, an end or an abort arrives. Teardown has to free held handlers and feeds
 * before it stops the server, because the join waits for the workers.
 */
#include "tests/support/http/LoopbackServer.h"

#include <chrono>
#include <stdexcept>

namespace testing_support {

namespace {

// Folds ASCII letters only, so the result does not depend on the locale: "Content-Type" matches
// "content-type", and other bytes must be equal as they stand.
bool NameEquals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The limit on requests blocked at once: with 32 held, the next connection waits in the pool's
// queue and is not recorded until a worker is free.
constexpr std::size_t kWorkers = 32;

// Entries the server adds to the parsed headers itself.
bool IsServerEntry(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

}  // namespace

bool RecordedRequest::HasHeader(std::string_view name) const {
    return HeaderCount(name) > 0;
}

// An absent field and a field with an empty value both give an empty string; HasHeader tells them
// apart.
std::string RecordedRequest::Header(std::string_view name) const {
    for (const auto& [k, v] : headers) {
        if (NameEquals(k, name)) return v;
    }
    return {};
}

// Headers are kept as a list, so a field sent twice counts as 2 here, although Header shows just
// the first.
std::size_t RecordedRequest::HeaderCount(std::string_view name) const {
    std::size_t count = 0;
    for (const auto& entry : headers) {
        if (NameEquals(entry.first, name)) ++count;
    }
    return count;
}

void ChunkFeed::Push(std::string chunk) {
    {
        std::lock_guard lock(mutex_);
        chunks_.push_back(std::move(chunk));
    }
    changed_.notify_all();
}

void ChunkFeed::Finish() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

// Overrides chunks still queued, since Next tests the abort flag before it looks at the queue.
void ChunkFeed::Abort() {
    {
        std::lock_guard lock(mutex_);
        aborted_ = true;
    }
    changed_.notify_all();
}

std::size_t ChunkFeed::Written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

bool ChunkFeed::Next(std::optional<std::string>& chunk) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return aborted_ || finished_ || !chunks_.empty(); });
    if (aborted_) return false;
    // The wait has ended without an abort, so an empty queue means Finish was called. Chunks
    // pushed before it still go out: after Push("a") and Finish, one call gives "a" and the next
    // gives no chunk.
    if (chunks_.empty()) {
        chunk.reset();
        return true;
    }
    chunk = std::move(chunks_.front());
    chunks_.pop_front();
    return true;
}

void ChunkFeed::MarkWritten() {
    std::lock_guard lock(mutex_);
    ++written_;
}

LoopbackServer::LoopbackServer() {
    // One request per connection, so no idle keep-alive connection holds up teardown.
    server_.set_keep_alive_max_count(1);
    server_.set_keep_alive_timeout(1);
    // Headers and body leave in separate writes; without this the body can wait out the
    // client's delayed acknowledgement.
    server_.set_tcp_nodelay(true);
    // Each open connection and each held handler keeps a worker busy.
    server_.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("LoopbackServer: cannot bind 127.0.0.1");
}

LoopbackServer::~LoopbackServer() {
    Stop();
}

std::string LoopbackServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Recording comes before the handler, so a request whose handler blocks is already visible in
// Requests.
LoopbackServer::Handler LoopbackServer::Wrap(Handler handler) {
    return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
        Record(req);
        handler(req, res);
    };
}

// The method is compared exactly, so "get" throws. A route registered as HEAD goes into the GET
// table and therefore answers GET too.
void LoopbackServer::Route(std::string_view method, const std::string& pattern, Handler handler) {
    auto wrapped = Wrap(std::move(handler));
    if (method == "GET" || method == "HEAD")
        server_.Get(pattern, wrapped);
    else if (method == "POST")
        server_.Post(pattern, wrapped);
    else if (method == "PUT")
        server_.Put(pattern, wrapped);
    else if (method == "DELETE")
        server_.Delete(pattern, wrapped);
    else if (method == "PATCH")
        server_.Patch(pattern, wrapped);
    else
        throw std::invalid_argument("LoopbackServer: unsupported method " + std::string(method));
}

void LoopbackServer::Reply(std::string_view method, const std::string& pattern, int status, std::string body,
                           std::string contentType) {
    Route(method, pattern,
          [status, body = std::move(body), contentType = std::move(contentType)](const httplib::Request&,
                                                                                 httplib::Response& res) {
              res.status = status;
              res.set_content(body, contentType);
          });
}

void LoopbackServer::NeverAnswers(std::string_view method, const std::string& pattern) {
    Route(method, pattern, [this](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex_);
        ++held_;
        // Waiting gives up the mutex, so other requests can be recorded and HeldCount read
        // meanwhile. The flag is not cleared again, so requests that come after a release get
        // their 503 at once.
        released_.wait(lock, [this] { return releaseHeld_; });
        --held_;
        res.status = 503;
    });
}

std::shared_ptr<ChunkFeed> LoopbackServer::Stream(std::string_view method, const std::string& pattern,
                                                  std::string contentType) {
    // One feed serves the route, not one per request: two requests to the same route would split
    // the pushed chunks between them.
    auto feed = std::make_shared<ChunkFeed>();
    {
        std::lock_guard lock(mutex_);
        feeds_.push_back(feed);
    }
    Route(method, pattern,
          [feed, contentType = std::move(contentType)](const httplib::Request&, httplib::Response& res) {
              // The library calls this provider again and again until it reports done or returns
              // false, and each call passes on at most one chunk.
              res.set_chunked_content_provider(contentType, [feed](std::size_t, httplib::DataSink& sink) {
                  std::optional<std::string> chunk;
                  if (!feed->Next(chunk)) return false;
                  if (!chunk) {
                      sink.done();
                      return true;
                  }
                  bool ok = sink.write(chunk->data(), chunk->size());
                  feed->MarkWritten();
                  return ok;
              });
          });
    return feed;
}

void LoopbackServer::Start() {
    // The started and stopped flags are plain bools outside the mutex, so Start and Stop belong on
    // one thread.
    if (started_) return;
    started_ = true;
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Waiting for the serving loop means that a Stop soon after finds a running server to stop.
    // After ten seconds the wait ends without an error.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void LoopbackServer::Stop() {
    if (stopped_) return;
    stopped_ = true;
    ReleaseHeld();
    std::vector<std::shared_ptr<ChunkFeed>> feeds;
    {
        std::lock_guard lock(mutex_);
        // Copied so that the server's mutex is not held while Abort takes each feed's own lock.
        feeds = feeds_;
    }
    for (auto& feed : feeds) feed->Abort();
    if (started_) {
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }
}

void LoopbackServer::Record(const httplib::Request& request) {
    RecordedRequest r;
    r.method = request.method;
    r.path = request.path;
    r.target = request.target;
    for (const auto& [name, value] : request.headers) {
        // Drops the address entries, so tests see the fields the client sent.
        if (!IsServerEntry(name)) r.headers.emplace_back(name, value);
    }
    r.body = request.body;
    // The copy is built before the lock is taken, so workers wait for each other only during the
    // push.
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(r));
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t LoopbackServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

RecordedRequest LoopbackServer::LastRequest() const {
    std::lock_guard lock(mutex_);
    return requests_.empty() ? RecordedRequest{} : requests_.back();
}

std::size_t LoopbackServer::HeldCount() const {
    std::lock_guard lock(mutex_);
    return held_;
}

void LoopbackServer::ReleaseHeld() {
    {
        std::lock_guard lock(mutex_);
        releaseHeld_ = true;
    }
    released_.notify_all();
}

}  // namespace testing_support
