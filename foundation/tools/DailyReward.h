#pragma once
// Bookkeeping of a daily reward cycle of `limit` days in the preference store: the local
// time of the last reward under "KorvaneDailyRewardDateTime" ("yyyy/MM/dd HH:mm:ss", fixed
// separators) and a flag per day under "KorvaneDailyReward1".."KorvaneDailyReward{limit}".
#include <cstdint>
#include <string>

namespace Korvane {

class DailyReward {
  public:
    enum class TIME_TYPE : std::int32_t {
        HOUR_24 = 0,  // due 24 hours after the last reward
        DAY_1 = 1,    // due once the local calendar date differs from the last reward's
    };

    static constexpr const char* DateTimeKey = "KorvaneDailyRewardDateTime";
    static constexpr const char* DayKeyPrefix = "KorvaneDailyReward";
    static constexpr const char* DatePattern = "yyyy/MM/dd HH:mm:ss";

    // After the last day, start the cycle again at day 1.
    static inline bool isRepeatDailyReward = false;
    // True: the first day not yet received; false: advances with the elapsed days.
    static inline bool isProgressive = false;
    static inline TIME_TYPE timeType = TIME_TYPE::HOUR_24;
    static inline std::int32_t limit = 7;

    // True when nothing (or nothing readable) is stored yet.
    static bool IsRewardDay();
    // 1..limit, or -1 when the cycle is over (it restarts at 1 when repeating).
    static std::int32_t GetRewardDay();
    static bool HasRecivedReward(std::int32_t rewardDay);
    // Flags the due day and stores the time, then saves. When no reward is due, or the day
    // is outside 1..limit, nothing is written and the answer is Fail.
    static std::int32_t MarkTodayReward();
    // Sets every day's flag to 0, saving after each.
    static std::int32_t ResetRewardDays();

    static std::string DayKey(std::int32_t day);

  private:
    static std::int32_t GetProgressiveTypeRewardDay();
    static std::int32_t GetNotProgressiveTypeRewardDay();
};

}  // namespace Korvane
