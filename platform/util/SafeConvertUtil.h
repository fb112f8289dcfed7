#pragma once
// Date-time text in fixed, culture-independent patterns (default "yyyy-MM-dd HH:mm:ss").
// Reading is exact: no surrounding blanks and no other layout are accepted.
#include <string>
#include <string_view>

#include "foundation/time/DateTime.h"

namespace TivraPlatform {

class SafeConvertUtil {
  public:
    static constexpr const char* DefaultFormat = "yyyy-MM-dd HH:mm:ss";

    // Empty text after a caught failure.
    static std::string DateTimeToString(const TivraModule::DateTime& dateTime,
                                        std::string_view format = DefaultFormat);
    // The zero date-time after a failed parse (logged as an error).
    static TivraModule::DateTime StringToDateTime(std::string_view dateTimeStr,
                                                  std::string_view format = DefaultFormat);
    // False, the zero date-time in `result` and the warning
    // "SafeConvertUtil.TryStringToDateTime parse Error : " + text when it does not parse.
    static bool TryStringToDateTime(std::string_view dateTimeStr, TivraModule::DateTime& result,
                                    std::string_view format = DefaultFormat);
};

}  // namespace TivraPlatform
