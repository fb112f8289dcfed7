/*
 * Implements tick arithmetic for spans and date-times, and converts between ticks, calendar fields
 * and patterned text. Calendar work goes through a day count relative to 1970, shifted by
 * UnixEpochDays because ticks start at 0001-01-01. Range checks come before narrowing casts and
 * table lookups, so bad input throws instead of wrapping. Writing and parsing share one pattern
 * tokenizer, which keeps both directions in agreement on what is a field and what is a literal.
 */
#include "foundation/time/DateTime.h"

#include <cmath>
#include <limits>

#include "foundation/diagnostics/Checks.h"

namespace TivraModule {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's civil algorithms).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years run from March here, so January and February belong to the year before and a leap day
    // comes last.
    y -= m <= 2 ? 1 : 0;
    // Subtracting 399 first makes the division round down for negative years, which keeps yoe
    // within 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Five months from March span 153 days, and this integer formula yields each month's start: 1
    // March gives 0, 1 April gives 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days. For 1970-01-01 the era is 4 and doe is 135080, so 584388 +
    // 135080 - 719468 gives 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
    int year;
    int month;
    int day;
};

// Inverse of DaysFromCivil, using the same March-based years and 400-year eras.
Civil CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 cannot land in the wrong
    // year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts from March as 0, so 10 and 11 are January and February, which belong to the next
    // calendar year.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return Civil{static_cast<int>(y + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be within 1..12, because it indexes the table unchecked; both callers
// test it first.
int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

Civil CivilOf(std::int64_t ticks) {
    return CivilFromDays(ticks / TimeSpan::TicksPerDay - DateTime::UnixEpochDays);
}

// Rounds to the nearest tick with halves away from zero, so 1.5 seconds gives 15,000,000. The
// range test must precede the cast, since converting a double that does not fit is undefined.
TimeSpan SpanFrom(double value, std::int64_t ticksPerUnit) {
    const double ticks = std::round(value * static_cast<double>(ticksPerUnit));
    // 2^63 is exactly representable; anything at or beyond it (or NaN) does not fit.
    if (!(ticks > -9.2233720368547758e18 && ticks < 9.2233720368547758e18)) throw OverflowException();
    return TimeSpan(static_cast<std::int64_t>(ticks));
}

// One pattern field or literal.
struct Token {
    char letter = 0;  // 0 for a literal
    std::size_t count = 0;
    char literal = 0;
};

// A width of 0 means the run is not a field. Only these exact lengths count, so a single "M" or
// "yy" is plain text.
std::size_t FieldWidth(char letter, std::size_t count) {
    if (letter == 'y' && count == 4) return 4;
    if (letter == 'f' && count == 3) return 3;
    if ((letter == 'M' || letter == 'd' || letter == 'H' || letter == 'm' || letter == 's') && count == 2)
        return 2;
    return 0;
}

// Measures the whole run of equal characters first. If that is no field, just one character is
// emitted as a literal and the rest is measured again: "ddd" gives a literal 'd' followed by the
// field "dd".
template <typename F>
void ForEachToken(std::string_view pattern, F&& visit) {
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        std::size_t j = i;
        while (j < pattern.size() && pattern[j] == c) ++j;
        if (FieldWidth(c, j - i) != 0) {
            visit(Token{c, j - i, 0});
            i = j;
        } else {
            visit(Token{0, 1, c});
            ++i;
        }
    }
}

void AppendPadded(std::string& out, int value, std::size_t width) {
    std::string digits = std::to_string(value);
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

}  // namespace

// Parts may have mixed signs or exceed their usual range: 1 hour and -30 minutes make 30 minutes.
// Every product and sum goes through Checks.
TimeSpan::TimeSpan(std::int64_t days, std::int64_t hours, std::int64_t minutes, std::int64_t seconds,
                   std::int64_t milliseconds) {
    std::int64_t total = Checks::Multiply(days, TicksPerDay);
    total = Checks::Add(total, Checks::Multiply(hours, TicksPerHour));
    total = Checks::Add(total, Checks::Multiply(minutes, TicksPerMinute));
    total = Checks::Add(total, Checks::Multiply(seconds, TicksPerSecond));
    total = Checks::Add(total, Checks::Multiply(milliseconds, TicksPerMillisecond));
    ticks_ = total;
}

TimeSpan TimeSpan::FromDays(double value) {
    return SpanFrom(value, TicksPerDay);
}
TimeSpan TimeSpan::FromHours(double value) {
    return SpanFrom(value, TicksPerHour);
}
TimeSpan TimeSpan::FromMinutes(double value) {
    return SpanFrom(value, TicksPerMinute);
}
TimeSpan TimeSpan::FromSeconds(double value) {
    return SpanFrom(value, TicksPerSecond);
}
TimeSpan TimeSpan::FromMilliseconds(double value) {
    return SpanFrom(value, TicksPerMillisecond);
}

TimeSpan TimeSpan::Duration() const {
    // The lowest value has no positive counterpart in 64 bits, so negating it would overflow.
    if (ticks_ == std::numeric_limits<std::int64_t>::min()) throw OverflowException();
    return TimeSpan(ticks_ < 0 ? -ticks_ : ticks_);
}

TimeSpan operator+(TimeSpan a, TimeSpan b) {
    return TimeSpan(Checks::Add(a.ticks_, b.ticks_));
}
TimeSpan operator-(TimeSpan a, TimeSpan b) {
    return TimeSpan(Checks::Subtract(a.ticks_, b.ticks_));
}
TimeSpan operator-(TimeSpan a) {
    // Written as a subtraction from zero so that negating the lowest value goes through the
    // overflow check too.
    return TimeSpan(Checks::Subtract<std::int64_t>(0, a.ticks_));
}

DateTime::DateTime(std::int64_t ticks) : ticks_(ticks) {
    if (ticks < 0 || ticks > MaxTicks) throw ArgumentOutOfRangeException("ticks");
}

// Month is tested before day because DaysInMonth uses it as an index. The exception names a group:
// "year" also covers month, and "hour" covers minute and second.
DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) throw ArgumentOutOfRangeException("year");
    if (day < 1 || day > DaysInMonth(year, month)) throw ArgumentOutOfRangeException("day");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        throw ArgumentOutOfRangeException("hour");
    if (millisecond < 0 || millisecond > 999) throw ArgumentOutOfRangeException("millisecond");
    const std::int64_t days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + UnixEpochDays;
    ticks_ = days * TimeSpan::TicksPerDay + hour * TimeSpan::TicksPerHour +
             minute * TimeSpan::TicksPerMinute + second * TimeSpan::TicksPerSecond +
             millisecond * TimeSpan::TicksPerMillisecond;
}

DateTime DateTime::FromUtcTime(engine::UtcTime time) {
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    // Floor, not truncation, keeps instants before 1970 in order: 50 ns before the epoch becomes
    // tick -1, not 0.
    const std::int64_t sinceEpoch = std::chrono::floor<Ticks>(time.time_since_epoch()).count();
    return DateTime(Checks::Add(sinceEpoch, UnixEpochDays * TimeSpan::TicksPerDay));
}

DateTime DateTime::Now() {
    // LocalNow already carries the local shift; FromUtcTime only moves the epoch and applies no
    // zone.
    return FromUtcTime(engine::Clock::LocalNow());
}
DateTime DateTime::UtcNow() {
    return FromUtcTime(engine::Clock::UtcNow());
}

int DateTime::Year() const {
    return CivilOf(ticks_).year;
}
int DateTime::Month() const {
    return CivilOf(ticks_).month;
}
int DateTime::Day() const {
    return CivilOf(ticks_).day;
}

// The added 1 turns day 0 into Monday. For 1970-01-01, (719162 + 1) % 7 is 4, a Thursday.
DayOfWeek DateTime::DayOfWeek() const {
    // 0001-01-01 was a Monday.
    return static_cast<TivraModule::DayOfWeek>((ticks_ / TimeSpan::TicksPerDay + 1) % 7);
}

DateTime DateTime::AddTicks(std::int64_t ticks) const {
    std::int64_t out = 0;
    // The overflow test has to come first, since out holds a wrapped value when the sum does not
    // fit.
    if (__builtin_add_overflow(ticks_, ticks, &out) || out < 0 || out > MaxTicks)
        throw ArgumentOutOfRangeException(
            "value", "The added or subtracted value results in an un-representable DateTime.");
    return DateTime(out);
}

DateTime DateTime::AddDays(double days) const {
    const double ticks = std::round(days * static_cast<double>(TimeSpan::TicksPerDay));
    // Written as a negated range so that NaN fails too. Doubles of this size are 512 apart, so
    // this only makes the cast valid; AddTicks applies the exact limit.
    if (!(ticks > -static_cast<double>(MaxTicks) - 1 && ticks < static_cast<double>(MaxTicks) + 1))
        throw ArgumentOutOfRangeException("value", "Value to add was out of range.");
    return AddTicks(static_cast<std::int64_t>(ticks));
}

// Works as AddDays does with a smaller unit: 0.1 seconds adds 1,000,000 ticks.
DateTime DateTime::AddSeconds(double seconds) const {
    const double ticks = std::round(seconds * static_cast<double>(TimeSpan::TicksPerSecond));
    if (!(ticks > -static_cast<double>(MaxTicks) - 1 && ticks < static_cast<double>(MaxTicks) + 1))
        throw ArgumentOutOfRangeException("value", "Value to add was out of range.");
    return AddTicks(static_cast<std::int64_t>(ticks));
}

DateTime operator-(DateTime d, TimeSpan s) {
    // This span cannot be negated, so it is refused before the minus sign below.
    if (s.Ticks() == std::numeric_limits<std::int64_t>::min())
        throw ArgumentOutOfRangeException(
            "value", "The added or subtracted value results in an un-representable DateTime.");
    return d.AddTicks(-s.Ticks());
}

// Splits the date once and reuses it for every field. Fields are zero-filled and unmatched letters
// are copied: 5 March 2024 under "yyyy/M/dd" gives "2024/M/05".
std::string DateTime::ToString(std::string_view pattern) const {
    const Civil civil = CivilOf(ticks_);
    std::string out;
    ForEachToken(pattern, [&](const Token& token) {
        switch (token.letter) {
            case 'y':
                AppendPadded(out, civil.year, 4);
                break;
            case 'M':
                AppendPadded(out, civil.month, 2);
                break;
            case 'd':
                AppendPadded(out, civil.day, 2);
                break;
            case 'H':
                AppendPadded(out, Hour(), 2);
                break;
            case 'm':
                AppendPadded(out, Minute(), 2);
                break;
            case 's':
                AppendPadded(out, Second(), 2);
                break;
            case 'f':
                AppendPadded(out, Millisecond(), 3);
                break;
            default:
                out += token.literal;
                break;
        }
    });
    return out;
}

std::optional<DateTime> DateTime::TryParseExact(std::string_view text, std::string_view pattern) {
    // Fields the pattern lacks keep these values, so "07:30" read with "HH:mm" is 07:30 on
    // 0001-01-01.
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
    std::size_t pos = 0;
    bool ok = true;
    ForEachToken(pattern, [&](const Token& token) {
        // A return inside the visitor ends only the current token, so after a failure the
        // remaining tokens still arrive and must be skipped.
        if (!ok) return;
        if (token.letter == 0) {
            ok = pos < text.size() && text[pos] == token.literal;
            ++pos;
            return;
        }
        const std::size_t width = FieldWidth(token.letter, token.count);
        int value = 0;
        for (std::size_t i = 0; i < width; ++i, ++pos) {
            // Only ASCII digits pass, with no sign or space, so values are never negative and have
            // at most four digits.
            if (pos >= text.size() || text[pos] < '0' || text[pos] > '9') {
                ok = false;
                return;
            }
            value = value * 10 + (text[pos] - '0');
        }
        switch (token.letter) {
            case 'y':
                year = value;
                break;
            case 'M':
                month = value;
                break;
            case 'd':
                day = value;
                break;
            case 'H':
                hour = value;
                break;
            case 'm':
                minute = value;
                break;
            case 's':
                second = value;
                break;
            case 'f':
                millisecond = value;
                break;
            default:
                break;
        }
    });
    // The position test refuses text left over after the pattern has been matched.
    if (!ok || pos != text.size()) return std::nullopt;
    // Repeats the constructor's limits so that an impossible date returns nothing instead of
    // throwing. Milliseconds need no test, as three digits cannot exceed 999.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;
    return DateTime(year, month, day, hour, minute, second, millisecond);
}

DateTime DateTime::ParseExact(std::string_view text, std::string_view pattern) {
    if (auto parsed = TryParseExact(text, pattern)) return *parsed;
    throw FormatException("String '" + std::string(text) + "' was not recognized as a valid DateTime.");
}

}  // namespace TivraModule
