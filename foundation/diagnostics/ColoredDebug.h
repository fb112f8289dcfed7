#pragma once
// Writes a value to the engine console's log output under a named colour, with an optional
// prefix line; both settings live in the preference store. The colour is looked up and
// passed along but lines are written plain.
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/diagnostics/LogValue.h"

namespace TivraModule {

enum class DebugColor : std::int32_t {
    Cyan = 0,
    Lime = 1,
    Yellow = 2,
    White = 3,
    Orange = 4,
    Purple = 5,
    Red = 6,
};

class ColoredDebug {
  public:
    static constexpr const char* EnablePrefixKey = "ColoredDebug_EnablePrefix";
    static constexpr const char* PrefixKey = "ColoredDebug_Prefix";
    static constexpr const char* DefaultPrefix = "#####################";  // 21 number signs

    // The prefix line first when enabled, then the value; a colour outside the table warns
    // about the argument "color" and the value is still written.
    static std::int32_t Log(const LogValue& value, DebugColor color);
    static std::int32_t Log(const LogValue& value, const std::optional<std::string>& htmlColorCode);
    // "00FFFF", ...; absent (after a warning) for a value outside the table.
    static std::optional<std::string> GetHtmlColorCode(DebugColor color);
    static std::int32_t LogInternal(const LogValue& value, const std::optional<std::string>& htmlColorCode);

    // On when the stored integer is 1; absent means off.
    static bool EnablePrefix();
    static void SetEnablePrefix(bool enable);
    static std::string Prefix();
    static void SetPrefix(const std::string& prefix);
};

}  // namespace TivraModule
