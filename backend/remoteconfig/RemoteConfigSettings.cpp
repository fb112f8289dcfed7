/*
 * Holds the section in force and replaces it when the target environment changes. The startup hook
 * subscribes the handler; readers go through Config, which loads the section when none is held.
 * The getters ask Config at each call and so follow the change.
 */
#include "backend/remoteconfig/RemoteConfigSettings.h"

#include "backend/config/ConfigManager.h"
#include "engine/core/Startup.h"
#include "engine/core/TestResets.h"

namespace Backend {
namespace {

struct State {
    std::optional<RemoteConfigSettings> config;
    std::optional<engine::EventToken> subscription;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Backend::RemoteConfigSettings", &RemoteConfigSettings::ResetForTests);
    static State state;
    return state;
}

}  // namespace

std::optional<RemoteConfigSettings> RemoteConfigSettings::Config() {
    // A load that finds nothing is not remembered as an answer, so the next call asks
    // ConfigManager again.
    if (!S().config) return UpdateConfig();
    return S().config;
}

std::optional<RemoteConfigSettings> RemoteConfigSettings::UpdateConfig() {
    S().config = ConfigManager::GetConfig<RemoteConfigSettings>(ConfigKey::RemoteConfig);
    return S().config;
}

void RemoteConfigSettings::OnChangeTargetEnvironment(Environment environment) {
    // Loads for the environment passed in. If that has no section, the old one is dropped rather
    // than kept, and the next Config call loads again.
    S().config = ConfigManager::GetConfig<RemoteConfigSettings>(environment, ConfigKey::RemoteConfig);
}

std::string RemoteConfigSettings::Url() {
    auto config = Config();
    return config ? config->url : std::string();
}

std::uint64_t RemoteConfigSettings::FetchTimeoutInMilliseconds() {
    auto config = Config();
    return config ? config->fetchTimeoutInMilliseconds : DefaultFetchTimeoutInMilliseconds;
}

std::uint64_t RemoteConfigSettings::MinimumFetchIntervalInMilliseconds() {
    auto config = Config();
    return config ? config->minimumFetchIntervalInMilliseconds : DefaultMinimumFetchIntervalInMilliseconds;
}

void RemoteConfigSettings::Subscribe() {
    auto& changed = ConfigManager::OnChangeTargetEnvironment();
    // Removing the earlier handler first keeps a repeated call from reloading the section twice
    // per change.
    if (S().subscription) changed.Remove(*S().subscription);
    S().subscription = changed.Add([](Environment environment) { OnChangeTargetEnvironment(environment); });
}

void RemoteConfigSettings::RegisterStartupHooks() {
    // Guards against a second hook; the subscription itself waits until the startup phase runs the
    // lambda.
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::Startup::Register(engine::LoadPhase::AfterAssembliesLoaded,
                              "RemoteConfigSettings.AfterAssembliesLoaded", [] { Subscribe(); });
}

void RemoteConfigSettings::ResetForTests() {
    S().config.reset();
    S().subscription.reset();
}

}  // namespace Backend
