/*
 * Converts between Unix milliseconds and DateTime by shifting tick counts by the epoch's offset,
 * with a range check on the way in.
 */
#include "platform/time/DateTimeExtension.h"

#include <limits>

#include "foundation/diagnostics/TivraException.h"

namespace TivraModule::TimeUtility {

namespace {

constexpr std::int64_t kEpochTicks = DateTime::UnixEpochDays * TimeSpan::TicksPerDay;

}  // namespace

DateTime DateTimeExtension::ToDateTime(std::int64_t timestamp) {
    // Checked before multiplying: a far timestamp must not overflow into a plausible date.
    constexpr std::int64_t kMaxMs = (DateTime::MaxTicks - kEpochTicks) / TimeSpan::TicksPerMillisecond;
    // Timestamp kMinMs lands on tick 0, and both bounds are themselves accepted.
    constexpr std::int64_t kMinMs = -kEpochTicks / TimeSpan::TicksPerMillisecond;
    if (timestamp > kMaxMs || timestamp < kMinMs)
        throw ArgumentOutOfRangeException("timestamp", "The timestamp is outside the calendar.");
    return DateTime(kEpochTicks + timestamp * TimeSpan::TicksPerMillisecond);
}

std::int64_t DateTimeExtension::ToTimestamp(const DateTime& time) {
    // Integer division truncates, so a time less than one millisecond before the epoch gives 0,
    // not -1.
    return (time.Ticks() - kEpochTicks) / TimeSpan::TicksPerMillisecond;
}

}  // namespace TivraModule::TimeUtility
