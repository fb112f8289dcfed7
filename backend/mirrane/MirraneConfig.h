#pragma once
// The cloud-save service's section ("mirrane") of the back-end environment configuration:
// the service root, the request time-out and whether an account without social login may
// synchronise. Loaded on first use; while no section loads, each use tries again; a change
// of the target environment reloads it.
#include <cstdint>
#include <optional>
#include <string>

#include "backend/config/Environment.h"
#include "foundation/storage/JsonMapping.h"

namespace TivraPlatform::Mirrane {

struct MirraneConfig {
    std::optional<std::string> url;
    std::int32_t timeOutSec = 15;
    bool useAnonymousSync = false;
    TIVRA_JSON_FIELDS(MirraneConfig, url, timeOutSec, useAnonymousSync)

    // The section in force (loading it when none is held).
    static std::optional<MirraneConfig> Config();
    static std::optional<std::string> Url();
    // 15 without a section.
    static std::int32_t TimeOutSec();
    // False without a section.
    static bool UseAnonymousSync();

    static void OnChangeTargetEnvironment(::Backend::Environment environment);
    // Subscribes OnChangeTargetEnvironment to the environment change.
    static void AfterAssembliesLoaded();
    // Installs AfterAssembliesLoaded in the after-assemblies-load phase (once).
    static void RegisterStartupHooks();
    static void ResetForTests();
};

}  // namespace TivraPlatform::Mirrane
