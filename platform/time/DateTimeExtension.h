#pragma once
// Unix-millisecond conversions of the time module (the foundation has a namesake with other
// operations). The date's own reading is used: no zone conversion either way.
#include <cstdint>

#include "foundation/time/DateTime.h"

namespace TivraModule::TimeUtility {

class DateTimeExtension {
  public:
    // 1970-01-01 00:00:00 plus `timestamp` milliseconds; ArgumentOutOfRangeException when the
    // result is outside the calendar.
    static DateTime ToDateTime(std::int64_t timestamp);
    // Whole milliseconds since 1970-01-01 00:00:00, the fraction dropped (toward zero).
    static std::int64_t ToTimestamp(const DateTime& time);
};

}  // namespace TivraModule::TimeUtility
