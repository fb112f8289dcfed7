#pragma once
// The game's local reminders through the keyed alarm registry. During the seven-day
// attendance window one reminder ("DailyRewardAlarm") names the next reward still to
// collect, due a day after it is scheduled; after the window five reminders ("DailyAlarm0"
// to "DailyAlarm4") invite the player back at 18 o'clock on five days in a row. The window
// is read from the attendance preferences; the reminder switch is for the callers to read.
#include <array>
#include <cstdint>

namespace Flow {

class ZTAlarm {
  public:
    static constexpr std::int32_t DAILY_ALARM_HOUR = 18;
    static constexpr std::int32_t DAILY_ALARM_DAYS = 5;
    static constexpr const char* Title = "Zentra";
    static constexpr const char* DailyRewardAlarmKey = "DailyRewardAlarm";
    static constexpr const char* DailyAlarmKey = "DailyAlarm";
    static constexpr const char* RewardStartKey = "REWARD_START";
    static constexpr const char* RewardDayKeyPrefix = "REWARD_";
    static constexpr const char* None = "NONE";
    // The form the attendance popup writes "REWARD_START" in.
    static constexpr const char* RewardStartPattern = "MM/dd/yyyy HH:mm:ss";
    static constexpr std::array<const char*, 4> DailyTexts{
        "Wake up your brain with zentra!", "Break out of everyday boredom! Play zentra!",
        "Outdo yourself with zentra!", "Play zentra! Make you smarter!"};

    // Cancels everything, then, inside the window, schedules the reminder of the first
    // reward still to collect.
    static std::int32_t RegisterDailyRewardAlarm();
    static std::int32_t UnregisterDailyRewardAlarm();
    // After the window only: replaces the five daily reminders (none from 18 o'clock on).
    static std::int32_t RegisterDailyAlarm();
    static std::int32_t UnregisterDailyAlarm();
    // More than 6 whole 24-hour periods since "REWARD_START"; false before it exists.
    static bool IsExpiredSevenDaysDailyReward();
};

}  // namespace Flow
