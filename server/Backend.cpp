/*
 * Serves HTTP on the loopback address and turns each request into a call of a registered route.
 * Start opens the store, runs the hooks, seeds a new database, binds and starts the listening
 * thread. A POST passes through DispatchReading, which collects its body, and then joins the other
 * methods in Dispatch, which records, checks sizes, takes a fault and runs the route; Respond
 * writes the Answer, bent by the fault if there is one. Request threads share the record and the
 * stall counters under mutex_, and wake_ ends their waits on a release or a stop. The route and
 * hook lists are read without a lock, so they must be filled before Start.
 */
#include "server/Backend.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <charconv>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "server/Connections.h"

namespace TivraBackend {
namespace {

// Bytes that are not valid UTF-8 become the replacement character; the library's default is to
// throw from dump.
constexpr auto kReplace = nlohmann::json::error_handler_t::replace;

// Entries the library adds to the parsed headers itself.
bool IsServerEntry(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 127 can be.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Ports lie in network byte order: 8080 is stored as the bytes 1F 90, which a little-endian host
// would read as 36895 without ntohs. Other address families give -1, which is outside the port
// range.
int PortOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// One mutex for the whole process, created on first use, so lines from two Backend objects do not
// mix on stderr.
std::mutex& LogMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

// Members the file lacks keep their value. A wrong type is passed over for the plain text members,
// but throws for sessionLifetimeHours and socialProofKey. Values are assigned as they are read, so
// a throw leaves the earlier ones changed.
void BackendSettings::Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the settings file " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions turned off, broken or empty text gives a discarded value, which is not an
    // object, so the one check below covers both cases.
    auto tree = nlohmann::json::parse(text.str(), nullptr, false);
    if (!tree.is_object())
        throw std::runtime_error("the settings file " + file.string() + " is not a JSON object");
    // A member replaces the held one whole; nested objects are not merged.
    for (const auto& [key, value] : tree.items()) all[key] = value;
    if (tree.contains("requestKey") && tree["requestKey"].is_string()) requestKey = tree["requestKey"];
    if (tree.contains("country") && tree["country"].is_string()) country = tree["country"];
    if (tree.contains("remoteConfigApiKey") && tree["remoteConfigApiKey"].is_string())
        remoteConfigApiKey = tree["remoteConfigApiKey"];
    if (tree.contains("sessionLifetimeHours")) {
        const auto& hours = tree["sessionLifetimeHours"];
        // Accepts whole numbers from 1 to 8760. A fraction such as 1.5 or a quoted "24" fails the
        // integer test before its value is read.
        if (!hours.is_number_integer() || hours.get<long long>() <= 0 || hours.get<long long>() > 24 * 365)
            throw std::runtime_error("sessionLifetimeHours in " + file.string() +
                                     " is not a number of hours");
        sessionLifetime = std::chrono::hours(hours.get<long long>());
    }
    if (tree.contains("passwordKeyFile") && tree["passwordKeyFile"].is_string())
        passwordKeyFile = tree["passwordKeyFile"].get<std::string>();
    if (tree.contains("socialProofKey")) {
        const auto& key = tree["socialProofKey"];
        // The size is in bytes, not characters. An empty text throws too, so a file that sets no
        // key must leave the member out.
        if (!key.is_string() || key.get<std::string>().size() < 32)
            throw std::runtime_error("socialProofKey in " + file.string() +
                                     " is not a text of 32 or more bytes");
        socialProofKey = key.get<std::string>();
    }
}

// A fixed time wins over the offset and stands still between calls; an offset clock keeps running
// with the host's.
BackendClock::TimePoint BackendClock::Now() const {
    std::lock_guard lock(mutex_);
    if (fixed_) return *fixed_;
    return std::chrono::system_clock::now() + offset_;
}

void BackendClock::Fix(TimePoint at) {
    std::lock_guard lock(mutex_);
    // The offset may stay as it is: Now ignores it while a time is fixed, and both ways out,
    // Offset and Reset, overwrite it.
    fixed_ = at;
}

void BackendClock::Offset(std::chrono::milliseconds by) {
    std::lock_guard lock(mutex_);
    // Without this the fixed time would go on hiding the offset. The offset is replaced, not added
    // to: two calls with 5000 leave the clock 5 seconds ahead, not 10.
    fixed_.reset();
    offset_ = by;
}

void BackendClock::Reset() {
    std::lock_guard lock(mutex_);
    fixed_.reset();
    offset_ = std::chrono::milliseconds(0);
}

std::string BackendClock::Stamp(TimePoint at) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm parts{};
    // gmtime_r fills the caller's struct; gmtime would use a shared buffer that request threads
    // could overwrite for each other.
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &parts);
    return text;
}

std::optional<BackendClock::TimePoint> BackendClock::ParseStamp(std::string_view text) {
    // Checking for 14 digits first means stoi below meets no sign, space or letter, so it neither
    // throws nor accepts a shorter number.
    if (text.size() != 14 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    auto number = [&](std::size_t at, std::size_t count) {
        return std::stoi(std::string(text.substr(at, count)));
    };
    std::tm parts{};
    // tm counts years from 1900 and months from 0: "20240229123000" gives tm_year 124 and tm_mon
    // 1.
    parts.tm_year = number(0, 4) - 1900;
    parts.tm_mon = number(4, 2) - 1;
    parts.tm_mday = number(6, 2);
    parts.tm_hour = number(8, 2);
    parts.tm_min = number(10, 2);
    parts.tm_sec = number(12, 2);
    // Digits alone cannot give a negative number, so lower bounds are needed just for the month,
    // where "00" becomes -1, and the day, where "00" stays 0. Second 60 is let through for leap
    // seconds.
    if (parts.tm_mon < 0 || parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_mday > 31 ||
        parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 60)
        return std::nullopt;
    // timegm takes the parts as UTC, which keeps this the inverse of Stamp; mktime would shift
    // them by the host's time zone.
    return std::chrono::system_clock::from_time_t(timegm(&parts));
}

nlohmann::json RecordedRequest::ToJson() const {
    nlohmann::json out;
    out["method"] = method;
    out["target"] = target;
    out["path"] = path;
    if (query) {
        out["query"] = nlohmann::json::array();
        for (const auto& [key, value] : *query) out["query"].push_back({key, value});
    } else {
        // Null marks a query that did not read; a request without a query gives an empty array
        // instead.
        out["query"] = nullptr;
    }
    out["headers"] = nlohmann::json::array();
    // Each header is a two-element array, not an object member, so a name that came twice keeps
    // both values.
    for (const auto& [key, value] : headers) out["headers"].push_back({key, value});
    // Bodies may be binary: Base64 keeps them whole in JSON.
    out["bodyBase64"] = Wire::Base64Encode(body);
    // Falls back to the raw body, so a test can read this member whether or not the request came
    // compressed.
    out["inflatedBodyBase64"] = Wire::Base64Encode(inflatedBody ? *inflatedBody : body);
    out["bodyIncomplete"] = bodyIncomplete;
    out["arrivalMs"] =
        std::chrono::duration_cast<std::chrono::milliseconds>(arrival.time_since_epoch()).count();
    return out;
}

// An estimate for the record's byte bound. It leaves out the query pairs, whose text is already
// counted in the target. Record adds this value on entry and subtracts it on removal, so it must
// not change while the request is held.
std::size_t RecordedRequest::Bytes() const {
    std::size_t total = method.size() + target.size() + path.size() + body.size() +
                        (inflatedBody ? inflatedBody->size() : 0) + sizeof(RecordedRequest);
    for (const auto& [name, value] : headers) total += name.size() + value.size();
    return total;
}

Answer Answer::Text(int status, std::string body, std::string contentType) {
    Answer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.contentType = std::move(contentType);
    return answer;
}

// The body stays empty here and is made by MakeBody in Respond, after the faults have had their
// chance to change the record.
Answer Answer::Json(int status, nlohmann::json record) {
    Answer answer;
    answer.status = status;
    answer.contentType = "application/json";
    answer.record = std::move(record);
    return answer;
}

std::string Answer::MakeBody() const {
    if (!record) return body;
    if (encode) return encode(*record);
    // No indentation, and non-ASCII text stays as UTF-8. Replacing bad bytes matters because
    // Respond runs outside the try block of Dispatch, where a throw from dump would no longer
    // become the 500 answer.
    return record->dump(-1, ' ', false, kReplace);
}

// The limits come from options_, which is declared before server_ and so is already built; the
// parameter has been moved from by then. The log callback keeps this pointer, so the object must
// stay in place.
Backend::Backend(BackendOptions options)
    : options_(std::move(options)),
      server_(
          std::make_unique<BackendServer>(options_.limits, [this](const std::string& line) { Log(line); })) {
    Store::AddSchema("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)");
}

Backend::~Backend() {
    // Destroying a thread that is still joinable ends the process, and the serving thread uses
    // members of this object.
    Stop();
}

void Backend::Route(std::string method, std::string path, RouteHandler handler, bool prefix) {
    routes_.push_back({std::move(method), std::move(path), prefix, std::move(handler)});
}

void Backend::Log(const std::string& line) const {
    // The callback runs without the lock and can be entered by several request threads at once, so
    // it must do its own locking.
    if (options_.log) {
        options_.log(line);
        return;
    }
    std::lock_guard lock(LogMutex());
    std::cerr << "tivra-backend: " << line << '\n';
}

bool Backend::Start() {
    if (started_) return true;
    if (options_.settings.requestKey.size() != 16) {
        Log("the request key must be 16 bytes");
        return false;
    }
    std::string error;
    if (!options_.dataFile.empty() && options_.dataFile.has_parent_path()) {
        std::error_code ec;
        // The error code keeps this from throwing; the Open below decides whether the start fails.
        std::filesystem::create_directories(options_.dataFile.parent_path(), ec);
    }
    // ":memory:" is SQLite's name for a database without a file: it starts empty and is gone once
    // closed.
    if (!store_.Open(options_.dataFile.empty() ? ":memory:" : options_.dataFile, error)) {
        Log("cannot open the database: " + error);
        return false;
    }
    for (const auto& hook : startHooks_) {
        if (!hook(*this, error)) {
            Log("cannot start: " + error);
            store_.Close();
            return false;
        }
    }
    try {
        // The seed goes into a new database once; later starts keep what is there.
        if (store_.Query("SELECT value FROM meta WHERE key = 'seeded'").empty()) {
            // Without a seed file the readers still run, on an empty object, and the database is
            // marked as seeded. A seed file named at a later start of that database is then not
            // read.
            nlohmann::json seed = nlohmann::json::object();
            if (options_.seedFile) {
                std::ifstream in(*options_.seedFile, std::ios::binary);
                if (!in) throw std::runtime_error("cannot read the seed file " + options_.seedFile->string());
                std::stringstream text;
                text << in.rdbuf();
                seed = nlohmann::json::parse(text.str(), nullptr, false);
                if (!seed.is_object()) throw std::runtime_error("the seed file is not a JSON object");
            }
            // The mark is written in the same transaction as the records, so a reader that throws
            // leaves no mark and the next start seeds again.
            store_.Transaction([&] {
                for (const auto& reader : seedReaders_) reader(*this, seed);
                store_.Execute("INSERT INTO meta(key, value) VALUES('seeded', '1')");
            });
        }
    } catch (const std::exception& failure) {
        Log(std::string("cannot seed the database: ") + failure.what());
        store_.Close();
        return false;
    }

    server_->set_payload_max_length(MaxBodyBytes);
    // The library's default adds SO_REUSEPORT, which lets a second back-end bind a port
    // that is taken: a taken port must fail, so only SO_REUSEADDR.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // An idle kept-alive connection waits this long for its next request (a stop ends the
    // wait at once).
    server_->set_keep_alive_timeout(5);
    auto dispatch = [this](const httplib::Request& request, httplib::Response& response) {
        Dispatch(request, response);
    };
    // The library matches any path here, and FindRoute does the real choice, so unknown paths also
    // pass through the record, the faults and the log. The library sends HEAD to the GET handlers.
    server_->Get(".*", dispatch);
    server_->Post(".*", dispatch);
    // POST bodies are read by us: the library would refuse form bodies past 8 KiB and
    // inflate gzip bodies without a limit.
    server_->Post(
        ".*", [this](const httplib::Request& request, httplib::Response& response,
                     const httplib::ContentReader& reader) { DispatchReading(request, response, reader); });
    server_->Put(".*", dispatch);
    server_->Patch(".*", dispatch);
    server_->Delete(".*", dispatch);
    server_->Options(".*", dispatch);

    if (options_.port == 0) {
        port_ = server_->bind_to_any_port("127.0.0.1");
    } else {
        // A failed bind becomes -1, the value bind_to_any_port also gives on failure, so one check
        // serves both branches.
        port_ = server_->bind_to_port("127.0.0.1", options_.port) ? options_.port : -1;
    }
    if (port_ <= 0) {
        Log("cannot bind 127.0.0.1:" + std::to_string(options_.port));
        store_.Close();
        return false;
    }
    server_->WidenBacklog();
    // listen_after_bind blocks until the server stops, hence the thread. Binding was done before
    // it, on the caller's thread, so that Start can return false for a taken port.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // A stop before the loop runs would not reach it.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    started_ = true;
    return true;
}

void Backend::Stop() {
    // The flag is set before the empty lock that follows. A waiter that still saw false either
    // holds the mutex or already sleeps, so once the lock is granted the notify cannot fall
    // between its test and its sleep.
    stopping_ = true;
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
    if (started_) {
        // Held handlers were woken above; a handler still waiting could otherwise hold up the
        // join.
        server_->stop();
        if (thread_.joinable()) thread_.join();
        started_ = false;
    }
    // Closed after the join because running handlers use the store until then.
    store_.Close();
}

// The path must bring its own leading slash. The port is known once Start has bound it; before
// that it is -1.
std::string Backend::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void Backend::ReleaseStalled() {
    {
        std::lock_guard lock(mutex_);
        ++releases_;
    }
    wake_.notify_all();
}

// A test can poll this before it calls ReleaseStalled: a release that comes before the request is
// held does not free it.
std::size_t Backend::StalledCount() const {
    std::lock_guard lock(mutex_);
    return stalled_;
}

std::size_t Backend::OpenConnections() const {
    return server_->OpenConnections();
}

std::vector<RecordedRequest> Backend::Requests() const {
    std::lock_guard lock(mutex_);
    return {requests_.begin(), requests_.end()};
}

void Backend::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
    // Must go to zero together with the list, or Record would drop new requests on account of
    // bytes no longer held.
    recordedBytes_ = 0;
}

// Adds first and then drops from the front. With a bound of 10000 bytes and three records of 4000,
// the total reaches 12000, the oldest goes and 8000 remain.
void Backend::Record(const RecordedRequest& recorded) {
    std::lock_guard lock(mutex_);
    requests_.push_back(recorded);
    recordedBytes_ += requests_.back().Bytes();
    // The newest stays, whatever its size.
    while (requests_.size() > 1 &&
           (requests_.size() > options_.recordedRequests || recordedBytes_ > options_.recordedBytes)) {
        recordedBytes_ -= requests_.front().Bytes();
        requests_.pop_front();
    }
}

// Unlike the seeding in Start, this neither looks at nor sets the seeded mark, so each call
// applies its records again.
void Backend::Seed(const nlohmann::json& seed) {
    if (!seed.is_object()) throw std::invalid_argument("a seed is a JSON object");
    store_.Transaction([&] {
        for (const auto& reader : seedReaders_) reader(*this, seed);
    });
}

nlohmann::json Backend::DumpState() {
    nlohmann::json state = nlohmann::json::object();
    for (const auto& dumper : stateDumpers_) dumper(*this, state);
    return state;
}

// ReleaseStalled wakes this wait too, but the predicate then sends it back to sleep for the rest
// of its time; a stop alone ends it early.
bool Backend::Sleep(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, duration, [this] { return stopping_.load(); });
    return !stopping_;
}

bool Backend::WaitForRelease() {
    std::unique_lock lock(mutex_);
    // A counter instead of a flag lets each waiter leave without anyone resetting it. A request
    // that arrives at 3 goes on when the count is 4; one that stalls after that release has seen 4
    // and waits for the next.
    std::size_t seen = releases_;
    ++stalled_;
    wake_.wait(lock, [&] { return stopping_.load() || releases_ != seen; });
    --stalled_;
    return !stopping_;
}

void Backend::Reset(const httplib::Request& request) {
    // The library hands no socket to a handler: find this connection by its two ports
    // and shut it, so the client sees it closed before any byte of an answer.
    for (int fd = 3; fd < 65536; ++fd) {
        sockaddr_storage local{};
        sockaddr_storage peer{};
        // The calls overwrite the sizes with the real address length, so both are set anew for
        // each descriptor.
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) {
            // Closed numbers low down are skipped as gaps between open descriptors; past 4096 the
            // first closed one ends the search.
            if (errno == EBADF && fd > 4096) break;
            continue;
        }
        // Fails for a socket without a peer, such as the listening one, which is passed over.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
        if (PortOf(local) != request.local_port || PortOf(peer) != request.remote_port) continue;
        // Linger on with zero seconds makes the later close drop unsent data and send a TCP reset.
        linger abort{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        // The socket is shut down but not closed, because the library owns the descriptor. If it
        // were closed here, its number could be given to another connection before the library
        // closes it.
        shutdown(fd, SHUT_RDWR);
        return;
    }
}

// An exact match returns at once. Among prefixes the longest wins: for "/a/b/c", "/a/b/" beats
// "/a/". Of two equal routes the one added first wins. The pointer refers into routes_, so adding
// a route could make it dangle.
const Backend::RouteEntry* Backend::FindRoute(const std::string& method, const std::string& path) const {
    const RouteEntry* best = nullptr;
    for (const auto& route : routes_) {
        // HEAD is served by the GET routes.
        if (route.method != method && !(method == "HEAD" && route.method == "GET")) continue;
        if (!route.prefix) {
            if (route.path == path) return &route;
            continue;
        }
        if (path.rfind(route.path, 0) == 0 && (best == nullptr || route.path.size() > best->path.size()))
            best = &route;
    }
    return best;
}

void Backend::DispatchReading(const httplib::Request& request, httplib::Response& response,
                              const httplib::ContentReader& reader) {
    std::string body;
    // One byte past the cap is kept so the size check below answers 413.
    auto append = [&body](const char* data, std::size_t size) {
        // The body never grows past the cap plus one, so the subtraction cannot wrap. With 8388600
        // bytes held and a chunk of 20, room is 9: nine bytes are kept, the size becomes 8388609,
        // and the false result stops the reading.
        std::size_t room = MaxBodyBytes + 1 - body.size();
        body.append(data, std::min(size, room));
        return size <= room;
    };
    bool read = false;
    // The parts of a form are kept apart for the routes that read them; the body holds their
    // bytes one after the other, for the size check and the record.
    httplib::MultipartFormDataMap parts;
    std::optional<httplib::MultipartFormData> part;
    if (request.is_multipart_form_data()) {
        read = reader(
            [&parts, &part](const httplib::MultipartFormData& header) {
                // A new header is the sign that the previous part is complete. The last part has
                // no header after it, so it is stored once the reader returns.
                if (part) parts.emplace(part->name, std::move(*part));
                part = header;
                part->content.clear();
                return true;
            },
            [&append, &part](const char* data, std::size_t size) {
                if (!append(data, size)) return false;
                if (part) part->content.append(data, size);
                return true;
            });
        if (part) parts.emplace(part->name, std::move(*part));
    } else {
        read = reader(append);
    }
    // A refused request is answered right here and does not reach Dispatch, so it is neither
    // recorded nor given a fault.
    RequestRefusal refusal = CurrentRequestRefusal();
    if (!read && refusal != RequestRefusal::None) {
        // The connection closes after this answer: the rest of the body never came.
        response.status = RefusalStatus(refusal);
        response.set_header("Connection", "close");
        response.set_content(nlohmann::json{{"result", "failure"}, {"reason", RefusalReason(refusal)}}.dump(),
                             "application/json");
        return;
    }
    // The library refuses a declared length past the cap before any byte is read.
    std::string declared = request.get_header_value("Content-Length");
    unsigned long long length = 0;
    // A missing or unreadable header leaves the length at zero, which the check below takes as not
    // too large.
    std::from_chars(declared.data(), declared.data() + declared.size(), length);
    // Covers a body counted past the cap and one refused by its declared length. With a
    // Content-Length of 9000000 the read fails with an empty body, yet the answer is still 413.
    bool tooLarge = body.size() > MaxBodyBytes || (!read && length > MaxBodyBytes);
    // The request is const, so a copy carries the collected body and parts to Dispatch.
    httplib::Request whole = request;
    whole.body = std::move(body);
    if (!parts.empty()) whole.files = std::move(parts);
    Dispatch(whole, response, !read, tooLarge);
}

void Backend::Dispatch(const httplib::Request& request, httplib::Response& response, bool bodyIncomplete,
                       bool bodyTooLarge) {
    auto began = std::chrono::steady_clock::now();
    RecordedRequest recorded;
    // Arrival follows the settable clock, so a fixed or offset time shows in the record; the
    // logged duration uses the steady clock and is not affected.
    recorded.arrival = clock_.Now();
    recorded.method = request.method;
    recorded.target = request.target;
    std::size_t mark = recorded.target.find('?');
    std::string_view rawPath = std::string_view(recorded.target).substr(0, mark);
    auto path = Wire::PercentDecode(rawPath, false);
    // A path that does not decode is kept raw for the record and the log. Its query is then
    // cleared below, so a route that matches it answers 400.
    recorded.path = path ? *path : std::string(rawPath);
    recorded.query = mark == std::string::npos
                         ? std::optional<Wire::Pairs>(Wire::Pairs{})
                         : Wire::SplitQuery(std::string_view(recorded.target).substr(mark + 1));
    if (!path) recorded.query.reset();
    recorded.bodyIncomplete = bodyIncomplete;

    // Control requests leave before the record and the faults, so a test's own calls neither show
    // up in its list nor take a fault.
    if (options_.control && recorded.path.rfind("/_control/", 0) == 0) {
        ControlDispatch(request, response);
        return;
    }
    // Only the tests read the record: without the control routes nothing is kept.
    if (options_.control) {
        for (const auto& [name, value] : request.headers) {
            if (!IsServerEntry(name)) recorded.headers.emplace_back(name, value);
        }
        recorded.body = request.body;
        std::string encoding = Lower(request.get_header_value("Content-Encoding"));
        if (encoding == "gzip" || encoding == "deflate") recorded.inflatedBody = Wire::Inflate(request.body);
        Record(recorded);
        // The record holds the copy; the routes read the request's own body.
        recorded.body.clear();
        // clear keeps the memory; without the shrink, a stalled or delayed request would hold a
        // second copy of its body.
        recorded.body.shrink_to_fit();
        recorded.inflatedBody.reset();
    }

    // The time includes a stall or delay, but not the sending of a cut or dripped body, which the
    // library does after the handler has returned.
    auto finish = [&](int status) {
        auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        // Method, path, status and time only: never a query value, body or header value.
        Log(request.method + " " + recorded.path + " " + std::to_string(status) + " " +
            std::to_string(spent.count()) + " ms");
    };

    // Comes after the record and before the faults: an oversized request can be seen by the tests
    // but takes no fault.
    if (recorded.target.size() > MaxTargetBytes || request.body.size() > MaxBodyBytes || bodyTooLarge) {
        Respond(nullptr, Answer::Json(413, {{"detail", "request too large"}}), request, response);
        finish(413);
        return;
    }

    auto fault = faults_.Take(request, recorded.path, recorded.query ? *recorded.query : Wire::Pairs{});
    if (fault) {
        // Reset and Status end the request without running the route. Stall and Delay hold it and
        // then go on to the route. The remaining kinds fall through here and change the finished
        // answer in Respond.
        switch (fault->kind) {
            case FaultKind::Reset:
                Reset(request);
                response.status = 500;
                response.set_header("Connection", "close");
                // Logged as 0 because the connection was cut and the client gets no status; the
                // 500 just gives the library an answer to finish with.
                finish(0);
                return;
            case FaultKind::Stall:
                if (!WaitForRelease()) {
                    Respond(nullptr, Answer::Text(503, "stopping"), request, response);
                    finish(503);
                    return;
                }
                break;
            case FaultKind::Delay:
                if (!Sleep(std::chrono::milliseconds(fault->milliseconds))) {
                    Respond(nullptr, Answer::Text(503, "stopping"), request, response);
                    finish(503);
                    return;
                }
                break;
            case FaultKind::Status:
                Respond(nullptr, Answer::Text(fault->status, fault->body, fault->contentType), request,
                        response);
                finish(fault->status);
                return;
            default:
                break;
        }
    }

    Answer answer;
    const RouteEntry* route = FindRoute(request.method, recorded.path);
    if (route == nullptr) {
        answer = Answer::Json(404, {{"detail", "no such route"}});
    } else if (!recorded.query) {
        answer = Answer::Json(400, {{"detail", "the query does not read"}});
    } else {
        try {
            // For a prefix route "/files/" and the path "/files/a/b", rest is "a/b"; for an exact
            // route it is empty. The call refers to locals of this method, so a handler must not
            // keep it.
            Call call{request, recorded, *this,
                      route->prefix ? recorded.path.substr(route->path.size()) : ""};
            answer = route->handler(call);
        } catch (const RouteRefusal& refusal) {
            // RouteRefusal is itself a std::exception, so it has to be caught before the general
            // case, or its answer would turn into a 500.
            Log(refusal.logLine);
            answer = refusal.answer;
        } catch (const StoreError& failure) {
            Log(std::string("database failure: ") + failure.what());
            answer = Answer::Json(500, {{"detail", "internal error"}});
        } catch (const std::exception&) {
            // The failure's text may quote the request: not logged.
            Log("route failure on " + recorded.path);
            answer = Answer::Json(500, {{"detail", "internal error"}});
        }
    }
    int status = answer.status;
    // Respond sends a Body fault with status 200, so the log line has to say the same.
    if (fault && fault->kind == FaultKind::Body) status = 200;
    Respond(fault ? &*fault : nullptr, std::move(answer), request, response);
    finish(status);
}

void Backend::Respond(const Fault* fault, Answer answer, const httplib::Request&,
                      httplib::Response& response) {
    // Faults on members need a record; a plain text answer passes through unchanged.
    if (fault != nullptr && answer.record) {
        if (fault->kind == FaultKind::WrongTypes) ApplyWrongTypes(*answer.record, fault->members);
        if (fault->kind == FaultKind::ResultWord && answer.record->is_object()) {
            if (fault->result)
                (*answer.record)["result"] = *fault->result;
            else
                answer.record->erase("result");
            if (fault->reason) (*answer.record)["reason"] = *fault->reason;
        }
    }
    // Shared because the content providers below run after this method has returned and still need
    // the text.
    auto body = std::make_shared<std::string>(answer.MakeBody());
    response.status = answer.status;
    if (fault == nullptr) {
        response.set_content(*body, answer.contentType.c_str());
        return;
    }
    switch (fault->kind) {
        case FaultKind::Body:
            response.status = 200;
            response.set_content(ShapedBody(fault->shape, *body), "application/json");
            return;
        case FaultKind::Cut: {
            std::size_t keep = fault->cutAfter ? *fault->cutAfter : body->size() / 2;
            // Keeps at least one byte back, so the cut always shows on a non-empty body. Ten bytes
            // are cut at 5 by default, and a cutAfter of 50 becomes 9.
            if (keep >= body->size()) keep = body->empty() ? 0 : body->size() - 1;
            // The full size is announced as the length, which lets the client notice that the body
            // ends early.
            response.set_content_provider(
                body->size(), answer.contentType,
                [body, keep](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    if (offset < keep) sink.write(body->data() + offset, keep - offset);
                    return false;  // the connection closes short of its length
                },
                [](bool) {});
            return;
        }
        case FaultKind::Drip: {
            auto interval = std::chrono::milliseconds(fault->milliseconds);
            response.set_content_provider(
                body->size(), answer.contentType,
                [this, body, interval](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // The first byte goes out at once and each later one waits an interval: 10
                    // bytes at 100 ms take about 900 ms. A stop ends the wait and breaks the body
                    // off.
                    if (offset > 0 && !Sleep(interval)) return false;
                    return sink.write(body->data() + offset, 1);
                },
                [](bool) {});
            return;
        }
        default:
            response.set_content(*body, answer.contentType.c_str());
            return;
    }
}

void Backend::ControlDispatch(const httplib::Request& request, httplib::Response& response) {
    auto reply = [&](int status, const nlohmann::json& record) {
        response.status = status;
        response.set_content(record.dump(-1, ' ', false, kReplace), "application/json");
    };
    const std::string path = request.path;
    const std::string& method = request.method;
    try {
        // An empty body counts as an empty object, so GET and DELETE calls need not send one.
        nlohmann::json body = request.body.empty() ? nlohmann::json::object()
                                                   : nlohmann::json::parse(request.body, nullptr, false);
        if (body.is_discarded()) return reply(400, {{"detail", "the body is not JSON"}});
        if (path == "/_control/faults" && method == "POST") {
            // The whole list is read before any fault is added: if one item throws, the request
            // gets 400 and none of them takes effect.
            std::vector<Fault> added;
            if (body.is_array()) {
                for (const auto& item : body) added.push_back(Fault::FromJson(item));
            } else {
                added.push_back(Fault::FromJson(body));
            }
            for (auto& fault : added) AddFault(std::move(fault));
            return reply(200, {{"added", added.size()}});
        }
        if (path == "/_control/faults" && method == "DELETE") {
            ClearFaults();
            return reply(200, nlohmann::json::object());
        }
        if (path == "/_control/release" && method == "POST") {
            ReleaseStalled();
            return reply(200, nlohmann::json::object());
        }
        if (path == "/_control/requests" && method == "GET") {
            nlohmann::json list = nlohmann::json::array();
            for (const auto& recorded : Requests()) list.push_back(recorded.ToJson());
            return reply(200, list);
        }
        if (path == "/_control/requests" && method == "DELETE") {
            ClearRequests();
            return reply(200, nlohmann::json::object());
        }
        if (path == "/_control/clock" && method == "POST") {
            // "fixed" wins when both members are present. A body with neither puts the clock back
            // to the host's time.
            if (body.contains("fixed")) {
                auto at = BackendClock::ParseStamp(body["fixed"].get<std::string>());
                if (!at) return reply(400, {{"detail", "fixed: yyyyMMddHHmmss"}});
                clock_.Fix(*at);
            } else if (body.contains("offsetMs")) {
                clock_.Offset(std::chrono::milliseconds(body["offsetMs"].get<long long>()));
            } else {
                clock_.Reset();
            }
            return reply(200, {{"now", BackendClock::Stamp(clock_.Now())}});
        }
        if (path == "/_control/seed" && method == "POST") {
            Seed(body);
            return reply(200, nlohmann::json::object());
        }
        if (path == "/_control/state" && method == "GET") return reply(200, DumpState());
        // Tried after the built-in routes, so a service cannot replace one of those. The path must
        // match exactly; there are no prefixes here.
        for (const auto& route : controlRoutes_) {
            if (route.method == method && route.path == path) return reply(200, route.handler(*this, body));
        }
        return reply(404, {{"detail", "no such control route"}});
    } catch (const std::exception&) {
        // Covers members of the wrong type, a seed that is refused and a service handler that
        // throws: each becomes a 400 without the failure's text.
        return reply(400, {{"detail", "the control request does not read"}});
    }
}

}  // namespace TivraBackend
