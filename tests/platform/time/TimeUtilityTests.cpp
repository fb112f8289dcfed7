/*
 * Checks two conversions: a remaining time span turned into display text, and a date turned into a
 * millisecond timestamp and back. The text cases run from a table, each row pairing a span and an
 * optional end text with the wanted string. The timestamp tests cover the exact round trip, the
 * rounding of fractions and the limits of the calendar. Nothing is shared between the tests, and
 * they need no fixture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "foundation/diagnostics/TivraException.h"
#include "platform/time/DateTimeExtension.h"
#include "platform/time/TimeSpanExtension.h"

namespace {

using TivraModule::DateTime;
using TivraModule::TimeSpan;
using TivraModule::TimeUtility::DateTimeExtension;
using TivraModule::TimeUtility::TimeSpanExtension;

// The optional keeps "no end text" apart from a text that was given but is blank; the table has a
// row for each.
struct RemainCase {
    const char* name;
    TimeSpan span;
    std::optional<std::string> endText;
    const char* expected;
};

TEST(TimeSpanExtensionTest, RemainTimeText) {
    // From one day up the number shown is the whole days plus one: 1 day gives D2, and 3 days and
    // a second give D4. An end text counts only when no time is left.
    const RemainCase cases[] = {
        {"five seconds", TimeSpan(0, 0, 0, 5), std::nullopt, "00:00:05"},
        {"hours minutes seconds", TimeSpan(0, 23, 59, 59), std::nullopt, "23:59:59"},
        {"exactly one day counts the started second day", TimeSpan(1, 0, 0, 0), std::nullopt, "D2"},
        {"a day and three hours", TimeSpan(1, 3, 0, 0), std::nullopt, "D2"},
        {"days win over an end text", TimeSpan(3, 0, 0, 1), std::string("END"), "D4"},
        {"negative with an end text", TimeSpan(0, 0, 0, -5), std::string("END"), "END"},
        {"zero with an end text", TimeSpan(), std::string("END"), "END"},
        {"zero without an end text", TimeSpan(), std::nullopt, "00:00:00"},
        {"blank end text is no end text", TimeSpan(), std::string("  "), "00:00:00"},
        {"time left ignores the end text", TimeSpan(0, 0, 1, 0), std::string("END"), "00:01:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeSpanExtension::ToRemainTimeText(c.span, "D{0}", c.endText), c.expected) << c.name;
    }
}

TEST(DateTimeExtensionTest, TimestampRoundTripsOverTheCalendar) {
    const DateTime latest(DateTime::MaxTicks);
    // The last tick need not fall on a whole millisecond, so its timestamp may be cut. The round
    // trip starts from milliseconds and so still has to be exact.
    const std::int64_t maxMs = DateTimeExtension::ToTimestamp(latest);
    const std::int64_t minMs = DateTimeExtension::ToTimestamp(DateTime());
    const std::int64_t values[] = {0, 1, -1, 1706745599000, 1706745599999, -62135596800000, minMs, maxMs};
    for (std::int64_t x : values) {
        EXPECT_EQ(DateTimeExtension::ToTimestamp(DateTimeExtension::ToDateTime(x)), x) << x;
    }
    EXPECT_EQ(DateTimeExtension::ToDateTime(0), DateTime(1970, 1, 1));
    EXPECT_EQ(DateTimeExtension::ToDateTime(1706745599000), DateTime(2024, 1, 31, 23, 59, 59));
}

TEST(DateTimeExtensionTest, TimestampDropsTheFractionTowardZero) {
    const DateTime epoch(1970, 1, 1);
    EXPECT_EQ(DateTimeExtension::ToTimestamp(epoch.AddTicks(TimeSpan::TicksPerMillisecond - 1)), 0);
    // One tick before the epoch gives 0, where rounding down would give -1. A full millisecond and
    // one tick before it gives -1, not -2.
    EXPECT_EQ(DateTimeExtension::ToTimestamp(epoch.AddTicks(-1)), 0);
    EXPECT_EQ(DateTimeExtension::ToTimestamp(epoch.AddTicks(-TimeSpan::TicksPerMillisecond - 1)), -1);
}

TEST(DateTimeExtensionTest, TimestampOutsideTheCalendarThrows) {
    // The last value is the latest valid timestamp plus one, which pins the upper limit exactly.
    const std::int64_t values[] = {std::numeric_limits<std::int64_t>::max(),
                                   std::numeric_limits<std::int64_t>::min(),
                                   DateTimeExtension::ToTimestamp(DateTime(DateTime::MaxTicks)) + 1};
    for (std::int64_t x : values) {
        EXPECT_THROW(DateTimeExtension::ToDateTime(x), TivraModule::ArgumentOutOfRangeException) << x;
    }
}

}  // namespace
