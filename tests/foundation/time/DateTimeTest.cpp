/*
 * Checks calendar arithmetic, strict parsing, formatting and relative-time wording, mostly by
 * running tables of inputs against exact expected values. Dates are built from calendar fields and
 * reduced to ticks, the form in which they are compared and rebuilt. Tests that depend on the
 * present hold a ScopedFakeClock, whose optional second argument is the local offset from
 * universal time. That clock has to stay alive for as long as the code under test reads the time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/time/DateTime.h"
#include "foundation/time/DateTimeExtension.h"
#include "foundation/time/DateTimeHelper.h"
#include "foundation/time/TimeSpanExtension.h"
#include "tests/foundation/time/TimeTestSupport.h"

using Korvane::DateTimeHelper;
using TivraModule::DateTime;
using TivraModule::DayOfWeek;
using TivraModule::TimeSpan;
using TivraModule::Utility::DateTimeExtension;
using TivraModule::Utility::TimeSpanExtension;

TEST(DateTimeTest, CalendarRoundTripsThroughTicks) {
    struct Case {
        int y, M, d, h, m, s;
        DayOfWeek dow;
    };
    // The rows cover both ends of the range, years 1 and 9999, the Unix epoch, and 29 February
    // 2000, which exists because a century year divisible by 400 is a leap year.
    const std::vector<Case> cases = {
        {1, 1, 1, 0, 0, 0, DayOfWeek::Monday},         {1970, 1, 1, 0, 0, 0, DayOfWeek::Thursday},
        {2000, 2, 29, 12, 30, 15, DayOfWeek::Tuesday}, {2026, 3, 15, 14, 0, 0, DayOfWeek::Sunday},
        {9999, 12, 31, 23, 59, 59, DayOfWeek::Friday},
    };
    for (const Case& c : cases) {
        const DateTime date(c.y, c.M, c.d, c.h, c.m, c.s);
        // Rebuilt from the tick count alone, so every field below is computed again and not copied
        // from the input.
        const DateTime back(date.Ticks());
        EXPECT_EQ(c.y, back.Year());
        EXPECT_EQ(c.M, back.Month());
        EXPECT_EQ(c.d, back.Day());
        EXPECT_EQ(c.h, back.Hour());
        EXPECT_EQ(c.m, back.Minute());
        EXPECT_EQ(c.s, back.Second());
        EXPECT_EQ(c.dow, back.DayOfWeek()) << c.y << "-" << c.M << "-" << c.d;
    }
    EXPECT_EQ(DateTime::UnixEpochDays * TimeSpan::TicksPerDay, DateTime(1970, 1, 1).Ticks());
}

TEST(DateTimeTest, ImpossibleDatesAndOverflowThrow) {
    // 2026 is not a leap year, so its February ends on the 28th.
    EXPECT_THROW(DateTime(2026, 2, 29), TivraModule::ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(2026, 13, 1), TivraModule::ArgumentOutOfRangeException);
    // One day past the last representable date. The next check steps one tick below the default
    // date, which is the start of year 1.
    EXPECT_THROW(DateTime(9999, 12, 31).AddDays(1), TivraModule::ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime().AddTicks(-1), TivraModule::ArgumentOutOfRangeException);
    // The smallest 64-bit value has no positive counterpart, so taking its absolute value
    // overflows.
    EXPECT_THROW(TimeSpan(INT64_MIN).Duration(), TivraModule::OverflowException);
}

TEST(DateTimeTest, NowReadsTheFakeClockInLocalAndUniversalTime) {
    // The nine-hour offset carries local time over midnight: 23:30 on 5 March becomes 08:30 on 6
    // March.
    engine::ScopedFakeClock clock(time_test::Utc(2026, 3, 5, 23, 30, 0), std::chrono::hours(9));
    EXPECT_EQ(DateTime(2026, 3, 5, 23, 30, 0), DateTime::UtcNow());
    EXPECT_EQ(DateTime(2026, 3, 6, 8, 30, 0), DateTime::Now());
}

TEST(DateTimeTest, ExactPatternsNeedEveryDigitAndSeparator) {
    struct Case {
        std::string text;
        const char* pattern;
        bool ok;
    };
    // A text has to match the pattern in digit count, separators and length, and also name a real
    // moment: single digits, a trailing space, 30 February and hour 24 are all refused.
    const std::vector<Case> cases = {
        {"2026-03-05 07:08:09", "yyyy-MM-dd HH:mm:ss", true},
        {"2026-3-5 7:08:09", "yyyy-MM-dd HH:mm:ss", false},
        {"2026-03-05 07:08:09 ", "yyyy-MM-dd HH:mm:ss", false},
        {"2026-02-30 07:08:09", "yyyy-MM-dd HH:mm:ss", false},
        {"2026-03-05 24:00:00", "yyyy-MM-dd HH:mm:ss", false},
        {"12/18/2026 21:28:45", "MM/dd/yyyy HH:mm:ss", true},
        {"2026.12.18 21.28.45", "yyyy/MM/dd HH:mm:ss", false},
        {"", "yyyy/MM/dd HH:mm:ss", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ok, DateTime::TryParseExact(c.text, c.pattern).has_value()) << c.text;
}

TEST(DateTimeExtensionTest, ExactTextRoundTripsAndOtherFormsFail) {
    const DateTime date(2026, 3, 5, 7, 8, 9);
    EXPECT_EQ("2026-03-05 07:08:09", DateTimeExtension::ToExactString(date));
    EXPECT_EQ(date, DateTimeExtension::ToExactDateTime("2026-03-05 07:08:09"));
    // The same text throws here, while the OrDefault form below swallows the failure and returns
    // the zero date, 1 January of year 1.
    EXPECT_THROW(DateTimeExtension::ToExactDateTime("2026-3-5 7:08:09"), TivraModule::FormatException);
    EXPECT_EQ(DateTime(), DateTimeExtension::ToExactDateTimeOrDefault("2026-3-5 7:08:09"));
    EXPECT_EQ(DateTime(1, 1, 1), DateTimeExtension::ToExactDateTimeOrDefault("garbage"));
}

TEST(TimeSpanExtensionTest, PrettyStringTable) {
    struct Case {
        TimeSpan span;
        std::string text;
    };
    // More than 24 hours switches to whole days with the rest cut off, so 36 hours give 1 and 3.9
    // days give 3. Exactly 24 hours still uses the clock form, and a negative span keeps its sign
    // in the seconds field.
    const std::vector<Case> cases = {
        {TimeSpan::FromHours(36), "1 days"},      {TimeSpan::FromHours(24), "24:00:00"},
        {TimeSpan::FromMinutes(90), "01:30:00"},  {TimeSpan::FromDays(3.9), "3 days"},
        {TimeSpan::FromSeconds(-5), "00:00:-05"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, TimeSpanExtension::ToPrettyString(c.span));
}

TEST(DateTimeHelperTest, FriendlyRelativeTimeTable) {
    engine::ScopedFakeClock clock(time_test::Utc(2026, 6, 1, 12, 0, 0));
    // The fake clock stands still, so the helper sees the same present and the offsets stay exact.
    const DateTime now = DateTime::UtcNow();
    struct Case {
        TimeSpan offset;  // the moment minus now
        std::string text;
    };
    // A negative offset lies in the past. Partial units are cut off: 1.5 seconds read as one, and
    // 800 days as 2 years. A unit begins at its full size, so 60 minutes already read as an hour.
    // Capitals are compared too.
    const std::vector<Case> cases = {
        {TimeSpan(0), "Right Now!"},
        {TimeSpan::FromSeconds(-30), "30 Seconds Ago"},
        {TimeSpan::FromSeconds(1.5), "in one second"},
        {TimeSpan::FromSeconds(-1), "One Second Ago"},
        {TimeSpan::FromSeconds(20), "in 20 seconds"},
        {TimeSpan::FromSeconds(90), "In A Minute"},
        {TimeSpan::FromMinutes(-10), "10 Minutes Ago"},
        {TimeSpan::FromMinutes(60), "In An Hour"},
        {TimeSpan::FromHours(-5), "5 Hours Ago"},
        {TimeSpan::FromDays(-1.5), "Yesterday"},
        {TimeSpan::FromDays(1.5), "Tomorrow"},
        {TimeSpan::FromDays(10), "In 10 Days"},
        {TimeSpan::FromDays(-45), "One Month Ago"},
        {TimeSpan::FromDays(100), "In 3 Months"},
        {TimeSpan::FromDays(-400), "One Year Ago"},
        {TimeSpan::FromDays(800), "In 2 Years"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, DateTimeHelper::GetFriendlyRelativeTime(now + c.offset));
}

TEST(DateTimeHelperTest, RelativeDateTable) {
    struct Case {
        TimeSpan span;
        std::string text;
    };
    // The sign is the reverse of the friendly form: a positive span is elapsed time and gets no
    // suffix, while a negative one adds "from Now". For example, -150 minutes is 2.5 hours ahead
    // and reads "2 Hrs from Now".
    const std::vector<Case> cases = {
        {TimeSpan::FromSeconds(30), "Seconds"},
        {TimeSpan::FromMinutes(1), "1 Min"},
        {TimeSpan::FromMinutes(2.5), "2 Min"},  // half to even
        {TimeSpan::FromMinutes(3.5), "4 Min"},
        {TimeSpan::FromMinutes(-150), "2 Hrs from Now"},
        {TimeSpan::FromMinutes(60), "1 Hr"},
        {TimeSpan::FromHours(30), "1 Day"},
        {TimeSpan::FromDays(10), "10 Days"},
        {TimeSpan::FromDays(45), "a Month"},
        {TimeSpan::FromDays(100), "3 Months"},
        {TimeSpan::FromDays(500), "a Year"},
        {TimeSpan::FromDays(-800), "2 Years from Now"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, DateTimeHelper::ToRelativeDate(c.span));

    engine::ScopedFakeClock clock(time_test::Utc(2026, 6, 1, 12, 0, 0), std::chrono::hours(2));
    // The date form measures from the date to the present, so a day ten days back gives a positive
    // span and no "from Now".
    EXPECT_EQ("10 Days", DateTimeHelper::ToRelativeDate(DateTime::Now().AddDays(-10)));
}

TEST(DateTimeHelperTest, StartOfWeekGoesBackToMidnight) {
    // A Sunday, so the three starts lie 6, 0 and 1 days back: the 9th, the 15th and the 14th. The
    // time of day is dropped even when no day is subtracted.
    const DateTime sunday(2026, 3, 15, 14, 0, 0);
    EXPECT_EQ(DateTime(2026, 3, 9), DateTimeHelper::StartOfWeek(sunday, DayOfWeek::Monday));
    EXPECT_EQ(DateTime(2026, 3, 15), DateTimeHelper::StartOfWeek(sunday, DayOfWeek::Sunday));
    EXPECT_EQ(DateTime(2026, 3, 14), DateTimeHelper::StartOfWeek(sunday, DayOfWeek::Saturday));
    // Before the first week of the calendar: a caught failure answers the zero date.
    EXPECT_EQ(DateTime(), DateTimeHelper::StartOfWeek(DateTime(1, 1, 1), DayOfWeek::Sunday));
}
