/*
 * Builds a fixed bomb board and ends after a single placement. NewGameForTutorial closes the
 * visible cells to blocks, reopens one, puts down the two bombs and starts the finger hint towards
 * the open cell. The base's placement routine then calls ProcessTutorial, which counts the
 * tutorial in the save and raises the completion event if it has listeners. InitTutorial only sets
 * the mode and the hint scales; the board itself is left to NewGameForTutorial.
 */
#include "flow/tutorial/BombTutorialManager.h"

#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Transform.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/GameData.h"
#include "puzzle/view/BoardTile.h"

namespace Flow {

namespace {

using TivraModule::TivraConstants;
using GAME_MODE = Puzzle::GAME_MODE;
using TYPE = Puzzle::Tile::TYPE;

}  // namespace

std::int32_t BombTutorialManager::InitTutorial() {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        if (!board || !blockManager)
            throw TivraModule::NullReferenceException("InitTutorial: board or blockManager is missing");
        gameMode = GAME_MODE::BOMB;
        board->SetGameMode(GAME_MODE::BOMB);
        blockManager->SetGameMode(GAME_MODE::BOMB);
        ResetHintScales();
        return TivraConstants::Success;
    };
}

std::int32_t BombTutorialManager::NewGameForTutorial() {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        if (!board || !blockManager)
            throw TivraModule::NullReferenceException("NewGameForTutorial: board or blockManager is missing");
        BOARD_SIZE = {kBoardSize, kBoardSize};
        gameMode = GAME_MODE::BOMB;
        board->SetGameMode(GAME_MODE::BOMB);
        blockManager->SetGameMode(GAME_MODE::BOMB);
        Puzzle::GameData::SetGameMode(GAME_MODE::BOMB);
        board->AbandonAllTiles();
        if (board->GenerateEmptyTiles(BOARD_SIZE) != TivraConstants::Success) return TivraConstants::Fail;
        Puzzle::BoardModel& model = board->Model();
        for (int cell = 0; cell < model.CellCount(); ++cell) {
            // Hidden cells have indices too but are passed over. The placement flag lives in both
            // the model and the view, so each change is made twice to keep them in step.
            if (model.IsHiddenTile(cell)) continue;
            model.SetCanPlaceBlock(cell, false);
            if (auto* view = board->ViewOf(cell)) view->SetCanPlaceBlock(false);
        }
        // Must follow the loop, which closes this cell along with the rest.
        model.SetCanPlaceBlock(kTargetCell, true);
        if (auto* view = board->ViewOf(kTargetCell)) view->SetCanPlaceBlock(true);
        for (int cell : kBombCells) {
            // Two 1s here and the tray's 1 on the open cell make three, just the minimum for a
            // merge.
            model.SetTile(cell, TYPE::NO1);
            model.SetBomb(cell, kBombCountdown, true);
            Puzzle::View::BoardTile* view = board->ViewOf(cell);
            // A bomb without a view could not be seen, so the setup fails here, while the loop
            // above passes over cells that have none.
            if (view == nullptr)
                throw TivraModule::NullReferenceException("NewGameForTutorial: a bomb cell has no view");
            view->SetTile(TYPE::NO1, false);
            view->SetBombNotAnimate(kBombCountdown, true);
        }
        if (blockManager->TurnOnForBombTutorial() != TivraConstants::Success) return TivraConstants::Fail;
        if (finger) finger->gameObject()->SetActive(true);
        AnimateMoveFinger(CellPosition(kTargetCell));
        ShowTapCaption(false);
        if (boardMask) boardMask->SetPosition(CellPosition(kBombCells[0]));
        if (blockMask) blockMask->SetPosition(blockManager->transform()->position());
        return TivraConstants::Success;
    };
}

void BombTutorialManager::ProcessTutorial() {
    TIVRA_GUARD_ZERO(Game) {
        if (board) board->SyncFromModel();
        if (Puzzle::GameData::BlockData* data = Puzzle::GameData::saveData.get()) {
            // The count stops at the largest value, since signed overflow is undefined.
            if (data->tutorialCount < std::numeric_limits<std::int32_t>::max()) ++data->tutorialCount;
            Puzzle::GameData::SaveBlock();
        } else {
            TivraModule::TivraLogger::LogError(
                "ProcessTutorial: no saved bomb game to count the tutorial in");
        }
        // With no listener there is nobody to take over, so the curtain and the mask stay as they
        // are.
        if (OnCompleteTutorial.Count() == 0) return;
        if (boardCurtain) boardCurtain->gameObject()->SetActive(false);
        if (boardMask) boardMask->gameObject()->SetActive(false);
        // Raised last, after the save step and with the curtain and board mask hidden, so that a
        // listener starts from the uncovered board.
        OnCompleteTutorial.Raise(CellPosition(kTargetCell));
    };
}

void BombTutorialManager::ReadProperties(const engine::TemplateProperties& properties) {
    BaseTutorialManager::ReadProperties(properties);
    if (auto* p = properties.GetReference<engine::RectTransform>("boardMask")) boardMask = p;
    if (auto* p = properties.GetReference<engine::RectTransform>("blockMask")) blockMask = p;
    if (auto* p = properties.GetReference<engine::RectTransform>("boardCurtain")) boardCurtain = p;
}

}  // namespace Flow
