#pragma once
// The remote configuration's section ("remoteconfig") of the back-end environment
// configuration. With no section at all the defaults below apply; a member missing from a
// present section reads as zero or empty. The section in force loads on first use (again
// while none loads) and follows a change of the target environment.
#include <cstdint>
#include <optional>
#include <string>

#include "backend/config/Environment.h"
#include "foundation/storage/JsonMapping.h"

namespace Backend {

struct RemoteConfigSettings {
    static constexpr std::uint64_t DefaultFetchTimeoutInMilliseconds = 8000;
    static constexpr std::uint64_t DefaultMinimumFetchIntervalInMilliseconds = 3000;

    std::string url;
    std::uint64_t fetchTimeoutInMilliseconds = 0;
    std::uint64_t minimumFetchIntervalInMilliseconds = 0;
    std::string apiKey;  // a deployment value of the asset; never logged
    TIVRA_JSON_FIELDS(RemoteConfigSettings, url, fetchTimeoutInMilliseconds,
                      minimumFetchIntervalInMilliseconds, apiKey)

    static std::optional<RemoteConfigSettings> Config();
    static std::optional<RemoteConfigSettings> UpdateConfig();
    static void OnChangeTargetEnvironment(Environment environment);
    // Read live from the section in force.
    static std::string Url();
    static std::uint64_t FetchTimeoutInMilliseconds();
    static std::uint64_t MinimumFetchIntervalInMilliseconds();

    // Subscribes OnChangeTargetEnvironment in the after-assemblies-load phase (once).
    static void RegisterStartupHooks();
    static void Subscribe();
    static void ResetForTests();
};

}  // namespace Backend
