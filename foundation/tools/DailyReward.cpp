/*
 * Decides whether a daily reward is due and which day of the cycle it belongs to, from a stored
 * time and one flag per day in the preference store. MarkTodayReward ties the steps together: it
 * checks that a reward is due, asks for the day, then writes flag and time. The static settings
 * are read afresh on each call, so changing limit or a mode takes effect at once on the data
 * already stored.
 */
#include "foundation/tools/DailyReward.h"

#include <optional>

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/time/DateTime.h"

namespace Korvane {

using engine::PlayerPrefs;
using TivraModule::DateTime;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TimeSpan;
using TivraModule::TivraConstants;

namespace {

std::optional<DateTime> StoredTime() {
    return DateTime::TryParseExact(PlayerPrefs::GetString(DailyReward::DateTimeKey, ""),
                                   DailyReward::DatePattern);
}

}  // namespace

std::string DailyReward::DayKey(std::int32_t day) {
    return DayKeyPrefix + std::to_string(day);
}

bool DailyReward::IsRewardDay() {
    return GuardRun(GuardStyle::Utility, "IsRewardDay", [&] {
        const std::optional<DateTime> stored = StoredTime();
        if (!stored) return true;
        const DateTime now = DateTime::Now();
        // Just the calendar dates count: after a reward at 23:59 the next is due at midnight, one
        // minute later.
        if (timeType == TIME_TYPE::DAY_1) return stored->ToString("yyyy-MM-dd") != now.ToString("yyyy-MM-dd");
        // The comparison is strict, so at exactly 24 hours the reward is not yet due.
        return stored->AddDays(1) < now;
    });
}

std::int32_t DailyReward::GetRewardDay() {
    return GuardRun(GuardStyle::Utility, "GetRewardDay", TivraConstants::Fail, [&] {
        TivraModule::Debugger::Assert(IsRewardDay(), "DailyReward.GetRewardDay : IsRewardDay false");
        return isProgressive ? GetProgressiveTypeRewardDay() : GetNotProgressiveTypeRewardDay();
    });
}

std::int32_t DailyReward::GetProgressiveTypeRewardDay() {
    return GuardRun(GuardStyle::Utility, "GetProgressiveTypeRewardDay", TivraConstants::Fail, [&] {
        // An absent flag reads as 0, so this finds the lowest open day. With days 1 and 2 flagged
        // the answer is 3, however long ago the last reward was.
        for (std::int32_t day = 1; day <= limit; ++day)
            if (PlayerPrefs::GetInt(DayKey(day), 0) == 0) return day;
        if (isRepeatDailyReward) {
            // Asking for the day can thus write to the store: a full cycle is cleared here so that
            // day 1 is open when it is returned.
            ResetRewardDays();
            return 1;
        }
        return -1;
    });
}

std::int32_t DailyReward::GetNotProgressiveTypeRewardDay() {
    return GuardRun(GuardStyle::Utility, "GetNotProgressiveTypeRewardDay", TivraConstants::Fail, [&] {
        const std::optional<DateTime> stored = StoredTime();
        if (!stored) return 1;
        std::int32_t last = -1;
        for (std::int32_t day = 1; day <= limit; ++day)
            if (PlayerPrefs::GetInt(DayKey(day), 0) >= 1) last = day;
        // Integer division drops part days, so 47 hours count as 1. If day 3 is the highest
        // flagged and 2 whole days have passed, the result is day 5, and the day in between is
        // skipped.
        const std::int64_t elapsed = (DateTime::Now() - *stored).Ticks() / TimeSpan::TicksPerDay;
        const std::int64_t day = elapsed + last;
        if (day <= limit) {
            if (day < INT32_MIN) throw TivraModule::OverflowException();
            return static_cast<std::int32_t>(day);
        }
        if (isRepeatDailyReward) {
            ResetRewardDays();
            return 1;
        }
        return -1;
    });
}

bool DailyReward::HasRecivedReward(std::int32_t rewardDay) {
    return GuardRun(GuardStyle::Utility, "HasRecivedReward",
                    [&] { return PlayerPrefs::GetInt(DayKey(rewardDay), 0) > 0; });
}

std::int32_t DailyReward::MarkTodayReward() {
    return GuardRun(GuardStyle::Utility, "MarkTodayReward", TivraConstants::Fail, [&] {
        // Writing for a day that is not due would grant it twice (or under "KorvaneDailyReward-1").
        if (!IsRewardDay()) return TivraConstants::Fail;
        // Asked only once a reward is known to be due, because with isRepeatDailyReward on this
        // call can clear the flags.
        const std::int32_t day = GetRewardDay();
        // Turns away the -1 of a finished cycle before a key is built from it.
        if (day < 1 || day > limit) return TivraConstants::Fail;
        PlayerPrefs::SetInt(DayKey(day), 1);
        // This time starts the next wait, so it is written along with the flag and one Save covers
        // both.
        PlayerPrefs::SetString(DateTimeKey, DateTime::Now().ToString(DatePattern));
        PlayerPrefs::Save();
        return TivraConstants::Success;
    });
}

// Leaves the stored time alone, so a reset does not make a reward due sooner. Days above the
// current limit keep their flags.
std::int32_t DailyReward::ResetRewardDays() {
    return GuardRun(GuardStyle::Utility, "ResetRewardDays", TivraConstants::Fail, [&] {
        for (std::int32_t day = 1; day <= limit; ++day) {
            PlayerPrefs::SetInt(DayKey(day), 0);
            PlayerPrefs::Save();
        }
        return TivraConstants::Success;
    });
}

}  // namespace Korvane
