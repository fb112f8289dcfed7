#pragma once
// The local back-end: a cpp-httplib server on 127.0.0.1 over a SQLite database, a
// stand-in for the maker's services so tests and local play run against real HTTP.
// Services register their routes; every route takes the scriptable faults. With the control
// routes on ("/_control/..."), which serve the same test API, every request is also
// recorded before anything is decoded, the oldest dropped past the record's bounds.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "server/ConnectionLimits.h"
#include "server/Faults.h"
#include "server/Store.h"
#include "server/Wire.h"

namespace httplib {
struct Request;
struct Response;
class ContentReader;
}  // namespace httplib

namespace TivraBackend {

class BackendServer;

struct BackendSettings {
    std::string requestKey;  // 16 bytes: the request cipher's key and IV
    std::string country = "ZZ";
    std::string remoteConfigApiKey;  // the "apikey" header the remote configuration needs
    std::chrono::seconds sessionLifetime{24 * 60 * 60};
    // The key that seals stored passwords; empty: the database file's name + ".key".
    std::filesystem::path passwordKeyFile;
    // Signs the proofs of social identity; empty: no social id is accepted.
    std::string socialProofKey;
    nlohmann::json all = nlohmann::json::object();  // every member read, for later services

    // Members of the file added over the ones held; throws std::runtime_error.
    void Read(const std::filesystem::path& file);
};

struct BackendOptions {
    int port = 0;  // 0: a free port
    std::filesystem::path dataFile;
    std::optional<std::filesystem::path> seedFile;
    BackendSettings settings;
    bool control = false;
    ConnectionLimits limits;
    // Bounds of the request record (control routes only): requests, and their bytes.
    std::size_t recordedRequests = 1000;
    std::size_t recordedBytes = 64 * 1024 * 1024;
    // One line per request and per event; stderr when empty.
    std::function<void(const std::string&)> log;
};

// The server clock: the host's UTC unless fixed or offset.
class BackendClock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;
    TimePoint Now() const;
    void Fix(TimePoint at);
    void Offset(std::chrono::milliseconds by);
    void Reset();
    // "yyyyMMddHHmmss" in UTC.
    static std::string Stamp(TimePoint at);
    // The same text read back; none when it does not read.
    static std::optional<TimePoint> ParseStamp(std::string_view text);

  private:
    mutable std::mutex mutex_;
    std::optional<TimePoint> fixed_;
    std::chrono::milliseconds offset_{0};
};

struct RecordedRequest {
    std::string method;
    std::string target;                // raw, as it arrived
    std::string path;                  // decoded
    std::optional<Wire::Pairs> query;  // none when the query does not read
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;                         // as it arrived (kept only while recording)
    std::optional<std::string> inflatedBody;  // when it came compressed and inflates
    bool bodyIncomplete = false;              // the body (or its compression) broke off while reading
    std::chrono::system_clock::time_point arrival;

    nlohmann::json ToJson() const;
    std::size_t Bytes() const;
};

// A route's answer. With a record, the body is encode(record) (its JSON text by
// default), so record faults can change members before the body is made.
struct Answer {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain";
    std::optional<nlohmann::json> record;
    std::function<std::string(const nlohmann::json&)> encode;

    static Answer Text(int status, std::string body, std::string contentType = "text/plain");
    static Answer Json(int status, nlohmann::json record);
    std::string MakeBody() const;
};

class Backend;

struct Call {
    const httplib::Request& request;
    const RecordedRequest& recorded;
    Backend& backend;
    // The decoded query pairs (an unreadable query never reaches a route).
    const Wire::Pairs& query() const { return *recorded.query; }
    // What follows the route's prefix in the path.
    std::string rest;
};

using RouteHandler = std::function<Answer(const Call&)>;

// Thrown by a route (inside its transaction, which then rolls back): the answer goes out
// as it is and the line is logged.
struct RouteRefusal : std::exception {
    RouteRefusal(Answer refusal, std::string line) : answer(std::move(refusal)), logLine(std::move(line)) {}
    const char* what() const noexcept override { return "route refusal"; }
    Answer answer;
    std::string logLine;
};

class Backend {
  public:
    static constexpr std::size_t MaxTargetBytes = 64 * 1024;
    static constexpr std::size_t MaxBodyBytes = 8 * 1024 * 1024;

    explicit Backend(BackendOptions options);
    ~Backend();
    Backend(const Backend&) = delete;
    Backend& operator=(const Backend&) = delete;

    // Routes, before Start. A prefix route answers every path that begins with it; an
    // exact one wins over a prefix, a longer prefix over a shorter one.
    void Route(std::string method, std::string path, RouteHandler handler, bool prefix = false);

    // Opens the database, applies the seed to a new database, binds 127.0.0.1 and serves.
    // False (and a logged reason) when any step fails.
    bool Start();
    // Releases held handlers, stops serving and joins. Safe to repeat.
    void Stop();
    bool Stopping() const { return stopping_.load(); }

    int port() const { return port_; }
    std::string Url(std::string_view path = "/") const;

    // Test API.
    void AddFault(Fault fault) { faults_.Add(std::move(fault)); }
    void ClearFaults() { faults_.Clear(); }
    std::size_t FaultsFired() const { return faults_.Fired(); }
    std::size_t OpenConnections() const;
    // Stalled requests go on to their normal answer.
    void ReleaseStalled();
    std::size_t StalledCount() const;
    std::vector<RecordedRequest> Requests() const;
    void ClearRequests();
    BackendClock& clock() { return clock_; }
    Store& store() { return store_; }
    const BackendSettings& settings() const { return options_.settings; }
    // Adds the seed's records (the seed file's shape) in one transaction; throws on a
    // bad seed. Services read their own members.
    void Seed(const nlohmann::json& seed);
    nlohmann::json DumpState();

    // Services add their seed readers and state dumps here (before Start).
    using SeedReader = std::function<void(Backend&, const nlohmann::json& seed)>;
    using StateDumper = std::function<void(Backend&, nlohmann::json& state)>;
    void AddSeedReader(SeedReader reader) { seedReaders_.push_back(std::move(reader)); }
    void AddStateDumper(StateDumper dumper) { stateDumpers_.push_back(std::move(dumper)); }
    // Run at Start once the database is open, before the seed; false (with a reason) stops it.
    using StartHook = std::function<bool(Backend&, std::string& error)>;
    void AddStartHook(StartHook hook) { startHooks_.push_back(std::move(hook)); }
    // A control route of a service under "/_control/": the JSON body in, the JSON answer out.
    using ControlHandler = std::function<nlohmann::json(Backend&, const nlohmann::json& body)>;
    void AddControlRoute(std::string method, std::string path, ControlHandler handler) {
        controlRoutes_.push_back({std::move(method), std::move(path), std::move(handler)});
    }
    const BackendOptions& options() const { return options_; }

    void Log(const std::string& line) const;

    // Waits up to the time unless the server stops first; false when it stopped.
    bool Sleep(std::chrono::milliseconds duration);

  private:
    struct RouteEntry {
        std::string method;
        std::string path;
        bool prefix;
        RouteHandler handler;
    };

    void Dispatch(const httplib::Request& request, httplib::Response& response, bool bodyIncomplete = false,
                  bool bodyTooLarge = false);
    void DispatchReading(const httplib::Request& request, httplib::Response& response,
                         const httplib::ContentReader& reader);
    void Respond(const Fault* fault, Answer answer, const httplib::Request& request,
                 httplib::Response& response);
    const RouteEntry* FindRoute(const std::string& method, const std::string& path) const;
    void RegisterControlRoutes();
    void Record(const RecordedRequest& recorded);
    void ControlDispatch(const httplib::Request& request, httplib::Response& response);
    bool WaitForRelease();
    void Reset(const httplib::Request& request);

    BackendOptions options_;
    std::unique_ptr<BackendServer> server_;
    std::thread thread_;
    int port_ = -1;
    bool started_ = false;
    std::atomic<bool> stopping_{false};

    std::vector<RouteEntry> routes_;
    std::vector<SeedReader> seedReaders_;
    std::vector<StateDumper> stateDumpers_;
    std::vector<StartHook> startHooks_;
    struct ControlRoute {
        std::string method;
        std::string path;
        ControlHandler handler;
    };
    std::vector<ControlRoute> controlRoutes_;
    FaultBook faults_;
    BackendClock clock_;
    Store store_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::size_t releases_ = 0;
    std::size_t stalled_ = 0;
    std::deque<RecordedRequest> requests_;
    std::size_t recordedBytes_ = 0;
};

}  // namespace TivraBackend
