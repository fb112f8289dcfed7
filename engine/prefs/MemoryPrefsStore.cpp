/*
 * Keeps preferences in memory by forwarding reads and writes to a PrefsOverlay, which lays pending
 * changes over committed values. Save commits the pending layer and DiscardUnsaved drops it, and
 * both then restart the count of unsaved writes.
 */
#include "engine/prefs/MemoryPrefsStore.h"

#include <utility>

#include "engine/core/Console.h"

namespace engine {

bool MemoryPrefsStore::HasKey(const std::string& key) {
    return overlay_.Find(key) != nullptr;
}

int MemoryPrefsStore::GetInt(const std::string& key, int def) {
    return overlay_.GetInt(key, def);
}

void MemoryPrefsStore::SetInt(const std::string& key, int value) {
    overlay_.Set(key, value);
    // Counts calls, not differences: setting the already saved value again leaves nothing pending
    // in the overlay but still adds one here.
    ++unsavedWrites_;
}

float MemoryPrefsStore::GetFloat(const std::string& key, float def) {
    return overlay_.GetFloat(key, def);
}

void MemoryPrefsStore::SetFloat(const std::string& key, float value) {
    overlay_.Set(key, value);
    ++unsavedWrites_;
}

std::string MemoryPrefsStore::GetString(const std::string& key, const std::string& def) {
    return overlay_.GetString(key, def);
}

void MemoryPrefsStore::SetString(const std::string& key, std::string value) {
    overlay_.Set(key, std::move(value));
    ++unsavedWrites_;
}

void MemoryPrefsStore::DeleteKey(const std::string& key) {
    overlay_.Delete(key);
    ++unsavedWrites_;
}

void MemoryPrefsStore::DeleteAll() {
    overlay_.DeleteAll();
    ++unsavedWrites_;
}

bool MemoryPrefsStore::Save() {
    ++saveCount_;
    // Leaving before the commit keeps both the pending changes and their count, so a later Save
    // can still succeed.
    if (failSaves_) {
        Console::LogError("Prefs: saving the in-memory preference store failed (scripted failure)");
        return false;
    }
    overlay_.Commit();
    unsavedWrites_ = 0;
    return true;
}

void MemoryPrefsStore::DiscardUnsaved() {
    overlay_.DiscardPending();
    unsavedWrites_ = 0;
}

}  // namespace engine
