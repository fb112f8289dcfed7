#include "engine/prefs/PrefsOverlay.h"

#include <utility>

namespace engine {

const PrefsValue* PrefsOverlay::Find(const std::string& key) const {
    if (auto it = pending_.find(key); it != pending_.end()) return it->second ? &*it->second : nullptr;
    if (clearAll_) return nullptr;
    auto it = committed_.find(key);
    return it != committed_.end() ? &it->second : nullptr;
}

int PrefsOverlay::GetInt(const std::string& key, int def) const {
    const PrefsValue* value = Find(key);
    const int* v = value != nullptr ? std::get_if<int>(value) : nullptr;
    return v != nullptr ? *v : def;
}

float PrefsOverlay::GetFloat(const std::string& key, float def) const {
    const PrefsValue* value = Find(key);
    const float* v = value != nullptr ? std::get_if<float>(value) : nullptr;
    return v != nullptr ? *v : def;
}

std::string PrefsOverlay::GetString(const std::string& key, const std::string& def) const {
    const PrefsValue* value = Find(key);
    const std::string* v = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return v != nullptr ? *v : def;
}

void PrefsOverlay::Set(const std::string& key, PrefsValue value) {
    pending_[key] = std::move(value);
}

void PrefsOverlay::Delete(const std::string& key) {
    // Once everything is cleared, a deletion has nothing left to remove.
    if (clearAll_) {
        pending_.erase(key);
    } else {
        pending_[key] = std::nullopt;
    }
}

void PrefsOverlay::DeleteAll() {
    pending_.clear();
    clearAll_ = true;
}

void PrefsOverlay::Commit() {
    if (clearAll_) committed_.clear();
    for (auto& [key, change] : pending_) {
        if (change) {
            committed_.insert_or_assign(key, std::move(*change));
        } else {
            committed_.erase(key);
        }
    }
    DiscardPending();
}

void PrefsOverlay::DiscardPending() {
    pending_.clear();
    clearAll_ = false;
}

void PrefsOverlay::SetCommitted(std::string key, PrefsValue value) {
    committed_.insert_or_assign(std::move(key), std::move(value));
}

}  // namespace engine
