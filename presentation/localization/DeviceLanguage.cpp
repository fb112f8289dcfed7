/*
 * Converts between a device language and its text form, reading names as well as numbers.
 */
#include "presentation/localization/DeviceLanguage.h"

#include <charconv>

namespace TivraModule {

std::string DeviceLanguageName(DeviceLanguage language) {
    return std::string(engine::SystemLanguageName(language));
}

// The name is tried before the number. Examples: " 10 " and "+10" both give English, while "44",
// "-1", "1x" and a lone "+" give Unknown.
DeviceLanguage ParseDeviceLanguage(std::string_view text) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
    };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    if (auto named = engine::SystemLanguageFromName(text)) return *named;
    std::string_view digits = text;
    // The sign is taken off by hand because std::from_chars does not accept a leading '+'. text
    // keeps it for the negation below.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty()) return DeviceLanguage::Unknown;
    for (char c : digits)
        if (c < '0' || c > '9') return DeviceLanguage::Unknown;
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number too large for 64 bits ends here as Unknown and never reaches the range check.
    if (error != std::errc() || end != digits.data() + digits.size()) return DeviceLanguage::Unknown;
    if (text.front() == '-') value = -value;
    if (value < 0 || value >= engine::kSystemLanguageCount) return DeviceLanguage::Unknown;
    return static_cast<DeviceLanguage>(value);
}

}  // namespace TivraModule
