#include "engine/net/WebRequests.h"

#include <curl/curl.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/MainThread.h"
#include "engine/core/TestResets.h"

namespace engine {

namespace {

struct PumpState {
    CURLM* multi = nullptr;
    bool installed = false;
    bool pumping = false;
    bool performFailureLogged = false;
    // The connection cache's size: four per transfer at the most ever running together.
    std::size_t connectionCacheSize = 0;
    std::vector<WebRequestPtr> inFlight;
    // Sends that never reached libcurl; they finish at the next pump like the others.
    std::vector<WebRequestPtr> failedStarts;
    // Handles of finished transfers for the next sends of the same shape (main thread
    // only), oldest first.
    struct IdleHandle {
        CURL* easy = nullptr;
        std::string shape;
    };
    std::vector<IdleHandle> idleHandles;
};

// Enough for a full batch of sends in one frame; beyond it the oldest kept one is cleaned up.
constexpr std::size_t kMaxIdleHandles = 32;

// Never destroyed: transfers still running at exit must not be torn down after libcurl.
PumpState& P() {
    static auto* state = new PumpState;
    return *state;
}

CURLcode g_initResult = CURLE_FAILED_INIT;
std::atomic<std::size_t> g_live{0};

void GlobalInit() {
    // A peer closing a socket must not kill the process; libcurl is told the same below.
    signal(SIGPIPE, SIG_IGN);
    g_initResult = curl_global_init(CURL_GLOBAL_DEFAULT);
}

// libcurl's global set-up is not safe once other threads run, so it happens before main.
const bool kGlobalInitDone = (GlobalInit(), true);

}  // namespace

void WebRequests::Initialize() {
    auto& p = P();
    if (p.installed) return;
    p.installed = true;
    if (!kGlobalInitDone || g_initResult != CURLE_OK) GlobalInit();
    p.multi = curl_multi_init();
    FrameLoop::AddSystemHook(FramePhase::Network, [] { Pump(); });
    TestResets::Add("engine::WebRequests", [] {
        AbortAll();
        DropIdleHandles();
    });
}

void WebRequests::Start(const WebRequestPtr& request) {
    auto& p = P();
    Initialize();
    auto* easy = static_cast<CURL*>(request->EasyHandle());
    if (easy == nullptr || p.multi == nullptr || g_initResult != CURLE_OK ||
        curl_multi_add_handle(p.multi, easy) != CURLM_OK) {
        p.failedStarts.push_back(request);
        return;
    }
    p.inFlight.push_back(request);
    // libcurl sizes its connection cache by the transfers added right now (four each), so a
    // batch finishing one by one would close the connections it had just used; the cache
    // keeps its largest size instead.
    std::size_t wanted = 4 * p.inFlight.size();
    if (wanted > p.connectionCacheSize) {
        p.connectionCacheSize = wanted;
        curl_multi_setopt(p.multi, CURLMOPT_MAXCONNECTS, static_cast<long>(wanted));
    }
}

void WebRequests::Stop(WebRequest& request) {
    auto& p = P();
    auto* easy = static_cast<CURL*>(request.EasyHandle());
    auto it = std::find_if(p.inFlight.begin(), p.inFlight.end(),
                           [&request](const WebRequestPtr& r) { return r.get() == &request; });
    if (it != p.inFlight.end()) {
        if (easy != nullptr && p.multi != nullptr) curl_multi_remove_handle(p.multi, easy);
        p.inFlight.erase(it);
        return;
    }
    auto failed = std::find_if(p.failedStarts.begin(), p.failedStarts.end(),
                               [&request](const WebRequestPtr& r) { return r.get() == &request; });
    if (failed != p.failedStarts.end()) p.failedStarts.erase(failed);
}

void WebRequests::Pump() {
    auto& p = P();
    if (p.pumping || p.multi == nullptr) return;
    if (p.inFlight.empty() && p.failedStarts.empty()) return;
    p.pumping = true;

    std::vector<std::pair<WebRequestPtr, int>> finished;
    for (auto& request : p.failedStarts) finished.emplace_back(std::move(request), -1);
    p.failedStarts.clear();

    if (!p.inFlight.empty()) {
        int running = 0;
        CURLMcode rc = curl_multi_perform(p.multi, &running);
        if (rc != CURLM_OK && !p.performFailureLogged) {
            p.performFailureLogged = true;
            Console::LogError(std::string("WebRequests: curl_multi_perform failed: ") +
                              curl_multi_strerror(rc));
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(p.multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            int code = static_cast<int>(message->data.result);
            curl_multi_remove_handle(p.multi, easy);
            auto it = std::find_if(p.inFlight.begin(), p.inFlight.end(),
                                   [easy](const WebRequestPtr& r) { return r->EasyHandle() == easy; });
            if (it == p.inFlight.end()) continue;
            finished.emplace_back(std::move(*it), code);
            p.inFlight.erase(it);
        }
    }

    // Every outcome is recorded before any completion runs, so a callback that looks at
    // another request of this pump sees it finished.
    std::vector<std::shared_ptr<WebRequestAsyncOperation>> completions;
    for (auto& [request, code] : finished) {
        auto operation =
            code < 0 ? request->FinishWith(WebRequestResult::ConnectionError, "Failed to start the request")
                     : request->Finish(code);
        if (operation) completions.push_back(std::move(operation));
    }
    for (auto& request : p.inFlight) request->UpdateProgress();
    p.pumping = false;

    for (auto& operation : completions) {
        try {
            operation->Complete();
        } catch (const std::exception& e) {
            Console::LogException(std::string("Web request completion failed: ") + e.what());
        } catch (...) {
            Console::LogException("Web request completion failed: unknown exception");
        }
    }
}

void WebRequests::WaitForNetwork(int maxMilliseconds) {
    auto& p = P();
    if (p.multi == nullptr || p.inFlight.empty() || maxMilliseconds <= 0) return;
    int ready = 0;
    curl_multi_poll(p.multi, nullptr, 0, maxMilliseconds, &ready);
}

std::size_t WebRequests::InFlightCount() {
    return P().inFlight.size() + P().failedStarts.size();
}

std::size_t WebRequests::LiveCount() {
    return g_live.load();
}

void WebRequests::AbortAll() {
    auto& p = P();
    auto running = p.inFlight;
    for (auto& request : running) request->Abort();
    auto failed = std::move(p.failedStarts);
    p.failedStarts.clear();
    for (auto& request : failed) {
        if (auto operation = request->FinishWith(WebRequestResult::ConnectionError, "Request aborted"))
            operation->Complete();
    }
}

std::size_t WebRequests::IdleHandleCount() {
    return P().idleHandles.size();
}

void WebRequests::DropIdleHandles() {
    if (!MainThread::IsCurrent()) return;
    auto idle = std::move(P().idleHandles);
    P().idleHandles.clear();
    for (auto& kept : idle) curl_easy_cleanup(kept.easy);
}

void* WebRequests::TakeIdleHandle(std::string_view shape) {
    auto& p = P();
    if (p.idleHandles.empty() || !MainThread::IsCurrent()) return nullptr;
    // The newest first: a client repeating one kind of request finds it at the back.
    for (auto it = p.idleHandles.rbegin(); it != p.idleHandles.rend(); ++it) {
        if (it->shape != shape) continue;
        CURL* easy = it->easy;
        p.idleHandles.erase(std::next(it).base());
        return easy;
    }
    return nullptr;
}

void WebRequests::GiveBackHandle(void* handle, std::string shape) {
    auto* easy = static_cast<CURL*>(handle);
    if (easy == nullptr) return;
    auto& p = P();
    if (!MainThread::IsCurrent()) {
        curl_easy_cleanup(easy);
        return;
    }
    if (p.idleHandles.size() >= kMaxIdleHandles) {
        curl_easy_cleanup(p.idleHandles.front().easy);
        p.idleHandles.erase(p.idleHandles.begin());
    }
    p.idleHandles.push_back({easy, std::move(shape)});
}

void WebRequests::OnCreated() {
    ++g_live;
}

void WebRequests::OnDestroyed() {
    --g_live;
}

}  // namespace engine
