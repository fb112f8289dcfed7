/*
 * Sets Facebook's limited data use option at start-up, starts the SDK or reports app activation,
 * and passes ad data options to the Audience Network. ApplyLimitedDataUse runs as a task from the
 * BeforeSceneLoad hook and waits there until the SDK has been initialised by other code, such as
 * Initialize. The AdSettings calls go to one shared, replaceable implementation, with the Java one
 * as default.
 */
#include "consent/FacebookInitializer.h"

#include <utility>

#include "engine/bridge/JavaBridge.h"
#include "engine/core/Console.h"
#include "engine/core/Startup.h"
#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "sdk/audiencenetwork/AdSettings.h"
#include "sdk/facebook/FacebookSdk.h"

namespace Consent {

namespace {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

// Returned by reference so that callers can replace or clear the shared pointer. The first call
// also registers the test reset, so the reset is in place before an implementation can be stored.
std::shared_ptr<IAudienceNetworkSettings>& Settings() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Consent::AdSettings", &AdSettings::ResetForTests);
    static std::shared_ptr<IAudienceNetworkSettings> settings;
    return settings;
}

// Built on first use. After a reset, or after a null implementation is set, the next call builds
// the Java one again.
IAudienceNetworkSettings& Implementation() {
    if (!Settings()) Settings() = std::make_shared<JavaAudienceNetworkSettings>();
    return *Settings();
}

}  // namespace

engine::Task<void> FacebookInitializer::ApplyLimitedDataUse() {
    // The stored key makes this a one-time step: later starts return here without touching the
    // SDK.
    if (engine::PlayerPrefs::HasKey(FacebookLduFlagEnabledKey)) {
        engine::Console::Log("FacebookSDK LDU already enabled");
        co_return;
    }
    if (!FacebookSdk::FB::IsInitialized()) {
        engine::Console::Log("FacebookSDK ready for FB.Init");
        // No limit: the director initialises the SDK during its start-up; nothing waits on this.
        auto initialized = [] { return FacebookSdk::FB::IsInitialized(); };
        co_await engine::WaitUntil(initialized);
    }
    FacebookSdk::FB::SetDataProcessingOptions({"LDU"}, 0, 0);
    // Written last, so a run that ends while still waiting for the SDK leaves no key and the next
    // start tries again.
    engine::PlayerPrefs::SetInt(FacebookLduFlagEnabledKey, 1);
    engine::Console::Log("FacebookSDK LDU enabled");
}

void FacebookInitializer::BeforeSceneLoad() {
    // Forget starts the task without awaiting it, so the wait for the SDK does not hold up this
    // load phase.
    GuardRun(GuardStyle::Game, "FacebookInitializer.BeforeSceneLoad",
             [] { engine::Forget(ApplyLimitedDataUse()); });
}

std::int32_t FacebookInitializer::Initialize() {
    // Activation needs an initialised SDK, so otherwise it is left to Init's callback. Success
    // then means that Init was called, not that activation has happened; Fail is the result handed
    // to the guard for a failure.
    return GuardRun(GuardStyle::Game, "FacebookInitializer.Initialize", TivraConstants::Fail, [] {
        if (FacebookSdk::FB::IsInitialized())
            FacebookSdk::FB::ActivateApp();
        else
            FacebookSdk::FB::Init([] { FacebookSdk::FB::ActivateApp(); });
        return TivraConstants::Success;
    });
}

void FacebookInitializer::RegisterStartupHooks() {
    // Has to run before the BeforeSceneLoad phase does, or the hook is not there to be called.
    engine::Startup::Register(engine::LoadPhase::BeforeSceneLoad, "FacebookInitializer.BeforeSceneLoad",
                              &FacebookInitializer::BeforeSceneLoad);
}

void JavaAudienceNetworkSettings::SetDataProcessingOptions(const std::vector<std::string>& options) {
    engine::JavaBridge::CallStatic(ClassName, "setDataProcessingOptions", {options});
}

void JavaAudienceNetworkSettings::SetDataProcessingOptions(const std::vector<std::string>& options,
                                                           int country, int state) {
    // The explicit 32-bit types fix what the bridge gets as arguments for the Java method.
    engine::JavaBridge::CallStatic(ClassName, "setDataProcessingOptions",
                                   {options, std::int32_t{country}, std::int32_t{state}});
}

// Goes through the AudienceNetwork class instead of the Java bridge.
void StandInAudienceNetworkSettings::SetDataProcessingOptions(const std::vector<std::string>& options) {
    AudienceNetwork::AdSettings::SetDataProcessingOptions(options);
}

void StandInAudienceNetworkSettings::SetDataProcessingOptions(const std::vector<std::string>& options,
                                                              int country, int state) {
    AudienceNetwork::AdSettings::SetDataProcessingOptions(options, country, state);
}

std::int32_t AdSettings::SetDataProcessingOptions(const std::vector<std::string>& dataProcessingOptions) {
    return GuardRun(GuardStyle::Game, "AdSettings.SetDataProcessingOptions", TivraConstants::Fail, [&] {
        Implementation().SetDataProcessingOptions(dataProcessingOptions);
        return TivraConstants::Success;
    });
}

std::int32_t AdSettings::SetDataProcessingOptions(const std::vector<std::string>& dataProcessingOptions,
                                                  int country, int state) {
    return GuardRun(GuardStyle::Game, "AdSettings.SetDataProcessingOptions", TivraConstants::Fail, [&] {
        Implementation().SetDataProcessingOptions(dataProcessingOptions, country, state);
        return TivraConstants::Success;
    });
}

// Shares ownership with the caller and replaces the earlier implementation for all later calls.
void AdSettings::SetImplementation(std::shared_ptr<IAudienceNetworkSettings> implementation) {
    Settings() = std::move(implementation);
}

void AdSettings::ResetForTests() {
    Settings().reset();
}

}  // namespace Consent
