#include "sdk/firebase/FirebaseStandIn.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"
#include "sdk/firebase/FirebaseStandInReset.h"

namespace FirebaseSdk {

namespace {

struct State {
    std::mutex mutex;
    // Empty means not loaded yet, so after a reset the next use reads the asset again.
    std::optional<StandInSettings> settings;
    std::vector<FirebaseStandIn::Call> calls;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("FirebaseSdk::FirebaseStandIn", &FirebaseStandIn::ResetForTests);
    static auto* state = new State();
    return *state;
}

// A missing asset gives the plain defaults. Fields are assigned one by one, so a value of the
// wrong type keeps those read before it and leaves the later ones at their defaults: text in
// tokenDelayMs keeps instanceId as read but skips token.
StandInSettings Load() {
    StandInSettings settings;
    auto asset = engine::Resources::Load<engine::TextAsset>(FirebaseStandIn::SettingsAssetName);
    if (!asset) return settings;
    try {
        auto json = nlohmann::json::parse(asset->text());
        settings.dependencyDelayMs = json.value("dependencyDelayMs", settings.dependencyDelayMs);
        // Unlike the fields that fall back to the struct's own default, a missing key here gives
        // the enum value 0.
        settings.dependencyStatus = static_cast<DependencyStatus>(json.value("dependencyStatus", 0));
        settings.dependencyFault = json.value("dependencyFault", settings.dependencyFault);
        settings.instanceId = json.value("instanceId", settings.instanceId);
        settings.tokenDelayMs = json.value("tokenDelayMs", settings.tokenDelayMs);
        settings.token = json.value("token", settings.token);
        settings.remoteDelayMs = json.value("remoteDelayMs", settings.remoteDelayMs);
        settings.lastFetchStatus = static_cast<LastFetchStatus>(json.value("lastFetchStatus", 0));
        // Entries that are not strings are skipped, so {"a": "1", "b": 2} yields only a.
        if (json.contains("remoteValues") && json["remoteValues"].is_object())
            for (const auto& [key, value] : json["remoteValues"].items())
                if (value.is_string()) settings.remoteValues[key] = value.get<std::string>();
    } catch (const std::exception& failure) {
        engine::Console::LogDataFailure(std::string("FirebaseStandIn settings: ") + failure.what());
    }
    return settings;
}

// One worker thread, made on first use; joined when the process ends.
class Worker {
  public:
    // The flag is set under the mutex so that Run cannot miss it between its check and its wait.
    // Run finishes the item in hand and drops those still queued.
    ~Worker() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    void Post(int delayMs, std::function<void()> work) {
        std::lock_guard lock(mutex_);
        // Started with the mutex held, so two first posts cannot start two threads. Run then
        // blocks on that mutex until this call returns.
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        queue_.push_back(
            {std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs), std::move(work)});
        wake_.notify_all();
    }
    // Run takes an item off the queue before executing it, so an empty queue alone does not mean
    // idle. Items not yet due count as pending, and a delay longer than the limit gives false.
    // Posted work that calls this on its own thread cannot succeed, because running_ is then 1.
    bool WaitIdle(int maxMilliseconds) {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, std::chrono::milliseconds(maxMilliseconds),
                              [this] { return queue_.empty() && running_ == 0; });
    }

  private:
    struct Item {
        std::chrono::steady_clock::time_point due;
        std::function<void()> work;
    };
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (stopping_) return;
            if (queue_.empty()) {
                // Each wake-up goes back to the top of the loop, which handles a stop, a new item
                // and a spurious wake alike.
                wake_.wait(lock);
                continue;
            }
            // The earliest due item first; equal times keep their order.
            auto next = queue_.begin();
            // With due times 30, 10 and 10, next ends on the second item, because the third is not
            // strictly earlier.
            for (auto at = queue_.begin(); at != queue_.end(); ++at)
                if (at->due < next->due) next = at;
            if (std::chrono::steady_clock::now() < next->due) {
                // A Post also ends this wait, so a newly queued item that is due sooner goes
                // first.
                wake_.wait_until(lock, next->due);
                continue;
            }
            // Moved out and erased before unlocking, since a Post from another thread may
            // invalidate the deque's iterators. The unlock lets the work itself post more without
            // deadlocking.
            Item item = std::move(*next);
            queue_.erase(next);
            ++running_;
            lock.unlock();
            // An exception that leaves a thread's function ends the process. One derived from
            // std::exception becomes a warning here, and the loop goes on to the next item.
            try {
                item.work();
            } catch (const std::exception& failure) {
                engine::Console::LogWarning(std::string("FirebaseStandIn worker: ") + failure.what());
            }
            lock.lock();
            --running_;
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Item> queue_;
    int running_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

Worker& W() {
    // A real static rather than a leaked pointer, so its destructor joins the thread at exit.
    static Worker worker;
    return worker;
}

}  // namespace

StandInSettings FirebaseStandIn::Settings() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    // Loading under the mutex means that two threads asking at once read the asset only once.
    if (!s.settings) s.settings = Load();
    return *s.settings;
}

void FirebaseStandIn::Configure(const std::function<void(StandInSettings&)>& change) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.settings) s.settings = Load();
    // Runs with the mutex held, so the callback must not call Settings, Configure or Record, which
    // would lock it again.
    change(*s.settings);
}

void FirebaseStandIn::Record(std::string api, std::string method, std::vector<std::string> args) {
    State& s = S();
    std::lock_guard lock(s.mutex);
    s.calls.push_back({std::move(api), std::move(method), std::move(args)});
}

std::vector<FirebaseStandIn::Call> FirebaseStandIn::Calls() {
    State& s = S();
    std::lock_guard lock(s.mutex);
    return s.calls;
}

std::vector<FirebaseStandIn::Call> FirebaseStandIn::CallsTo(const std::string& api,
                                                            const std::string& method) {
    std::vector<Call> out;
    // Calls returns a copy that lives until the loop ends, so moving entries out of it leaves the
    // recorded list intact. An empty method matches every method of the api.
    for (auto& call : Calls())
        if (call.api == api && (method.empty() || call.method == method)) out.push_back(std::move(call));
    return out;
}

void FirebaseStandIn::Post(int delayMs, std::function<void()> work) {
    W().Post(delayMs, std::move(work));
}

bool FirebaseStandIn::WaitForWorker(int maxMilliseconds) {
    return W().WaitIdle(maxMilliseconds);
}

void FirebaseStandIn::ResetForTests() {
    // Waiting first gives posted work the chance to finish; a late fetch could otherwise write its
    // values into state that has just been cleared.
    WaitForWorker();
    {
        State& s = S();
        std::lock_guard lock(s.mutex);
        s.settings.reset();
        s.calls.clear();
    }
    // Called after the state mutex is released. DefaultInstance records a call while holding the
    // app mutex, so taking the app mutex here with the state mutex held could deadlock.
    detail::ResetSdkObjects();
}

}  // namespace FirebaseSdk
