/*
 * Works out which characters separate decimals and thousands in numbers shown to people, then
 * formats numbers with them. A separator set by a test is consulted first; otherwise LC_ALL,
 * LC_NUMERIC and LANG are tried in that order and reduced to a lowercase language and region for
 * the tables. The grouping separator is chosen from the decimal one, so the two differ whenever
 * both come from the same source.
 */
#include "engine/core/Culture.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace engine {

namespace {

// Hands out a reference, so the setter writes the same object the getters read. An empty optional
// leaves the decision to the environment.
std::optional<char>& Override() {
    static std::optional<char> separator;
    return separator;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Languages that write decimals with a comma, and regions of those languages that write a point.
constexpr std::array<std::string_view, 47> kCommaLanguages = {
    "af", "az", "be", "bg", "bs", "ca", "cs", "da", "de", "el", "es", "et", "eu", "fi", "fo", "fr",
    "gl", "hr", "hu", "hy", "id", "is", "it", "ka", "kk", "ky", "lt", "lv", "mk", "mn", "nb", "nl",
    "nn", "no", "pl", "pt", "ro", "ru", "sk", "sl", "sq", "sr", "sv", "tr", "uk", "uz", "vi"};
// Compared with the whole language_region name, not the language alone: "de_ch" is found here,
// while "de" or "de_at" goes on to the comma list.
constexpr std::array<std::string_view, 10> kPointRegions = {"de_ch", "de_li", "es_mx", "es_us", "es_pr",
                                                            "es_do", "es_gt", "es_hn", "es_ni", "es_pa"};

// Decimal-comma languages that group thousands with a no-break space rather than a point.
constexpr std::array<std::string_view, 14> kSpaceGroupLanguages = {"be", "bg", "cs", "et", "fi", "fr", "kk",
                                                                   "lt", "lv", "nb", "nn", "no", "pl", "ru"};
constexpr std::array<std::string_view, 4> kMoreSpaceGroupLanguages = {"sk", "sv", "uk", "hu"};

std::string LocaleLanguage(std::string_view localeName) {
    std::string name = Lower(localeName);
    name = name.substr(0, name.find_first_of(".@"));
    std::replace(name.begin(), name.end(), '-', '_');
    return name.substr(0, name.find('_'));
}

}  // namespace

std::string Culture::GroupSeparatorOf(std::string_view localeName) {
    // This also covers the point regions: "de_CH" has a decimal point, so it groups with a comma
    // although "de" is a comma language.
    if (DecimalSeparatorOf(localeName) != ',') return ",";
    const std::string language = LocaleLanguage(localeName);
    auto in = [&](const auto& list) { return std::find(list.begin(), list.end(), language) != list.end(); };
    if (in(kSpaceGroupLanguages) || in(kMoreSpaceGroupLanguages)) return "\u00A0";
    return ".";
}

std::string Culture::GroupDigits(std::int64_t value) {
    // The magnitude in unsigned arithmetic, so the smallest value has one too.
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    const std::string separator = GroupSeparator();
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits left are a multiple of three: "1234567" gets one at
        // i = 1 (6 left) and i = 4 (3 left). The i > 0 test keeps "123" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string Culture::GroupSeparator() {
    if (Override()) return *Override() == ',' ? "." : ",";
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first variable that is set and not empty decides, even if it is "C"; later ones are
        // not asked.
        if (value != nullptr && *value != '\0') return GroupSeparatorOf(value);
    }
    return ",";
}

char Culture::DecimalSeparatorOf(std::string_view localeName) {
    std::string name = Lower(localeName);
    // "de_DE.UTF-8@euro" → "de_de"; "de-DE" counts as "de_de".
    name = name.substr(0, name.find_first_of(".@"));
    std::replace(name.begin(), name.end(), '-', '_');
    if (name.empty() || name == "c" || name == "posix") return '.';
    const std::string language = name.substr(0, name.find('_'));
    auto in = [](const auto& list, std::string_view key) {
        return std::find(list.begin(), list.end(), key) != list.end();
    };
    // Must come before the language test, or "es_mx" would match "es" and get a comma.
    if (in(kPointRegions, name)) return '.';
    if (in(kCommaLanguages, language)) return ',';
    return '.';
}

char Culture::DecimalSeparator() {
    if (Override()) return *Override();
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return DecimalSeparatorOf(value);
    }
    return '.';
}

std::string Culture::FormatDecimal(double value) {
    std::string text = fmt::format("{}", value);
    const char separator = DecimalSeparator();
    if (separator != '.') std::replace(text.begin(), text.end(), '.', separator);
    return text;
}

void Culture::SetDecimalSeparatorForTests(std::optional<char> separator) {
    Override() = separator;
}

}  // namespace engine
