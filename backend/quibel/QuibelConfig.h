#pragma once
// The cross-app profile service's section ("quibel") of the back-end environment
// configuration: the service root and the request time-out. Loaded on first use; while no section loads, each
// use tries again; a change of the target environment reloads it.
#include <cstdint>
#include <optional>
#include <string>

#include "backend/config/Environment.h"
#include "foundation/storage/JsonMapping.h"

namespace TivraPlatform::Quibel {

struct QuibelConfig {
    std::optional<std::string> url;
    std::int32_t timeOutSec = 15;
    TIVRA_JSON_FIELDS(QuibelConfig, url, timeOutSec)

    // The section in force (loading it when none is held).
    static std::optional<QuibelConfig> Config();
    static std::optional<std::string> Url();
    // 15 without a section.
    static std::int32_t TimeOutSec();

    static void OnChangeTargetEnvironment(::Backend::Environment environment);
    // Subscribes OnChangeTargetEnvironment to the environment change.
    static void AfterAssembliesLoaded();
    // Installs AfterAssembliesLoaded in the after-assemblies-load phase (once).
    static void RegisterStartupHooks();
    static void ResetForTests();
};

}  // namespace TivraPlatform::Quibel
