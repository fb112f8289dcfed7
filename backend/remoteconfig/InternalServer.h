#pragma once
// The remote configuration's client of its server: the refusals in front of a request (no
// address, one already pending, the cache period, the throttle after a success), one POST
// of the platform name to url + "/getConfig", and the outcome recorded in the fetch state.
// The settings are copied from the section in force at the first fetch of the process.
// Main thread.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backend/remoteconfig/ConfigValue.h"
#include "engine/tasks/Task.h"
#include "foundation/storage/JsonMapping.h"

namespace Backend {

struct FetchRequest {
    std::string platform;
    TIVRA_JSON_FIELDS(FetchRequest, platform)
};

struct FetchData {
    std::optional<std::string> name;
    std::optional<std::string> value;
    TIVRA_JSON_FIELDS(FetchData, name, value)
};

struct FetchResponse {
    std::optional<std::string> result;
    std::optional<std::string> reason;
    std::optional<std::vector<FetchData>> data;
    TIVRA_JSON_FIELDS(FetchResponse, result, reason, data)
};

class InternalServer {
  public:
    static constexpr const char* ResponseSuccess = "success";

    // True only when a request was made and a valid success answer was recorded.
    static engine::Task<bool> GetFetchAsync(ConfigInfo& info, std::chrono::milliseconds cacheDuration,
                                            std::string platform);
    // Records an outcome: the data (none on failure), the time, the reason, and on success
    // the end of the throttle period.
    static std::int32_t UpdateConfigInfo(ConfigInfo& info,
                                         std::optional<std::vector<std::pair<std::string, std::string>>> data,
                                         FetchFailureReason reason);
    // The answer read into its record; an empty record after any failure (logged).
    static engine::Task<FetchResponse> CallRestApi(std::string key, std::string address,
                                                   FetchRequest request);

    static std::string FetchURL();
    // The copies taken at the first fetch (the section's values until then).
    static float TimeoutSec();
    static float MinimumFetchIntervalSec();
    static std::string ServerUrl();

    static void ResetForTests();
};

}  // namespace Backend
