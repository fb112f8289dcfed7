/*
 * Logs analytics calls into the shared FirebaseStandIn call list and keeps a second, typed list of
 * events with their parameters. LogEvent feeds both: it records the call, appends the event under
 * the log's mutex, prints a console line and then tells the observer. The user, consent and
 * collection setters leave only a call record. The instance id is answered through a completion
 * posted to the worker. One mutex guards the event list and the observer together.
 */
#include "sdk/firebase/FirebaseAnalytics.h"

#include <mutex>
#include <utility>

#include "engine/core/Console.h"
#include "engine/core/TestResets.h"

namespace FirebaseSdk {

namespace {
struct Log {
    std::mutex mutex;
    std::vector<FirebaseAnalytics::Event> events;
    std::function<void(const std::string& name)> observer;
};
// Built on first use and not deleted, so code that still runs while other statics are being
// destroyed can use it. The static's initializer registers the reset once, the first time anything
// touches the log.
Log& L() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("FirebaseSdk::FirebaseAnalytics", &FirebaseAnalytics::ResetForTests);
    static auto* log = new Log();
    return *log;
}
const char* ConsentTypeName(ConsentType type) {
    switch (type) {
        case ConsentType::AdStorage:
            return "AdStorage";
        case ConsentType::AdUserData:
            return "AdUserData";
        case ConsentType::AdPersonalization:
            return "AdPersonalization";
        case ConsentType::AnalyticsStorage:
            return "AnalyticsStorage";
    }
    return "?";
}
}  // namespace

std::string Parameter::Describe() const {
    if (IsNumber()) {
        // std::to_string writes six decimals, so a parameter "level" of 3.0 gives
        // "level=double:3.000000", and 0.0000001 shows as zero.
        std::string text = std::to_string(std::get<double>(value));
        return name + "=double:" + text;
    }
    return name + "=text:" + std::get<std::string>(value);
}

void FirebaseAnalytics::LogEvent(const std::string& name) {
    LogEvent(name, {});
}

void FirebaseAnalytics::LogEvent(const std::string& name, const std::vector<Parameter>& parameters) {
    // The event name is the first argument and the parameters follow in the caller's order.
    std::vector<std::string> args{name};
    std::string line = "[FirebaseAnalytics] LogEvent " + name;
    for (const auto& p : parameters) {
        args.push_back(p.Describe());
        line += " " + p.Describe();
    }
    FirebaseStandIn::Record("Analytics", "LogEvent", args);
    // Copied under the lock but called after its release: the mutex is not recursive, so an
    // observer that called LoggedEvents or SetObserver would otherwise deadlock. The event is
    // already in the list when the observer runs.
    std::function<void(const std::string&)> observer;
    {
        std::lock_guard lock(L().mutex);
        L().events.push_back({name, parameters});
        observer = L().observer;
    }
    engine::Console::Log(line);
    if (observer) observer(name);
}

void FirebaseAnalytics::SetUserId(const std::string& id) {
    FirebaseStandIn::Record("Analytics", "SetUserId", {id});
}

void FirebaseAnalytics::SetUserProperty(const std::string& key, const std::string& value) {
    FirebaseStandIn::Record("Analytics", "SetUserProperty", {key, value});
}

void FirebaseAnalytics::SetAnalyticsCollectionEnabled(bool enabled) {
    FirebaseStandIn::Record("Analytics", "SetAnalyticsCollectionEnabled", {enabled ? "true" : "false"});
}

void FirebaseAnalytics::SetConsent(const std::vector<std::pair<ConsentType, ConsentStatus>>& consent) {
    std::vector<std::string> args;
    for (const auto& [type, status] : consent)
        args.push_back(std::string(ConsentTypeName(type)) + "=" +
                       (status == ConsentStatus::Granted ? "Granted" : "Denied"));
    FirebaseStandIn::Record("Analytics", "SetConsent", args);
}

void FirebaseAnalytics::GetAnalyticsInstanceIdAsync(Completion<std::string> completion) {
    FirebaseStandIn::Record("Analytics", "GetAnalyticsInstanceIdAsync");
    // Read now rather than on the worker, so a later Configure does not change the id this request
    // reports.
    const std::string id = FirebaseStandIn::Settings().instanceId;
    FirebaseStandIn::Post(0, [id, completion = std::move(completion)] {
        SdkTask<std::string> task;
        task.Result = id;
        if (completion) completion(task);
    });
}

std::vector<std::string> FirebaseAnalytics::LoggedEvents() {
    std::lock_guard lock(L().mutex);
    std::vector<std::string> names;
    for (const auto& e : L().events) names.push_back(e.name);
    return names;
}

std::vector<FirebaseAnalytics::Event> FirebaseAnalytics::LoggedEventsWithParameters() {
    std::lock_guard lock(L().mutex);
    return L().events;
}

void FirebaseAnalytics::SetObserver(std::function<void(const std::string& name)> observer) {
    std::lock_guard lock(L().mutex);
    L().observer = std::move(observer);
}

void FirebaseAnalytics::ResetForTests() {
    std::lock_guard lock(L().mutex);
    // A LogEvent that has already copied the observer can still call it once after this.
    L().observer = {};
    L().events.clear();
}

}  // namespace FirebaseSdk
