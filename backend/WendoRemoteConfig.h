#pragma once
// The server remote configuration as the game flow uses it: default values, a fetch and
// activation, typed readings by key with their source, and the last fetch's information.
// No server answers yet: every fetch completes with false on the next frame and the
// defaults stay in force. Main thread.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/tasks/Task.h"

namespace Backend {

enum class ValueSource : std::int32_t { DefaultValue = 0, RemoteValue = 1, StaticValue = 2 };

// One value with where it came from; the typed readings parse the text when asked.
struct ConfigValue {
    ValueSource Source = ValueSource::StaticValue;
    std::string StringValue;

    // Nothing when the text is not a whole number in range.
    std::optional<std::int64_t> LongValue() const;
    std::optional<double> DoubleValue() const;
    // "true"/"1" and "false"/"0" in any case; nothing otherwise.
    std::optional<bool> BooleanValue() const;
};

enum class LastFetchStatus : std::int32_t { Success = 0, Failure = 1, Pending = 2 };
enum class FetchFailureReason : std::int32_t { Invalid = 0, Throttled = 1, Error = 2 };

struct ConfigInfo {
    std::optional<std::string> fetchTime;  // local "MM/dd/yyyy HH:mm:ss" of the last fetch
    std::optional<std::string> throttledEndTime;
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    FetchFailureReason lastFetchFailureReason = FetchFailureReason::Invalid;

    // "FetchTime: ..., ThrottledEndTime: ..., LastFetchStatus: Failure, LastFetchFailureReason: Error".
    std::string ToString() const;
};

class WendoRemoteConfig {
  public:
    // Created on first use.
    static WendoRemoteConfig& GetInstance();

    // Each key and text becomes a value of the default source.
    void SetDefaults(const std::map<std::string, std::string>& defaults);
    // A zero expiration always fetches. Completes with false on the next frame (no server).
    engine::Task<bool> FetchAndActivateAsync(double cacheExpirationSeconds);
    // A missing key logs a warning and answers an empty value of the static source.
    ConfigValue GetValue(const std::string& key) const;
    const ConfigInfo& Info() const { return info_; }

    // A value as the server would have activated it (tests).
    void SetRemoteValueForTests(const std::string& key, std::string value);
    static void ResetForTests();

  private:
    std::map<std::string, ConfigValue> values_;
    ConfigInfo info_;
};

}  // namespace Backend
