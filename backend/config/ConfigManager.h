#pragma once
// The back-end environment configuration of the packaged text asset "wendo.configuration":
// which environment the build targets and each service's section of it. The asset is read
// on first use and kept; a failed read keeps nothing, so every later use tries again.
// Main thread.
#include <optional>
#include <string>
#include <vector>

#include "backend/config/Config.h"
#include "backend/config/Environment.h"
#include "engine/core/Event.h"

namespace Backend {

class ConfigManager {
  public:
    static constexpr const char* AssetName = "wendo.configuration";

    // The asset's text; none, with the warning "wendo.configuration not found - ...", when
    // there is no such text asset.
    static std::optional<std::string> ResourceJson();
    // The asset read into a record; none when it fails the JSON check or does not read.
    static std::optional<Config> LoadConfig();
    // The loaded record (loading it when none is held); null when it does not load.
    static const Config* GetLoadedConfig();

    // The environment last set, else the asset's target; Staging without a configuration.
    static Environment TargetEnvironment();
    // Becomes the target of later reads and is raised to the section classes.
    static void SetTargetEnvironment(Environment environment);
    static engine::Event<Environment>& OnChangeTargetEnvironment();

    // The section keys of the targeted block; none without one.
    static std::optional<std::vector<std::string>> TargetServices();

    template <typename T>
    static std::optional<T> GetConfig(const std::string& key) {
        const Config* config = GetLoadedConfig();
        if (config == nullptr) return std::nullopt;
        return config->GetConfig<T>(TargetEnvironment(), key);
    }
    template <typename T>
    static std::optional<T> GetConfig(Environment environment, const std::string& key) {
        const Config* config = GetLoadedConfig();
        if (config == nullptr) return std::nullopt;
        return config->GetConfig<T>(environment, key);
    }

    // Nothing loaded, no target set, no handlers.
    static void ResetForTests();
};

}  // namespace Backend
