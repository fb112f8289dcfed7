#pragma once
// The achievement reports behind the facade: each turns the saved play counters (or the
// caller's value) into achievement indexes and hands them to AchievementHandler, which
// raises the completion event. Nothing is remembered and no game service is called, so a
// reached achievement is reported again on every later call. The reset clears the
// counters of all three modes and the rated flag.
#include <cstdint>

#include "flow/facades/AchievementHandler.h"

namespace Flow {

class AchievementService : public IAchievementPort {
  public:
    static constexpr const char* SevenDayKey = "achievement_7_day";
    static constexpr const char* SevenDayPattern = "yyyy/MM/dd";

    // Indexes of the single reports; the list reports use theirs below 64.
    static constexpr std::int32_t TutorialIndex = 64;
    static constexpr std::int32_t RateIndex = 65;
    static constexpr std::int32_t ComboIndex = 66;
    static constexpr std::int32_t UnderScoreNormalIndex = 67;
    static constexpr std::int32_t UnderScoreBlock3Index = 68;
    static constexpr std::int32_t UnderScoreBombIndex = 69;
    static constexpr std::int32_t MadeSeven10TimeInBombModeIndex = 70;
    static constexpr std::int32_t PlayedBombModeSevenTimeIndex = 71;
    static constexpr std::int32_t Removed7BombInOneRoundIndex = 72;
    static constexpr std::int32_t Exactly777Index = 73;
    static constexpr std::int32_t ScoredOver7000InSevenDaysIndex = 74;

    std::int32_t ReportScoreAchievement(std::int64_t score) override;
    std::int32_t ReportRemoved7BombinOndeRoundinBombMode() override;
    std::int32_t EndedRoundWithExactly777(std::int64_t score) override;
    std::int32_t ReportPlayAchievement() override;
    std::int32_t ReportPlayedBombModeSevenTime() override;
    std::int32_t ReportUnderScoreAchievement(std::int64_t score) override;
    std::int32_t ReportScoredOver7000inAllmodesinSevenDays() override;
    std::int32_t ReportBestScore() override;
    std::int32_t ReportWastebasketAchievement(std::int32_t useCount) override;
    std::int32_t ReportUndoAchievement(std::int32_t useCount) override;
    std::int32_t ReportHammerAchievement(std::int32_t useCount) override;
    std::int32_t ReportComboAchievement(std::int32_t combo) override;
    std::int32_t ReportMakeAchievement(std::int32_t target) override;
    std::int32_t ReportExplosion7Achievement() override;
    std::int32_t ReportMadeSeven10TimeinBombMode() override;
    std::int32_t ReportTutorialAchievement() override;
    std::int32_t ReportRateAchievement() override;
    std::int32_t ResetAchievementData() override;
};

}  // namespace Flow
