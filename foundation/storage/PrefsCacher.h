#pragma once
// A process-wide read cache in front of the preference store, and key-bound wrappers over
// it, for values read often: after the first read of a key, reads come from memory. Writes
// through the cache reach the store at once; writes made to the store by other means are
// not seen by a cached key until Clear.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "foundation/time/DateTime.h"

namespace TivraModule::Utility {

class PrefsCacher {
  public:
    // The cached value; else the store's value (defaultValue when absent), cached even when
    // it is only the default, so later defaults do not change the answer.
    static std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0);
    // The store first, then the cache: a store that fails leaves the cache as it was.
    static std::int32_t SetInt(const std::string& key, std::int32_t value);
    static float GetFloat(const std::string& key, float defaultValue = 0);
    static std::int32_t SetFloat(const std::string& key, float value);
    // An absent key with no default answers (and caches) no text.
    static std::optional<std::string> GetString(
        const std::string& key, const std::optional<std::string>& defaultValue = std::nullopt);
    static std::int32_t SetString(const std::string& key, const std::string& value);
    // Empties the three maps; the store is not touched.
    static std::int32_t Clear();

  private:
    static std::unordered_map<std::string, std::int32_t>& CachedInts();
    static std::unordered_map<std::string, float>& CachedFloats();
    static std::unordered_map<std::string, std::optional<std::string>>& CachedStrings();
};

class CachedIntPrefs {
  public:
    explicit CachedIntPrefs(std::string key) : key_(std::move(key)) {}
    const std::string& Key() const { return key_; }
    std::int32_t Get(std::int32_t defaultValue = 0) const { return PrefsCacher::GetInt(key_, defaultValue); }
    std::int32_t Set(std::int32_t value) { return PrefsCacher::SetInt(key_, value); }

  private:
    std::string key_;
};

class CachedFloatPrefs {
  public:
    explicit CachedFloatPrefs(std::string key) : key_(std::move(key)) {}
    const std::string& Key() const { return key_; }
    float Get(float defaultValue = 0) const { return PrefsCacher::GetFloat(key_, defaultValue); }
    std::int32_t Set(float value) { return PrefsCacher::SetFloat(key_, value); }

  private:
    std::string key_;
};

class CachedStringPrefs {
  public:
    explicit CachedStringPrefs(std::string key) : key_(std::move(key)) {}
    const std::string& Key() const { return key_; }
    std::optional<std::string> Get(const std::optional<std::string>& defaultValue = std::nullopt) const {
        return PrefsCacher::GetString(key_, defaultValue);
    }
    std::int32_t Set(const std::string& value) { return PrefsCacher::SetString(key_, value); }

  private:
    std::string key_;
};

// The date as "MM/dd/yyyy HH:mm:ss" text in the string cache and the store.
class CachedDateTimePrefs {
  public:
    CachedDateTimePrefs(std::string key, DateTime defaultValue)
        : key_(std::move(key)), defaultValue_(defaultValue) {}
    const std::string& Key() const { return key_; }
    // An absent key caches the empty text; unreadable text answers the default.
    DateTime Get() const;
    std::int32_t Set(const DateTime& date);
    std::int32_t SetNow();

  private:
    std::string key_;
    DateTime defaultValue_;
};

}  // namespace TivraModule::Utility
