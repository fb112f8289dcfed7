/*
 * Fetches the remote configuration and writes the outcome into the caller's ConfigInfo.
 * GetFetchAsync runs its refusals in order, marks the state pending, awaits CallRestApi and checks
 * the answer before UpdateConfigInfo records it. CallRestApi turns its failures into an empty
 * record, which the caller then treats as an unsuccessful answer. Address, key, timeout and
 * interval come from one process-wide copy of the settings, so a change of environment after the
 * first read does not reach this code.
 */
#include "backend/remoteconfig/InternalServer.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <utility>

#include "backend/remoteconfig/InternalLog.h"
#include "backend/remoteconfig/RemoteConfigSettings.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/network/WebRequestHelper.h"
#include "platform/util/JsonValidator.h"

namespace Backend {
namespace {

using TivraModule::Network::WebHeaders;
using TivraModule::Network::WebRequestHelper;

// The settings as used here, with times already in seconds; taken tells a real copy from the
// initial zeros.
struct Copied {
    bool taken = false;
    float timeoutSec = 0;
    float minimumIntervalSec = 0;
    std::string serverUrl;
    std::string key;
};

Copied& Settings() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Backend::InternalServer", &InternalServer::ResetForTests);
    static Copied copied;
    return copied;
}

// The section's values, copied once: a later change of environment no longer moves them.
const Copied& TakeSettings() {
    // Whichever getter or fetch comes first fixes the copy. Without a section that is an empty
    // address, 8 seconds of timeout and 3 of interval, and taken is set all the same, so a section
    // appearing later is not picked up.
    Copied& copied = Settings();
    if (copied.taken) return copied;
    std::optional<RemoteConfigSettings> section = RemoteConfigSettings::Config();
    std::uint64_t timeout = section ? section->fetchTimeoutInMilliseconds
                                    : RemoteConfigSettings::DefaultFetchTimeoutInMilliseconds;
    std::uint64_t interval = section ? section->minimumFetchIntervalInMilliseconds
                                     : RemoteConfigSettings::DefaultMinimumFetchIntervalInMilliseconds;
    copied.timeoutSec = static_cast<float>(static_cast<double>(timeout) / 1000.0);
    copied.minimumIntervalSec = static_cast<float>(static_cast<double>(interval) / 1000.0);
    copied.serverUrl = section ? section->url : std::string();
    copied.key = section ? section->apiKey : std::string();
    copied.taken = true;
    return copied;
}

bool IsBlank(const std::optional<std::string>& text) {
    if (!text) return true;
    for (char c : *text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
    return true;
}

// Whole seconds, rounded down.
long long WholeSeconds(std::chrono::milliseconds span) {
    // Used for log text only: 2500 ms left shows as 2, and 400 ms as 0 although the refusal still
    // stands.
    return std::chrono::floor<std::chrono::seconds>(span).count();
}

void ReportCaught(const std::exception& failure) {
    TivraModule::GuardReporterOf(TivraModule::GuardStyle::WarningOnlyPlatform).failure(failure);
}

}  // namespace

float InternalServer::TimeoutSec() {
    return TakeSettings().timeoutSec;
}

float InternalServer::MinimumFetchIntervalSec() {
    return TakeSettings().minimumIntervalSec;
}

std::string InternalServer::ServerUrl() {
    return TakeSettings().serverUrl;
}

std::string InternalServer::FetchURL() {
    // Joined as it stands, so the section's url needs to come without a final "/".
    return ServerUrl() + "/getConfig";
}

// Whether data is present decides success, not reason; an empty list still counts as a success. A
// failure leaves ThrottledEndTime as it was, so an earlier success keeps its throttle period.
std::int32_t InternalServer::UpdateConfigInfo(
    ConfigInfo& info, std::optional<std::vector<std::pair<std::string, std::string>>> data,
    FetchFailureReason reason) {
    bool succeeded = data.has_value();
    info.Data = std::move(data);
    info.FetchTime = UtcNowForRemoteConfig();
    info.LastFetchFailureReason = reason;
    if (!succeeded) {
        info.LastFetchStatus = LastFetchStatus::Failure;
    } else {
        info.LastFetchStatus = LastFetchStatus::Success;
        // Rounding restores the milliseconds the float could not hold exactly: 700 ms is kept as
        // about 0.69999999 s, and cutting off the product would give 699.
        auto interval = std::chrono::milliseconds(
            static_cast<long long>(std::llround(static_cast<double>(MinimumFetchIntervalSec()) * 1000.0)));
        info.ThrottledEndTime = info.FetchTime + interval;
    }
    return TivraModule::TivraConstants::Success;
}

// info is held by reference across the await, so the caller must keep it alive until the task
// ends. The empty-address, pending and cache refusals leave it untouched; the throttle refusal
// records a failure in it.
engine::Task<bool> InternalServer::GetFetchAsync(ConfigInfo& info, std::chrono::milliseconds cacheDuration,
                                                 std::string platform) {
    try {
        const Copied& settings = TakeSettings();
        if (settings.serverUrl.empty()) {
            InternalLog::Verbose("GetFetchAsync::Fetch Failed with empty ServerUrl");
            co_return false;
        }
        if (info.LastFetchStatus == LastFetchStatus::Pending) {
            InternalLog::Verbose("GetFetchAsync::Fetch Failed with pending, already requested");
            co_return false;
        }
        RemoteConfigTime now = UtcNowForRemoteConfig();
        // With a cacheDuration of 10000 ms and an outcome recorded 4000 ms ago, 6000 ms are left
        // and the fetch is refused. Failures stamp FetchTime too, so they also start this period.
        // A fresh state's year-1 date leaves a large negative number and passes.
        std::chrono::milliseconds cacheLeft = cacheDuration - (now - info.FetchTime);
        if (cacheLeft.count() > 0) {
            InternalLog::Verbose(
                fmt::format("{0}::Fetch Failed with cacheTime, cache time not expired, remaining:{1}s",
                            "GetFetchAsync", WholeSeconds(cacheLeft)));
            co_return false;
        }
        std::chrono::milliseconds throttleLeft = info.ThrottledEndTime - now;
        if (throttleLeft.count() > 0) {
            InternalLog::Verbose(fmt::format(
                "{0}::Fetch Failed with throttledTime, throttled time not expired, remaining:{1}s",
                "GetFetchAsync", WholeSeconds(throttleLeft)));
            UpdateConfigInfo(info, std::nullopt, FetchFailureReason::Throttled);
            co_return false;
        }

        // Set before the await, so a second call arriving while this one is suspended is turned
        // away. The success, the error answer and the catch below all end in UpdateConfigInfo,
        // which replaces Pending; an exit without it would block later fetches on this state.
        info.LastFetchStatus = LastFetchStatus::Pending;
        engine::Task<FetchResponse> call =
            CallRestApi(settings.key, FetchURL(), FetchRequest{std::move(platform)});
        FetchResponse response = co_await call;

        if (response.result && *response.result == ResponseSuccess) {
            if (!response.data) throw std::runtime_error("the answer has no data list");
            // The list keeps the server's order while the set only finds repeated names. Filling a
            // local list means an entry that throws halfway leaves no partial data in info.
            std::vector<std::pair<std::string, std::string>> pairs;
            std::set<std::string> names;
            for (const FetchData& entry : *response.data) {
                if (!entry.name) throw std::runtime_error("an entry of the data list has no name");
                if (!names.insert(*entry.name).second)
                    throw std::runtime_error("the name '" + *entry.name + "' appears twice in the data list");
                pairs.emplace_back(*entry.name, entry.value.value_or(""));
            }
            InternalLog::Verbose("GetFetchAsync::Fetch Success");
            UpdateConfigInfo(info, std::move(pairs), FetchFailureReason::Invalid);
            co_return true;
        }
        // Also reached by the empty record of a failed call, whose missing reason leaves nothing
        // after the colon.
        InternalLog::Error("GetFetchAsync::Fetch Failed with server response:" +
                           response.reason.value_or(""));
        UpdateConfigInfo(info, std::nullopt, FetchFailureReason::Error);
        co_return false;
    } catch (const std::exception& failure) {
        InternalLog::Error(std::string("GetFetchAsync::Fetch Failed with Exception:") + failure.what());
        UpdateConfigInfo(info, std::nullopt, FetchFailureReason::Error);
        co_return false;
    }
}

engine::Task<FetchResponse> InternalServer::CallRestApi(std::string key, std::string address,
                                                        FetchRequest request) {
    try {
        nlohmann::ordered_json tree = request;
        // Compact text; bytes that are not valid UTF-8 are replaced, where the default handler
        // would throw.
        std::string text = tree.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        InternalLog::Verbose("CallRestApi :: apiUrl:" + address + ", request:" + text);
        WebHeaders headers{{"Content-Type", "application/json"}, {"apikey", key}};
        engine::Task<TivraModule::Network::WebResponse<std::string>> posting = WebRequestHelper::Post(
            address, std::optional<std::string>(std::move(text)), TimeoutSec(), headers);
        auto [error, responseText] = co_await posting;
        InternalLog::Verbose("CallRestApi :: apiUrl:" + address + ", response:" + responseText.value_or(""));
        // A non-blank error text wins over any response text. IsBlank is true for an absent text,
        // so the dereferences after both checks have a value.
        if (!IsBlank(error.text)) {
            InternalLog::Error("CallRestApi :: apiUrl:" + address + ", error:" + *error.text);
            co_return FetchResponse{};
        }
        if (IsBlank(responseText)) {
            InternalLog::Error("CallRestApi :: apiUrl:" + address + ", resultString is empty");
            co_return FetchResponse{};
        }
        if (!TivraPlatform::JsonValidator::Validate(*responseText)) co_return FetchResponse{};
        // The inner catch keeps text that doesn't parse or fit the record apart from other
        // exceptions, which go to ReportCaught.
        try {
            FetchResponse response = nlohmann::ordered_json::parse(*responseText).get<FetchResponse>();
            InternalLog::Verbose("CallRestApi :: apiUrl:" + address + ", deserialize success");
            co_return response;
        } catch (const std::exception& failure) {
            InternalLog::Error("CallRestApi :: apiUrl:" + address + ", deserialize fail:" + failure.what());
            co_return FetchResponse{};
        }
    } catch (const std::exception& failure) {
        ReportCaught(failure);
        co_return FetchResponse{};
    }
}

void InternalServer::ResetForTests() {
    Settings() = Copied{};
}

}  // namespace Backend
