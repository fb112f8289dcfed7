#pragma once
// Stand-in for Firebase Remote Config: defaults, a fetch whose outcome and values the
// settings script, activation, values by key. Completions arrive on the worker thread.
#include <map>
#include <string>

#include "sdk/firebase/FirebaseStandIn.h"

namespace FirebaseSdk {

struct ConfigInfo {
    FirebaseSdk::LastFetchStatus LastFetchStatus = FirebaseSdk::LastFetchStatus::Success;
    FirebaseSdk::FetchFailureReason LastFetchFailureReason = FirebaseSdk::FetchFailureReason::Invalid;
    std::string ThrottledEndTime;
};

struct ConfigValue {
    std::string StringValue;
};

class FirebaseRemoteConfig {
  public:
    static FirebaseRemoteConfig& DefaultInstance();

    void SetDefaultsAsync(const std::map<std::string, std::string>& defaults, Completion<bool> completion);
    void FetchAsync(double cacheExpirationSeconds, Completion<bool> completion);
    ConfigInfo Info() const;
    void ActivateAsync(Completion<bool> completion);
    // The activated value, else the default, else "".
    ConfigValue GetValue(const std::string& key) const;

    void Reset();

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> defaults_, fetched_, active_;
    ConfigInfo info_;
};

}  // namespace FirebaseSdk
