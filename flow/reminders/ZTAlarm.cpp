/*
 * Schedules and cancels the local reminders, choosing between two sets by the age of the
 * attendance window. WindowDays supplies that age to both sides: below 7 days
 * RegisterDailyRewardAlarm sets one reminder, from 7 on RegisterDailyAlarm sets five. Both
 * registering operations first clear the whole alarm registry, so the two sets do not pile up. The
 * alarms are found again by key alone, so registering and cancelling must build the same keys.
 */
#include "flow/reminders/ZTAlarm.h"

#include <fmt/format.h>

#include <optional>
#include <string>

#include "engine/core/Random.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/time/DateTime.h"
#include "platform/notification/Alarm.h"
#include "screens/RewardWindow.h"

namespace Flow {
namespace {

using TivraModule::DateTime;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TimeSpan;
using TivraModule::TivraConstants;
using TivraPlatform::Alarm;

constexpr std::int32_t kWindowDays = 7;

// Whole 24-hour periods from the window's start to now; nothing before the window exists.
// A text that does not parse throws, so the calling operation fails and schedules nothing.
std::optional<std::int64_t> WindowDays() {
    return Screens::RewardWindow::DaysSinceStart();
}

std::string RewardText(std::int32_t index) {
    if (index == 0) return "Get daily reward and make more lucky7! It has just started!";
    if (index == kWindowDays - 1) return "Get daily reward and make more lucky7! It ends today!";
    // The coins are an argument the text does not show.
    return fmt::format("Get daily reward and make more lucky7! Only {1} days left!",
                       Screens::RewardWindow::RewardCoin(index), kWindowDays - index);
}

std::int32_t Register(const std::string& key, const std::string& text, const DateTime& when) {
    return Alarm::Register(key, std::string(ZTAlarm::Title), text, when, false, false, std::nullopt,
                           std::nullopt);
}

}  // namespace

std::int32_t ZTAlarm::RegisterDailyRewardAlarm() {
    return GuardRun(GuardStyle::Game, "RegisterDailyRewardAlarm", TivraConstants::Fail, [] {
        // Comes before the window test, so a call after the window still removes an old reward
        // reminder.
        Alarm::AllUnregister();
        std::optional<std::int64_t> days = WindowDays();
        if (!days || *days >= kWindowDays) return TivraConstants::Success;
        for (std::int32_t i = 0; i < kWindowDays; ++i) {
            // An absent key reads as "NONE", the same as a reward not yet collected; another
            // stored text means the day is done. The break below keeps it to one reminder, and
            // none is set when all seven are collected.
            if (engine::PlayerPrefs::GetString(RewardDayKeyPrefix + std::to_string(i), None) != None)
                continue;
            Register(DailyRewardAlarmKey, RewardText(i), DateTime::Now().AddDays(1));
            break;
        }
        return TivraConstants::Success;
    });
}

std::int32_t ZTAlarm::UnregisterDailyRewardAlarm() {
    return GuardRun(GuardStyle::Game, "UnregisterDailyRewardAlarm", TivraConstants::Fail,
                    [] { return Alarm::Unregister(DailyRewardAlarmKey); });
}

std::int32_t ZTAlarm::RegisterDailyAlarm() {
    return GuardRun(GuardStyle::Game, "RegisterDailyAlarm", TivraConstants::Fail, [] {
        if (!IsExpiredSevenDaysDailyReward()) return TivraConstants::Success;
        UnregisterDailyAlarm();
        const DateTime now = DateTime::Now();
        if (now.Hour() >= DAILY_ALARM_HOUR) return TivraConstants::Success;
        // Whole hours are added, so the minutes of the call carry over: at 10:25 the 8 hours give
        // 18:25. The test above guarantees at least one hour.
        const DateTime firstDue = now.Add(TimeSpan::FromHours(DAILY_ALARM_HOUR - now.Hour()));
        for (std::int32_t i = 0; i < DAILY_ALARM_DAYS; ++i) {
            // The bounds are tied to the four entries of DailyTexts, so a change to that array
            // needs a change here. Each day draws separately, and a text may repeat.
            const char* text = DailyTexts[static_cast<std::size_t>(engine::Random::Range(0, 4))];
            Register(DailyAlarmKey + std::to_string(i), text, firstDue.AddDays(i));
        }
        engine::PlayerPrefs::Save();
        return TivraConstants::Success;
    });
}

std::int32_t ZTAlarm::UnregisterDailyAlarm() {
    return GuardRun(GuardStyle::Game, "UnregisterDailyAlarm", TivraConstants::Fail, [] {
        // An old version kept a preference of this name.
        if (engine::PlayerPrefs::HasKey(DailyAlarmKey)) {
            engine::PlayerPrefs::DeleteKey(DailyAlarmKey);
            engine::PlayerPrefs::Save();
        }
        for (std::int32_t i = 0; i < DAILY_ALARM_DAYS; ++i)
            Alarm::Unregister(DailyAlarmKey + std::to_string(i));
        // Clears the rest of the registry too, including the reward reminder.
        Alarm::AllUnregister();
        engine::PlayerPrefs::Save();
        return TivraConstants::Success;
    });
}

bool ZTAlarm::IsExpiredSevenDaysDailyReward() {
    return GuardRun(GuardStyle::Game, "IsExpiredSevenDaysDailyReward", false, [] {
        std::optional<std::int64_t> days = WindowDays();
        // The exact opposite of the test in RegisterDailyRewardAlarm: 6 days is still inside the
        // window, 7 is past it.
        return days.has_value() && *days > kWindowDays - 1;
    });
}

}  // namespace Flow
