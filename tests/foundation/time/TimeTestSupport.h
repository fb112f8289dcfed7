#pragma once
// Fake-clock helpers for the date and time tests: wall times given as calendar values.
#include <chrono>

#include "engine/core/Clock.h"
#include "foundation/time/DateTime.h"

namespace time_test {

// The UTC instant of a calendar time.
inline engine::UtcTime Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                           int millisecond = 0) {
    const TivraModule::DateTime date(year, month, day, hour, minute, second, millisecond);
    const std::int64_t ticks =
        date.Ticks() - TivraModule::DateTime::UnixEpochDays * TivraModule::TimeSpan::TicksPerDay;
    return engine::UtcTime(std::chrono::duration_cast<engine::UtcTime::duration>(
        std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>(ticks)));
}

}  // namespace time_test
