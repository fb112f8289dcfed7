#pragma once
// Small helpers shared by the controller's sources: the guard, the failure of a missing
// view or supply, the current mode's saved game and the daily-mission counters in field order.
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "puzzle/board/BaseGameManager.h"
#include "puzzle/data/GameData.h"

namespace Puzzle::View::detail {

using BlockData = Puzzle::GameData::BlockData;

template <typename F>
void Guarded(const char* name, F&& body) {
    TivraModule::GuardRun(TivraModule::GuardStyle::Game, name, std::forward<F>(body));
}

inline TivraModule::NullReferenceException Missing(const std::string& what) {
    return TivraModule::NullReferenceException(what);
}

inline BlockData* Data() {
    return GameData::saveData.get();
}

inline std::array<std::int32_t*, 13> DailyMissionCounters(BaseGameManager& g) {
    return {&g.dailyMissionZentra,       &g.dailyMissionCombo2,      &g.dailyMissionCombo3,
            &g.dailyMissionCombine7,     &g.dailyMissionZentra1Time, &g.dailyMissionCombo1,
            &g.dailyMissionScore77,      &g.dailyMissionZentra3Time, &g.dailyMissionCombo21Time,
            &g.dailyMissionScore333,     &g.dailyMissionScore777,    &g.dailyMissionZentraWithoutRotate,
            &g.dailyMissionPlayGame3Time};
}

}  // namespace Puzzle::View::detail
