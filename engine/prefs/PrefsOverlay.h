#pragma once
// The committed values of a store plus the changes made since its last save; both stores
// read through it so unsaved writes are visible at once.
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "engine/prefs/IPrefsStore.h"

namespace engine {

using PrefsValue = std::variant<int, float, std::string>;

class PrefsOverlay {
  public:
    // A pending change: a value to write, or nullopt for a deletion.
    using Changes = std::map<std::string, std::optional<PrefsValue>, std::less<>>;

    // The value a read sees, or null when the key is absent (or deleted but not yet saved).
    const PrefsValue* Find(const std::string& key) const;
    PrefsKind KindOf(const std::string& key) const;
    int GetInt(const std::string& key, int def) const;
    float GetFloat(const std::string& key, float def) const;
    std::string GetString(const std::string& key, const std::string& def) const;

    void Set(const std::string& key, PrefsValue value);
    void Delete(const std::string& key);
    void DeleteAll();

    bool HasPending() const { return clearAll_ || !pending_.empty(); }
    // True when the committed values are to be dropped before the pending changes apply.
    bool ClearsAll() const { return clearAll_; }
    const Changes& Pending() const { return pending_; }

    // The pending changes become the committed state (after the store wrote them).
    void Commit();
    void DiscardPending();
    // Seeds the committed state (a store loading its file).
    void SetCommitted(std::string key, PrefsValue value);

  private:
    std::map<std::string, PrefsValue, std::less<>> committed_;
    Changes pending_;
    bool clearAll_ = false;
};

}  // namespace engine
