#include "engine/prefs/PrefsOverlay.h"

#include <cstring>
#include <utility>

namespace engine {

const PrefsValue* PrefsOverlay::Find(const std::string& key) const {
    if (auto it = pending_.find(key); it != pending_.end()) return it->second ? &*it->second : nullptr;
    if (clearAll_) return nullptr;
    auto it = committed_.find(key);
    return it != committed_.end() ? &it->second : nullptr;
}

PrefsKind PrefsOverlay::KindOf(const std::string& key) const {
    const PrefsValue* value = Find(key);
    if (value == nullptr) return PrefsKind::Absent;
    if (std::holds_alternative<int>(*value)) return PrefsKind::Int;
    if (std::holds_alternative<float>(*value)) return PrefsKind::Float;
    return PrefsKind::String;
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

namespace {

// The same value as stored: floats by their bits, so 0 and -0 (or two NaNs) stay distinct.
bool SameStored(const PrefsValue& a, const PrefsValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* x = std::get_if<float>(&a)) {
        const float y = std::get<float>(b);
        return std::memcmp(x, &y, sizeof y) == 0;
    }
    return a == b;
}

}  // namespace

void PrefsOverlay::Set(const std::string& key, PrefsValue value) {
    // The saved value set again, with no change over it, leaves nothing to write: the next
    // save then has no transaction to run for it. Games save their whole record each turn,
    // often unchanged.
    if (!clearAll_) {
        auto change = pending_.find(key);
        if (change == pending_.end()) {
            auto saved = committed_.find(key);
            if (saved != committed_.end() && SameStored(saved->second, value)) return;
        } else {
            change->second = std::move(value);
            return;
        }
    }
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
