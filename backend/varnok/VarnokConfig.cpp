/*
 * Caches the Varnok configuration record and hands out its values. The getters go through Config,
 * which loads the record when none is held, so no call has to come first. RegisterStartupHooks
 * arranges for Subscribe to run at startup; from then on a change of the target environment
 * replaces the cached record.
 */
#include "backend/varnok/VarnokConfig.h"

#include "backend/config/ConfigManager.h"
#include "engine/core/Startup.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace Backend {
namespace {

struct State {
    std::optional<VarnokConfig> config;
    std::optional<engine::EventToken> subscription;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Backend::VarnokConfig", &VarnokConfig::ResetForTests);
    static State state;
    return state;
}

}  // namespace

std::optional<VarnokConfig> VarnokConfig::Config() {
    // A load that finds nothing leaves the cache empty, so the next call tries again.
    if (!S().config) UpdateConfig();
    return S().config;
}

std::int32_t VarnokConfig::UpdateConfig() {
    S().config = ConfigManager::GetConfig<VarnokConfig>(ConfigKey::Varnok);
    return TivraModule::TivraConstants::Success;
}

void VarnokConfig::OnChangeTargetEnvironment(Environment environment) {
    S().config = ConfigManager::GetConfig<VarnokConfig>(environment, ConfigKey::Varnok);
}

std::optional<std::string> VarnokConfig::LoginUrl() {
    auto config = Config();
    return config ? config->loginUrl : std::nullopt;
}

std::optional<std::string> VarnokConfig::SocialUrl() {
    auto config = Config();
    return config ? config->socialUrl : std::nullopt;
}

std::int32_t VarnokConfig::TimeOutSec() {
    auto config = Config();
    // The 15 stands in only for a missing record; a configured value is returned as it is, 0
    // included.
    return config ? config->timeOutSec : 15;
}

void VarnokConfig::Subscribe() {
    auto& changed = ConfigManager::OnChangeTargetEnvironment();
    // The earlier handler is removed first, so subscribing twice does not load the record twice
    // per change.
    if (S().subscription) changed.Remove(*S().subscription);
    S().subscription = changed.Add([](Environment environment) { OnChangeTargetEnvironment(environment); });
}

void VarnokConfig::RegisterStartupHooks() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::Startup::Register(engine::LoadPhase::AfterAssembliesLoaded, "VarnokConfig.AfterAssembliesLoaded",
                              [] { Subscribe(); });
}

void VarnokConfig::ResetForTests() {
    S().config.reset();
    S().subscription.reset();
}

}  // namespace Backend
