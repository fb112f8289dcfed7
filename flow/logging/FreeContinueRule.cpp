/*
 * Decides whether a player gets the free continue, from the version first installed and a stored
 * flag. Both the install version and the threshold go through VersionDigits and Make4Digits before
 * they are compared. A flag of 0 means the continue is still open, and SetFreeContinueUser(false)
 * closes it.
 */
#include "flow/logging/FreeContinueRule.h"

#include <limits>

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "platform/profile/Profile.h"

namespace Flow {

// Joins the digits and drops the dots: "1.20.3" becomes 1203. Text without digits, or with another
// character as in "1.2b", gives no value.
std::optional<std::int32_t> FreeContinueRule::VersionDigits(const std::string& version) {
    std::int64_t value = 0;
    bool anyDigit = false;
    for (char c : version) {
        if (c == '.') continue;
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
        anyDigit = true;
    }
    if (!anyDigit) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool FreeContinueRule::IsFreeContinueUser() {
    return TivraModule::GuardRun(TivraModule::GuardStyle::Game, "isFreeContinueUser", false, [&] {
        const std::string version = TivraPlatform::Profile::InstallVersion();
        const std::optional<std::int32_t> installed = VersionDigits(version);
        if (!installed) {
            // Unsettled for such versions: no free continue on a guess.
            TivraModule::Debugger::Warning("UIUX.isFreeContinueUser install version is not a number: " +
                                           version);
            return false;
        }
        const std::int32_t threshold = UIUX::Make4Digits(VersionDigits(ThresholdVersion).value_or(0));
        return UIUX::Make4Digits(*installed) >= threshold && engine::PlayerPrefs::GetInt(Key, 0) == 0;
    });
}

void FreeContinueRule::SetFreeContinueUser(bool value) {
    TivraModule::GuardRun(TivraModule::GuardStyle::Game, "isFreeContinueUser", [&] {
        // Passing true writes nothing, so it does not reopen a continue already closed.
        if (!value) engine::PlayerPrefs::SetInt(Key, 1);
    });
}

}  // namespace Flow
