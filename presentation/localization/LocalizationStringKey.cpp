/*
 * Hashes and prints string-table keys. A key without text and one with empty text print alike,
 * though they are not equal.
 */
#include "presentation/localization/LocalizationStringKey.h"

#include <fmt/format.h>

namespace TivraModule {

std::int32_t LocalizationStringKey::GetHashCode() const {
    // Unsigned arithmetic: the product wraps instead of overflowing.
    auto language = static_cast<std::uint32_t>(static_cast<std::int32_t>(language_));
    std::uint32_t text = key_ ? static_cast<std::uint32_t>(std::hash<std::string>()(*key_)) : 1u;
    // Language number 10 without a text gives 3970 xor 1, which is 3971.
    return static_cast<std::int32_t>((language * 397u) ^ text);
}

std::string LocalizationStringKey::ToString() const {
    return fmt::format("[{}, {}]", DeviceLanguageName(language_), key_ ? *key_ : std::string());
}

}  // namespace TivraModule
