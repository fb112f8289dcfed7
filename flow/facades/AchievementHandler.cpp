/*
 * Takes the game's achievement reports and passes each to a replaceable port, answering Success
 * when none is set. ReportAchievement and ReportAchievements do not use the port: they tell an
 * observer about each index and raise the completion event. IAchievementPort gives every report a
 * default that does nothing, and AchievementRecorder is a port that keeps each call as text, so
 * that the calls and their order can be compared. The port, the observer and the event are shared
 * by the whole process, and ResetForTests empties all three.
 */
#include "flow/facades/AchievementHandler.h"

#include <utility>

#include "engine/core/TestResets.h"
#include "foundation/diagnostics/TivraConstants.h"

namespace Flow {

using TivraModule::TivraConstants;

// Carries no arguments: listeners learn that something was completed, but not which index.
engine::Event<> AchievementHandler::OnAchiementCompleted;

namespace {

// Null until SetPort is called. The first use registers the reset, so a test that sets a port does
// not leave it to the next one.
std::shared_ptr<IAchievementPort>& Port() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Flow::AchievementHandler", &AchievementHandler::ResetForTests);
    static std::shared_ptr<IAchievementPort> port;
    return port;
}

// The port is held for the call, so a port replacing itself mid-report stays alive.
template <typename F>
std::int32_t Forward(F&& report) {
    if (std::shared_ptr<IAchievementPort> port = Port()) return report(*port);
    // Having no port is not an error, so the game can report without checking first. The status
    // therefore does not tell a dropped report from a delivered one.
    return TivraConstants::Success;
}

// Registers the same reset as Port, because either may be the first to be used. The reset clears
// both, and running it twice gives the same empty state.
AchievementHandler::ReportObserver& Observer() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Flow::AchievementHandler", &AchievementHandler::ResetForTests);
    static AchievementHandler::ReportObserver observer;
    return observer;
}

// The text form of a call without arguments, with the brackets kept: Call("ReportBestScore") gives
// "ReportBestScore()".
std::string Call(const char* name) {
    return std::string(name) + "()";
}

template <typename N>
std::string Call(const char* name, N value) {
    // A template, so that 32-bit counts and 64-bit scores both print in full:
    // Call("ReportComboAchievement", 4) gives "ReportComboAchievement(4)".
    return std::string(name) + "(" + std::to_string(value) + ")";
}

}  // namespace

// Null takes the port away, and reports after that are dropped. A report already under way keeps
// its own reference to the old port.
void AchievementHandler::SetPort(std::shared_ptr<IAchievementPort> port) {
    Port() = std::move(port);
}

// Clears the event as well, so listeners added by one test are not called by the next.
void AchievementHandler::ResetForTests() {
    SetPort(nullptr);
    OnAchiementCompleted.Clear();
    Observer() = nullptr;
}

void AchievementHandler::SetReportObserver(ReportObserver observer) {
    Observer() = std::move(observer);
}

bool AchievementHandler::ReportAchievement(std::int32_t index, bool withCallback) {
    // Calls a copy, so an observer that replaces or clears itself during the call is not destroyed
    // while it runs. It hears of the index before the event is raised.
    if (ReportObserver observer = Observer()) observer(index, withCallback);
    // With withCallback false the event stays silent and only the observer is told. The batch
    // version relies on this to raise it once at the end.
    if (withCallback && !OnAchiementCompleted.Empty()) OnAchiementCompleted.Raise();
    // No path answers false: the index is not checked here, and a negative or repeated one is
    // reported like any other.
    return true;
}

// Reports a list with a single completion event. For {3, 5, 9} the observer is called three times,
// each with withCallback false, and the event is raised once. An empty list raises nothing and
// still answers Success.
std::int32_t AchievementHandler::ReportAchievements(const std::vector<std::int32_t>& indices) {
    bool any = false;
    // The call stands to the left of || on purpose: with any first, the short circuit would skip
    // every index after the first success.
    for (std::int32_t index : indices) any = ReportAchievement(index, false) || any;
    if (any && !OnAchiementCompleted.Empty()) OnAchiementCompleted.Raise();
    return TivraConstants::Success;
}

// Appends in call order and keeps repeats, so the list shows how often and in what sequence the
// reports came. The status is Success, as with the port's defaults.
std::int32_t AchievementRecorder::Record(std::string call) {
    calls.push_back(std::move(call));
    return TivraConstants::Success;
}

// clang-format off
std::int32_t IAchievementPort::ReportScoreAchievement(std::int64_t /*score*/) { return TivraConstants::Success; }
// Like the other defaults in this group, it does nothing and answers Success, so a port needs to
// override only the reports it handles.
std::int32_t IAchievementPort::ReportRemoved7BombinOndeRoundinBombMode() { return TivraConstants::Success; }
std::int32_t IAchievementPort::EndedRoundWithExactly777(std::int64_t /*score*/) { return TivraConstants::Success; }
std::int32_t IAchievementPort::ReportPlayAchievement() { return TivraConstants::Success; }
std::int32_t IAchievementPort::ReportPlayedBombModeSevenTime() { return TivraConstants::Success; }
std::int32_t IAchievementPort::ReportUnderScoreAchievement(std::int64_t /*score*/) { return TivraConstants::Success; }
std::int32_t IAchievementPort::ReportScoredOver7000inAllmodesinSevenDays() { return TivraConstants::Success; }
std::int32_t IAchievementPort::ReportBestScore() { return TivraConstants::Success; }
// The parameter names in these defaults are commented out because an unused named parameter can
// draw a compiler warning.
std::int32_t IAchievementPort::ReportWastebasketAchievement(std::int32_t /*useCount*/) { return TivraConstants::Success; }
std::int32_t IAchievementPort::ReportUndoAchievement(std::int32_t /*useCount*/) { return TivraConstants::Success; }
std::int32_t IAchievementPort::ReportHammerAchievement(std::int32_t /*useCount*/) { return TivraConstants::Success; }
std::int32_t IAchievementPort::ReportComboAchievement(std::int32_t /*combo*/) { return TivraConstants::Success; }
std::int32_t IAchievementPort::ReportMakeAchievement(std::int32_t /*target*/) { return TivraConstants::Success; }
std::int32_t IAchievementPort::ReportExplosion7Achievement() { return TivraConstants::Success; }
std::int32_t IAchievementPort::ReportMadeSeven10TimeinBombMode() { return TivraConstants::Success; }
std::int32_t IAchievementPort::ReportTutorialAchievement() { return TivraConstants::Success; }
std::int32_t IAchievementPort::ReportRateAchievement() { return TivraConstants::Success; }
// A port that keeps progress has to override this, since the default clears nothing.
std::int32_t IAchievementPort::ResetAchievementData() { return TivraConstants::Success; }

// Capturing by reference is enough here and in the forwards below, because Forward runs the lambda
// before it returns and does not keep it.
std::int32_t AchievementHandler::ReportScoreAchievement(std::int64_t score) { return Forward([&](IAchievementPort& p) { return p.ReportScoreAchievement(score); }); }
std::int32_t AchievementHandler::ReportRemoved7BombinOndeRoundinBombMode() { return Forward([](IAchievementPort& p) { return p.ReportRemoved7BombinOndeRoundinBombMode(); }); }
// The score goes on as given: neither this forward nor the default compares it with 777.
std::int32_t AchievementHandler::EndedRoundWithExactly777(std::int64_t score) { return Forward([&](IAchievementPort& p) { return p.EndedRoundWithExactly777(score); }); }
std::int32_t AchievementHandler::ReportPlayAchievement() { return Forward([](IAchievementPort& p) { return p.ReportPlayAchievement(); }); }
std::int32_t AchievementHandler::ReportPlayedBombModeSevenTime() { return Forward([](IAchievementPort& p) { return p.ReportPlayedBombModeSevenTime(); }); }
std::int32_t AchievementHandler::ReportUnderScoreAchievement(std::int64_t score) { return Forward([&](IAchievementPort& p) { return p.ReportUnderScoreAchievement(score); }); }
std::int32_t AchievementHandler::ReportScoredOver7000inAllmodesinSevenDays() { return Forward([](IAchievementPort& p) { return p.ReportScoredOver7000inAllmodesinSevenDays(); }); }
std::int32_t AchievementHandler::ReportBestScore() { return Forward([](IAchievementPort& p) { return p.ReportBestScore(); }); }
// The count is passed on unchanged, and no total is kept on this side.
std::int32_t AchievementHandler::ReportWastebasketAchievement(std::int32_t useCount) { return Forward([&](IAchievementPort& p) { return p.ReportWastebasketAchievement(useCount); }); }
std::int32_t AchievementHandler::ReportUndoAchievement(std::int32_t useCount) { return Forward([&](IAchievementPort& p) { return p.ReportUndoAchievement(useCount); }); }
std::int32_t AchievementHandler::ReportHammerAchievement(std::int32_t useCount) { return Forward([&](IAchievementPort& p) { return p.ReportHammerAchievement(useCount); }); }
std::int32_t AchievementHandler::ReportComboAchievement(std::int32_t combo) { return Forward([&](IAchievementPort& p) { return p.ReportComboAchievement(combo); }); }
std::int32_t AchievementHandler::ReportMakeAchievement(std::int32_t target) { return Forward([&](IAchievementPort& p) { return p.ReportMakeAchievement(target); }); }
std::int32_t AchievementHandler::ReportExplosion7Achievement() { return Forward([](IAchievementPort& p) { return p.ReportExplosion7Achievement(); }); }
std::int32_t AchievementHandler::ReportMadeSeven10TimeinBombMode() { return Forward([](IAchievementPort& p) { return p.ReportMadeSeven10TimeinBombMode(); }); }
std::int32_t AchievementHandler::ReportTutorialAchievement() { return Forward([](IAchievementPort& p) { return p.ReportTutorialAchievement(); }); }
std::int32_t AchievementHandler::ReportRateAchievement() { return Forward([](IAchievementPort& p) { return p.ReportRateAchievement(); }); }
// Reaches only the port. The observer and the event's listeners stay as they are; ResetForTests is
// what clears those.
std::int32_t AchievementHandler::ResetAchievementData() { return Forward([](IAchievementPort& p) { return p.ResetAchievementData(); }); }

// The recorder's overrides build their text from the method's own name, so renaming a report means
// changing the string too, or recorded lists stop matching.
std::int32_t AchievementRecorder::ReportScoreAchievement(std::int64_t score) { return Record(Call("ReportScoreAchievement", score)); }
std::int32_t AchievementRecorder::ReportRemoved7BombinOndeRoundinBombMode() { return Record(Call("ReportRemoved7BombinOndeRoundinBombMode")); }
// A score of 777 is recorded as "EndedRoundWithExactly777(777)"; other scores are recorded as
// well, each with its own number.
std::int32_t AchievementRecorder::EndedRoundWithExactly777(std::int64_t score) { return Record(Call("EndedRoundWithExactly777", score)); }
std::int32_t AchievementRecorder::ReportPlayAchievement() { return Record(Call("ReportPlayAchievement")); }
std::int32_t AchievementRecorder::ReportPlayedBombModeSevenTime() { return Record(Call("ReportPlayedBombModeSevenTime")); }
std::int32_t AchievementRecorder::ReportUnderScoreAchievement(std::int64_t score) { return Record(Call("ReportUnderScoreAchievement", score)); }
std::int32_t AchievementRecorder::ReportScoredOver7000inAllmodesinSevenDays() { return Record(Call("ReportScoredOver7000inAllmodesinSevenDays")); }
std::int32_t AchievementRecorder::ReportBestScore() { return Record(Call("ReportBestScore")); }
std::int32_t AchievementRecorder::ReportWastebasketAchievement(std::int32_t useCount) { return Record(Call("ReportWastebasketAchievement", useCount)); }
std::int32_t AchievementRecorder::ReportUndoAchievement(std::int32_t useCount) { return Record(Call("ReportUndoAchievement", useCount)); }
std::int32_t AchievementRecorder::ReportHammerAchievement(std::int32_t useCount) { return Record(Call("ReportHammerAchievement", useCount)); }
std::int32_t AchievementRecorder::ReportComboAchievement(std::int32_t combo) { return Record(Call("ReportComboAchievement", combo)); }
std::int32_t AchievementRecorder::ReportMakeAchievement(std::int32_t target) { return Record(Call("ReportMakeAchievement", target)); }
std::int32_t AchievementRecorder::ReportExplosion7Achievement() { return Record(Call("ReportExplosion7Achievement")); }
std::int32_t AchievementRecorder::ReportMadeSeven10TimeinBombMode() { return Record(Call("ReportMadeSeven10TimeinBombMode")); }
std::int32_t AchievementRecorder::ReportTutorialAchievement() { return Record(Call("ReportTutorialAchievement")); }
std::int32_t AchievementRecorder::ReportRateAchievement() { return Record(Call("ReportRateAchievement")); }
// Recorded as one more entry; it does not empty the calls gathered so far.
std::int32_t AchievementRecorder::ResetAchievementData() { return Record(Call("ResetAchievementData")); }
// clang-format on

}  // namespace Flow
