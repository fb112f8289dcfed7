/*
 * Turns configuration text into typed values and renders the fetch state as log text. Each typed
 * reading takes the same path: answer from the cached member when its flag is set, otherwise trim
 * and parse the text, store value and flag together, and log through InternalLog when the parse
 * fails. Parsers and date text use fixed character rules and formats, so the device's locale plays
 * no part. Instants count milliseconds from 1970 and are negative before it.
 */
#include "backend/remoteconfig/ConfigValue.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include "backend/remoteconfig/InternalLog.h"
#include "engine/core/Clock.h"

namespace Backend {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The result is a view into the caller's characters, so it must not outlive them. Text made only
// of blanks comes back empty, which each parser below refuses.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only text is folded, so word must be given in lower case: "TRUE" matches "true", but a word
// written "True" would match nothing.
bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (Lower(text[i]) != word[i]) return false;
    return true;
}

// Blanks only, a lone sign or a number past 64 bits give none: "9223372036854775808" is refused,
// while the same digits after "-" are accepted.
std::optional<std::int64_t> ParseLong(std::string_view text) {
    text = Trimmed(text);
    bool negative = false;
    // The sign is taken off by hand because std::from_chars accepts no leading "+"; a "-" is put
    // back before the conversion.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (!IsDigit(c)) return std::nullopt;
    // Parsed with its sign so the most negative value still fits.
    std::string signedDigits = (negative ? "-" : "") + std::string(text);
    std::int64_t value = 0;
    auto [end, error] =
        std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    if (error != std::errc() || end != signedDigits.data() + signedDigits.size()) return std::nullopt;
    return value;
}

// Sign, digits with "," groups, an optional "." fraction and exponent; finite results only.
std::optional<double> ParseInvariantDouble(std::string_view text) {
    text = Trimmed(text);
    // Collects the text in the form std::from_chars reads, without a leading "+" or group commas:
    // "+1,234.5E+2" becomes "1234.5e+2" and reads as 123450.
    std::string plain;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') plain += '-';
        ++i;
    }
    bool digits = false;
    // Commas after the first digit are dropped without checking group sizes, so "1,2,34" reads as
    // 1234. After the "." a comma ends the scan and fails the text at the length check below.
    for (; i < text.size() && (IsDigit(text[i]) || text[i] == ','); ++i) {
        if (text[i] == ',') {
            if (!digits) return std::nullopt;  // a group separator needs a digit before it
            continue;
        }
        digits = true;
        plain += text[i];
    }
    if (i < text.size() && text[i] == '.') {
        plain += '.';
        for (++i; i < text.size() && IsDigit(text[i]); ++i) {
            digits = true;
            plain += text[i];
        }
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, "." and "-" do not.
    if (!digits) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        // The exponent keeps its "+", which std::from_chars does accept in this place.
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        bool exponent = false;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            exponent = true;
            plain += text[i];
        }
        if (!exponent) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    double value = 0.0;
    auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // A result too large for a double, such as "1e999", is reported through error and refused.
    if (error != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> ParseBool(std::string_view text) {
    text = Trimmed(text);
    if (EqualsIgnoringCase(text, "true")) return true;
    if (EqualsIgnoringCase(text, "false")) return false;
    return std::nullopt;
}

}  // namespace

const char* ValueSourceName(ValueSource source) {
    switch (source) {
        case ValueSource::DefaultValue:
            return "DefaultValue";
        case ValueSource::RemoteValue:
            return "RemoteValue";
        case ValueSource::StaticValue:
            return "StaticValue";
    }
    // Reached only by a number cast to the enum that matches no enumerator; the two functions
    // below end the same way, with the name of their enum's zero value.
    return "DefaultValue";
}

const char* LastFetchStatusName(LastFetchStatus status) {
    switch (status) {
        case LastFetchStatus::Failure:
            return "Failure";
        case LastFetchStatus::Pending:
            return "Pending";
        case LastFetchStatus::Success:
            return "Success";
    }
    return "Failure";
}

const char* FetchFailureReasonName(FetchFailureReason reason) {
    switch (reason) {
        case FetchFailureReason::Invalid:
            return "Invalid";
        case FetchFailureReason::Error:
            return "Error";
        case FetchFailureReason::Throttled:
            return "Throttled";
    }
    return "Invalid";
}

RemoteConfigTime MinimumDate() {
    using namespace std::chrono;
    // About 62 trillion milliseconds before 1970. A 64-bit count of nanoseconds would reach back
    // only some 292 years.
    return RemoteConfigTime(sys_days(year(1) / January / 1).time_since_epoch());
}

std::string InvariantDateText(RemoteConfigTime time) {
    using namespace std::chrono;
    // Rounds down, not toward zero, so the time left within the day is not negative even before
    // 1970: one millisecond before the epoch gives 12/31/1969 23:59:59.
    sys_days day = floor<days>(time);
    year_month_day date(day);
    hh_mm_ss<milliseconds> clock(time - day);
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()), static_cast<int>(date.year()),
                       clock.hours().count(), clock.minutes().count(), clock.seconds().count());
}

RemoteConfigTime UtcNowForRemoteConfig() {
    return std::chrono::time_point_cast<std::chrono::milliseconds>(engine::Clock::UtcNow());
}

// The flag is set only after a good parse, which tells a cached 0 from a failed one. The message
// is built inside the failure branch, so good readings don't pay for it. DoubleValue and BoolValue
// follow the same steps with their own pair of members.
std::int64_t ConfigValue::LongValue() {
    if (isParsedLongValue) return longValue;
    std::optional<std::int64_t> parsed = StringValue ? ParseLong(*StringValue) : std::nullopt;
    longValue = parsed.value_or(0);
    isParsedLongValue = parsed.has_value();
    if (!parsed)
        InternalLog::Assert(false, ToString() + " Failed to parse " + StringValue.value_or("") + " as long");
    return longValue;
}

double ConfigValue::DoubleValue() {
    if (isParsedDoubleValue) return doubleValue;
    std::optional<double> parsed = StringValue ? ParseInvariantDouble(*StringValue) : std::nullopt;
    doubleValue = parsed.value_or(0.0);
    isParsedDoubleValue = parsed.has_value();
    if (!parsed)
        InternalLog::Assert(false,
                            ToString() + " Failed to parse " + StringValue.value_or("") + " as double");
    return doubleValue;
}

bool ConfigValue::BoolValue() {
    if (isParsedBoolValue) return boolValue;
    std::optional<bool> parsed = StringValue ? ParseBool(*StringValue) : std::nullopt;
    boolValue = parsed.value_or(false);
    isParsedBoolValue = parsed.has_value();
    if (!parsed)
        InternalLog::Assert(false, ToString() + " Failed to parse " + StringValue.value_or("") + " as bool");
    return boolValue;
}

std::string ConfigValue::ToString() const {
    return "ConfigValue[" + StringValue.value_or("") + "-" + ValueSourceName(Source) + "]";
}

std::string ConfigInfo::ToString() const {
    return "ConfigInfo[FetchTime:" + InvariantDateText(FetchTime) +
           "-LastFetchFailureReason:" + FetchFailureReasonName(LastFetchFailureReason) +
           "-LastFetchStatus:" + LastFetchStatusName(LastFetchStatus) +
           "-ThrottledEndTime:" + InvariantDateText(ThrottledEndTime) + "]";
}

}  // namespace Backend
