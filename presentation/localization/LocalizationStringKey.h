#pragma once
// The string table's key: a language and a key text (which may be none). Equal by
// language and exact, case-sensitive text; written "[English, PLAY]" in log lines.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "presentation/localization/DeviceLanguage.h"

namespace TivraModule {

class LocalizationStringKey {
  public:
    LocalizationStringKey(DeviceLanguage language, std::optional<std::string> key)
        : language_(language), key_(std::move(key)) {}

    DeviceLanguage language() const { return language_; }
    const std::optional<std::string>& key() const { return key_; }

    bool Equals(const LocalizationStringKey& other) const {
        return language_ == other.language_ && key_ == other.key_;
    }
    friend bool operator==(const LocalizationStringKey& a, const LocalizationStringKey& b) {
        return a.Equals(b);
    }
    // Language number × 397 (wrapping) xor the text's hash (1 for none).
    std::int32_t GetHashCode() const;
    std::string ToString() const;

  private:
    DeviceLanguage language_;
    std::optional<std::string> key_;
};

struct LocalizationStringKeyHash {
    std::size_t operator()(const LocalizationStringKey& key) const {
        return static_cast<std::size_t>(static_cast<std::uint32_t>(key.GetHashCode()));
    }
};

}  // namespace TivraModule
