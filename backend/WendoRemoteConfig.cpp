/*
 * Holds configuration values as text, each tagged with the source it came from, and lets remote
 * values take precedence over defaults. New values arrive in two steps: a fetch hands the shared
 * info record to the server layer, and activation reads the status and data from that record,
 * copies the data into the store and calls the update callback. A fetch alone therefore does not
 * change what GetValue returns. Exceptions inside the guarded calls and the fetch and activate
 * coroutines are reported and turned into a failure result or a fallback value.
 */
#include "backend/WendoRemoteConfig.h"

#include <exception>
#include <utility>

#include "backend/remoteconfig/InternalLog.h"
#include "backend/remoteconfig/InternalServer.h"
#include "backend/remoteconfig/RemoteConfigSettings.h"
#include "engine/core/TestResets.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "platform/config/ApplicationUtil.h"

namespace Backend {
namespace {

using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

// Used by the coroutines, which catch exceptions themselves. It reports in the same guard style
// that the synchronous methods pass to GuardRun.
void ReportCaught(const std::exception& failure) {
    TivraModule::GuardReporterOf(GuardStyle::WarningOnlyPlatform).failure(failure);
}

}  // namespace

WendoRemoteConfig& WendoRemoteConfig::GetInstance() {
    // A function-local static is initialised once, so the reset hook is added on the first call
    // and not again.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Backend::WendoRemoteConfig", &WendoRemoteConfig::ResetForTests);
    static WendoRemoteConfig instance;
    return instance;
}

// Stores a value by precedence. Setting default "a", then remote "b", then default "c" leaves "b",
// and the third call returns Fail. An exception inside the guard also gives Fail.
std::int32_t WendoRemoteConfig::SetValue(const std::optional<std::string>& key,
                                         const std::optional<std::string>& value, ValueSource source) {
    return TivraModule::GuardRun(GuardStyle::WarningOnlyPlatform, "SetValue", TivraConstants::Fail, [&] {
        InternalLog::Verbose("SetValue key:" + key.value_or("") + " value:" + value.value_or("") +
                             " source:" + ValueSourceName(source));
        // A missing key or value is refused, while empty strings are accepted as real ones.
        if (!key || !value) return TivraConstants::Fail;
        ConfigValue entry(*value, source);
        switch (source) {
            case ValueSource::RemoteValue:
                // A remote value replaces whatever is stored, whether a default or an earlier
                // remote value.
                allValues_[*key] = std::move(entry);
                return TivraConstants::Success;
            case ValueSource::DefaultValue: {
                auto found = allValues_.find(*key);
                if (found != allValues_.end() && found->second.Source == ValueSource::RemoteValue) {
                    InternalLog::Verbose("SetValue key:" + *key + " is already exist");
                    return TivraConstants::Fail;
                }
                allValues_.emplace(*key, std::move(entry));  // a default already there keeps its text
                return TivraConstants::Success;
            }
            // Static values are accepted but not stored; GetValue builds one itself for a key it
            // cannot find.
            case ValueSource::StaticValue:
                return TivraConstants::Success;
        }
        return TivraConstants::Success;
    });
}

// The result of each SetValue is ignored, so a key that already has a remote value does not stop
// the others and the call still returns Success.
std::int32_t WendoRemoteConfig::SetDefaults(const std::map<std::string, std::string>& defaults) {
    return TivraModule::GuardRun(GuardStyle::WarningOnlyPlatform, "SetDefaults", TivraConstants::Fail, [&] {
        for (const auto& [key, value] : defaults) SetValue(key, value, ValueSource::DefaultValue);
        return TivraConstants::Success;
    });
}

std::int32_t WendoRemoteConfig::SetDefaults(std::nullopt_t) {
    return TivraConstants::Fail;
}

// An unknown key gives empty text with the StaticValue source, so a caller can tell it from a
// stored empty string by looking at the source.
ConfigValue WendoRemoteConfig::GetValue(const std::string& key) const {
    return TivraModule::GuardRun(GuardStyle::WarningOnlyPlatform, "GetValue", ConfigValue{}, [&] {
        auto found = allValues_.find(key);
        if (found != allValues_.end()) return found->second;
        return ConfigValue("", ValueSource::StaticValue);
    });
}

std::vector<std::string> WendoRemoteConfig::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(allValues_.size());
    for (const auto& entry : allValues_) keys.push_back(entry.first);
    return keys;
}

// Has nothing to wait for and completes with the current info record.
engine::Task<ConfigInfo> WendoRemoteConfig::EnsureInitializedAsync() const {
    co_return info_;
}

// The checks run in order and the first match wins. FetchAsync sends the result unless a custom
// platform string is set.
std::string WendoRemoteConfig::GetPlatformString() {
    using TivraPlatform::ApplicationUtil;
    if (ApplicationUtil::IsGoogleStore()) return "android";
    if (ApplicationUtil::IsAppleStore()) return "ios";
    if (ApplicationUtil::IsAmazonStore()) return "amazon";
    if (ApplicationUtil::IsWindowsStore()) return "uwp";
    return "default";
}

engine::Task<bool> WendoRemoteConfig::FetchAndActivateAsync(std::chrono::milliseconds cacheDuration) {
    try {
        // Zero stands for the default expiration here. FetchAsync called directly passes a zero on
        // unchanged.
        if (cacheDuration.count() == 0) cacheDuration = DefaultCacheExpiration;
        engine::Task<bool> fetch = FetchAsync(cacheDuration);
        bool fetched = co_await fetch;
        // After a failed fetch activation is skipped, so the stored values stay as they were.
        if (!fetched) co_return false;
        engine::Task<bool> activate = ActivateAsync();
        bool activated = co_await activate;
        co_return activated;
    } catch (const std::exception& failure) {
        ReportCaught(failure);
        co_return false;
    }
}

engine::Task<bool> WendoRemoteConfig::FetchAsync(std::chrono::milliseconds cacheDuration) {
    try {
        std::string platform = GetPlatformString();
        if (!customPlatformString_.empty()) platform = customPlatformString_;
        engine::Task<bool> fetch = InternalServer::GetFetchAsync(info_, cacheDuration, std::move(platform));
        bool fetched = co_await fetch;
        co_return fetched;
    } catch (const std::exception& failure) {
        ReportCaught(failure);
        co_return false;
    }
}

// Waits frame by frame, with no time limit, while a fetch is pending, then applies its data. Any
// final status other than Success leaves the store alone and does not call the callback.
engine::Task<bool> WendoRemoteConfig::ActivateAsync() {
    try {
        while (info_.LastFetchStatus == LastFetchStatus::Pending) co_await engine::NextFrame();
        if (info_.LastFetchStatus != LastFetchStatus::Success) {
            InternalLog::Error(std::string("ActivateAsync :: LastFetchStatus:") +
                               LastFetchStatusName(info_.LastFetchStatus));
            co_return false;
        }
        ConfigUpdateEventArgs args;
        // A successful fetch without data still counts as activated; the callback then gets an
        // empty key list.
        if (info_.Data) {
            // Every fetched key is listed as updated, even if its text did not change. Keys absent
            // from the new data are not erased and keep their earlier values.
            for (const auto& [name, value] : *info_.Data) {
                InternalLog::Verbose("ActivateAsync key:" + name + " value:" + value);
                SetValue(name, value, ValueSource::RemoteValue);
                args.UpdatedKeys.push_back(name);
            }
        }
        // Called after the whole set is stored, so the callback can already read the new values.
        // If it throws, the result is false although the values remain.
        if (onConfigUpdate_) onConfigUpdate_(*this, args);
        co_return true;
    } catch (const std::exception& failure) {
        ReportCaught(failure);
        co_return false;
    }
}

// Takes the same storing path as activation, but without the callback or any change to the info
// record.
void WendoRemoteConfig::SetRemoteValueForTests(const std::string& key, std::string value) {
    SetValue(key, std::move(value), ValueSource::RemoteValue);
}

// The singleton lives until the program exits, so its fields are cleared in place and references
// to it stay valid. The server layer and the settings are reset with it, so that one test's state
// does not reach the next.
void WendoRemoteConfig::ResetForTests() {
    WendoRemoteConfig& instance = GetInstance();
    instance.allValues_.clear();
    instance.info_ = ConfigInfo{};
    instance.customPlatformString_.clear();
    instance.onConfigUpdate_ = nullptr;
    InternalServer::ResetForTests();
    RemoteConfigSettings::ResetForTests();
}

}  // namespace Backend
