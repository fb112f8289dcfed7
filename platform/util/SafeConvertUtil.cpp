/*
 * Converts date-times to and from patterned text, running each conversion inside GuardRun under
 * its own operation name. The two parsers show a mismatch differently: StringToDateTime leaves it
 * to ParseExact and the guard, while TryStringToDateTime turns the empty optional from
 * TryParseExact into a logged false.
 */
#include "platform/util/SafeConvertUtil.h"

#include <optional>

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace TivraPlatform {

using TivraModule::DateTime;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;

std::string SafeConvertUtil::DateTimeToString(const DateTime& dateTime, std::string_view format) {
    return GuardRun(GuardStyle::ProfiledPlatform, "DateTimeToString",
                    [&] { return dateTime.ToString(format); });
}

DateTime SafeConvertUtil::StringToDateTime(std::string_view dateTimeStr, std::string_view format) {
    return GuardRun(GuardStyle::ProfiledPlatform, "StringToDateTime",
                    [&] { return DateTime::ParseExact(dateTimeStr, format); });
}

bool SafeConvertUtil::TryStringToDateTime(std::string_view dateTimeStr, DateTime& result,
                                          std::string_view format) {
    return GuardRun(GuardStyle::ProfiledPlatform, "TryStringToDateTime", [&] {
        // Cleared before parsing, so a caller that ignores the return value finds the zero
        // date-time and not what result held before.
        result = DateTime();
        std::optional<DateTime> parsed = DateTime::TryParseExact(dateTimeStr, format);
        if (!parsed) {
            TivraModule::TivraLogger::LogWarning("SafeConvertUtil.TryStringToDateTime parse Error : " +
                                                 std::string(dateTimeStr));
            return false;
        }
        result = *parsed;
        return true;
    });
}

}  // namespace TivraPlatform
