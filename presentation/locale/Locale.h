#pragma once
// The older five-language string table: on first use one language is chosen from the
// device and its row is read from the comma-separated text assets "platformCommonText"
// and "StringTable" into one table. There is no reload and no switch afterwards. Failures
// go to the engine's console; nothing here throws.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace TivraModule {

enum class LocaleType : std::int32_t { EN = 0, SE = 1, DK = 2, NO = 3, DE = 4, MAX_LOCALE = 5 };

// "EN", "SE", "DK", "NO", "DE"; "MAX_LOCALE" for the value not chosen yet.
const char* LocaleTypeName(LocaleType type);

class Locale {
  public:
    static constexpr const char* CommonTableName = "platformCommonText";
    static constexpr const char* GameTableName = "StringTable";

    // Chosen from the device's language on first read: Danish DK, Norwegian NO, German DE,
    // Swedish SE, any other EN.
    static LocaleType current();
    static std::string name();
    // The text of the current language; the key itself when it has none.
    static std::string GetString(const std::optional<std::string>& key);
    // True when the asset was found and read. Only the current language's row is loaded;
    // a key already in the table keeps its first text.
    static bool LoadStringTable(const std::string& resName);
    static void ReloadLocale() {}

    // Forgets the language and the table; the next use reads the files again (tests).
    static void ResetForTests();
};

// One text per language, answered in the current one.
struct LocaleString {
    std::string EN;
    std::string SE;
    std::string DK;
    std::string NO;
    std::string DE;

    operator std::string() const { return ToString(); }
    std::string ToString() const;
    // locale is one of the five names; another name changes nothing (console error).
    void Set(std::string_view locale, std::string value);
    void SetAll(const std::string& value);
};

}  // namespace TivraModule
