/*
 * Puts the module's prefix on a message and passes it to the shared logger or assertion check,
 * answering the Success constant each time.
 */
#include "backend/remoteconfig/InternalLog.h"

#include <string>

#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Backend {

using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

std::int32_t InternalLog::Verbose(std::string_view message) {
    TivraLogger::Log("TivraRemoteConfig.Log::" + std::string(message));
    return TivraConstants::Success;
}

std::int32_t InternalLog::Error(std::string_view message) {
    TivraLogger::LogWarning("TivraRemoteConfig.Error::" + std::string(message));
    return TivraConstants::Success;
}

// The answer is Success even for a false condition, so callers can't use it to learn whether the
// assertion held.
std::int32_t InternalLog::Assert(bool condition, std::string_view message) {
    TivraModule::Assertion::Check(condition, "TivraRemoteConfig.Assert::" + std::string(message));
    return TivraConstants::Success;
}

}  // namespace Backend
