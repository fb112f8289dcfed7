// Loopback requests: through WebRequestHelper with frames run back to back, and through
// plain libcurl multi doing the same requests, in alternating rounds on the same server so
// both see the same machine load; prints the paired ratio (helper time over curl time) per
// batch size beside the goal. Both sides send the same request (the helper asks for any
// content encoding, so curl does too) and keep the same connections: it also prints the main
// thread's CPU time per request and the connections each side opened per timed round.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/core/FrameLoop.h"
#include "engine/core/MainThread.h"
#include "engine/net/WebRequests.h"
#include "foundation/network/WebRequestHelper.h"
#include "tests/support/http/LoopbackServer.h"

namespace {

using TivraModule::Network::WebRequestError;
using TivraModule::Network::WebRequestHelper;

constexpr double kFrame = 1.0 / 60.0;
// Frames run back to back pass frame time far faster than real time, so the helper's
// silence limit must not be what ends a request here.
constexpr float kNoTimeOut = 1.0e9f;

// Client ports the server saw since the last look, and every port seen before.
struct SeenPorts {
    std::mutex mutex;
    std::set<int> recent;
    std::set<int> all;
};

SeenPorts& Ports() {
    static auto* ports = new SeenPorts;
    return *ports;
}

// Connections opened since the last call: ports never seen before.
std::size_t TakeNewConnections() {
    auto& p = Ports();
    std::lock_guard lock(p.mutex);
    std::size_t opened = 0;
    for (int port : p.recent) opened += p.all.insert(port).second ? 1 : 0;
    p.recent.clear();
    return opened;
}

// One server for the whole run, keeping connections open as a real back end would.
testing_support::LoopbackServer& Server() {
    static testing_support::LoopbackServer* server = [] {
        auto* s = new testing_support::LoopbackServer();
        s->server().set_keep_alive_max_count(100000);
        s->server().set_keep_alive_timeout(5);
        // A worker per kept-open connection: both clients below hold theirs.
        s->server().new_task_queue = [] { return new httplib::ThreadPool(64); };
        s->Route("GET", "/ping", [](const httplib::Request& req, httplib::Response& res) {
            {
                auto& p = Ports();
                std::lock_guard lock(p.mutex);
                p.recent.insert(req.remote_port);
            }
            res.set_content("pong", "application/octet-stream");
        });
        s->Start();
        return s;
    }();
    return *server;
}

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One batch through the helper, frames run until every answer is in.
void HelperRound(const std::string& url, int batch, long& frames, long& failures) {
    int delivered = 0;
    for (int i = 0; i < batch; ++i) {
        WebRequestHelper::Get(url, kNoTimeOut, [&](WebRequestError error, std::optional<std::string>) {
            ++delivered;
            if (error.text) ++failures;
        });
    }
    while (delivered < batch) {
        engine::FrameLoop::RunFrame(kFrame);
        ++frames;
    }
}

// The same batch through bare libcurl multi with kept-open handles.
class PlainCurl {
  public:
    PlainCurl(const std::string& url, int batch) : handles_(static_cast<std::size_t>(batch)) {
        multi_ = curl_multi_init();
        // The connection policy of the engine's pump: a finished batch keeps its connections.
        curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 4L * batch);
        for (auto& h : handles_) {
            h = curl_easy_init();
            curl_easy_setopt(h, CURLOPT_URL, url.c_str());
            curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
            // The same request line and headers as the helper's.
            curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
            curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Discard);
        }
    }
    ~PlainCurl() {
        for (auto* h : handles_) curl_easy_cleanup(h);
        curl_multi_cleanup(multi_);
    }
    void Round(long& failures) {
        for (auto* h : handles_) curl_multi_add_handle(multi_, h);
        int running = static_cast<int>(handles_.size());
        std::size_t finished = 0;
        while (finished < handles_.size()) {
            curl_multi_perform(multi_, &running);
            if (running > 0) curl_multi_poll(multi_, nullptr, 0, 10, nullptr);
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
                if (m->msg != CURLMSG_DONE) continue;
                if (m->data.result != CURLE_OK) ++failures;
                curl_multi_remove_handle(multi_, m->easy_handle);
                ++finished;
            }
        }
    }

  private:
    CURLM* multi_ = nullptr;
    std::vector<CURL*> handles_;
};

// Each iteration is one helper round then one curl round; the time reported is the pair's.
void BM_HelperOverPlainCurl(benchmark::State& state) {
    engine::MainThread::Capture();
    engine::FrameLoop::ResetForTests();
    engine::WebRequests::Initialize();  // the same global set-up the engine uses
    const int batch = static_cast<int>(state.range(0));
    const std::string url = Server().Url("/ping");
    PlainCurl curl(url, batch);
    long frames = 0, failures = 0;
    // A first round of each opens the kept-alive connections outside the timing.
    HelperRound(url, batch, frames, failures);
    curl.Round(failures);
    frames = 0;
    double helperTotal = 0, curlTotal = 0, helperCpu = 0, curlCpu = 0;
    std::size_t helperConnects = 0, curlConnects = 0;
    std::vector<double> ratios;
    TakeNewConnections();
    for (auto _ : state) {
        // The counting between the rounds is outside both timings.
        double c0 = ThreadCpuSeconds();
        double t0 = NowSeconds();
        HelperRound(url, batch, frames, failures);
        double t1 = NowSeconds();
        double c1 = ThreadCpuSeconds();
        helperConnects += TakeNewConnections();
        double c2 = ThreadCpuSeconds();
        double t2 = NowSeconds();
        curl.Round(failures);
        double t3 = NowSeconds();
        double c3 = ThreadCpuSeconds();
        curlConnects += TakeNewConnections();
        helperTotal += t1 - t0;
        curlTotal += t3 - t2;
        helperCpu += c1 - c0;
        curlCpu += c3 - c2;
        if (t3 > t2) ratios.push_back((t1 - t0) / (t3 - t2));
    }
    const double rounds = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    const double requests = static_cast<double>(state.iterations() * batch);
    std::sort(ratios.begin(), ratios.end());
    state.counters["helper_req/s"] = helperTotal > 0 ? requests / helperTotal : 0;
    state.counters["curl_req/s"] = curlTotal > 0 ? requests / curlTotal : 0;
    state.counters["helper/curl"] = curlTotal > 0 ? helperTotal / curlTotal : 0;
    state.counters["helper/curl_median"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    state.counters["goal"] = 1.10;
    state.counters["frames/request"] = static_cast<double>(frames) / std::max(1.0, requests);
    state.counters["helper_cpu_us/req"] = helperCpu * 1e6 / std::max(1.0, requests);
    state.counters["curl_cpu_us/req"] = curlCpu * 1e6 / std::max(1.0, requests);
    state.counters["helper_new_conns/round"] = static_cast<double>(helperConnects) / rounds;
    state.counters["curl_new_conns/round"] = static_cast<double>(curlConnects) / rounds;
    state.counters["failures"] = static_cast<double>(failures);
    state.SetLabel("paired rounds on a shared machine");
}
BENCHMARK(BM_HelperOverPlainCurl)->Arg(1)->Arg(16)->UseRealTime();

}  // namespace
