#pragma once
// The daily missions as the game calls them, over a replaceable port. Until the flow
// subsystem installs its store, today's rewards read as all taken (so the end of a game
// shows no daily-mission popup) and every other operation answers Fail or an empty value.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Flow {

// Mission kinds; the values are stored and index the controller's per-game counts.
enum class DAILY_MISSION : std::int32_t {
    ZENTRATIME = 0,
    MAKE2COMBO2TIME = 1,
    MAKE3COMBO1TIME = 2,
    COMBINE7 = 3,
    ZENTRA1TIME = 4,
    MAKE1COMBO3TIME = 5,
    SCOREOVER77 = 6,
    ZENTRATHREETIME = 7,
    MAKE2COMBO1TIME = 8,
    SCOREOVER333 = 9,
    SCOREOVER777 = 10,
    ZENTRAWITHOUTROTATE = 11,
    PLAYGAME3TIME = 12,
};

// The kind's name ("COMBINE7"); a value outside the kinds gives its number.
std::string ToString(DAILY_MISSION kind);

using TodayMissions = std::array<DAILY_MISSION, 3>;

// Every operation answers the safe value by default, so a port overrides what it handles.
class IDailyMissionPort {
  public:
    virtual ~IDailyMissionPort() = default;
    virtual std::vector<std::string> GetSplitMissionInfo(DAILY_MISSION /*kind*/) { return {}; }
    virtual std::int32_t AddEventCount(DAILY_MISSION kind, std::int32_t addCount);
    virtual std::int32_t GetDailyMissionCount(DAILY_MISSION /*kind*/) { return 0; }
    virtual std::int32_t GetDailyMissionReward(DAILY_MISSION /*kind*/) { return 0; }
    virtual std::optional<std::string> GetDailyMissionTitle(DAILY_MISSION /*kind*/) { return std::nullopt; }
    virtual std::vector<std::string> GetDailyMissionInfo(DAILY_MISSION /*kind*/) { return {}; }
    virtual std::int32_t GainEventReward(DAILY_MISSION kind);
    virtual std::string GetDifficulty() { return {}; }
    virtual std::string GetTodayDifficulty() { return {}; }
    virtual TodayMissions GetTodayMission() { return {}; }
    virtual bool CheckTodayMissionComplete() { return false; }
    virtual bool CheckTodayMissionRewardComplete() { return true; }
};

class DailyMissionHandler {
  public:
    using Port = std::function<bool()>;

    // The stage name of today's set ("Stage1" ... "Stage3C"), set by GetTodayMission.
    static std::string logEventName;

    // Today's record of the kind: date, progress, rewarded flag.
    static std::vector<std::string> GetSplitMissionInfo(DAILY_MISSION kind);
    static std::int32_t AddEventCount(DAILY_MISSION kind, std::int32_t addCount);
    static std::int32_t GetDailyMissionCount(DAILY_MISSION kind);
    static std::int32_t GetDailyMissionReward(DAILY_MISSION kind);
    // None for a value outside the kinds.
    static std::optional<std::string> GetDailyMissionTitle(DAILY_MISSION kind);
    // Date, progress, rewarded flag, target, reward, title.
    static std::vector<std::string> GetDailyMissionInfo(DAILY_MISSION kind);
    static std::int32_t GainEventReward(DAILY_MISSION kind);
    static std::string GetDifficulty();
    static std::string GetTodayDifficulty();
    static TodayMissions GetTodayMission();
    static bool CheckTodayMissionComplete();
    static bool CheckTodayMissionRewardComplete();

    // The whole store; null restores the defaults.
    static void SetMissionPort(std::shared_ptr<IDailyMissionPort> port);
    // A scripted answer of CheckTodayMissionRewardComplete alone, in place of any store;
    // empty restores the defaults.
    static void SetPort(Port port);
    static void ResetForTests();
};

}  // namespace Flow
