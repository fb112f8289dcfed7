/*
 * Loads the packaged configuration on first use, keeps it in one process-wide State, and decides
 * which environment is targeted. Look-ups run from ResourceJson through LoadConfig to
 * GetLoadedConfig, and TargetServices then asks the record for the targeted block. A target set by
 * hand takes precedence over the one in the asset.
 */
#include "backend/config/ConfigManager.h"

#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"

namespace Backend {
namespace {

struct State {
    std::optional<Config> config;
    std::optional<Environment> target;
    engine::Event<Environment> changed;
};

State& S() {
    // The first use of the state registers its reset, once per process, because the initializer of
    // a static runs a single time.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Backend::ConfigManager", &ConfigManager::ResetForTests);
    static State state;
    return state;
}

}  // namespace

std::optional<std::string> ConfigManager::ResourceJson() {
    auto asset = engine::Resources::Load<engine::TextAsset>(AssetName);
    if (!asset) {
        TivraModule::TivraLogger::LogWarning(std::string("wendo.configuration not found - ") + AssetName);
        return std::nullopt;
    }
    return asset->text();
}

std::optional<Config> ConfigManager::LoadConfig() {
    std::optional<std::string> text = ResourceJson();
    if (!TivraPlatform::JsonValidator::Validate(text)) return std::nullopt;
    return JsonConverter::Deserialize<Config>(*text);
}

// The pointer refers into the shared state, so it must not be kept across ResetForTests.
const Config* ConfigManager::GetLoadedConfig() {
    if (!S().config) S().config = LoadConfig();
    return S().config ? &*S().config : nullptr;
}

Environment ConfigManager::TargetEnvironment() {
    if (S().target) return *S().target;
    const Config* config = GetLoadedConfig();
    if (config == nullptr) return Environment::Staging;
    return EnvironmentsString::ToEnv(config->TargetEnv);
}

void ConfigManager::SetTargetEnvironment(Environment environment) {
    // Stored before the event is raised, so a handler that calls TargetEnvironment already gets
    // the new value. Setting the same environment again raises the event too.
    S().target = environment;
    S().changed.Raise(environment);
}

engine::Event<Environment>& ConfigManager::OnChangeTargetEnvironment() {
    return S().changed;
}

std::optional<std::vector<std::string>> ConfigManager::TargetServices() {
    const Config* config = GetLoadedConfig();
    if (config == nullptr) return std::nullopt;
    return config->GetConfigKeys(TargetEnvironment());
}

void ConfigManager::ResetForTests() {
    S().config.reset();
    S().target.reset();
    S().changed.Clear();
}

}  // namespace Backend
