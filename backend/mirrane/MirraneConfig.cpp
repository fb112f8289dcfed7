/*
 * Keeps one loaded copy of the service's section and answers the getters from it. Config loads it
 * on demand, while the environment-change handler replaces it directly. RegisterStartupHooks must
 * run before the startup phase it registers for, since that phase is what subscribes the handler.
 */
#include "backend/mirrane/MirraneConfig.h"

#include "backend/config/ConfigManager.h"
#include "engine/core/Startup.h"
#include "engine/core/TestResets.h"

namespace TivraPlatform::Mirrane {
namespace {

using ::Backend::ConfigKey;
using ::Backend::ConfigManager;

struct State {
    std::optional<MirraneConfig> config;
    std::optional<engine::EventToken> subscription;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::Mirrane::MirraneConfig", &MirraneConfig::ResetForTests);
    static State state;
    return state;
}

}  // namespace

std::optional<MirraneConfig> MirraneConfig::Config() {
    if (!S().config) S().config = ConfigManager::GetConfig<MirraneConfig>(ConfigKey::Mirrane);
    return S().config;
}

std::optional<std::string> MirraneConfig::Url() {
    auto config = Config();
    return config ? config->url : std::nullopt;
}

std::int32_t MirraneConfig::TimeOutSec() {
    auto config = Config();
    // The fallback equals the field's own default, so a missing section and a section without a
    // time-out give the same 15.
    return config ? config->timeOutSec : 15;
}

bool MirraneConfig::UseAnonymousSync() {
    auto config = Config();
    return config && config->useAnonymousSync;
}

void MirraneConfig::OnChangeTargetEnvironment(::Backend::Environment environment) {
    // The result replaces the held section even when it is empty, so values of the previous
    // environment do not linger; the next Config() then tries to load again.
    S().config = ConfigManager::GetConfig<MirraneConfig>(environment, ConfigKey::Mirrane);
}

void MirraneConfig::AfterAssembliesLoaded() {
    auto& changed = ConfigManager::OnChangeTargetEnvironment();
    // The earlier subscription is removed first, so running this hook twice still leaves one
    // handler.
    if (S().subscription) changed.Remove(*S().subscription);
    S().subscription =
        changed.Add([](::Backend::Environment environment) { OnChangeTargetEnvironment(environment); });
}

void MirraneConfig::RegisterStartupHooks() {
    // The flag lives outside State, so ResetForTests does not clear it and the hook is not
    // registered a second time in the same process.
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::Startup::Register(engine::LoadPhase::AfterAssembliesLoaded, "MirraneConfig.AfterAssembliesLoaded",
                              [] { AfterAssembliesLoaded(); });
}

void MirraneConfig::ResetForTests() {
    S().config.reset();
    S().subscription.reset();
}

}  // namespace TivraPlatform::Mirrane
