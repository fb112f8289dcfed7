/*
 * Pulls a number out of free text, such as the main version from the operating-system text. A scan
 * finds the first run of digits and hands it to a strict parse, which gives none rather than a
 * partial value.
 */
#include "tools/help/HelpUtility.h"

#include <charconv>
#include <exception>

#include "engine/core/ApplicationInfo.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Tools::HelpBase {

namespace {

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

}  // namespace

std::optional<std::int32_t> Utility::GetAndroidMainVersion() {
    try {
        return FirstNumber(engine::ApplicationInfo::operatingSystem());
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogError(failure);
        return std::nullopt;
    }
}

std::optional<std::int32_t> Utility::FirstNumber(std::string_view text) {
    // By hand: the text comes from outside, and a plain scan has no backtracking to fear.
    std::size_t start = 0;
    while (start < text.size() && !IsDigit(text[start])) ++start;
    std::size_t end = start;
    while (end < text.size() && IsDigit(text[end])) ++end;
    // "Android OS 13 / API-33" gives 13; text without digits leaves an empty run, which the parse
    // refuses.
    return TryParseInt(text.substr(start, end - start));
}

std::optional<std::int32_t> Utility::TryParseInt(std::string_view text) {
    std::int32_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars accepts no leading plus, so one is skipped here.
    if (first != last && *first == '+') ++first;
    auto [at, error] = std::from_chars(first, last, value);
    if (first == last || error != std::errc() || at != last) return std::nullopt;
    return value;
}

}  // namespace Tools::HelpBase
