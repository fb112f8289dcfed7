/*
 * Holds the profile service's configuration section and keeps it in step with the target
 * environment. Config loads the section when none is held, and the other getters read through it.
 * A startup hook subscribes to the environment change, whose handler replaces the held section.
 */
#include "backend/quibel/QuibelConfig.h"

#include "backend/config/ConfigManager.h"
#include "engine/core/Startup.h"
#include "engine/core/TestResets.h"

namespace TivraPlatform::Quibel {
namespace {

using ::Backend::ConfigKey;
using ::Backend::ConfigManager;

struct State {
    std::optional<QuibelConfig> config;
    std::optional<engine::EventToken> subscription;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::Quibel::QuibelConfig", &QuibelConfig::ResetForTests);
    static State state;
    return state;
}

}  // namespace

// Hands out a copy, so changing the result does not alter the held section.
std::optional<QuibelConfig> QuibelConfig::Config() {
    if (!S().config) S().config = ConfigManager::GetConfig<QuibelConfig>(ConfigKey::Quibel);
    return S().config;
}

// Nothing comes back in two cases: no section could be loaded, or the section has no url.
std::optional<std::string> QuibelConfig::Url() {
    auto config = Config();
    return config ? config->url : std::nullopt;
}

std::int32_t QuibelConfig::TimeOutSec() {
    auto config = Config();
    return config ? config->timeOutSec : 15;
}

// Replaces the held section even when the new environment yields none. The old environment's url
// is then gone, and the next Config call tries to load again.
void QuibelConfig::OnChangeTargetEnvironment(::Backend::Environment environment) {
    S().config = ConfigManager::GetConfig<QuibelConfig>(environment, ConfigKey::Quibel);
}

void QuibelConfig::AfterAssembliesLoaded() {
    auto& changed = ConfigManager::OnChangeTargetEnvironment();
    // Dropping the earlier subscription first keeps a repeated run from reloading the section
    // twice for one change.
    if (S().subscription) changed.Remove(*S().subscription);
    S().subscription =
        changed.Add([](::Backend::Environment environment) { OnChangeTargetEnvironment(environment); });
}

void QuibelConfig::RegisterStartupHooks() {
    // Lives outside the shared state, so ResetForTests does not clear it and the hook is
    // registered once per process.
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::Startup::Register(engine::LoadPhase::AfterAssembliesLoaded, "QuibelConfig.AfterAssembliesLoaded",
                              [] { AfterAssembliesLoaded(); });
}

void QuibelConfig::ResetForTests() {
    S().config.reset();
    S().subscription.reset();
}

}  // namespace TivraPlatform::Quibel
