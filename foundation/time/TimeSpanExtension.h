#pragma once
// A short text for a time span: whole days past one day, else hours:minutes:seconds.
#include <string>

#include "foundation/time/DateTime.h"

namespace TivraModule::Utility {

class TimeSpanExtension {
  public:
    // "1 days" for 36 hours; "24:00:00" for exactly one day; "01:30:00" for 90 minutes.
    static std::string ToPrettyString(const TimeSpan& timeSpan);
};

}  // namespace TivraModule::Utility
