/*
 * Turns the distance between a time and now into a short English phrase, and finds the day a week
 * began. Both phrase builders walk rising bounds and stop at the first that fits, so the order of
 * the tests matters. They differ in clock: GetFriendlyRelativeTime compares with universal time,
 * while ToRelativeDate on a date-time compares with local time, so the caller must pass the
 * matching kind.
 */
#include "foundation/time/DateTimeHelper.h"

#include <cmath>
#include <limits>

#include "foundation/diagnostics/OperationGuard.h"

namespace Korvane {

using TivraModule::DateTime;
using TivraModule::TimeSpan;

namespace {

std::string Whole(double value) {
    // Already whole; written without a fraction.
    return std::to_string(static_cast<long long>(value));
}

}  // namespace

std::string DateTimeHelper::GetFriendlyRelativeTime(const DateTime& dateTime) {
    return TIVRA_GUARD_ZERO(ProfiledPlatform) {
        const DateTime now = DateTime::UtcNow();
        if (dateTime == now) return std::string("Right Now!");
        const bool future = now < dateTime;
        // Duration drops the sign, so the direction is kept in future and the bounds below serve
        // both ways.
        const TimeSpan diff = (now - dateTime).Duration();
        const double s = diff.TotalSeconds();
        // These are components, not totals. Each is used only in a range where the larger units
        // are zero: 130 seconds ago has a minutes part of 2 and gives "2 Minutes Ago".
        const std::string seconds = std::to_string(diff.Seconds());
        const std::string minutes = std::to_string(diff.Minutes());
        const std::string hours = std::to_string(diff.Hours());
        const std::string days = std::to_string(diff.Days());
        if (s < 60) {
            if (future)
                return "in " + (diff.Seconds() == 1 ? std::string("one second") : seconds + " seconds");
            return diff.Seconds() == 1 ? std::string("One Second Ago") : seconds + " Seconds Ago";
        }
        if (s < 120) return std::string(future ? "In A Minute" : "A Minute Ago");
        // The bounds are in seconds: 2700 is 45 minutes, so a time 50 minutes ahead already reads
        // "In An Hour".
        if (s < 2700) return future ? "In " + minutes + " Minutes" : minutes + " Minutes Ago";
        if (s < 5400) return std::string(future ? "In An Hour" : "An Hour Ago");
        if (s < 86400) return future ? "In " + hours + " Hours" : hours + " Hours Ago";
        if (s < 172800) return std::string(future ? "Tomorrow" : "Yesterday");
        if (s < 2592000) return future ? "In " + days + " Days" : days + " Days Ago";
        if (s < 31104000) {
            // A month counts as 30 days. This range ends at 360 days, so the number stays between
            // 1 and 11.
            const int months = diff.Days() / 30;
            if (future)
                return "In " + (months < 2 ? std::string("One Month") : std::to_string(months) + " Months");
            return months < 2 ? std::string("One Month Ago") : std::to_string(months) + " Months Ago";
        }
        const int years = diff.Days() / 365;
        // The range starts at 360 days, so the division can give 0; testing for less than 2 makes
        // both 0 and 1 read as one year.
        if (future) return "In " + (years < 2 ? std::string("One Year") : std::to_string(years) + " Years");
        return years < 2 ? std::string("One Year Ago") : std::to_string(years) + " Years Ago";
    };
}

std::string DateTimeHelper::ToRelativeDate(const DateTime& input) {
    return TIVRA_GUARD_ZERO(ProfiledPlatform) {
        // Now minus input makes past times positive, the sign the span overload expects.
        return ToRelativeDate(DateTime::Now() - input);
    };
}

// A positive span lies in the past and gets no suffix; a negative one does, so -30 minutes gives
// "30 Min from Now". The bounds are in minutes.
std::string DateTimeHelper::ToRelativeDate(const TimeSpan& oSpan) {
    return TIVRA_GUARD_ZERO(ProfiledPlatform) {
        double m = oSpan.TotalMinutes();
        std::string suffix;
        if (m < 0) {
            suffix = " from Now";
            // Single precision on purpose: a value just below a bound can come out equal to it.
            m = static_cast<double>(std::fabs(static_cast<float>(m)));
        }
        // Taken from the span itself, so the single-precision step above affects the choice of
        // branch but not these figures.
        const double hours = std::fabs(oSpan.TotalHours());
        const double days = std::fabs(oSpan.TotalDays());
        std::string text;
        // nearbyint rounds halves to the even neighbour in the default rounding mode.
        if (m < 0.75) {
            text = "Seconds";
        } else if (m < 1.5) {
            text = "1 Min";
        } else if (m < 45) {
            // Halves go to the even number: 2.5 minutes gives "2 Min" and 3.5 gives "4 Min".
            text = Whole(std::nearbyint(m)) + " Min";
        } else if (m < 90) {
            text = "1 Hr";
        } else if (m < 1440) {
            text = Whole(std::nearbyint(hours)) + " Hrs";
        } else if (m < 2880) {
            text = "1 Day";
        } else if (m < 43200) {
            // Days, months and years round down, unlike minutes and hours: 2.9 days gives "2
            // Days", while 100 minutes gives "2 Hrs".
            text = Whole(std::floor(days)) + " Days";
        } else if (m < 86400) {
            text = "a Month";
        } else if (m < 525600) {
            text = Whole(std::floor(days / 30)) + " Months";
        } else if (m < 1051200) {
            text = "a Year";
        } else if (m < std::numeric_limits<double>::max()) {
            text = Whole(std::floor(days / 365)) + " Years";
        }
        return text + suffix;
    };
}

DateTime DateTimeHelper::StartOfWeek(const DateTime& dt, TivraModule::DayOfWeek startOfWeek) {
    return TIVRA_GUARD_ZERO(ProfiledPlatform) {
        int d = static_cast<int>(dt.DayOfWeek()) - static_cast<int>(startOfWeek);
        // Wraps to the previous week when the day comes before the chosen start: Sunday (0) with a
        // Monday (1) start gives -1, then 6 days back. The result stays within 0..6, so the start
        // day itself maps to its own midnight.
        if (d < 0) d += 7;
        return dt.Date().AddDays(-d);
    };
}

}  // namespace Korvane
