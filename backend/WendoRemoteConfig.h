#pragma once
// The server remote configuration: a process-wide store of named texts. The game sets
// defaults; a fetch from the remote-configuration server and its activation replace them
// with server values; readers get a copy of a value with its source. Nothing is saved: each
// launch starts empty. Main thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backend/remoteconfig/ConfigValue.h"
#include "engine/tasks/Task.h"

namespace Backend {

class WendoRemoteConfig {
  public:
    using UpdateListener = std::function<void(WendoRemoteConfig& sender, const ConfigUpdateEventArgs& args)>;

    static WendoRemoteConfig& GetInstance();

    // Each pair becomes a default unless the key holds a server value; a default already
    // there keeps its first text. Success, also when single pairs were refused.
    std::int32_t SetDefaults(const std::map<std::string, std::string>& defaults);
    std::int32_t SetDefaults(std::nullopt_t);  // no map: Fail
    // A copy of the stored value, or a StaticValue with an empty text (nothing stored).
    ConfigValue GetValue(const std::string& key) const;
    // Zero means DefaultCacheExpiration. True only when new server values were stored.
    engine::Task<bool> FetchAndActivateAsync(std::chrono::milliseconds cacheDuration);
    engine::Task<ConfigInfo> EnsureInitializedAsync() const;

    std::vector<std::string> Keys() const;
    const std::map<std::string, ConfigValue>& AllValues() const { return allValues_; }
    const ConfigInfo& Info() const { return info_; }
    static constexpr std::chrono::milliseconds DefaultCacheExpiration = std::chrono::hours(12);

    // Sent in place of the platform name when not empty.
    const std::string& CustomPlatformString() const { return customPlatformString_; }
    void SetCustomPlatformString(std::string text) { customPlatformString_ = std::move(text); }
    const UpdateListener& OnConfigUpdateListener() const { return onConfigUpdate_; }
    void SetOnConfigUpdateListener(UpdateListener listener) { onConfigUpdate_ = std::move(listener); }

    // "android", "ios", "amazon", "uwp" or "default", from the configured store.
    static std::string GetPlatformString();

    // A value as an activation would store it (tests of the callers).
    void SetRemoteValueForTests(const std::string& key, std::string value);
    // A new process: empty store, fresh fetch state, settings not yet copied.
    static void ResetForTests();

  private:
    std::int32_t SetValue(const std::optional<std::string>& key, const std::optional<std::string>& value,
                          ValueSource source);
    engine::Task<bool> FetchAsync(std::chrono::milliseconds cacheDuration);
    engine::Task<bool> ActivateAsync();

    std::map<std::string, ConfigValue> allValues_;
    ConfigInfo info_;
    std::string customPlatformString_;
    UpdateListener onConfigUpdate_;
};

}  // namespace Backend
