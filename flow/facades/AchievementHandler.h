/*
 * Each static report has a virtual of the same name and argument type on the port, and the
 * recorder overrides the whole set to turn reports into text for tests. The handler is used
 * without an instance, so callers share whichever port was last passed to SetPort. Reports return
 * nothing, so a caller cannot tell whether a port handled one.
 */
#pragma once
// The achievement reports the puzzle makes, over a replaceable port. Until the flow
// subsystem installs its handler, a report goes nowhere; tests install the recorder.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Flow {

// Every report defaults to nothing, so a port overrides only what it handles.
class IAchievementPort {
  public:
    // Virtual so that deleting a port through this interface also destroys the derived part, such
    // as the recorder's list of calls.
    virtual ~IAchievementPort() = default;
    // Scores travel as 64-bit values, while use counts, combos and targets are 32-bit; an override
    // has to keep the same width or it no longer matches.
    virtual void ReportScoreAchievement(std::int64_t /*score*/) {}
    virtual void ReportRemoved7BombinOndeRoundinBombMode() {}
    virtual void EndedRoundWithExactly777(std::int64_t /*score*/) {}
    virtual void ReportPlayAchievement() {}
    virtual void ReportPlayedBombModeSevenTime() {}
    virtual void ReportUnderScoreAchievement(std::int64_t /*score*/) {}
    virtual void ReportScoredOver7000inAllmodesinSevenDays() {}
    virtual void ReportBestScore() {}
    virtual void ReportWastebasketAchievement(std::int32_t /*useCount*/) {}
    virtual void ReportUndoAchievement(std::int32_t /*useCount*/) {}
    virtual void ReportHammerAchievement(std::int32_t /*useCount*/) {}
    virtual void ReportComboAchievement(std::int32_t /*combo*/) {}
    virtual void ReportMakeAchievement(std::int32_t /*target*/) {}
    virtual void ReportExplosion7Achievement() {}
    virtual void ReportMadeSeven10TimeinBombMode() {}
    virtual void ReportTutorialAchievement() {}
};

// A new report needs the same entry in three places: a virtual with an empty body above, a static
// here and an override in the recorder.
class AchievementHandler {
  public:
    static void ReportScoreAchievement(std::int64_t score);
    static void ReportRemoved7BombinOndeRoundinBombMode();
    static void EndedRoundWithExactly777(std::int64_t score);
    static void ReportPlayAchievement();
    static void ReportPlayedBombModeSevenTime();
    static void ReportUnderScoreAchievement(std::int64_t score);
    static void ReportScoredOver7000inAllmodesinSevenDays();
    static void ReportBestScore();
    static void ReportWastebasketAchievement(std::int32_t useCount);
    static void ReportUndoAchievement(std::int32_t useCount);
    static void ReportHammerAchievement(std::int32_t useCount);
    static void ReportComboAchievement(std::int32_t combo);
    static void ReportMakeAchievement(std::int32_t target);
    static void ReportExplosion7Achievement();
    static void ReportMadeSeven10TimeinBombMode();
    static void ReportTutorialAchievement();

    // Null restores the silent default.
    static void SetPort(std::shared_ptr<IAchievementPort> port);
    // Drops only the handler's share of the port: a test that still holds its recorder can read
    // the calls after the reset.
    static void ResetForTests() { SetPort(nullptr); }
};

// Keeps every report as "Name(argument)" or "Name()" in call order.
class AchievementRecorder : public IAchievementPort {
  public:
    // Public so that tests can compare or clear it directly. ReportMakeAchievement(7) is kept as
    // "ReportMakeAchievement(7)".
    std::vector<std::string> calls;

    // The override keyword matters here: the base bodies are empty, so without it a changed
    // signature would still compile and the report would silently go unrecorded.
    void ReportScoreAchievement(std::int64_t score) override;
    void ReportRemoved7BombinOndeRoundinBombMode() override;
    void EndedRoundWithExactly777(std::int64_t score) override;
    void ReportPlayAchievement() override;
    void ReportPlayedBombModeSevenTime() override;
    void ReportUnderScoreAchievement(std::int64_t score) override;
    void ReportScoredOver7000inAllmodesinSevenDays() override;
    void ReportBestScore() override;
    void ReportWastebasketAchievement(std::int32_t useCount) override;
    void ReportUndoAchievement(std::int32_t useCount) override;
    void ReportHammerAchievement(std::int32_t useCount) override;
    void ReportComboAchievement(std::int32_t combo) override;
    void ReportMakeAchievement(std::int32_t target) override;
    void ReportExplosion7Achievement() override;
    void ReportMadeSeven10TimeinBombMode() override;
    void ReportTutorialAchievement() override;
};

}  // namespace Flow
