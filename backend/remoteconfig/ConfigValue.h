#pragma once
// The remote configuration's records: a value with where it came from and its typed
// readings (cached on the copy they are read on), the state of the last fetch, and what
// an activation tells its listener. Plain values, copied wherever they go.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Backend {

enum class ValueSource : std::int32_t { DefaultValue = 0, RemoteValue = 1, StaticValue = 2 };
enum class LastFetchStatus : std::int32_t { Failure = 0, Pending = 1, Success = 2 };
// Invalid is also what a successful fetch records.
enum class FetchFailureReason : std::int32_t { Invalid = 0, Error = 1, Throttled = 2 };
enum class RemoteConfigError : std::int32_t { None = 0 };

const char* ValueSourceName(ValueSource source);
const char* LastFetchStatusName(LastFetchStatus status);
const char* FetchFailureReasonName(FetchFailureReason reason);

// UTC instants at millisecond precision: wide enough for the year-1 dates a fresh state holds.
using RemoteConfigTime = std::chrono::sys_time<std::chrono::milliseconds>;
// 0001-01-01 00:00:00.
RemoteConfigTime MinimumDate();
// "MM/dd/yyyy HH:mm:ss", without a zone.
std::string InvariantDateText(RemoteConfigTime time);
// The wall clock through engine::Clock.
RemoteConfigTime UtcNowForRemoteConfig();

struct ConfigValue {
    ValueSource Source = ValueSource::DefaultValue;
    // Absent only in the all-default record a failed GetValue answers.
    std::optional<std::string> StringValue;

    std::int64_t longValue = 0;
    bool isParsedLongValue = false;
    double doubleValue = 0.0;
    bool isParsedDoubleValue = false;
    bool boolValue = false;
    bool isParsedBoolValue = false;

    ConfigValue() = default;
    ConfigValue(std::string text, ValueSource source) : Source(source), StringValue(std::move(text)) {}

    // Each parses once per copy when it succeeds; a failure answers 0 / 0.0 / false, logs
    // an assertion line and is tried again (and logged again) at the next call.
    // Whole decimal numbers only, with an optional sign and surrounding blanks.
    std::int64_t LongValue();
    // Invariant format whatever the device's locale: "." decimal point, "," groups.
    double DoubleValue();
    // "true" or "false" in any case, blanks around ignored.
    bool BoolValue();

    // "ConfigValue[" + text + "-" + source + "]".
    std::string ToString() const;
};

struct ConfigInfo {
    // The last successful fetch's pairs in the server's order; none after any other outcome.
    std::optional<std::vector<std::pair<std::string, std::string>>> Data;
    RemoteConfigTime FetchTime = MinimumDate();
    ::Backend::FetchFailureReason LastFetchFailureReason = ::Backend::FetchFailureReason::Invalid;
    ::Backend::LastFetchStatus LastFetchStatus = ::Backend::LastFetchStatus::Failure;
    RemoteConfigTime ThrottledEndTime = MinimumDate();

    std::string ToString() const;
};

struct ConfigUpdateEventArgs {
    std::vector<std::string> UpdatedKeys;
    RemoteConfigError Error = RemoteConfigError::None;
};

}  // namespace Backend
