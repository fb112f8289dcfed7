#pragma once
// Stand-in of the per-level clear-info logger: every call of every instance is kept in one
// journal as text ("#1 StartProcessWith(-1, true, 999, [])"), numbered by instance, so the
// order across a dropped and a new logger can be read back.
#include <cstdint>
#include <string>
#include <vector>

namespace Analytics {

// One mission entry of a clear-info record.
struct ClearMissionInfo {
    std::string Name;
    std::int32_t Count = 0;
};

enum class WinInfo : std::int32_t { WIN = 1, FAIL = 0, CANCEL = -1 };
const char* ToString(WinInfo info);

class ClearInfoLogger {
  public:
    enum class Phase { PENDING, PLAYING, DONE };

    ClearInfoLogger();

    void SetDynamicDifficulty(const std::string& text);
    void SetAssetBundleVersion(const std::string& text);
    void StartProcessWith(std::int32_t previousStar, bool isFirstTryLevel, std::int32_t givenMove,
                          const std::vector<ClearMissionInfo>& startMissionInfos);
    // Kept as invariant text with two decimals ("0.88").
    void SetNarrowness(float value);
    void PauseProcessWith(std::int32_t currentStar, std::int32_t leftMove,
                          const std::vector<ClearMissionInfo>& currentMissionInfos, std::int64_t endScore);
    void FinishProcessWith(WinInfo winInfo, std::int32_t currentStar, std::int32_t leftMove,
                           const std::vector<ClearMissionInfo>& finishMissionInfos, std::int64_t endScore);
    void OnEarnMoveCount(std::int32_t moveCount);
    void OnContinue();

    Phase phase() const { return phase_; }
    const std::string& narrowness() const { return narrowness_; }
    std::int32_t number() const { return number_; }

    static std::vector<std::string> Journal();
    static void ResetForTests();

  private:
    void Record(const std::string& call);

    std::int32_t number_ = 0;
    Phase phase_ = Phase::PENDING;
    std::string narrowness_;
};

}  // namespace Analytics
