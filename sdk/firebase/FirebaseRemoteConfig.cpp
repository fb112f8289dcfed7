/*
 * Holds the defaults, the last fetched values and the active values, and moves data between them.
 * FetchAsync fills the fetched map from the settings on the worker, ActivateAsync copies it over
 * the active map, and GetValue reads the active map before the defaults. To see fetched values,
 * activate after the fetch has completed. One mutex guards the maps and the fetch info, and
 * completions run with it released, so they may call back in.
 */
#include "sdk/firebase/FirebaseRemoteConfig.h"

#include <utility>

#include "engine/core/TestResets.h"
#include "sdk/firebase/FirebaseStandIn.h"

namespace FirebaseSdk {

FirebaseRemoteConfig& FirebaseRemoteConfig::DefaultInstance() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("FirebaseSdk::FirebaseStandIn", &FirebaseStandIn::ResetForTests);
    // Not deleted, so the object pointer captured by a posted fetch stays valid.
    static auto* instance = new FirebaseRemoteConfig();
    return *instance;
}

void FirebaseRemoteConfig::SetDefaultsAsync(const std::map<std::string, std::string>& defaults,
                                            Completion<bool> completion) {
    std::vector<std::string> args;
    for (const auto& [k, v] : defaults) args.push_back(k + "=" + v);
    FirebaseStandIn::Record("RemoteConfig", "SetDefaultsAsync", args);
    {
        std::lock_guard lock(mutex_);
        // Merged, not replaced: keys from earlier calls stay unless named again. The defaults
        // count from here on, and only the completion waits for the delay.
        for (const auto& [k, v] : defaults) defaults_[k] = v;
    }
    FirebaseStandIn::Post(FirebaseStandIn::Settings().remoteDelayMs, [completion = std::move(completion)] {
        SdkTask<bool> task;
        task.Result = true;
        if (completion) completion(task);
    });
}

void FirebaseRemoteConfig::FetchAsync(double cacheExpirationSeconds, Completion<bool> completion) {
    FirebaseStandIn::Record("RemoteConfig", "FetchAsync",
                            {std::to_string(static_cast<long long>(cacheExpirationSeconds))});
    const StandInSettings settings = FirebaseStandIn::Settings();
    FirebaseStandIn::Post(settings.remoteDelayMs, [this, settings, completion = std::move(completion)] {
        {
            std::lock_guard lock(mutex_);
            info_.LastFetchStatus = settings.lastFetchStatus;
            info_.LastFetchFailureReason = settings.failureReason;
            info_.ThrottledEndTime = settings.throttledEndTime;
            // Success replaces the whole map, so keys absent from the settings disappear. After
            // another status the earlier fetched values stay, though the info above has changed.
            if (settings.lastFetchStatus == LastFetchStatus::Success) fetched_ = settings.remoteValues;
        }
        SdkTask<bool> task;
        // Independent of lastFetchStatus: a task can end faulted or canceled although new values
        // were stored above.
        if (settings.fetchTask == "faulted") {
            task.Exception = std::make_exception_ptr(std::runtime_error("the fetch failed"));
        } else if (settings.fetchTask == "canceled") {
            task.IsCanceled = true;
        } else {
            task.Result = true;
        }
        if (completion) completion(task);
    });
}

ConfigInfo FirebaseRemoteConfig::Info() const {
    std::lock_guard lock(mutex_);
    return info_;
}

void FirebaseRemoteConfig::ActivateAsync(Completion<bool> completion) {
    FirebaseStandIn::Record("RemoteConfig", "ActivateAsync");
    bool changed;
    {
        std::lock_guard lock(mutex_);
        // Must be compared before the copy, or it would always be false. A second activation with
        // no new fetch in between reports false.
        changed = active_ != fetched_;
        active_ = fetched_;
    }
    FirebaseStandIn::Post(FirebaseStandIn::Settings().remoteDelayMs,
                          [changed, completion = std::move(completion)] {
                              SdkTask<bool> task;
                              task.Result = changed;
                              if (completion) completion(task);
                          });
}

ConfigValue FirebaseRemoteConfig::GetValue(const std::string& key) const {
    FirebaseStandIn::Record("RemoteConfig", "GetValue", {key});
    std::lock_guard lock(mutex_);
    // An active value that is an empty string counts as found and hides the default.
    if (auto at = active_.find(key); at != active_.end()) return {at->second};
    if (auto at = defaults_.find(key); at != defaults_.end()) return {at->second};
    return {};
}

void FirebaseRemoteConfig::Reset() {
    std::lock_guard lock(mutex_);
    defaults_.clear();
    fetched_.clear();
    active_.clear();
    info_ = {};
}

}  // namespace FirebaseSdk
