/*
 * Lets a preference-backed document remember which keys it wrote. The key list is loaded on first
 * use, grows in memory with each write of a new key and reaches the store only in SaveAll, next to
 * a rising version number.
 */
#include "analytics/recorder/Documents.h"

#include <algorithm>

#include "engine/prefs/PlayerPrefs.h"

namespace Analytics {

std::vector<std::string>& PrefsDocument::Keys() {
    if (!keys_) {
        keys_.emplace();
        // With nothing stored the null fallback is not an array, so the list stays empty. Entries
        // that are not texts and repeated keys are dropped.
        const nlohmann::ordered_json stored = PrefsRecorder::Get<nlohmann::ordered_json>(keysKey_, nullptr);
        if (stored.is_array())
            for (const auto& key : stored)
                if (key.is_string() && std::find(keys_->begin(), keys_->end(), key.get<std::string>()) == keys_->end())
                    keys_->push_back(key.get<std::string>());
    }
    return *keys_;
}

bool PrefsDocument::Write(const std::string& key, RecordValue value, const std::string& typeName) {
    std::vector<std::string>& keys = Keys();
    // The two bookkeeping keys stay out of the list, so GetKeys returns only the document's own
    // entries.
    if (key != keysKey_ && key != versionKey_ && std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(key);
    return PrefsRecorder::Write(key, std::move(value), typeName);
}

void PrefsDocument::SaveAll() {
    // The qualified call goes straight to the store, past this class's key tracking. A missing
    // version reads as 0, so the first save writes 1.
    PrefsRecorder::Write(versionKey_, RecordValue(Version() + 1), "Int32");
    PrefsRecorder::Write(keysKey_, RecordValue(nlohmann::ordered_json(Keys())), "List");
    engine::PlayerPrefs::Save();
}

void PrefsDocument::DeleteAll() {
    // Keys() loads the stored list before its record is deleted below, so this works on a document
    // not used yet. As the list stays in memory, a later SaveAll stores those names again.
    for (const std::string& key : Keys()) engine::PlayerPrefs::DeleteKey(key);
    engine::PlayerPrefs::DeleteKey(versionKey_);
    engine::PlayerPrefs::DeleteKey(keysKey_);
    engine::PlayerPrefs::Save();
}

void DocumentJsonSerializer::SetMember(IRecorder& document, const std::string& key,
                                       const nlohmann::ordered_json& value) {
    // Numbers, arrays, objects and null stay JSON. A MemoryRecorder still reads such a number as
    // an int or float, which is how a restored document gets its version back.
    if (value.is_string())
        document.Set<std::string>(key, value.get<std::string>());
    else if (value.is_boolean())
        document.Set<bool>(key, value.get<bool>());
    else
        document.Set<nlohmann::ordered_json>(key, value);
}

}  // namespace Analytics
