/*
 * Forwards messages to the shared log with the logger's tag in front, as a plain line, a warning
 * or a failed check.
 */
#include "backend/rest/InternalLogger.h"

#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Backend {

std::string InternalLogger::MakeMessage(std::string_view message) const {
    // Tag "VarnokHelper" and message "x" give "VarnokHelper::x".
    return LogPrefix + "::" + std::string(message);
}

std::int32_t InternalLogger::Log(std::string_view message) const {
    // Tested before MakeMessage, so a silenced logger builds no text.
    if (DisableLog) return TivraModule::TivraConstants::Fail;
    TivraModule::TivraLogger::Log(MakeMessage(message));
    return TivraModule::TivraConstants::Success;
}

std::int32_t InternalLogger::LogError(std::string_view message, bool alert) const {
    if (alert) return TivraModule::Assertion::Check(false, MakeMessage(message));
    return TivraModule::TivraLogger::LogWarning(MakeMessage(message));
}

}  // namespace Backend
