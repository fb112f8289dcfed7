#pragma once
// A key-value preference store: typed values, writes visible at once, kept only once saved.
#include <optional>
#include <string>

namespace engine {

// What a key holds. Unreadable: the store has a row for the key that it cannot read as any
// value it writes (a NULL, a value of another type than its row names).
enum class PrefsKind { Absent, Int, Float, String, Unreadable };

struct UnreadableEntry {
    std::string reason;  // what the row holds, e.g. "a text row holding NULL"
    std::string text;    // its value as text (empty for NULL)
};

class IPrefsStore {
  public:
    virtual ~IPrefsStore() = default;

    // The default works out the kind from the typed reads; stores that know it answer directly.
    virtual PrefsKind KindOf(const std::string& key);
    // The unreadable row under a key, if any; reads answer it as absent.
    virtual std::optional<UnreadableEntry> FindUnreadable(const std::string& key) {
        (void)key;
        return std::nullopt;
    }

    virtual bool HasKey(const std::string& key) = 0;
    // A key holding another type answers the default.
    virtual int GetInt(const std::string& key, int def = 0) = 0;
    virtual void SetInt(const std::string& key, int value) = 0;
    virtual float GetFloat(const std::string& key, float def = 0) = 0;
    virtual void SetFloat(const std::string& key, float value) = 0;
    virtual std::string GetString(const std::string& key, const std::string& def = "") = 0;
    virtual void SetString(const std::string& key, std::string value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Commits every pending change at once; true only when they are committed.
    virtual bool Save() = 0;
};

}  // namespace engine
