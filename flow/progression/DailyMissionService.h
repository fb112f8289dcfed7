#pragma once
// The daily missions over the preference store: one record per kind ("DailyEvent" + the
// kind's name, "date|progress|claimed"), the day's difficulty, today's three kinds and the
// claim that pays a mission's coins. Records belong to a local day and start again the
// first time they are read on another one. Every operation runs under the guard.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "flow/facades/DailyMissionHandler.h"

namespace Flow {

class DailyMissionService : public IDailyMissionPort {
  public:
    static constexpr const char* RecordPrefix = "DailyEvent";
    static constexpr const char* TodayDifficultyKey = "DailyMissionTodayDifficulty";
    static constexpr const char* EasyCompleteKey = "DailyEventEasy";
    static constexpr const char* NormalCompleteKey = "DailyEventNormal";
    static constexpr const char* DatePattern = "yyyy-MM-dd";

    // "DailyEventCOMBINE7" for COMBINE7.
    static std::string RecordKey(DAILY_MISSION kind);

    std::vector<std::string> GetSplitMissionInfo(DAILY_MISSION kind) override;
    std::int32_t AddEventCount(DAILY_MISSION kind, std::int32_t addCount) override;
    std::int32_t GetDailyMissionCount(DAILY_MISSION kind) override;
    std::int32_t GetDailyMissionReward(DAILY_MISSION kind) override;
    std::optional<std::string> GetDailyMissionTitle(DAILY_MISSION kind) override;
    std::vector<std::string> GetDailyMissionInfo(DAILY_MISSION kind) override;
    // Refuses (Fail, nothing paid) a mission that is not complete or already claimed.
    std::int32_t GainEventReward(DAILY_MISSION kind) override;
    std::string GetDifficulty() override;
    std::string GetTodayDifficulty() override;
    TodayMissions GetTodayMission() override;
    bool CheckTodayMissionComplete() override;
    bool CheckTodayMissionRewardComplete() override;
};

}  // namespace Flow
