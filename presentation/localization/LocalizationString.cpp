/*
 * Reads string-table JSON into rows, spreads each row over the languages named by the header row,
 * and answers lookups by language and key. Loading has two stages: ParseStringInfos checks the
 * whole text before anything is stored, then StoreRows adds the texts one at a time. A parse
 * failure therefore leaves the table untouched, while a failure in the second stage keeps what was
 * already stored. Loads add to the same table until ClearStringInfos empties it.
 */
#include "presentation/localization/LocalizationString.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/core/Console.h"
#include "engine/core/DataFailure.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {

namespace {

// Null stays distinct from an empty string: both are stored, and TryGetString hands back either
// one as found.
std::optional<std::string> OptionalText(const nlohmann::json& value, const char* what) {
    if (value.is_null()) return std::nullopt;
    if (!value.is_string()) throw TivraException(fmt::format("a string-table {} is not a string", what));
    return value.get<std::string>();
}

}  // namespace

std::vector<LocalizationStringInfo> ParseStringInfos(std::string_view jsonText) {
    auto json = nlohmann::json::parse(jsonText);  // throws on malformed text, under the caller's guard
    if (!json.is_array()) throw TivraException("a string-table file is not a JSON array of rows");
    std::vector<LocalizationStringInfo> rows;
    rows.reserve(json.size());
    for (const auto& row : json) {
        if (!row.is_object()) throw TivraException("a string-table row is not an object");
        LocalizationStringInfo info;
        // A missing or null key leaves the row without a key, and missing or null values leave it
        // without texts; neither is an error. Other fields are ignored.
        if (auto key = row.find("key"); key != row.end()) info.key = OptionalText(*key, "key");
        if (auto values = row.find("values"); values != row.end() && !values->is_null()) {
            if (!values->is_array()) throw TivraException("a string-table row's values are not an array");
            for (const auto& value : *values) info.values.push_back(OptionalText(value, "value"));
        }
        rows.push_back(std::move(info));
    }
    return rows;
}

std::optional<std::string> LocalizationString::GetString(
    DeviceLanguage language, const std::string& key, const std::optional<std::string>& defaultValue) const {
    // A null or empty text counts as untranslated and falls through to English. If French holds ""
    // for PLAY and English holds "Play", a French lookup gives "Play".
    if (auto it = strings.find(LocalizationStringKey(language, key));
        it != strings.end() && it->second && !it->second->empty())
        return it->second;
    // Returned even when null or empty, so the default is used only when English has no entry for
    // the key at all.
    if (auto it = strings.find(LocalizationStringKey(DeviceLanguage::English, key)); it != strings.end())
        return it->second;
    Debugger::Error("LocalizationString Not Found: " + key);
    return defaultValue;
}

// True means that an entry exists, not that it has text: message may still come back null. On
// false, message is cleared rather than left with its old value.
bool LocalizationString::TryGetString(DeviceLanguage language, const std::string& key,
                                      std::optional<std::string>& message) const {
    if (auto it = strings.find(LocalizationStringKey(language, key)); it != strings.end()) {
        message = it->second;
        return true;
    }
    message.reset();
    return false;
}

std::int32_t LocalizationString::LoadStringInfosFromJson(std::string_view jsonText) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        auto rows = ParseStringInfos(jsonText);
        // LoadStringInfos guards its own failures and its result is not used here, so only a parse
        // failure makes this method answer Fail.
        LoadStringInfos(rows);
        return TivraConstants::Success;
    };
}

std::int32_t LocalizationString::LoadStringInfos(const std::vector<LocalizationStringInfo>& stringInfos,
                                                 std::string_view file) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        // The inner catch adds the line naming the file, then rethrows so that the guard still
        // reports the failure and sets the result.
        try {
            StoreRows(stringInfos);
        } catch (const std::exception& e) {
            if (!file.empty())
                engine::Console::LogDataFailure(fmt::format(
                    "Localization: the string table '{}' stopped loading part-way: {}", file, e.what()));
            throw;  // the guard's warning and Fail, as for any rows
        }
        return TivraConstants::Success;
    };
}

std::int32_t LocalizationString::LoadStringTableFile(std::string_view jsonText, const std::string& file) {
    return TIVRA_GUARD(Utility, TivraConstants::Fail) {
        std::vector<LocalizationStringInfo> rows;
        try {
            rows = ParseStringInfos(jsonText);
        } catch (const std::exception& e) {
            engine::Console::LogDataFailure(
                fmt::format("Localization: the string table '{}' could not be read: {}", file,
                            engine::ParseFailureReason(e)));
            throw;  // the guard's warning and Fail, as for any string-table text
        }
        // A storing failure is logged inside this call and does not come back as an exception, so
        // one fault gives one data-failure line.
        LoadStringInfos(rows, file);
        return TivraConstants::Success;
    };
}

// Matches each value to a language by position. With the header "English", "French", the row PLAY
// with "Play", "Jouer" stores [English, PLAY] and [French, PLAY]. The columns belong to this call
// alone, so every file needs its own header before its text rows.
void LocalizationString::StoreRows(const std::vector<LocalizationStringInfo>& stringInfos) {
    std::vector<DeviceLanguage> columns;
    for (const auto& row : stringInfos) {
        if (row.key && *row.key == LanguageKey) {
            // A null name still takes a place as Unknown, so the columns after it keep their
            // positions.
            for (const auto& value : row.values)
                columns.push_back(value ? ParseDeviceLanguage(*value) : DeviceLanguage::Unknown);
            continue;
        }
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            // Tested per value, so a row with three texts under two columns stores the first two
            // before it throws. A row with fewer texts than columns is accepted, and the rest get
            // no entry.
            if (i >= columns.size())
                throw TivraException(
                    fmt::format("Index was out of range: row '{}' has a text in column {} of a header "
                                "with {} columns",
                                row.key.value_or(""), i, columns.size()));
            LocalizationStringKey key(columns[i], row.key);
            if (strings.count(key) != 0) {
                // Built only for its text and not thrown, so the row's other columns and the
                // following rows still load.
                TivraException duplicate("An item with the same key has already been added. Key: " +
                                         key.ToString());
                Debugger::Error(
                    fmt::format("exception: stringKey: '{}', {}, ", key.ToString(), duplicate.FullText()));
                continue;
            }
            strings.emplace(std::move(key), row.values[i]);
        }
    }
}

std::int32_t LocalizationString::ClearStringInfos() {
    strings.clear();
    return TivraConstants::Success;
}

}  // namespace TivraModule
