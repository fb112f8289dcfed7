#pragma once
// The achievement reports the game makes, over a replaceable port, and the completion
// event they raise. Until the flow subsystem installs its handler, a report goes nowhere
// and answers Success; tests install the recorder.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"

namespace Flow {

// Every report defaults to nothing (Success), so a port overrides only what it handles.
class IAchievementPort {
  public:
    virtual ~IAchievementPort() = default;
    virtual std::int32_t ReportScoreAchievement(std::int64_t /*score*/);
    virtual std::int32_t ReportRemoved7BombinOndeRoundinBombMode();
    virtual std::int32_t EndedRoundWithExactly777(std::int64_t /*score*/);
    virtual std::int32_t ReportPlayAchievement();
    virtual std::int32_t ReportPlayedBombModeSevenTime();
    virtual std::int32_t ReportUnderScoreAchievement(std::int64_t /*score*/);
    virtual std::int32_t ReportScoredOver7000inAllmodesinSevenDays();
    virtual std::int32_t ReportBestScore();
    virtual std::int32_t ReportWastebasketAchievement(std::int32_t /*useCount*/);
    virtual std::int32_t ReportUndoAchievement(std::int32_t /*useCount*/);
    virtual std::int32_t ReportHammerAchievement(std::int32_t /*useCount*/);
    virtual std::int32_t ReportComboAchievement(std::int32_t /*combo*/);
    virtual std::int32_t ReportMakeAchievement(std::int32_t /*target*/);
    virtual std::int32_t ReportExplosion7Achievement();
    virtual std::int32_t ReportMadeSeven10TimeinBombMode();
    virtual std::int32_t ReportTutorialAchievement();
    virtual std::int32_t ReportRateAchievement();
    virtual std::int32_t ResetAchievementData();
};

class AchievementHandler {
  public:
    static std::int32_t ReportScoreAchievement(std::int64_t score);
    static std::int32_t ReportRemoved7BombinOndeRoundinBombMode();
    static std::int32_t EndedRoundWithExactly777(std::int64_t score);
    static std::int32_t ReportPlayAchievement();
    static std::int32_t ReportPlayedBombModeSevenTime();
    static std::int32_t ReportUnderScoreAchievement(std::int64_t score);
    static std::int32_t ReportScoredOver7000inAllmodesinSevenDays();
    static std::int32_t ReportBestScore();
    static std::int32_t ReportWastebasketAchievement(std::int32_t useCount);
    static std::int32_t ReportUndoAchievement(std::int32_t useCount);
    static std::int32_t ReportHammerAchievement(std::int32_t useCount);
    static std::int32_t ReportComboAchievement(std::int32_t combo);
    static std::int32_t ReportMakeAchievement(std::int32_t target);
    static std::int32_t ReportExplosion7Achievement();
    static std::int32_t ReportMadeSeven10TimeinBombMode();
    static std::int32_t ReportTutorialAchievement();
    static std::int32_t ReportRateAchievement();
    // Clears the counters the reports read (after a sign-out).
    static std::int32_t ResetAchievementData();

    // Raised by a report that reached an achievement; nothing reads an index yet.
    static engine::Event<> OnAchiementCompleted;
    // Raises the event when asked and someone listens; always true.
    static bool ReportAchievement(std::int32_t index, bool withCallback);
    // Each index in order without the event, then the event once when any was reported.
    static std::int32_t ReportAchievements(const std::vector<std::int32_t>& indices);
    // Sees every index ReportAchievement is given, before the event (a game-service binding
    // or a test); empty for none.
    using ReportObserver = std::function<void(std::int32_t index, bool withCallback)>;
    static void SetReportObserver(ReportObserver observer);

    // Null restores the silent default.
    static void SetPort(std::shared_ptr<IAchievementPort> port);
    // The silent default, no listeners and no observer.
    static void ResetForTests();
};

// Keeps every report as "Name(argument)" or "Name()" in call order.
class AchievementRecorder : public IAchievementPort {
  public:
    std::vector<std::string> calls;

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

  private:
    std::int32_t Record(std::string call);
};

}  // namespace Flow
