/*
 * Writes a value to the engine console, preceded by a separate prefix line when that is switched
 * on. The colour overload looks up a hex code and hands over to the string overload, which does
 * the writing through LogInternal. The prefix settings are read from the preference store on each
 * call, so a change applies from the next line.
 */
#include "foundation/diagnostics/ColoredDebug.h"

#include "engine/core/Console.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace TivraModule {

std::int32_t ColoredDebug::Log(const LogValue& value, DebugColor color) {
    // The lookup yields an optional string, so the inner call picks the other overload and does
    // not recurse.
    return GuardRun(GuardStyle::Utility, "Log", TivraConstants::Fail,
                    [&] { return Log(value, GetHtmlColorCode(color)); });
}

std::int32_t ColoredDebug::Log(const LogValue& value, const std::optional<std::string>& htmlColorCode) {
    return GuardRun(GuardStyle::Utility, "Log", TivraConstants::Fail, [&] {
        if (EnablePrefix()) LogInternal(Prefix(), htmlColorCode);
        LogInternal(value, htmlColorCode);
        return TivraConstants::Success;
    });
}

std::optional<std::string> ColoredDebug::GetHtmlColorCode(DebugColor color) {
    return GuardRun(GuardStyle::Utility, "GetHtmlColorCode", [&]() -> std::optional<std::string> {
        switch (color) {
            case DebugColor::Cyan:
                return "00FFFF";
            case DebugColor::Lime:
                return "00FF22";
            case DebugColor::Yellow:
                return "FFFF00";
            case DebugColor::White:
                return "FFFFFF";
            case DebugColor::Orange:
                return "FAD656";
            case DebugColor::Purple:
                return "C99BFF";
            case DebugColor::Red:
                return "D77265";
        }
        // Reached only by a number cast to the enum from outside 0 to 6, such as 7; the guard
        // turns the throw into an absent code.
        throw ArgumentOutOfRangeException("color");
    });
}

std::int32_t ColoredDebug::LogInternal(const LogValue& value, const std::optional<std::string>&) {
    return GuardRun(GuardStyle::Utility, "LogInternal", TivraConstants::Fail, [&] {
        engine::Console::Log(value.TextOrEmpty());
        return TivraConstants::Success;
    });
}

bool ColoredDebug::EnablePrefix() {
    // Only exactly 1 counts: a stored 2 reads as off, as does a missing key, which defaults to 0.
    return engine::PlayerPrefs::GetInt(EnablePrefixKey, 0) == 1;
}

void ColoredDebug::SetEnablePrefix(bool enable) {
    engine::PlayerPrefs::SetInt(EnablePrefixKey, enable ? 1 : 0);
}

std::string ColoredDebug::Prefix() {
    return engine::PlayerPrefs::GetString(PrefixKey, DefaultPrefix);
}

// Storing a prefix does not switch it on; EnablePrefix decides that separately.
void ColoredDebug::SetPrefix(const std::string& prefix) {
    engine::PlayerPrefs::SetString(PrefixKey, prefix);
}

}  // namespace TivraModule
