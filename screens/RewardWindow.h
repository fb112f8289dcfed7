#pragma once
// The seven-day attendance window as the preferences keep it: "REWARD_START" (when it
// began), "REWARD_TIME" (the last collection) and "REWARD_0".."REWARD_6", dates written and
// read in the invariant "MM/dd/yyyy HH:mm:ss" form of the local clock. Shared by the pages
// that open the attendance popup, the popup itself and the reminders.
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/time/DateTime.h"

namespace Screens {

struct RewardWindow {
    static constexpr const char* StartKey = "REWARD_START";
    static constexpr const char* TimeKey = "REWARD_TIME";
    static constexpr const char* DayKeyPrefix = "REWARD_";
    static constexpr const char* None = "NONE";
    static constexpr const char* Collected = "REWARD";
    static constexpr const char* Missed = "FAIL";
    static constexpr const char* Pattern = "MM/dd/yyyy HH:mm:ss";
    static constexpr std::int32_t Days = 7;

    // The coins of a day of the window: 50 x (day + 1) for days 0 to 6, otherwise 0. Inline,
    // so the reminders read the table without linking the popup.
    static constexpr std::int32_t RewardCoin(std::int32_t day) {
        return day < 0 || day >= Days ? 0 : 50 * (day + 1);
    }

    static std::string Format(const TivraModule::DateTime& time);
    // Throws FormatException for a text not in the pattern (also "NONE").
    static TivraModule::DateTime Parse(const std::string& text);
    // Full 24-hour periods from `from` to `to`, rounded down (so negative before `from`).
    static std::int64_t WholeDays(const TivraModule::DateTime& from, const TivraModule::DateTime& to);
    // Whole days from "REWARD_START" to now; none before the window began. A start that
    // does not parse throws FormatException.
    static std::optional<std::int64_t> DaysSinceStart();
    // "REWARD_" followed by the day.
    static std::string DayKey(std::int64_t day);
    // Stores now under "REWARD_START" and saves when it is still absent; true when stored.
    static bool StartIfAbsent();
};

}  // namespace Screens
