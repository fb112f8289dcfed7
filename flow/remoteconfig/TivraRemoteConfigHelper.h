#pragma once
// Brings the server remote configuration up before the ad start-up decides: one default
// value, then a fetch and activation; and reads values by key, logging where each came from.
#include <cstdint>
#include <string>

#include "backend/WendoRemoteConfig.h"
#include "engine/tasks/Task.h"

namespace Flow {

class TivraRemoteConfigHelper {
  public:
    static constexpr const char* SKIP_INTERSTITIAL_KEY = "interstitialTriggerLevel";

    static Backend::WendoRemoteConfig& RemoteConfig();
    // Defaults {"interstitialTriggerLevel": "2"}, a fetch with a zero cache expiration (its
    // outcome is not examined: a failed fetch leaves the default in force), then the line
    // "TivraRemoteConfigHelper::FetchAndActivateAsync completed, TriggerLevel : (N)".
    static engine::Task<std::int32_t> InitializeAsync();
    // An empty value after a failure (logged as a warning).
    static Backend::ConfigValue GetConfigValue(const std::string& key);
};

}  // namespace Flow
