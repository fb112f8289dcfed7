/*
 * Stores typed values under text keys in two ways: in an ordered in-memory list, or in the
 * engine's preferences. The memory recorder keeps each value with its type name, so Read can
 * convert numbers and refuse mismatches. The preference recorder keeps no type, so the kind passed
 * to Read decides how the stored data is interpreted. Failures are logged and come back as an
 * empty result or false, not as an exception from the conversion.
 */
#include "analytics/recorder/Recorder.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/time/DateTimeExtension.h"

namespace Analytics {

using TivraModule::Debugger;

namespace {

// A stored number as the int or float asked for; none when it does not fit.
std::optional<RecordValue> ToNumber(double number, bool wantInt) {
    // NaN and infinity are refused for floats too, including those parsed from texts such as
    // "inf".
    if (!std::isfinite(number)) return std::nullopt;
    if (!wantInt) return RecordValue(static_cast<float>(number));
    // Round half to even, as the standard conversion does.
    const double rounded = std::nearbyint(number);
    // The range is tested after rounding, because casting an out-of-range double to an int is
    // undefined. 2147483647.4 rounds down and fits; 2147483647.5 rounds to 2147483648 and is
    // refused.
    if (rounded < std::numeric_limits<std::int32_t>::min() || rounded > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return RecordValue(static_cast<std::int32_t>(rounded));
}

// Gives a numeric view of whatever was stored; dates, and JSON other than numbers, have none.
std::optional<double> NumberOf(const RecordValue& value) {
    if (const auto* i = std::get_if<std::int32_t>(&value)) return *i;
    if (const auto* f = std::get_if<float>(&value)) return *f;
    if (const auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
    if (const auto* j = std::get_if<nlohmann::ordered_json>(&value))
        if (j->is_number()) return j->get<double>();
    if (const auto* t = std::get_if<std::string>(&value)) {
        double parsed = 0;
        const char* end = t->data() + t->size();
        auto [ptr, ec] = std::from_chars(t->data(), end, parsed);
        // The whole text must be consumed: "1e3" gives 1000, while "12px" stops early and gives
        // nothing. from_chars ignores the locale, so the decimal sign is always a point.
        if (ec == std::errc() && ptr == end && !t->empty()) return parsed;
    }
    return std::nullopt;
}

nlohmann::ordered_json ToJson(const RecordValue& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            using V = std::decay_t<decltype(v)>;
            // A date has no JSON form of its own here, so it becomes the same exact text the
            // preference recorder stores.
            if constexpr (std::is_same_v<V, TivraModule::DateTime>)
                return TivraModule::Utility::DateTimeExtension::ToExactString(v);
            else
                return nlohmann::ordered_json(v);
        },
        value);
}

}  // namespace

// --- memory ---

bool MemoryRecorder::HasKey(const std::string& key) {
    for (const auto& [k, e] : records_)
        if (k == key) return true;
    return false;
}

void MemoryRecorder::DeleteKey(const std::string& key) {
    // The remaining records keep their order; a deleted key written again goes to the end.
    std::erase_if(records_, [&](const auto& record) { return record.first == key; });
}

void MemoryRecorder::DeleteAll() {
    records_.clear();
}

std::vector<std::string> MemoryRecorder::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(records_.size());
    for (const auto& [k, e] : records_) keys.push_back(k);
    return keys;
}

// A missing key returns nothing without a log entry; only a value that is present but unusable is
// reported through ReadFailed.
std::optional<RecordValue> MemoryRecorder::Read(const std::string& key, Kind kind, const std::string& typeName) {
    const Entry* entry = nullptr;
    for (const auto& [k, e] : records_)
        if (k == key) entry = &e;
    if (entry == nullptr) return std::nullopt;
    // Numeric requests accept any stored kind that NumberOf understands. A stored text "3.7" read
    // as an int becomes 3.7, then 4; true becomes 1.
    if (kind == Kind::Int || kind == Kind::Float) {
        std::optional<double> number = NumberOf(entry->value);
        std::optional<RecordValue> converted = number ? ToNumber(*number, kind == Kind::Int) : std::nullopt;
        if (!converted) ReadFailed(key, typeName, "cannot convert " + entry->typeName + " to " + typeName);
        return converted;
    }
    // A request for plain JSON takes every kind, which lets DocumentJsonSerializer::Serialize read
    // each key without knowing its type.
    if (kind == Kind::Json && typeName == engine::TypeName<nlohmann::ordered_json>()) return ToJson(entry->value);
    // Kind's values must follow the order of RecordValue's alternatives, since the index is
    // compared directly. All JSON-backed types share one alternative, so their type names must
    // match as well.
    if (entry->value.index() != static_cast<std::size_t>(kind) || (kind == Kind::Json && entry->typeName != typeName)) {
        ReadFailed(key, typeName, "the value is a " + entry->typeName);
        return std::nullopt;
    }
    return entry->value;
}

bool MemoryRecorder::Write(const std::string& key, RecordValue value, const std::string& typeName) {
    // Overwriting keeps the key's position and replaces the type name too, so a key may change
    // type. This search also keeps keys unique, which Read and HasKey rely on.
    for (auto& [k, e] : records_)
        if (k == key) {
            e = Entry{std::move(value), typeName};
            return true;
        }
    records_.emplace_back(key, Entry{std::move(value), typeName});
    return true;
}

void MemoryRecorder::ReadFailed(const std::string& key, const std::string&, const std::string& message) {
    Debugger::Verbose("MemoryRecorder.Get: Invalid Type: " + key + ", " + message);
}

void MemoryRecorder::WriteFailed(const std::string& key, const std::string& typeName, const std::string& message) {
    Debugger::Verbose("MemoryRecorder.Set: " + typeName + " under " + key + ": " + message);
}

// --- preference store ---

bool PrefsRecorder::HasKey(const std::string& key) {
    return engine::PlayerPrefs::HasKey(key);
}

void PrefsRecorder::DeleteKey(const std::string& key) {
    engine::PlayerPrefs::DeleteKey(key);
}

void PrefsRecorder::SaveAll() {
    engine::PlayerPrefs::Save();
}

void PrefsRecorder::DeleteAll() {
    // Only logs, as there is no key list to work from; PrefsDocument overrides this using the list
    // it keeps.
    TivraModule::TivraLogger::LogError(
        "PrefsRecorder.DeleteAll: the preference recorder does not know its own keys; nothing was deleted");
}

std::optional<RecordValue> PrefsRecorder::Read(const std::string& key, Kind kind, const std::string& typeName) {
    if (!engine::PlayerPrefs::HasKey(key)) return std::nullopt;
    // Malformed JSON makes parse throw; the catch turns that into a logged, empty result.
    try {
        switch (kind) {
            case Kind::Int:
                return RecordValue(static_cast<std::int32_t>(engine::PlayerPrefs::GetInt(key)));
            case Kind::Bool:
                // Only 1 counts as true, matching what Write stores; any other number reads as
                // false.
                return RecordValue(engine::PlayerPrefs::GetInt(key) == 1);
            case Kind::Float:
                return RecordValue(engine::PlayerPrefs::GetFloat(key));
            case Kind::Text:
                return RecordValue(engine::PlayerPrefs::GetString(key));
            case Kind::Date:
                return RecordValue(
                    TivraModule::Utility::DateTimeExtension::ToExactDateTime(engine::PlayerPrefs::GetString(key)));
            case Kind::Json:
                return RecordValue(nlohmann::ordered_json::parse(engine::PlayerPrefs::GetString(key)));
        }
    } catch (const std::exception& failure) {
        ReadFailed(key, typeName, failure.what());
    }
    return std::nullopt;
}

bool PrefsRecorder::Write(const std::string& key, RecordValue value, const std::string& typeName) {
    try {
        // Bools share the int slot as 1 or 0, and dates and JSON are stored as text, so Read must
        // be asked for the same kind to get the value back. The last branch takes whatever is left
        // and needs a dump() member, so a new alternative without one needs its own branch.
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, std::int32_t>)
                    engine::PlayerPrefs::SetInt(key, v);
                else if constexpr (std::is_same_v<V, bool>)
                    engine::PlayerPrefs::SetInt(key, v ? 1 : 0);
                else if constexpr (std::is_same_v<V, float>)
                    engine::PlayerPrefs::SetFloat(key, v);
                else if constexpr (std::is_same_v<V, std::string>)
                    engine::PlayerPrefs::SetString(key, v);
                else if constexpr (std::is_same_v<V, TivraModule::DateTime>)
                    engine::PlayerPrefs::SetString(key, TivraModule::Utility::DateTimeExtension::ToExactString(v));
                else
                    engine::PlayerPrefs::SetString(key, v.dump());
            },
            value);
        return true;
    } catch (const std::exception& failure) {
        // One way to get here is dump(), which throws on text that is not valid UTF-8.
        WriteFailed(key, typeName, failure.what());
        return false;
    }
}

// Called from Read's catch block; the message goes to the verbose log only, so the caller learns
// of the failure from the empty result.
void PrefsRecorder::ReadFailed(const std::string& key, const std::string& typeName, const std::string& message) {
    Debugger::Verbose("PrefsRecorder.Get<" + typeName + ">: " + key + ", " + message);
}

void PrefsRecorder::WriteFailed(const std::string& key, const std::string& typeName, const std::string& message) {
    Debugger::Verbose("PrefsRecorder.Set<" + typeName + ">: " + key + ", " + message);
}

}  // namespace Analytics
