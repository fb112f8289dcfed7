#pragma once
// The remaining-time text of countdowns (the foundation has a namesake with another text).
#include <optional>
#include <string>
#include <string_view>

#include "foundation/time/DateTime.h"

namespace TivraModule::TimeUtility {

class TimeSpanExtension {
  public:
    // A whole day or more: the day format with {0} = days + 1 (a started day counts). Else,
    // with an end text that is not blank and nothing left: the end text. Else
    // "HH:mm:ss" of the span's hour, minute and second components. A broken day format
    // throws FormatException to the caller.
    static std::string ToRemainTimeText(
        const TimeSpan& remainTime, std::string_view localizedDayFormat,
        const std::optional<std::string>& localizedEndTimeText = std::nullopt);
};

}  // namespace TivraModule::TimeUtility
