#pragma once
// The exact date-time text "yyyy-MM-dd HH:mm:ss" that records keep, written and read back
// with fixed separators.
#include <string>
#include <string_view>

#include "foundation/time/DateTime.h"

namespace TivraModule::Utility {

class DateTimeExtension {
  public:
    static constexpr const char* ExactPattern = "yyyy-MM-dd HH:mm:ss";

    static std::string ToExactString(const DateTime& date);
    // Any other form throws FormatException to the caller.
    static DateTime ToExactDateTime(std::string_view str);
    // The zero date-time when the text is not of the exact form.
    static DateTime ToExactDateTimeOrDefault(std::string_view str);
};

}  // namespace TivraModule::Utility
