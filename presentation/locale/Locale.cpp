/*
 * Answers keys with text in one language, chosen once from the device and kept with the string
 * table in a single process-wide state. Every public read goes through EnsureStarted, whose first
 * run loads the common table and then the game table. Each load takes the header row as keys,
 * looks for the row that begins with the current language's name and adds its cells to the shared
 * map. LocaleString needs no table of its own: it holds its texts itself and asks Locale only
 * which language applies. Nothing here takes a lock.
 */
#include "presentation/locale/Locale.h"

#include <memory>
#include <sstream>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/SystemLanguage.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"
#include "foundation/storage/CsvFile.h"

namespace TivraModule {

namespace {

struct LocaleState {
    bool started = false;
    LocaleType current = LocaleType::MAX_LOCALE;
    std::unique_ptr<std::map<std::string, std::string>> stringTable;
};

// The state is allocated once and never freed, so it can still be used while other static objects
// are being destroyed. The first call also registers the test reset, so a run that never touches
// Locale registers nothing.
LocaleState& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraModule::Locale", &Locale::ResetForTests);
    static auto* state = new LocaleState();
    return *state;
}

// The first use makes the table and loads both files, once.
void EnsureStarted() {
    LocaleState& s = S();
    if (s.started) return;
    // Set before the loads, because LoadStringTable calls EnsureStarted again, both directly and
    // through name(). Set after them, the two functions would call each other without end.
    s.started = true;
    s.current = LocaleType::MAX_LOCALE;
    s.stringTable = std::make_unique<std::map<std::string, std::string>>();
    // The order decides which text wins: a key found in both files keeps the one from the common
    // table.
    Locale::LoadStringTable(Locale::CommonTableName);
    Locale::LoadStringTable(Locale::GameTableName);
}

}  // namespace

// LoadStringTable compares these names with the first cell of each row, so changing one here makes
// that language's rows unfindable. LocaleString::Set spells the same names out separately.
const char* LocaleTypeName(LocaleType type) {
    switch (type) {
        case LocaleType::EN:
            return "EN";
        case LocaleType::SE:
            return "SE";
        case LocaleType::DK:
            return "DK";
        case LocaleType::NO:
            return "NO";
        case LocaleType::DE:
            return "DE";
        case LocaleType::MAX_LOCALE:
            break;
    }
    return "MAX_LOCALE";
}

LocaleType Locale::current() {
    EnsureStarted();
    LocaleState& s = S();
    // The choice is made only while the value is still MAX_LOCALE. It is usually triggered by
    // name() inside the first table load, and a later change of the device language is not
    // noticed.
    if (s.current == LocaleType::MAX_LOCALE) {
        switch (engine::DeviceLocale::systemLanguage()) {
            case engine::SystemLanguage::Danish:
                s.current = LocaleType::DK;
                break;
            case engine::SystemLanguage::Norwegian:
                s.current = LocaleType::NO;
                break;
            case engine::SystemLanguage::German:
                s.current = LocaleType::DE;
                break;
            case engine::SystemLanguage::Swedish:
                s.current = LocaleType::SE;
                break;
            default:
                s.current = LocaleType::EN;
                break;
        }
    }
    return s.current;
}

std::string Locale::name() {
    return LocaleTypeName(current());
}

std::string Locale::GetString(const std::optional<std::string>& key) {
    EnsureStarted();
    LocaleState& s = S();
    if (!s.stringTable) {
        engine::Console::LogError("StringTable is null");
        return "<StringTable not found>";
    }
    // No key at all gives an empty string, while an unknown key gives itself. A key whose cell is
    // empty counts as found, so its answer is the empty text and not the key.
    if (!key) return {};
    auto it = s.stringTable->find(*key);
    return it != s.stringTable->end() ? it->second : *key;
}

// On first use the two standard tables are loaded before resName, so their texts win over those of
// the requested table. Loading the same asset twice adds nothing new and logs an error for each
// key it repeats.
bool Locale::LoadStringTable(const std::string& resName) {
    EnsureStarted();
    LocaleState& s = S();
    std::shared_ptr<engine::TextAsset> asset;
    if (engine::Resources::FindFile(typeid(engine::TextAsset), resName))
        asset = engine::Resources::Load<engine::TextAsset>(resName);
    if (!asset) {
        engine::Console::LogWarning("stringTable [" + resName + "] not found");
        return false;
    }
    if (!s.stringTable) s.stringTable = std::make_unique<std::map<std::string, std::string>>();

    std::istringstream stream(asset->text());
    Core::CsvFileReader reader(stream);
    Core::CsvRow row;
    std::vector<std::string> keys;
    // The first row holds the keys, one per column. When it can't be read, keys stays empty, the
    // search below is skipped and the load ends with the missing-row warning.
    if (reader.ReadRow(row)) keys.assign(row.begin(), row.end());
    const std::string language = name();
    bool found = false;
    while (!keys.empty() && reader.ReadRow(row)) {
        // The match is exact and the first one wins. Leaving the loop here keeps the matching
        // cells in row for the code below.
        if (!row.empty() && row[0] == language) {
            found = true;
            break;
        }
    }
    if (!found) {
        engine::Console::LogWarning("stringTable [" + resName + "] has no row for " + language);
        // Still true, since the result tells whether the asset was found, not whether it held any
        // text for this language.
        return true;
    }

    // Cells past the header have no key: only the header's columns are read.
    const std::size_t count = std::min(row.size(), keys.size());
    // Column 0 holds the language name, so texts start at 1. With the header "id,A,B" and the row
    // "SE,x,y", count is 3 and the table gains A = x and B = y.
    for (std::size_t i = 1; i < count; ++i) {
        if (!s.stringTable->emplace(keys[i], row[i]).second) {
            engine::Console::LogError("stringTable [" + resName + "] repeats the key " + keys[i] +
                                      ": the first text is kept");
        }
    }
    // A short row is reported by its first key without text: with the header "id,A,B" and the row
    // "SE,x", row.size() is 2 and keys[2] is B. The texts before it have already been added.
    if (row.size() < keys.size()) {
        engine::Console::LogError("Miss match Locale String Table : " + keys[row.size()]);
    } else if (row.size() > keys.size()) {
        engine::Console::LogError(
            "Miss match Locale String Table : " + std::to_string(row.size() - keys.size()) +
            " text(s) past the last key of stringTable [" + resName + "]");
    }
    return true;
}

// The fields are cleared together: with started left true, EnsureStarted would not load the two
// files again.
void Locale::ResetForTests() {
    LocaleState& s = S();
    s.started = false;
    s.current = LocaleType::MAX_LOCALE;
    s.stringTable.reset();
}

// An empty field is returned as it is, without falling back to English. The first call may load
// the string tables, because Locale::current() starts them.
std::string LocaleString::ToString() const {
    switch (Locale::current()) {
        case LocaleType::SE:
            return SE;
        case LocaleType::DK:
            return DK;
        case LocaleType::NO:
            return NO;
        case LocaleType::DE:
            return DE;
        case LocaleType::EN:
        case LocaleType::MAX_LOCALE:
            break;
    }
    return EN;
}

void LocaleString::Set(std::string_view locale, std::string value) {
    std::string* field = locale == "EN"   ? &EN
                         : locale == "SE" ? &SE
                         : locale == "DK" ? &DK
                         : locale == "NO" ? &NO
                         : locale == "DE" ? &DE
                                          : nullptr;
    if (field == nullptr) {
        engine::Console::LogError("LocaleString.Set: no language named '" + std::string(locale) + "'");
        return;
    }
    *field = std::move(value);
}

void LocaleString::SetAll(const std::string& value) {
    EN = SE = DK = NO = DE = value;
}

}  // namespace TivraModule
