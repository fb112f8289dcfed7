#include "foundation/diagnostics/Assertion.h"

#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace TivraModule {

std::int32_t Assertion::Check(bool condition, std::string_view message) {
    if (condition) return TivraConstants::Success;
    try {
        TivraLogger::LogError(message);
    } catch (...) {
        // A failing listener must not turn a check into a throw.
    }
    return TivraConstants::Fail;
}

}  // namespace TivraModule
