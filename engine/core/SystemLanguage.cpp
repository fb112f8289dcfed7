/*
 * Works out the device language and converts between language values and names.
 * DeviceLocale::systemLanguage returns the override if there is one, and otherwise hands the first
 * non-empty locale variable to SystemLanguageFromLocale. That function cuts the string into a
 * language code and a territory, treats Chinese by territory and looks the other codes up in a
 * table. The environment is read anew on each call, as no result is cached.
 */
#include "engine/core/SystemLanguage.h"

#include <array>
#include <cstdlib>
#include <string>

namespace engine {

namespace {

// Indexed by the numeric value of SystemLanguage, so the order must match the enum: "Afrikaans" is
// 0 and "Arabic" is 1. A name put in the wrong place shifts those after it in both directions of
// the conversion. "Unknown" must stay last because SystemLanguageName falls back to the final
// element.
constexpr std::array<std::string_view, kSystemLanguageCount> kNames = {"Afrikaans",
                                                                       "Arabic",
                                                                       "Basque",
                                                                       "Belarusian",
                                                                       "Bulgarian",
                                                                       "Catalan",
                                                                       "Chinese",
                                                                       "Czech",
                                                                       "Danish",
                                                                       "Dutch",
                                                                       "English",
                                                                       "Estonian",
                                                                       "Faroese",
                                                                       "Finnish",
                                                                       "French",
                                                                       "German",
                                                                       "Greek",
                                                                       "Hebrew",
                                                                       "Hungarian",
                                                                       "Icelandic",
                                                                       "Indonesian",
                                                                       "Italian",
                                                                       "Japanese",
                                                                       "Korean",
                                                                       "Latvian",
                                                                       "Lithuanian",
                                                                       "Norwegian",
                                                                       "Polish",
                                                                       "Portuguese",
                                                                       "Romanian",
                                                                       "Russian",
                                                                       "SerboCroatian",
                                                                       "Slovak",
                                                                       "Slovenian",
                                                                       "Spanish",
                                                                       "Swedish",
                                                                       "Thai",
                                                                       "Turkish",
                                                                       "Ukrainian",
                                                                       "Vietnamese",
                                                                       "ChineseSimplified",
                                                                       "ChineseTraditional",
                                                                       "Hindi",
                                                                       "Unknown"};

// Codes must be written in lower case, since they are compared with lowered text. Several codes
// may share a language, as "he" and "iw" do for Hebrew. "zh" has no entry because its result
// depends on the territory.
struct CodeEntry {
    std::string_view code;
    SystemLanguage language;
};

// ISO 639-1 codes (and the few 639-2 ones locales use) of the table's languages.
constexpr CodeEntry kCodes[] = {
    {"af", SystemLanguage::Afrikaans},     {"ar", SystemLanguage::Arabic},
    {"eu", SystemLanguage::Basque},        {"be", SystemLanguage::Belarusian},
    {"bg", SystemLanguage::Bulgarian},     {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech},         {"da", SystemLanguage::Danish},
    {"nl", SystemLanguage::Dutch},         {"en", SystemLanguage::English},
    {"et", SystemLanguage::Estonian},      {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish},       {"fr", SystemLanguage::French},
    {"de", SystemLanguage::German},        {"el", SystemLanguage::Greek},
    {"he", SystemLanguage::Hebrew},        {"iw", SystemLanguage::Hebrew},
    {"hu", SystemLanguage::Hungarian},     {"is", SystemLanguage::Icelandic},
    {"id", SystemLanguage::Indonesian},    {"in", SystemLanguage::Indonesian},
    {"it", SystemLanguage::Italian},       {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},        {"lv", SystemLanguage::Latvian},
    {"lt", SystemLanguage::Lithuanian},    {"nb", SystemLanguage::Norwegian},
    {"nn", SystemLanguage::Norwegian},     {"no", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},        {"pt", SystemLanguage::Portuguese},
    {"ro", SystemLanguage::Romanian},      {"ru", SystemLanguage::Russian},
    {"sr", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian},
    {"bs", SystemLanguage::SerboCroatian}, {"sh", SystemLanguage::SerboCroatian},
    {"sk", SystemLanguage::Slovak},        {"sl", SystemLanguage::Slovenian},
    {"es", SystemLanguage::Spanish},       {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai},          {"tr", SystemLanguage::Turkish},
    {"uk", SystemLanguage::Ukrainian},     {"vi", SystemLanguage::Vietnamese},
    {"hi", SystemLanguage::Hindi},
};

// Empty means that the environment decides. The function-local static makes it ready for callers
// that run during static initialization.
std::optional<SystemLanguage>& Override() {
    static std::optional<SystemLanguage> language;
    return language;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

std::string_view SystemLanguageName(SystemLanguage language) {
    auto index = static_cast<std::int32_t>(language);
    // Values outside the enum's range, for instance from a cast integer, give "Unknown" and do not
    // index past the table.
    if (index < 0 || index >= kSystemLanguageCount) return kNames.back();
    return kNames[static_cast<std::size_t>(index)];
}

// The match is exact and case-sensitive: "French" is found, "french" gives nullopt. The text
// "Unknown" is a valid name and returns a value, so it differs from a failed lookup.
std::optional<SystemLanguage> SystemLanguageFromName(std::string_view name) {
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (kNames[i] == name) return static_cast<SystemLanguage>(i);
    return std::nullopt;
}

// Traced for "pt_BR.UTF-8": the base is "pt_BR", the code "pt" and the territory "br", and the
// table gives Portuguese.
SystemLanguage SystemLanguageFromLocale(std::string_view locale) {
    // language[_territory][.codeset][@modifier]
    std::string_view base = locale.substr(0, locale.find_first_of(".@"));
    // Must come after the codeset is cut off, so that "C.UTF-8" is recognised as "C". These
    // locales name no language, and English stands in for them.
    if (base.empty() || base == "C" || base == "POSIX") return SystemLanguage::English;
    // Accepts both separators, so "en_US" and "en-US" give the same result.
    std::size_t sep = base.find_first_of("_-");
    std::string code = Lower(base.substr(0, sep));
    std::string territory = sep == std::string_view::npos ? std::string() : Lower(base.substr(sep + 1));
    if (code == "zh") {
        // "zh_CN" and "zh_SG" give the simplified form, "zh_TW" and "zh_HK" the traditional one. A
        // bare "zh" or another territory, such as "zh_MO", stays plain Chinese.
        if (territory == "cn" || territory == "sg") return SystemLanguage::ChineseSimplified;
        if (territory == "tw" || territory == "hk") return SystemLanguage::ChineseTraditional;
        return SystemLanguage::Chinese;
    }
    // The territory plays no part from here on: "en_GB" and "en_US" are both English. The whole
    // code must match, so "fil" does not pass for "fi".
    for (const CodeEntry& entry : kCodes)
        if (entry.code == code) return entry.language;
    // A locale that names a language outside the table ends here, whereas an absent locale gives
    // English.
    return SystemLanguage::Unknown;
}

SystemLanguage DeviceLocale::systemLanguage() {
    if (Override()) return *Override();
    // The order follows the POSIX precedence for messages, with LC_ALL before the others.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // An empty variable counts as unset: with LC_ALL empty and LANG "fr_FR.UTF-8" the result
        // is French. The first non-empty one is final, so LC_ALL "xx" gives Unknown even when LANG
        // is "de_DE".
        if (value != nullptr && *value != '\0') return SystemLanguageFromLocale(value);
    }
    return SystemLanguage::English;
}

// Passing nullopt removes the override, and the next query reads the environment again.
void DeviceLocale::SetSystemLanguageOverride(std::optional<SystemLanguage> language) {
    Override() = language;
}

}  // namespace engine
