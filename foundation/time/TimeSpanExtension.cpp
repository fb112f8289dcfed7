#include "foundation/time/TimeSpanExtension.h"

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/time/CompositeFormat.h"

namespace TivraModule::Utility {

std::string TimeSpanExtension::ToPrettyString(const TimeSpan& timeSpan) {
    return TIVRA_GUARD_ZERO(Utility) {
        if (timeSpan.TotalDays() > 1.0) return std::to_string(timeSpan.Days()) + " days";
        // Whole hours of the total, so a full day reads 24, not 0.
        const std::int64_t hours = timeSpan.Ticks() / TimeSpan::TicksPerHour;
        return FormatComposite("{0:D2}:{1:D2}:{2:D2}", {hours, timeSpan.Minutes(), timeSpan.Seconds()});
    };
}

}  // namespace TivraModule::Utility
