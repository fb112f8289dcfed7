/*
 * Stands in for an attribution SDK by recording calls in memory and playing back its start-up
 * callbacks. initSDK stores the listener's name, startSDK queues callbacks with a due time, and
 * Deliver, hooked into the frame update, sends the due ones to the object of that name. initSDK
 * must therefore come before startSDK, or nothing is queued. One lock guards the shared state and
 * is released before the observer or a listener runs.
 */
#include "sdk/appsflyer/AppsFlyer.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <utility>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"
#include "engine/core/Time.h"

namespace AppsFlyerSdk {

namespace {

struct Pending {
    // In seconds of the engine's unscaled clock.
    double due;
    std::string method;
    std::string text;
};

struct State {
    std::mutex mutex;
    std::vector<AppsFlyer::Event> sent;
    std::vector<AppsFlyer::Call> calls;
    std::function<void(const AppsFlyer::Event&)> observer;
    std::optional<StandInSettings> settings;
    std::string listener;
    bool stopped = false;
    std::vector<Pending> pending;
    // ResetForTests leaves this set because the hook stays installed; clearing it would make the
    // next startSDK add Deliver a second time.
    bool hooked = false;
    std::string id;  // read from its file once
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("AppsFlyerSdk::AppsFlyer", &AppsFlyer::ResetForTests);
    static auto* state = new State();
    return *state;
}

// Without the asset the defaults apply. If parsing or a value's type fails, the fields read before
// the failure keep their new values.
StandInSettings Load() {
    StandInSettings settings;
    auto asset = engine::Resources::Load<engine::TextAsset>("AppsFlyerStandIn");
    if (!asset) return settings;
    try {
        auto json = nlohmann::json::parse(asset->text());
        settings.conversionDelaySeconds =
            json.value("conversionDelaySeconds", settings.conversionDelaySeconds);
        settings.conversionData = json.value("conversionData", settings.conversionData);
        settings.conversionError = json.value("conversionError", settings.conversionError);
        settings.appOpenAttribution = json.value("appOpenAttribution", settings.appOpenAttribution);
        settings.appOpenError = json.value("appOpenError", settings.appOpenError);
    } catch (const std::exception& failure) {
        engine::Console::LogDataFailure(std::string("AppsFlyerStandIn settings: ") + failure.what());
    }
    return settings;
}

// Returns a copy, which is why Configure loads and edits the stored settings itself.
StandInSettings SettingsLocked(State& s) {
    if (!s.settings) s.settings = Load();
    return *s.settings;
}

// Takes the lock itself, so callers must record before they lock; the other order would lock the
// mutex twice.
void Record(std::string method, std::vector<std::string> args = {}) {
    std::lock_guard lock(S().mutex);
    S().calls.push_back({std::move(method), std::move(args)});
}

// Due callbacks go to the listener object by message name, on the main thread.
void Deliver() {
    // Due entries are moved out under the lock and sent after it is released, as a handler may
    // call back into functions here that lock.
    std::vector<Pending> due;
    std::string listener;
    {
        std::lock_guard lock(S().mutex);
        const double now = engine::Time::unscaledTime();
        for (auto at = S().pending.begin(); at != S().pending.end();) {
            // The scan keeps the order of queueing, so the conversion callback of a start arrives
            // before its app-open ones, which share its due time.
            if (at->due <= now) {
                due.push_back(*at);
                at = S().pending.erase(at);
            } else {
                ++at;
            }
        }
        // Read at delivery, so a later initSDK also redirects callbacks that are already waiting.
        listener = S().listener;
    }
    for (const Pending& p : due) {
        // Looked up again for each message, since the handler before it may have removed the
        // object. If none is found the callback is lost, as it has already left the queue.
        engine::GameObject* target = engine::GameObject::Find(listener);
        if (target == nullptr) {
            engine::Console::LogWarning("[AppsFlyer] no object named " + listener + " for " + p.method);
            continue;
        }
        target->SendMessage(p.method, std::any(p.text));
    }
}

// Joins two random numbers with a hyphen. Neither is padded with zeros, so the length varies.
std::string NewId() {
    std::random_device device;
    std::mt19937_64 bits((static_cast<std::uint64_t>(device()) << 32) ^ device());
    const std::uint64_t high = bits();
    const std::uint64_t low = bits() % 10000000000000000000ull;
    return std::to_string(high % 10000000000000ull) + "-" + std::to_string(low);
}

}  // namespace

void AppsFlyer::initSDK(const std::string& devKey, const std::string& appId,
                        const std::string& listenerObject) {
    // The developer key is a secret of the app's: recorded only as whether one was given.
    Record("initSDK", {devKey.empty() ? "" : "<key>", appId, listenerObject});
    std::lock_guard lock(S().mutex);
    S().listener = listenerObject;
}

void AppsFlyer::enableTCFDataCollection(bool enable) {
    Record("enableTCFDataCollection", {enable ? "true" : "false"});
}

void AppsFlyer::startSDK() {
    Record("startSDK");
    std::lock_guard lock(S().mutex);
    S().stopped = false;
    // `stopped` is already cleared here, so the SDK counts as started even without a listener.
    if (S().listener.empty()) return;
    const StandInSettings settings = SettingsLocked(S());
    // With the clock at 10 and a delay of 2, the callbacks are due at 12. Each start queues its
    // own set, so two starts deliver two.
    const double due = engine::Time::unscaledTime() + settings.conversionDelaySeconds;
    // An error text takes precedence over the data, so one start reports either failure or
    // success, not both.
    if (!settings.conversionError.empty())
        S().pending.push_back({due, "onConversionDataFail", settings.conversionError});
    else
        S().pending.push_back({due, "onConversionDataSuccess", settings.conversionData});
    if (!settings.appOpenAttribution.empty())
        S().pending.push_back({due, "onAppOpenAttribution", settings.appOpenAttribution});
    if (!settings.appOpenError.empty())
        S().pending.push_back({due, "onAppOpenAttributionFailure", settings.appOpenError});
    if (!S().hooked) {
        S().hooked = true;
        engine::FrameLoop::AddSystemHook(engine::FramePhase::Update, &Deliver);
    }
}

void AppsFlyer::stopSDK(bool stop) {
    Record("stopSDK", {stop ? "true" : "false"});
    std::lock_guard lock(S().mutex);
    // Only isStopped reads this flag; callbacks already queued are still delivered.
    S().stopped = stop;
}

bool AppsFlyer::isStopped() {
    std::lock_guard lock(S().mutex);
    return S().stopped;
}

std::string AppsFlyer::getAppsFlyerId() {
    const std::filesystem::path file = engine::ApplicationInfo::persistentDataPath() / IdFileName;
    // Held through the file work, so two threads asking at once can't create different ids.
    std::lock_guard lock(S().mutex);
    if (!S().id.empty()) return S().id;
    try {
        std::ifstream in(file);
        std::string id;
        if (in && std::getline(in, id) && !id.empty()) {
            S().id = id;
            return id;
        }
        id = NewId();
        std::filesystem::create_directories(file.parent_path());
        // Written beside the target and then renamed, so a write that fails part way never
        // replaces the id file.
        const std::filesystem::path temporary = file.string() + ".tmp";
        {
            std::ofstream out(temporary, std::ios::trunc);
            out << id << "\n";
            // Flushed before the check, because buffered output could otherwise fail after the
            // stream had been found good.
            out.flush();
            if (!out) throw std::runtime_error("could not write " + temporary.string());
        }
        std::filesystem::rename(temporary, file);
        // Remembered only once the rename has succeeded. After a failure the caller gets an empty
        // id, and the next call tries again.
        S().id = id;
        return id;
    } catch (const std::exception& failure) {
        engine::Console::LogWarning(std::string("[AppsFlyer] getAppsFlyerId: ") + failure.what());
        return {};
    }
}

void AppsFlyer::sendEvent(const std::string& name, const std::map<std::string, std::string>& values) {
    std::vector<std::string> args{name};
    std::string line = "[AppsFlyer] SendEvent " + name;
    for (const auto& [key, value] : values) {
        line += " " + key + "=" + value;
        args.push_back(key + "=" + value);
    }
    std::function<void(const Event&)> observer;
    {
        std::lock_guard lock(S().mutex);
        S().sent.push_back({name, values});
        S().calls.push_back({"sendEvent", args});
        // Copied so that it can be called without the lock, which lets an observer use SentEvents
        // or SetObserver.
        observer = S().observer;
    }
    engine::Console::Log(line);
    if (observer) observer(Event{name, values});
}

void AppsFlyer::logAdRevenue(const AFAdRevenueData& data, const std::map<std::string, std::string>& values) {
    // The revenue goes through JSON because its text keeps small amounts: std::to_string has six
    // decimals and would turn 0.0000004 into "0.000000".
    std::vector<std::string> args{data.monetizationNetwork, std::to_string(data.mediationNetwork),
                                  data.currencyIso4217Code, nlohmann::json(data.eventRevenue).dump()};
    for (const auto& [key, value] : values) args.push_back(key + "=" + value);
    Record("logAdRevenue", args);
}

void AppsFlyer::updateServerUninstallToken(const std::string& token) {
    // Like the developer key, the token is recorded only as given or not.
    Record("updateServerUninstallToken", {token.empty() ? "" : "<token>"});
}

void AppsFlyer::AFLog(const std::string& method, const std::string& text) {
    Record("AFLog", {method, text});
    engine::Console::Log("[AppsFlyer] " + method + ": " + text);
}

std::vector<AppsFlyer::Event> AppsFlyer::SentEvents() {
    std::lock_guard lock(S().mutex);
    return S().sent;
}

std::vector<AppsFlyer::Call> AppsFlyer::Calls() {
    std::lock_guard lock(S().mutex);
    return S().calls;
}

std::vector<AppsFlyer::Call> AppsFlyer::CallsTo(const std::string& method) {
    std::vector<Call> out;
    // Calls returns a copy, so moving entries out of it leaves the record untouched.
    for (auto& call : Calls())
        if (call.method == method) out.push_back(std::move(call));
    return out;
}

void AppsFlyer::SetObserver(std::function<void(const Event& event)> observer) {
    std::lock_guard lock(S().mutex);
    S().observer = std::move(observer);
}

StandInSettings AppsFlyer::Settings() {
    std::lock_guard lock(S().mutex);
    return SettingsLocked(S());
}

void AppsFlyer::Configure(const std::function<void(StandInSettings&)>& change) {
    std::lock_guard lock(S().mutex);
    if (!S().settings) S().settings = Load();
    // Runs under the lock, so `change` must not call other functions of this class that take it.
    change(*S().settings);
}

void AppsFlyer::ResetForTests() {
    std::lock_guard lock(S().mutex);
    S().observer = {};
    S().sent.clear();
    S().calls.clear();
    S().settings.reset();
    S().listener.clear();
    S().stopped = false;
    S().pending.clear();
    // Only the copy in memory goes; the id file stays, and the next getAppsFlyerId reads the same
    // id back.
    S().id.clear();
}

}  // namespace AppsFlyerSdk
