#include "flow/facades/AchievementHandler.h"

#include <utility>

namespace Flow {

namespace {

std::shared_ptr<IAchievementPort>& Port() {
    static std::shared_ptr<IAchievementPort> port;
    return port;
}

// The port is held for the call, so a port replacing itself mid-report stays alive.
template <typename F>
void Forward(F&& report) {
    if (std::shared_ptr<IAchievementPort> port = Port()) report(*port);
}

std::string Call(const char* name) {
    return std::string(name) + "()";
}

template <typename N>
std::string Call(const char* name, N value) {
    return std::string(name) + "(" + std::to_string(value) + ")";
}

}  // namespace

void AchievementHandler::SetPort(std::shared_ptr<IAchievementPort> port) {
    Port() = std::move(port);
}

// clang-format off
void AchievementHandler::ReportScoreAchievement(std::int64_t score) { Forward([&](IAchievementPort& p) { p.ReportScoreAchievement(score); }); }
void AchievementHandler::ReportRemoved7BombinOndeRoundinBombMode() { Forward([](IAchievementPort& p) { p.ReportRemoved7BombinOndeRoundinBombMode(); }); }
void AchievementHandler::EndedRoundWithExactly777(std::int64_t score) { Forward([&](IAchievementPort& p) { p.EndedRoundWithExactly777(score); }); }
void AchievementHandler::ReportPlayAchievement() { Forward([](IAchievementPort& p) { p.ReportPlayAchievement(); }); }
void AchievementHandler::ReportPlayedBombModeSevenTime() { Forward([](IAchievementPort& p) { p.ReportPlayedBombModeSevenTime(); }); }
void AchievementHandler::ReportUnderScoreAchievement(std::int64_t score) { Forward([&](IAchievementPort& p) { p.ReportUnderScoreAchievement(score); }); }
void AchievementHandler::ReportScoredOver7000inAllmodesinSevenDays() { Forward([](IAchievementPort& p) { p.ReportScoredOver7000inAllmodesinSevenDays(); }); }
void AchievementHandler::ReportBestScore() { Forward([](IAchievementPort& p) { p.ReportBestScore(); }); }
void AchievementHandler::ReportWastebasketAchievement(std::int32_t useCount) { Forward([&](IAchievementPort& p) { p.ReportWastebasketAchievement(useCount); }); }
void AchievementHandler::ReportUndoAchievement(std::int32_t useCount) { Forward([&](IAchievementPort& p) { p.ReportUndoAchievement(useCount); }); }
void AchievementHandler::ReportHammerAchievement(std::int32_t useCount) { Forward([&](IAchievementPort& p) { p.ReportHammerAchievement(useCount); }); }
void AchievementHandler::ReportComboAchievement(std::int32_t combo) { Forward([&](IAchievementPort& p) { p.ReportComboAchievement(combo); }); }
void AchievementHandler::ReportMakeAchievement(std::int32_t target) { Forward([&](IAchievementPort& p) { p.ReportMakeAchievement(target); }); }
void AchievementHandler::ReportExplosion7Achievement() { Forward([](IAchievementPort& p) { p.ReportExplosion7Achievement(); }); }
void AchievementHandler::ReportMadeSeven10TimeinBombMode() { Forward([](IAchievementPort& p) { p.ReportMadeSeven10TimeinBombMode(); }); }
void AchievementHandler::ReportTutorialAchievement() { Forward([](IAchievementPort& p) { p.ReportTutorialAchievement(); }); }

void AchievementRecorder::ReportScoreAchievement(std::int64_t score) { calls.push_back(Call("ReportScoreAchievement", score)); }
void AchievementRecorder::ReportRemoved7BombinOndeRoundinBombMode() { calls.push_back(Call("ReportRemoved7BombinOndeRoundinBombMode")); }
void AchievementRecorder::EndedRoundWithExactly777(std::int64_t score) { calls.push_back(Call("EndedRoundWithExactly777", score)); }
void AchievementRecorder::ReportPlayAchievement() { calls.push_back(Call("ReportPlayAchievement")); }
void AchievementRecorder::ReportPlayedBombModeSevenTime() { calls.push_back(Call("ReportPlayedBombModeSevenTime")); }
void AchievementRecorder::ReportUnderScoreAchievement(std::int64_t score) { calls.push_back(Call("ReportUnderScoreAchievement", score)); }
void AchievementRecorder::ReportScoredOver7000inAllmodesinSevenDays() { calls.push_back(Call("ReportScoredOver7000inAllmodesinSevenDays")); }
void AchievementRecorder::ReportBestScore() { calls.push_back(Call("ReportBestScore")); }
void AchievementRecorder::ReportWastebasketAchievement(std::int32_t useCount) { calls.push_back(Call("ReportWastebasketAchievement", useCount)); }
void AchievementRecorder::ReportUndoAchievement(std::int32_t useCount) { calls.push_back(Call("ReportUndoAchievement", useCount)); }
void AchievementRecorder::ReportHammerAchievement(std::int32_t useCount) { calls.push_back(Call("ReportHammerAchievement", useCount)); }
void AchievementRecorder::ReportComboAchievement(std::int32_t combo) { calls.push_back(Call("ReportComboAchievement", combo)); }
void AchievementRecorder::ReportMakeAchievement(std::int32_t target) { calls.push_back(Call("ReportMakeAchievement", target)); }
void AchievementRecorder::ReportExplosion7Achievement() { calls.push_back(Call("ReportExplosion7Achievement")); }
void AchievementRecorder::ReportMadeSeven10TimeinBombMode() { calls.push_back(Call("ReportMadeSeven10TimeinBombMode")); }
void AchievementRecorder::ReportTutorialAchievement() { calls.push_back(Call("ReportTutorialAchievement")); }
// clang-format on

}  // namespace Flow
