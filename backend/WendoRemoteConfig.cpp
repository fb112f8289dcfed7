#include "backend/WendoRemoteConfig.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/time/DateTime.h"

namespace Backend {
namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

const char* StatusName(LastFetchStatus status) {
    switch (status) {
        case LastFetchStatus::Success:
            return "Success";
        case LastFetchStatus::Failure:
            return "Failure";
        case LastFetchStatus::Pending:
            return "Pending";
    }
    return "Pending";
}

const char* ReasonName(FetchFailureReason reason) {
    switch (reason) {
        case FetchFailureReason::Invalid:
            return "Invalid";
        case FetchFailureReason::Throttled:
            return "Throttled";
        case FetchFailureReason::Error:
            return "Error";
    }
    return "Invalid";
}

}  // namespace

std::optional<std::int64_t> ConfigValue::LongValue() const {
    if (StringValue.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(StringValue.c_str(), &end, 10);
    if (errno == ERANGE || end == nullptr || *end != '\0') return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<double> ConfigValue::DoubleValue() const {
    if (StringValue.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(StringValue.c_str(), &end);
    if (errno == ERANGE || end == nullptr || *end != '\0' || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<bool> ConfigValue::BooleanValue() const {
    std::string text = Lower(StringValue);
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    return std::nullopt;
}

std::string ConfigInfo::ToString() const {
    return fmt::format("FetchTime: {}, ThrottledEndTime: {}, LastFetchStatus: {}, LastFetchFailureReason: {}",
                       fetchTime.value_or("None"), throttledEndTime.value_or("None"),
                       StatusName(lastFetchStatus), ReasonName(lastFetchFailureReason));
}

WendoRemoteConfig& WendoRemoteConfig::GetInstance() {
    static WendoRemoteConfig instance;
    return instance;
}

void WendoRemoteConfig::SetDefaults(const std::map<std::string, std::string>& defaults) {
    for (const auto& [key, text] : defaults) values_[key] = ConfigValue{ValueSource::DefaultValue, text};
}

engine::Task<bool> WendoRemoteConfig::FetchAndActivateAsync(double /*cacheExpirationSeconds*/) {
    info_.lastFetchStatus = LastFetchStatus::Pending;
    co_await engine::NextFrame();
    // No server to ask: the fetch fails and the stored values stay as they are.
    info_.fetchTime = TivraModule::DateTime::Now().ToString("MM/dd/yyyy HH:mm:ss");
    info_.lastFetchStatus = LastFetchStatus::Failure;
    info_.lastFetchFailureReason = FetchFailureReason::Error;
    co_return false;
}

ConfigValue WendoRemoteConfig::GetValue(const std::string& key) const {
    auto it = values_.find(key);
    if (it != values_.end()) return it->second;
    TivraModule::TivraLogger::LogWarning("WendoRemoteConfig.GetValue: no value for key " + key);
    return ConfigValue{};
}

void WendoRemoteConfig::SetRemoteValueForTests(const std::string& key, std::string value) {
    values_[key] = ConfigValue{ValueSource::RemoteValue, std::move(value)};
}

void WendoRemoteConfig::ResetForTests() {
    WendoRemoteConfig& instance = GetInstance();
    instance.values_.clear();
    instance.info_ = ConfigInfo{};
}

}  // namespace Backend
