#pragma once
// English phrases for how far a moment lies from now, and the start of a week.
#include <string>

#include "foundation/time/DateTime.h"

namespace Korvane {

class DateTimeHelper {
  public:
    // A UTC moment against the current UTC time: "Right Now!", "30 Seconds Ago", "In 2 Years".
    static std::string GetFriendlyRelativeTime(const TivraModule::DateTime& dateTime);
    // The local current time minus the input.
    static std::string ToRelativeDate(const TivraModule::DateTime& input);
    // "Seconds", "1 Min", "2 Hrs from Now", "10 Days", ...
    static std::string ToRelativeDate(const TivraModule::TimeSpan& oSpan);
    // Midnight of the latest day on or before dt that falls on startOfWeek.
    static TivraModule::DateTime StartOfWeek(const TivraModule::DateTime& dt,
                                             TivraModule::DayOfWeek startOfWeek);
};

}  // namespace Korvane
