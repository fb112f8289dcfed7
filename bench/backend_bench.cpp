// The local back-end's throughput on loopback: the time route and the cloud-save write,
// over 1, 16 and 64 kept-alive connections (a libcurl handle per connection, each on its
// own thread, in this process), printing requests per second and the p50/p99 latency
// beside the goals.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "server/AccountServices.h"
#include "server/Backend.h"
#include "server/PlainServices.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRequestsPerRound = 2000;  // shared out over the connections

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

std::size_t Keep(char* data, std::size_t size, std::size_t count, void* into) {
    static_cast<std::string*>(into)->append(data, size * count);
    return size * count;
}

// One back-end for the whole run, over a database of its own.
struct Server {
    Server() {
        folder =
            std::filesystem::temp_directory_path() / ("tivra-backend-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        TivraBackend::BackendOptions options;
        options.dataFile = folder / "backend.db";
        options.settings.requestKey = "62q48qxdthxv7nr3";
        // The executable writes a line per request to standard error; here they would only
        // measure the terminal.
        options.log = [](const std::string&) {};
        backend = std::make_unique<TivraBackend::Backend>(options);
        TivraBackend::RegisterPlainServices(*backend);
        TivraBackend::RegisterAccountServices(*backend);
        started = backend->Start();
    }
    ~Server() {
        backend->Stop();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::unique_ptr<TivraBackend::Backend> backend;
    bool started = false;
};

Server& TheServer() {
    static Server server;
    return server;
}

// A kept-alive connection: one easy handle, reused for every request.
class Connection {
  public:
    explicit Connection(bool write) : write_(write) {
        handle_ = curl_easy_init();
        curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, 10000L);
        if (!write_) {
            curl_easy_setopt(handle_, CURLOPT_URL, TheServer().backend->Url("/api/time.php").c_str());
            curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &Discard);
            return;
        }
        // An account of its own, so the writers never meet on one row.
        std::string created;
        curl_easy_setopt(handle_, CURLOPT_URL, TheServer().backend->Url("/varnok/auth/CreateId").c_str());
        curl_easy_setopt(handle_, CURLOPT_POST, 1L);
        curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE, 0L);
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &Keep);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &created);
        curl_easy_perform(handle_);
        auto account = nlohmann::json::parse(created, nullptr, false);
        if (account.is_object()) {
            headers_ = curl_slist_append(
                headers_, ("Authorization: Bearer " + account.value("accessToken", "")).c_str());
            headers_ = curl_slist_append(headers_, ("userId: " + account.value("userId", "")).c_str());
        }
        headers_ = curl_slist_append(headers_, "Content-Type: application/x-www-form-urlencoded");
        curl_easy_setopt(handle_, CURLOPT_URL,
                         TheServer().backend->Url("/mirrane/ReplaceDataIfNotEqual").c_str());
        curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &answer_);
    }
    ~Connection() {
        curl_easy_cleanup(handle_);
        curl_slist_free_all(headers_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // One request; its latency in microseconds, or a negative number when it failed.
    double Request() {
        if (write_) {
            // A new value every time, so every write is a real one.
            form_ = "deviceId=bench-device&clientData[BestScore@0]=" + std::to_string(++writes_) +
                    "&clientData[Coins@0]=340&clientData[Level@0]=12";
            curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, form_.c_str());
            curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE, static_cast<long>(form_.size()));
            answer_.clear();
        }
        auto began = Clock::now();
        CURLcode code = curl_easy_perform(handle_);
        double spent = std::chrono::duration<double, std::micro>(Clock::now() - began).count();
        long status = 0;
        curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
        if (code != CURLE_OK || status != 200) return -1;
        if (write_ && answer_.find("\"success\"") == std::string::npos) return -1;
        return spent;
    }

  private:
    bool write_;
    CURL* handle_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::string form_;
    std::string answer_;
    long writes_ = 0;
};

double Percentile(std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) return 0;
    std::size_t at = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[at];
}

void Run(benchmark::State& state, bool write, double goalRate, double goalP99Ms) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    if (!TheServer().started) {
        state.SkipWithError("the back-end did not start");
        return;
    }
    const int connections = static_cast<int>(state.range(0));
    const int perConnection = std::max(1, kRequestsPerRound / connections);
    std::vector<std::unique_ptr<Connection>> pool;
    for (int i = 0; i < connections; ++i) pool.push_back(std::make_unique<Connection>(write));
    // A first request on each opens its connection outside the timing.
    for (auto& connection : pool) connection->Request();

    std::vector<double> latencies;
    std::atomic<long> failures{0};
    double seconds = 0;
    for (auto _ : state) {
        std::vector<std::vector<double>> each(pool.size());
        std::vector<std::thread> threads;
        auto began = Clock::now();
        for (std::size_t i = 0; i < pool.size(); ++i) {
            threads.emplace_back([&, i] {
                each[i].reserve(static_cast<std::size_t>(perConnection));
                for (int n = 0; n < perConnection; ++n) {
                    double spent = pool[i]->Request();
                    if (spent < 0)
                        ++failures;
                    else
                        each[i].push_back(spent);
                }
            });
        }
        for (auto& thread : threads) thread.join();
        seconds += std::chrono::duration<double>(Clock::now() - began).count();
        for (auto& list : each) latencies.insert(latencies.end(), list.begin(), list.end());
    }
    std::sort(latencies.begin(), latencies.end());
    double requests = static_cast<double>(state.iterations()) * connections * perConnection;
    state.counters["req/s"] = seconds > 0 ? requests / seconds : 0;
    state.counters["p50_ms"] = Percentile(latencies, 0.50) / 1000.0;
    state.counters["p99_ms"] = Percentile(latencies, 0.99) / 1000.0;
    if (goalRate > 0) state.counters["goal_req/s"] = goalRate;
    if (goalP99Ms > 0) state.counters["goal_p99_ms"] = goalP99Ms;
    state.counters["failures"] = static_cast<double>(failures.load());
}

void BM_BackendTimeRoute(benchmark::State& state) {
    // Goals: 2,000 a second on one connection, 10,000 on 16.
    double goal = state.range(0) == 1 ? 2000 : state.range(0) == 16 ? 10000 : 0;
    Run(state, false, goal, 0);
}
BENCHMARK(BM_BackendTimeRoute)->Arg(1)->Arg(16)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BackendCloudSaveWrite(benchmark::State& state) {
    // Goal: p99 under 25 ms on one connection.
    Run(state, true, 0, state.range(0) == 1 ? 25 : 0);
}
BENCHMARK(BM_BackendCloudSaveWrite)->Arg(1)->Arg(16)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
