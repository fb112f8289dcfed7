/*
 * Prepares the remote configuration and reads values from it by key. InitializeAsync sets the
 * default, waits for the fetch and reports failure as a return code, while GetConfigValue can be
 * called for single keys afterwards. Both go through the one shared instance that RemoteConfig
 * returns, so the defaults set by the first are there for the second.
 */
#include "flow/remoteconfig/TivraRemoteConfigHelper.h"

#include <fmt/format.h>

#include <chrono>
#include <exception>
#include <map>

#include "ads/AdManager.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Flow {

using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

Backend::WendoRemoteConfig& TivraRemoteConfigHelper::RemoteConfig() {
    return Backend::WendoRemoteConfig::GetInstance();
}

engine::Task<std::int32_t> TivraRemoteConfigHelper::InitializeAsync() {
    try {
        const std::map<std::string, std::string> defaults{{SKIP_INTERSTITIAL_KEY, "2"}};
        // Set before the fetch, so the key already has a value while the fetch runs or if it
        // fails.
        RemoteConfig().SetDefaults(defaults);
        engine::Task<bool> fetch = RemoteConfig().FetchAndActivateAsync(std::chrono::milliseconds(0));
        // The bool result is dropped, so Success below means that nothing was thrown, not that new
        // values arrived. An exception from the awaited fetch lands in the catch and becomes Fail.
        co_await fetch;
        TivraLogger::Log(
            fmt::format("TivraRemoteConfigHelper::FetchAndActivateAsync completed, TriggerLevel : ({})",
                        Ads::AdManager::InterstitialTriggerLevel()));
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        co_return TivraConstants::Fail;
    }
    co_return TivraConstants::Success;
}

Backend::ConfigValue TivraRemoteConfigHelper::GetConfigValue(const std::string& key) {
    return TivraModule::GuardRun(
        TivraModule::GuardStyle::WarningOnlyPlatform, "GetConfigValue", Backend::ConfigValue{}, [&] {
            Backend::ConfigValue value = RemoteConfig().GetValue(key);
            // The source decides only what is logged; the value goes back to the caller unchanged
            // in each case. A default is a warning, because the server value did not replace it,
            // and a static value is an error, because the key has neither.
            switch (value.Source) {
                case Backend::ValueSource::DefaultValue:
                    TivraLogger::Log("TivraRemoteConfigHelper::RemoteConfigInfo:$" +
                                     RemoteConfig().Info().ToString());
                    TivraLogger::LogWarning("TivraRemoteConfigHelper::DefaultValue_Warning key:" + key +
                                            " is not updated");
                    break;
                case Backend::ValueSource::StaticValue:
                    TivraLogger::Log("TivraRemoteConfigHelper::RemoteConfigInfo:$" +
                                     RemoteConfig().Info().ToString());
                    TivraLogger::LogError("TivraRemoteConfigHelper::StaticValue_Error key:" + key +
                                          " is not exist");
                    break;
                case Backend::ValueSource::RemoteValue:
                    TivraLogger::Log("TivraRemoteConfigHelper::GetRemoteConfigValue key:" + key +
                                     " value:" + value.StringValue.value_or(""));
                    break;
            }
            return value;
        });
}

}  // namespace Flow
