#pragma once
// The language the device reports, from the process locale (the first non-empty of LC_ALL,
// LC_MESSAGES and LANG). Numbers are stable: they are what saved choices keep.
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

enum class SystemLanguage : std::int32_t {
    Afrikaans = 0,
    Arabic = 1,
    Basque = 2,
    Belarusian = 3,
    Bulgarian = 4,
    Catalan = 5,
    Chinese = 6,
    Czech = 7,
    Danish = 8,
    Dutch = 9,
    English = 10,
    Estonian = 11,
    Faroese = 12,
    Finnish = 13,
    French = 14,
    German = 15,
    Greek = 16,
    Hebrew = 17,
    Hungarian = 18,
    Icelandic = 19,
    Indonesian = 20,
    Italian = 21,
    Japanese = 22,
    Korean = 23,
    Latvian = 24,
    Lithuanian = 25,
    Norwegian = 26,
    Polish = 27,
    Portuguese = 28,
    Romanian = 29,
    Russian = 30,
    SerboCroatian = 31,
    Slovak = 32,
    Slovenian = 33,
    Spanish = 34,
    Swedish = 35,
    Thai = 36,
    Turkish = 37,
    Ukrainian = 38,
    Vietnamese = 39,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Hindi = 42,
    Unknown = 43,
};

inline constexpr int kSystemLanguageCount = 44;

// "Unknown" for a number outside the table.
std::string_view SystemLanguageName(SystemLanguage language);
// Exact, case-sensitive name; none when no language has it.
std::optional<SystemLanguage> SystemLanguageFromName(std::string_view name);
// A locale text such as "ko_KR.UTF-8": empty, "C" and "POSIX" read as English (a desktop
// without a locale), an ISO 639 code we do not know as Unknown.
SystemLanguage SystemLanguageFromLocale(std::string_view locale);

class DeviceLocale {
  public:
    // The override when set, else the environment as it is now.
    static SystemLanguage systemLanguage();
    // Tests: a fixed answer; none goes back to the environment.
    static void SetSystemLanguageOverride(std::optional<SystemLanguage> language);
};

}  // namespace engine
