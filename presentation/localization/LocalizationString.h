#pragma once
// The string table: texts by (language, key), filled from string-table files (a JSON
// array of {"key", "values"} rows whose "Language" row names the file's columns). Texts
// are stored as read; the line-break markers are the manager's business.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "presentation/localization/LocalizationStringKey.h"

namespace TivraModule {

struct LocalizationStringInfo {
    std::optional<std::string> key;
    std::vector<std::optional<std::string>> values;
};

class LocalizationString {
  public:
    static constexpr const char* LanguageKey = "Language";

    // The language's non-empty text, else the English text whatever it is, else the default
    // (with a "LocalizationString Not Found: " error line).
    std::optional<std::string> GetString(DeviceLanguage language, const std::string& key,
                                         const std::optional<std::string>& defaultValue) const;
    bool TryGetString(DeviceLanguage language, const std::string& key,
                      std::optional<std::string>& message) const;

    // Success whenever the text parses as rows, also when the rows stopped loading early.
    std::int32_t LoadStringInfosFromJson(std::string_view jsonText);
    // A text row before the header, or with more values than columns, ends the load (Fail);
    // what was stored before it stays. A duplicate key keeps the first text.
    // With a file named, a fault is also a data-failure line naming the file and why.
    std::int32_t LoadStringInfos(const std::vector<LocalizationStringInfo>& stringInfos,
                                 std::string_view file = {});
    // One packaged string-table file, as LoadStringInfosFromJson (the same guard warnings and
    // answers), and a file that does not parse or stops loading early is also a data-failure
    // line naming the file and why.
    std::int32_t LoadStringTableFile(std::string_view jsonText, const std::string& file);
    std::int32_t ClearStringInfos();

    std::size_t Count() const { return strings.size(); }

  private:
    // Throws where a row cannot be stored; the rows before it stay.
    void StoreRows(const std::vector<LocalizationStringInfo>& stringInfos);

    std::unordered_map<LocalizationStringKey, std::optional<std::string>, LocalizationStringKeyHash> strings;
};

// Rows of one string-table file; throws when the text is not a JSON array of rows.
std::vector<LocalizationStringInfo> ParseStringInfos(std::string_view jsonText);

}  // namespace TivraModule
