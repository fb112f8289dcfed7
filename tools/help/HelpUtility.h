#pragma once
// Small helpers of the support module: the system's main version and a checked number parse.
#include <cstdint>
#include <optional>
#include <string_view>

namespace Tools::HelpBase {

class Utility {
  public:
    // The first run of decimal digits in the engine's operating-system text, parsed; none
    // without digits or when the run does not fit.
    static std::optional<std::int32_t> GetAndroidMainVersion();
    static std::optional<std::int32_t> FirstNumber(std::string_view text);
    // The whole text as a 32-bit decimal number; none when it does not parse or overflows.
    static std::optional<std::int32_t> TryParseInt(std::string_view text);
};

}  // namespace Tools::HelpBase
