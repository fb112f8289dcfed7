#pragma once
// The account service's section ("varnok") of the back-end environment configuration:
// the login and social roots and the request time-out. Loaded on first use; while no
// section loads, each use tries again; a change of the target environment reloads it.
#include <cstdint>
#include <optional>
#include <string>

#include "backend/config/Environment.h"
#include "foundation/storage/JsonMapping.h"

namespace Backend {

struct VarnokConfig {
    std::optional<std::string> loginUrl;
    std::optional<std::string> socialUrl;
    std::int32_t timeOutSec = 15;
    TIVRA_JSON_FIELDS(VarnokConfig, loginUrl, socialUrl, timeOutSec)

    // The section in force (loading it when none is held).
    static std::optional<VarnokConfig> Config();
    static std::int32_t UpdateConfig();
    static void OnChangeTargetEnvironment(Environment environment);
    static std::optional<std::string> LoginUrl();
    static std::optional<std::string> SocialUrl();
    // 15 without a section.
    static std::int32_t TimeOutSec();

    // Subscribes OnChangeTargetEnvironment in the after-assemblies-load phase (once).
    static void RegisterStartupHooks();
    static void Subscribe();
    static void ResetForTests();
};

}  // namespace Backend
