/*
 * Decides whether one more prompt is allowed today and counts it. The counting day's start date
 * and the number of prompts are kept in PlayerPrefs; CountPrompt parses the date, compares its
 * midnight with the local clock, then either starts a new day or raises the count. A date text
 * that ParseDate refuses also starts a new day, so FormatDate has to write the form ParseDate
 * reads.
 */
#include "puzzle/game/RatePrompt.h"

#include <fmt/format.h>

#include <chrono>

#include "engine/core/Clock.h"
#include "engine/prefs/PlayerPrefs.h"

namespace Puzzle::View {

namespace {

// 2024 and 2000 are leap years, 1900 is not.
bool IsLeap(std::int32_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `m` indexes the table, so it must be 1 to 12; ParseDate checks the month first.
std::int32_t DaysInMonth(std::int32_t y, std::int32_t m) {
    static constexpr std::int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && IsLeap(y)) return 29;
    return days[m - 1];
}

// The caller makes sure the range lies within the text. Signs and spaces are refused.
bool Digits(std::string_view text, std::size_t from, std::size_t count, std::int32_t& out) {
    out = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

std::int64_t LocalSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(engine::Clock::LocalNow().time_since_epoch())
        .count();
}

// Counts the date as if it were UTC, which matches LocalSeconds, where local wall-clock time is
// counted from the epoch: 1970/01/02 gives 86400.
std::int64_t MidnightSeconds(const CivilDate& date) {
    std::chrono::year_month_day ymd{std::chrono::year(date.year),
                                    std::chrono::month(static_cast<unsigned>(date.month)),
                                    std::chrono::day(static_cast<unsigned>(date.day))};
    return static_cast<std::int64_t>(std::chrono::sys_days(ymd).time_since_epoch().count()) * 86400;
}

}  // namespace

std::optional<CivilDate> RatePrompt::ParseDate(std::string_view text) {
    // The length is tested first, so the fixed positions read below exist.
    if (text.size() != 10 || text[4] != '/' || text[7] != '/') return std::nullopt;
    CivilDate date;
    if (!Digits(text, 0, 4, date.year) || !Digits(text, 5, 2, date.month) || !Digits(text, 8, 2, date.day))
        return std::nullopt;
    if (date.year < 1 || date.month < 1 || date.month > 12) return std::nullopt;
    // Refuses 2023/02/29 but accepts 2024/02/29.
    if (date.day < 1 || date.day > DaysInMonth(date.year, date.month)) return std::nullopt;
    return date;
}

std::string RatePrompt::FormatDate(const CivilDate& date) {
    return fmt::format("{:04d}/{:02d}/{:02d}", date.year, date.month, date.day);
}

CivilDate RatePrompt::Today() {
    std::chrono::sys_days days = std::chrono::floor<std::chrono::days>(engine::Clock::LocalNow());
    std::chrono::year_month_day ymd{days};
    return {static_cast<std::int32_t>(ymd.year()),
            static_cast<std::int32_t>(static_cast<unsigned>(ymd.month())),
            static_cast<std::int32_t>(static_cast<unsigned>(ymd.day()))};
}

bool RatePrompt::CountPrompt() {
    std::optional<CivilDate> start = ParseDate(engine::PlayerPrefs::GetString(RATE_TIME, NONE));
    // A whole day since the start date's midnight begins a new counting day.
    if (!start || LocalSeconds() - MidnightSeconds(*start) >= 86400) {
        engine::PlayerPrefs::SetString(RATE_TIME, FormatDate(Today()));
        // Starts at 1 because the prompt being allowed now is itself counted.
        engine::PlayerPrefs::SetInt(RATE_COUNT, 1);
        return true;
    }
    std::int32_t count = engine::PlayerPrefs::GetInt(RATE_COUNT, 0);
    // At the limit the count is no longer raised; prompts stay refused until a new counting day
    // resets it.
    if (count >= MAX_COUNT_PER_DAY) return false;
    engine::PlayerPrefs::SetInt(RATE_COUNT, count + 1);
    return true;
}

}  // namespace Puzzle::View
