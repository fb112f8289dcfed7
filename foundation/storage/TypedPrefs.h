#pragma once
// Key-bound typed access to the preference store, so a module declares its saved values
// once. The wrappers keep no copy of the value: two bound to one key share it. None of
// them asks the store to save; writes are visible at once and persist at the store's
// next save.
#include <cstdint>
#include <string>

#include "foundation/time/DateTime.h"

namespace TivraModule::Core {

class IntPrefs {
  public:
    explicit IntPrefs(std::string key) : key_(std::move(key)) {}
    const std::string& Key() const { return key_; }
    std::int32_t Get(std::int32_t defaultValue = 0) const;
    std::int32_t Set(std::int32_t value);

  private:
    std::string key_;
};

class FloatPrefs {
  public:
    explicit FloatPrefs(std::string key) : key_(std::move(key)) {}
    const std::string& Key() const { return key_; }
    float Get(float defaultValue = 0) const;
    std::int32_t Set(float value);

  private:
    std::string key_;
};

class StringPrefs {
  public:
    explicit StringPrefs(std::string key) : key_(std::move(key)) {}
    const std::string& Key() const { return key_; }
    std::string Get(const std::string& defaultValue = "") const;
    std::int32_t Set(const std::string& value);

  private:
    std::string key_;
};

// Stored as "MM/dd/yyyy HH:mm:ss" (18 December 2026, 21:28:45 is 12/18/2026 21:28:45),
// whole seconds only; the separators are fixed, so a change of region keeps it readable.
class DateTimePrefs {
  public:
    static constexpr const char* Pattern = "MM/dd/yyyy HH:mm:ss";

    DateTimePrefs(std::string key, DateTime defaultValue)
        : key_(std::move(key)), defaultValue_(defaultValue) {}
    const std::string& Key() const { return key_; }
    DateTime DefaultValue() const { return defaultValue_; }
    // The stored date-time; the bound default when absent or unreadable (nothing logged).
    DateTime Get() const;
    std::int32_t Set(const DateTime& date);
    // The device's local current time.
    std::int32_t SetNow();

  private:
    std::string key_;
    DateTime defaultValue_;
};

}  // namespace TivraModule::Core
