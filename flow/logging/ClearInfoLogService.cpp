/*
 * Translates the start, continue, pause and end of a game into calls on one ClearInfoLogger.
 * OnStartGame creates and starts it, OnContinueGame and OnPause feed it, and OnEndGame finishes
 * and drops it. Without a logger the last three return without doing anything, so a call before
 * the start or after the end is harmless. Pause and end both report the narrowness and a single
 * mission entry holding the moves left.
 */
#include "flow/logging/ClearInfoLogService.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "analytics/CofferoLogger.h"
#include "foundation/diagnostics/OperationGuard.h"

namespace Flow {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;

namespace {

// Moves left, kept inside 32 bits whatever the caller passes.
std::int32_t Remaining(std::int32_t totalMove, std::int32_t moveCount) {
    // Widened before subtracting, because the difference of two 32-bit values may not fit in 32
    // bits. 30 moves with 12 used gives 18; 32 used gives -2, which is passed on as it is.
    const std::int64_t left = static_cast<std::int64_t>(totalMove) - moveCount;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(left, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void ClearInfoLogService::OnStartGame(const std::string& level, std::int32_t easyStep, std::int32_t totalMove,
                                      bool isFirstPlay) {
    GuardRun(GuardStyle::Game, "OnStartGame", [&] {
        level_ = level;
        clearInfoLogger_ = std::make_unique<Analytics::ClearInfoLogger>();
        clearInfoLogger_->SetDynamicDifficulty(std::to_string(easyStep));
        clearInfoLogger_->SetAssetBundleVersion(AssetBundleVersion);
        // Sets the same stage name as CofferoCustomLogger::SetFirstStage, so the later of the two
        // calls wins.
        Analytics::CofferoStage::SetStageName(level);
        clearInfoLogger_->StartProcessWith(-1, isFirstPlay, totalMove, {});
    });
}

void ClearInfoLogService::OnContinueGame(std::int32_t addMove) {
    GuardRun(GuardStyle::Game, "OnContinueGame", [&] {
        if (!clearInfoLogger_) return;
        clearInfoLogger_->OnEarnMoveCount(addMove);
        clearInfoLogger_->OnContinue();
    });
}

void ClearInfoLogService::OnPause(std::int32_t moveCount, std::int32_t totalMove, std::int64_t score) {
    GuardRun(GuardStyle::Game, "OnPause", [&] {
        if (!clearInfoLogger_) return;
        const std::int32_t remaining = Remaining(totalMove, moveCount);
        const std::vector<Analytics::ClearMissionInfo> missions = {{RemainMoves, remaining}};
        clearInfoLogger_->SetNarrowness(ClearInfoLogHelper::CalcNarrowness(moveCount, totalMove));
        clearInfoLogger_->PauseProcessWith(0, remaining, missions, score);
    });
}

void ClearInfoLogService::OnEndGame(bool isSuccess, std::int32_t moveCount, std::int32_t totalMove,
                                    std::int64_t score) {
    GuardRun(GuardStyle::Game, "OnEndGame", [&] {
        if (!clearInfoLogger_) return;
        clearInfoLogger_->SetNarrowness(ClearInfoLogHelper::CalcNarrowness(moveCount, totalMove));
        const std::int32_t remaining = Remaining(totalMove, moveCount);
        const std::vector<Analytics::ClearMissionInfo> missions = {{RemainMoves, remaining}};
        // A loss reports zero for the result, the moves left and the score, yet the mission list
        // keeps the real remainder. With 12 moves left, a win passes 1, 12 and the score; a loss
        // passes 0, 0 and 0, with 12 only in the missions.
        clearInfoLogger_->FinishProcessWith(isSuccess ? Analytics::WinInfo::WIN : Analytics::WinInfo::FAIL,
                                            isSuccess ? 1 : 0, isSuccess ? remaining : 0, missions,
                                            isSuccess ? score : 0);
        // Reached only when the finish call has returned; from then on a second OnEndGame stops at
        // the null check, so a game is not finished twice.
        clearInfoLogger_.reset();
    });
}

}  // namespace Flow
