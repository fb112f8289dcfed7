/*
 * Writes and reads date-times through one shared pattern, so text from ToExactString parses back
 * to the same second; fractions of a second are dropped when writing.
 */
#include "foundation/time/DateTimeExtension.h"

#include "foundation/diagnostics/OperationGuard.h"

namespace TivraModule::Utility {

std::string DateTimeExtension::ToExactString(const DateTime& date) {
    return date.ToString(ExactPattern);
}

DateTime DateTimeExtension::ToExactDateTime(std::string_view str) {
    return DateTime::ParseExact(str, ExactPattern);
}

DateTime DateTimeExtension::ToExactDateTimeOrDefault(std::string_view str) {
    return TIVRA_GUARD_ZERO(Utility) {
        return DateTime::TryParseExact(str, ExactPattern).value_or(DateTime());
    };
}

}  // namespace TivraModule::Utility
