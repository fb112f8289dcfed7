/*
 * Sends the limited-data-use option and remembers success in the player preferences. The key is
 * looked up first, the option goes out next, and the key is written only after the send answered
 * Success, so a later start stops at the lookup.
 */
#include "ads/admob/AdSettingSender.h"

#include <exception>
#include <string>

#include "consent/FacebookInitializer.h"
#include "engine/core/Console.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Ads::AudienceNetwork {

using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

std::int32_t AdSettingSender::BeforeSceneLoad() {
    try {
        if (engine::PlayerPrefs::HasKey(AudienceNetworkLduFlagEnabledKey)) {
            engine::Console::Log("Promotion LDU already enabled");
            return TivraConstants::Success;
        }
        // AdSettings catches a failing call and answers Fail: storing the key then would
        // never send the option again.
        if (Consent::AdSettings::SetDataProcessingOptions({"LDU"}, 0, 0) != TivraConstants::Success) {
            TivraLogger::LogWarning("Promotion LDU not enabled: the data-processing options were refused");
            return TivraConstants::Fail;
        }
        engine::PlayerPrefs::SetInt(AudienceNetworkLduFlagEnabledKey, 1);
        engine::Console::Log("Promotion LDU enabled");
        return TivraConstants::Success;
    } catch (const std::exception& failure) {
        // A std::exception from the preference store or the option call ends here as a warning and
        // Fail, so it does not reach the start-up code that runs this hook.
        TivraLogger::LogWarning(failure.what());
        return TivraConstants::Fail;
    }
}

}  // namespace Ads::AudienceNetwork
