#pragma once
// One level play's record (start values, what happened, end values), sent as one "Clearinfo"
// row when the play ends. While the app is in the background during a play the record is
// saved in the preference store; when the app never came back, the next logger sends it
// first, as a play that ended without a result. Every call is also kept in a short journal
// ("#1 StartProcessWith(-1, true, 999, [])", numbered per logger), so what the game called
// can be read back. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "analytics/commonlog/ClearInfoData.h"
#include "analytics/commonlog/CommonLogEventSender.h"

namespace Analytics {

class ClearInfoLogger final : public ICommonLogger {
  public:
    static constexpr const char* SaveKey = "ClearInfoLogger_SaveKey";
    static constexpr const char* SaveStartLogKey = "ClearInfoMaker_SaveStartLogKey";
    static constexpr const char* SaveEndLogKey = "ClearInfoMaker_SaveEndLogKey";

    // Sends any saved record first.
    ClearInfoLogger();
    ~ClearInfoLogger() override;
    ClearInfoLogger(const ClearInfoLogger&) = delete;
    ClearInfoLogger& operator=(const ClearInfoLogger&) = delete;

    void StartProcessWith(std::int32_t previousStar, bool isFirstTryLevel, std::int32_t givenMove,
                          const std::vector<ClearMissionInfo>& startMissionInfos);
    // The level text is ignored.
    void StartProcessWith(const std::string& levelInfo, std::int32_t previousStar, bool isFirstTryLevel,
                          std::int32_t givenMove, const std::vector<ClearMissionInfo>& startMissionInfos);
    void SetFailReason(const std::string& text);
    void SetDynamicDifficulty(const std::string& text);
    void SetAssetBundleVersion(const std::string& text);
    void SetCustom(const std::string& text);
    // Kept as invariant text with two decimals ("0.88").
    void SetNarrowness(float value);
    void AddUsedItem(const std::string& itemId);
    void AddInventoryItem(const std::string& itemId);
    void OnEarnMoveCount(std::int32_t moveCount);
    void OnContinue();
    // Stores the narrowness and sends "Clearinfo_Narrowness" at once.
    void SendNarrowness(WinInfo winInfo, float narrowness);
    // The play as it stands, saved for a run that does not come back.
    void PauseProcessWith(std::int32_t currentStar, std::int32_t leftMove,
                          const std::vector<ClearMissionInfo>& currentMissionInfos, std::int64_t endScore);
    void FinishProcessWith(WinInfo winInfo, std::int32_t currentStar, std::int32_t leftMove,
                           const std::vector<ClearMissionInfo>& finishMissionInfos, std::int64_t endScore);
    void OnPause(bool isPaused) override;

    ClearTimeStamp CurrentPhaseOn() const { return phase_; }
    bool IsProcessing() const { return phase_ != ClearTimeStamp::DONE; }
    const ClearInfoData& clearInfoData() const { return data_; }
    const std::string& narrowness() const;
    std::int32_t number() const { return number_; }

    // The last calls of every logger, oldest first (at most 1,000).
    static std::vector<std::string> Journal();
    static void ResetForTests();

  private:
    void Record(const std::string& call);
    void FreezeStageName();
    void Save();

    std::int32_t number_ = 0;
    ClearTimeStamp phase_ = ClearTimeStamp::PENDING;
    ClearInfoData data_;
    bool registered_ = false;
};

}  // namespace Analytics
