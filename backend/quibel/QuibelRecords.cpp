/*
 * Converts the service's dates between text and their separate parts, and plugs that into the JSON
 * library. Reading is strict: the text must have the one fixed length and layout and name a real
 * calendar date and time. ToString writes the same layout, so a date with a four-digit year that
 * was written here can be read back.
 */
#include "backend/quibel/QuibelRecords.h"

#include <fmt/format.h>

namespace TivraPlatform::Quibel {
namespace {

// The digits at [at, at + count); none when any is not a digit.
std::optional<std::int32_t> Digits(std::string_view text, std::size_t at, std::size_t count) {
    // Does no bounds check, so the caller must have checked the length. Up to nine digits fit the
    // 32-bit result; the longest field read here has seven.
    std::int32_t value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// 2024 and 2000 are leap years, 1900 is not.
bool IsLeapYear(std::int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already be known to lie in 1 to 12, as it indexes the table.
std::int32_t DaysIn(std::int32_t year, std::int32_t month) {
    static constexpr std::int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

}  // namespace

// Zero padding keeps each field at its fixed width. With seven decimals one tick is 100
// nanoseconds: 12 ticks are written as ".0000012".
std::string QuibelDate::ToString() const {
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:07}Z", year, month, day, hour, minute, second,
                       ticks);
}

std::optional<QuibelDate> QuibelDate::Parse(std::string_view text) {
    // yyyy-MM-ddTHH:mm:ss.fffffffZ
    if (text.size() != 28) return std::nullopt;
    // The seven separators and their positions; the other 21 characters must be digits. The length
    // check above makes all these positions valid.
    const std::pair<std::size_t, char> marks[] = {{4, '-'},  {7, '-'},  {10, 'T'}, {13, ':'},
                                                  {16, ':'}, {19, '.'}, {27, 'Z'}};
    for (const auto& [at, mark] : marks)
        if (text[at] != mark) return std::nullopt;
    auto year = Digits(text, 0, 4);
    auto month = Digits(text, 5, 2);
    auto day = Digits(text, 8, 2);
    auto hour = Digits(text, 11, 2);
    auto minute = Digits(text, 14, 2);
    auto second = Digits(text, 17, 2);
    auto ticks = Digits(text, 20, 7);
    if (!year || !month || !day || !hour || !minute || !second || !ticks) return std::nullopt;
    // The order matters: the month's range is tested before DaysIn uses it. February 29 passes for
    // 2024 and fails for 2023, and a leap second of 60 is refused.
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > DaysIn(*year, *month) || *hour > 23 ||
        *minute > 59 || *second > 59)
        return std::nullopt;
    return QuibelDate{*year, *month, *day, *hour, *minute, *second, *ticks};
}

void to_json(nlohmann::ordered_json& json, const QuibelDate& value) {
    json = value.ToString();
}

void from_json(const nlohmann::ordered_json& json, QuibelDate& value) {
    std::optional<QuibelDate> read =
        json.is_string() ? QuibelDate::Parse(json.get_ref<const std::string&>()) : std::nullopt;
    // Throws the library's own error type, which CallRestApi catches as a standard exception: one
    // bad date costs the whole record. The target keeps its old value.
    if (!read)
        throw nlohmann::ordered_json::type_error::create(
            302, "a date must be a text of the form yyyy-MM-ddTHH:mm:ss.fffffffZ", &json);
    value = *read;
}

}  // namespace TivraPlatform::Quibel
