/*
 * Plays the two-phase classic tutorial, with the phase as the state its methods share.
 * InitTutorial puts it at 1, and NewGameForTutorial builds the board, the tray block and the hints
 * for the phase that is set. Each finished placement calls ProcessTutorial, which moves the phase
 * on: the first time it builds the second board, the second time it counts the tutorial, pays a
 * first-time reward and shows the closing popup. RotateBlock switches the hint between tapping and
 * dragging as the pair turns.
 */
#include "flow/tutorial/TutorialManager.h"

#include <limits>
#include <string>

#include "analytics/CofferoLogger.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "flow/facades/AchievementHandler.h"
#include "flow/facades/EconomyLog.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "navigation/core/PopupManager.h"
#include "presentation/messages/MessageManager.h"
#include "puzzle/block/Block.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/GameData.h"
#include "store/Wallet.h"

namespace Flow {

namespace {

using TivraModule::TivraConstants;
using GAME_MODE = Puzzle::GAME_MODE;
using ROTATION = Puzzle::Block::ROTATION;

void Increment(std::int32_t& counter) {
    if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
}

}  // namespace

// The list must have one entry for each cell of GridOf: 3 by 1 takes three, 2 by 2 takes four. Any
// phase but 2 gets the first plan.
const std::vector<std::int32_t>& TutorialManager::BoardPlan(std::int32_t phase) {
    static const std::vector<std::int32_t> one{1, 0, 1};
    static const std::vector<std::int32_t> two{1, 0, 0, 1};
    return phase == 2 ? two : one;
}

// Each board holds two 1s and each block brings one more, which makes the three a merge needs; the
// 2 in the second block stays out of that group.
const std::vector<std::int32_t>& TutorialManager::BlockPlan(std::int32_t phase) {
    static const std::vector<std::int32_t> one{1};
    static const std::vector<std::int32_t> two{1, 2};
    return phase == 2 ? two : one;
}

Point TutorialManager::GridOf(std::int32_t phase) {
    return phase == 2 ? Point{2, 2} : Point{3, 1};
}

std::int32_t TutorialManager::InitTutorial() {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        if (!board || !blockManager)
            throw TivraModule::NullReferenceException("InitTutorial: board or blockManager is missing");
        gameMode = GAME_MODE::NORMAL;
        board->SetGameMode(GAME_MODE::NORMAL);
        blockManager->SetGameMode(GAME_MODE::NORMAL);
        ResetHintScales();
        phase = 1;
        return TivraConstants::Success;
    };
}

std::int32_t TutorialManager::NewGameForTutorial() {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        if (!board || !blockManager)
            throw TivraModule::NullReferenceException("NewGameForTutorial: board or blockManager is missing");
        // A finished tutorial leaves the phase at 3, so InitTutorial has to run before another
        // game can be set up.
        if (phase != 1 && phase != 2)
            throw TivraModule::ArgumentOutOfRangeException("phase",
                                                           "no board for phase " + std::to_string(phase));
        Puzzle::GameData::SetGameMode(GAME_MODE::NORMAL);
        board->AbandonAllTiles();
        BOARD_SIZE = GridOf(phase);
        if (board->GenerateTilesByTutorial(BoardPlan(phase), BOARD_SIZE) != TivraConstants::Success)
            return TivraConstants::Fail;
        if (blockManager->TurnOnForTutorial(BlockPlan(phase)) != TivraConstants::Success)
            return TivraConstants::Fail;
        // Done after the tray is filled and before a hint starts, because the hints begin at this
        // position.
        if (Block* block = TrayBlock()) fingerStartPos = block->transform()->position();
        if (finger) finger->gameObject()->SetActive(true);
        if (phase == 1) {
            AnimateMoveFinger(CellPosition(kTargetCell));
            ShowTapCaption(false);
            SetDesc(kPhase1Text);
        } else {
            AnimateTapFinger();
            ShowTapCaption(true);
            SetDesc(kPhase2Text);
        }
        return TivraConstants::Success;
    };
}

std::int32_t TutorialManager::RotateBlock() {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        Block* block = blockManager ? blockManager->CurrentBlock() : nullptr;
        if (block == nullptr || !block->CanRotateMultiBlock()) return TivraConstants::Success;
        ROTATION rotation = block->Rotation();
        // The two rotations are half a turn apart, so the pair covers the same line with its ends
        // swapped.
        if (rotation == ROTATION::A60 || rotation == ROTATION::A240) {
            // The pair now lies along the free cells: show where to drop it.
            ShowTapCaption(false);
            AnimateMoveFinger(CellPosition(kTargetCell));
            SetDesc(kPhase1Text);
        } else {
            if (finger) finger->gameObject()->SetActive(true);
            AnimateTapFinger();
            ShowTapCaption(true);
            SetDesc(kPhase2Text);
        }
        return TivraConstants::Success;
    };
}

void TutorialManager::ProcessTutorial() {
    TIVRA_GUARD_ZERO(Game) {
        // Kept because the phase advances first: NewGameForTutorial reads the new value, 2, to
        // build the second board.
        const std::int32_t done = phase;
        if (phase < std::numeric_limits<std::int32_t>::max()) ++phase;
        if (done == 1) {
            NewGameForTutorial();
            return;
        }
        // A call after the end, with the phase at 3 or more, counts and pays nothing.
        if (done != 2) return;
        if (Puzzle::GameData::BlockData* data = Puzzle::GameData::saveData.get()) {
            Increment(data->tutorialCount);
            Puzzle::GameData::SaveBlock();
        } else {
            TivraModule::TivraLogger::LogError(
                "ProcessTutorial: no saved classic game to count the tutorial in");
        }
        AchievementHandler::ReportTutorialAchievement();
        if (isFirst) {
            Store::Wallet::Gain(Store::Wallet::Coin, kReward, "tutorial");
            CofferoCustomLogger::InventoryLog(Analytics::CofferoStatus::EARN, "event_tutorial",
                                              Store::Wallet::Coin, kReward);
            EconomyLog::SendEconomyLog(LOG_FROM::TUTORIAL, Store::Wallet::Coin, kReward);
            // Sent after the gain, so a listener that reads the wallet finds the new balance.
            MessageManager::Send(MessageKey::UpdateCoin, false);
        }
        // Shown on repeats too; the flag tells the popup whether this was the first time.
        Navlor::PopupManager::Show(kClearPopup, isFirst);
    };
}

}  // namespace Flow
