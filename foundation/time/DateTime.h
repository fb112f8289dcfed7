#pragma once
// Calendar date-times and durations counted in 100-ns ticks, as the system stores and
// compares them. A DateTime carries no zone: Now() is the device's local wall time, UtcNow()
// universal time, both read from engine::Clock. Stored texts use fixed patterns with literal
// "/" and ":" so a change of region never makes them unreadable.
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Clock.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {

enum class DayOfWeek : std::int32_t { Sunday = 0, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday };

// A text that does not have the expected date-time form.
class FormatException : public TivraException {
  public:
    explicit FormatException(std::string message) : TivraException(std::move(message)) {}
};

class TimeSpan {
  public:
    static constexpr std::int64_t TicksPerMillisecond = 10'000;
    static constexpr std::int64_t TicksPerSecond = 10'000'000;
    static constexpr std::int64_t TicksPerMinute = 60 * TicksPerSecond;
    static constexpr std::int64_t TicksPerHour = 60 * TicksPerMinute;
    static constexpr std::int64_t TicksPerDay = 24 * TicksPerHour;

    constexpr TimeSpan() = default;
    constexpr explicit TimeSpan(std::int64_t ticks) : ticks_(ticks) {}
    // Throws OverflowException when the total does not fit.
    TimeSpan(std::int64_t days, std::int64_t hours, std::int64_t minutes, std::int64_t seconds,
             std::int64_t milliseconds = 0);

    // Rounded to the nearest tick; OverflowException outside the tick range or for NaN.
    static TimeSpan FromDays(double value);
    static TimeSpan FromHours(double value);
    static TimeSpan FromMinutes(double value);
    static TimeSpan FromSeconds(double value);
    static TimeSpan FromMilliseconds(double value);

    constexpr std::int64_t Ticks() const { return ticks_; }
    // Components carry the span's sign: hours -23..23, minutes and seconds -59..59.
    std::int32_t Days() const { return static_cast<std::int32_t>(ticks_ / TicksPerDay); }
    std::int32_t Hours() const { return static_cast<std::int32_t>((ticks_ / TicksPerHour) % 24); }
    std::int32_t Minutes() const { return static_cast<std::int32_t>((ticks_ / TicksPerMinute) % 60); }
    std::int32_t Seconds() const { return static_cast<std::int32_t>((ticks_ / TicksPerSecond) % 60); }
    std::int32_t Milliseconds() const {
        return static_cast<std::int32_t>((ticks_ / TicksPerMillisecond) % 1000);
    }
    double TotalDays() const { return static_cast<double>(ticks_) / TicksPerDay; }
    double TotalHours() const { return static_cast<double>(ticks_) / TicksPerHour; }
    double TotalMinutes() const { return static_cast<double>(ticks_) / TicksPerMinute; }
    double TotalSeconds() const { return static_cast<double>(ticks_) / TicksPerSecond; }
    double TotalMilliseconds() const { return static_cast<double>(ticks_) / TicksPerMillisecond; }

    // Absolute value; OverflowException for the most negative span.
    TimeSpan Duration() const;

    // Overflow throws OverflowException.
    friend TimeSpan operator+(TimeSpan a, TimeSpan b);
    friend TimeSpan operator-(TimeSpan a, TimeSpan b);
    friend TimeSpan operator-(TimeSpan a);
    friend constexpr auto operator<=>(TimeSpan a, TimeSpan b) = default;

  private:
    std::int64_t ticks_ = 0;
};

class DateTime {
  public:
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
    // Days from 0001-01-01 to 1970-01-01.
    static constexpr std::int64_t UnixEpochDays = 719'162;

    // The zero date-time: 1 January of year 1, 00:00:00.
    constexpr DateTime() = default;
    // ArgumentOutOfRangeException outside 0..MaxTicks.
    explicit DateTime(std::int64_t ticks);
    // ArgumentOutOfRangeException for a date or time that does not exist.
    DateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0);

    // The device's local wall time and universal time, from engine::Clock.
    static DateTime Now();
    static DateTime UtcNow();
    // The instant's universal calendar time.
    static DateTime FromUtcTime(engine::UtcTime time);

    std::int64_t Ticks() const { return ticks_; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>((ticks_ / TimeSpan::TicksPerHour) % 24); }
    int Minute() const { return static_cast<int>((ticks_ / TimeSpan::TicksPerMinute) % 60); }
    int Second() const { return static_cast<int>((ticks_ / TimeSpan::TicksPerSecond) % 60); }
    int Millisecond() const { return static_cast<int>((ticks_ / TimeSpan::TicksPerMillisecond) % 1000); }
    TivraModule::DayOfWeek DayOfWeek() const;
    // Midnight of the same day.
    DateTime Date() const { return DateTime(ticks_ - ticks_ % TimeSpan::TicksPerDay); }
    TimeSpan TimeOfDay() const { return TimeSpan(ticks_ % TimeSpan::TicksPerDay); }

    // Results outside the calendar throw ArgumentOutOfRangeException.
    DateTime AddTicks(std::int64_t ticks) const;
    DateTime Add(TimeSpan span) const { return AddTicks(span.Ticks()); }
    DateTime AddDays(double days) const;
    DateTime AddSeconds(double seconds) const;

    friend DateTime operator+(DateTime d, TimeSpan s) { return d.Add(s); }
    friend DateTime operator-(DateTime d, TimeSpan s);
    friend TimeSpan operator-(DateTime a, DateTime b) { return TimeSpan(a.ticks_ - b.ticks_); }
    friend constexpr auto operator<=>(DateTime a, DateTime b) = default;

    // Pattern letters: yyyy, MM, dd, HH, mm, ss, fff; every other character is literal
    // (so "/" and ":" are always those characters).
    std::string ToString(std::string_view pattern) const;
    // Exact reading of a pattern: every field with exactly its digit count, every literal
    // matched, nothing left over, and the date must exist. Nothing when it does not match.
    static std::optional<DateTime> TryParseExact(std::string_view text, std::string_view pattern);
    // The same, throwing FormatException.
    static DateTime ParseExact(std::string_view text, std::string_view pattern);

  private:
    std::int64_t ticks_ = 0;
};

}  // namespace TivraModule
