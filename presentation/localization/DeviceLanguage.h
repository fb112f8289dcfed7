#pragma once
// The languages a device reports (Afrikaans 0 … Hindi 42, Unknown 43, English 10): the
// chosen language is saved as this number, string tables name their columns by the names.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/SystemLanguage.h"

namespace TivraModule {

using DeviceLanguage = engine::SystemLanguage;

// "Unknown" for a number outside the table.
std::string DeviceLanguageName(DeviceLanguage language);
// A header value: a name (case-sensitive, surrounding blanks ignored) or its decimal number;
// anything else, and a number outside 0..43, is Unknown.
DeviceLanguage ParseDeviceLanguage(std::string_view text);

}  // namespace TivraModule
