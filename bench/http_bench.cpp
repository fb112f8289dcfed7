// Loopback requests per second: through WebRequestHelper with frames run back to back,
// and through plain libcurl multi doing the same requests in the same run.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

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

// One server for the whole run, keeping connections open as a real back end would.
testing_support::LoopbackServer& Server() {
    static testing_support::LoopbackServer* server = [] {
        auto* s = new testing_support::LoopbackServer();
        s->server().set_keep_alive_max_count(100000);
        s->server().set_keep_alive_timeout(5);
        // A worker per kept-open connection: both clients below hold theirs.
        s->server().new_task_queue = [] { return new httplib::ThreadPool(64); };
        s->Reply("GET", "/ping", 200, "pong", "application/octet-stream");
        s->Start();
        return s;
    }();
    return *server;
}

void BM_HelperGet(benchmark::State& state) {
    engine::MainThread::Capture();
    engine::FrameLoop::ResetForTests();
    const int batch = static_cast<int>(state.range(0));
    const std::string url = Server().Url("/ping");
    long frames = 0;
    long failures = 0;
    for (auto _ : state) {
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
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate);
    state.counters["frames/request"] =
        static_cast<double>(frames) / static_cast<double>(std::max<long>(1, state.iterations() * batch));
    state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_HelperGet)->Arg(1)->Arg(16)->UseRealTime();

std::size_t Discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

void BM_PlainCurlMulti(benchmark::State& state) {
    engine::WebRequests::Initialize();  // the same global set-up the engine uses
    const int batch = static_cast<int>(state.range(0));
    const std::string url = Server().Url("/ping");
    CURLM* multi = curl_multi_init();
    std::vector<CURL*> handles(static_cast<std::size_t>(batch));
    for (auto& h : handles) {
        h = curl_easy_init();
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Discard);
    }
    long failures = 0;
    for (auto _ : state) {
        for (auto* h : handles) curl_multi_add_handle(multi, h);
        int running = batch;
        int finished = 0;
        while (finished < batch) {
            curl_multi_perform(multi, &running);
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
                if (m->msg != CURLMSG_DONE) continue;
                if (m->data.result != CURLE_OK) ++failures;
                curl_multi_remove_handle(multi, m->easy_handle);
                ++finished;
            }
        }
    }
    for (auto* h : handles) curl_easy_cleanup(h);
    curl_multi_cleanup(multi);
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["requests/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate);
    state.counters["failures"] = static_cast<double>(failures);
}
BENCHMARK(BM_PlainCurlMulti)->Arg(1)->Arg(16)->UseRealTime();

}  // namespace
