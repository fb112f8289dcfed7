// One turn: the drag preview and wastebasket hover, the release, the turn routine from the
// drop to the unlock, the bomb's camera shake, and the drop by call for tests and solvers.
#include <algorithm>
#include <climits>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "flow/facades/AchievementHandler.h"
#include "flow/facades/EconomyLog.h"
#include "flow/facades/UIUX.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/Debugger.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/block/Block.h"
#include "puzzle/block/BlockTile.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/SavedGameWriter.h"
#include "puzzle/game/Wastebasket.h"
#include "puzzle/game/Zentra.h"
#include "puzzle/game/ZentraDetail.h"
#include "puzzle/game/ZentraServices.h"
#include "puzzle/rules/TurnScore.h"

namespace Puzzle::View {

namespace {

using Navlor::ScreenLock;

// Holds the plain screen lock for one turn routine and gives it back however the routine
// ends, also when its host drops it half-way.
class TurnLock {
  public:
    explicit TurnLock(Zentra* owner, bool& running) : running_(&running), owner_(owner) {
        ScreenLock::Lock();
        *running_ = true;
    }
    ~TurnLock() { Release(); }
    TurnLock(const TurnLock&) = delete;
    TurnLock& operator=(const TurnLock&) = delete;

    // A seven's band gives the single-flag lock back while the turn still runs.
    void Hold() {
        if (!released_ && !ScreenLock::IsLock()) ScreenLock::Lock();
    }
    void Release() {
        if (released_) return;
        released_ = true;
        ScreenLock::Unlock();
        if (owner_) *running_ = false;
    }

  private:
    bool* running_;
    engine::Ref<Zentra> owner_;
    bool released_ = false;
};

bool Rotatable(const OfferedBlock& offer) {
    return offer.canRotateMultiBlock && offer.TileCount() == 2;
}

}  // namespace

bool Zentra::HoverOverWastebasket(const Block& block) const {
    Wastebasket* basket = wastebasket();
    return basket != nullptr && basket->ContainsScreenPoint(block.PointerPosition());
}

void Zentra::SetHover(Block& block, bool over) {
    isBlockOverWastebasket = over;
    Wastebasket* basket = wastebasket();
    float factor = over ? block.scale * 0.5f : block.scale;
    block.SetTilesAlpha(over ? 0.5f : 1.0f);
    block.transform()->SetLocalScale(engine::Vector3{factor, factor, factor});
    if (basket == nullptr) return;
    if (over)
        basket->AnimateOpen();
    else
        basket->AnimateClose(true);
}

std::int32_t Zentra::HandleBlockMouseDrag(Block& block) {
    if (selectedBlock.Get() != &block) return Fail;
    return TivraModule::GuardRun(TivraModule::GuardStyle::Game, "HandleBlockMouseDrag", Fail, [&] {
        if (!board) throw detail::Missing("HandleBlockMouseDrag: board is missing");
        board->HideAllShadows();
        if (auto cells = CheckTargetBoardTile(block)) {
            const auto& tiles = block.Tiles();
            for (std::size_t k = 0; k < cells->size() && k < tiles.size(); ++k)
                if ((*cells)[k] != nullptr) (*cells)[k]->ShowShadow(tiles[k].Get());
        }
        bool over = HoverOverWastebasket(block);
        if (over != isBlockOverWastebasket) SetHover(block, over);
        if (block.IsUnder(limitPosition_, 0.0f)) block.OnPointerUp();
        return Success;
    });
}

std::int32_t Zentra::HandleBlockMouseUp(Block& block) {
    if (selectedBlock.Get() != &block) return Fail;
    selectedBlock = nullptr;
    return TivraModule::GuardRun(TivraModule::GuardStyle::Game, "HandleBlockMouseUp", Success, [&] {
        Wastebasket* basket = wastebasket();
        bool overBasket = HoverOverWastebasket(block);
        bool aboveLimit = block.transform()->position().y >= limitPosition_.y;
        if (overBasket && aboveLimit) {
            if (services::CoinCount() < costOfWastebasket) {
                // The block flies back: its own look again, the basket shut.
                SetHover(block, false);
                return Success;
            }
            std::int32_t cost = costOfWastebasket;
            services::GainCoins(-cost, "wastebasket");
            Flow::EconomyLog::SendEconomyLog(Flow::LOG_FROM::USE_WASTE_BASKET, "coin", -cost);
            OnUpdateCoin.Raise(false, false, true);
            isBlockOverWastebasket = false;
            DumpTrash(&block, true);
            if (basket != nullptr) basket->AnimateClose(true);
            return Fail;
        }
        if (auto cells = CheckTargetCells(block)) {
            if (isBlockOverWastebasket) SetHover(block, false);
            StartTurn(block, std::move(*cells));
            return Fail;
        }
        if (isBlockOverWastebasket) SetHover(block, false);
        return Success;
    });
}

std::int32_t Zentra::StartTurn(Block& block, std::vector<int> cells) {
    turnRoutine_ = engine::StartRoutine(engine::Ref<engine::Object>(this),
                                        coPlaceBlock(engine::Ref<Block>(&block), std::move(cells)));
    return turnRoutine_.IsValid() ? Success : Fail;
}

engine::RoutineGenerator Zentra::coPlaceBlock(engine::Ref<Block> blockRef,
                                              std::optional<std::vector<int>> targetTiles) {
    // No cells: nothing to place, and no lock taken that nobody would give back.
    if (!targetTiles) {
        TivraModule::Assertion::Check(false, "coPlaceBlock : parameter targetTiles is null");
        co_return;
    }
    // Lock the screen for the turn; the lock is given back on every way out.
    TurnLock lock(this, turnRunning_);
    Step("Lock");
    Block* block = blockRef.Get();
    if (block == nullptr || !board || !blockManager) {
        TivraModule::Debugger::Error("coPlaceBlock: the block, board or blockManager is gone");
        Step("Unlock");
        co_return;
    }
    const std::vector<int> cells = *targetTiles;
    BoardModel& model = board->Model();
    detail::BlockData* data = detail::Data();

    // Put the block's tiles on the cells, the shadows gone, and let the block go.
    block->ActiveTilesDropShadow(false);
    board->HideAllShadows();
    PlaySfx("block_put");
    OfferedBlock offer = block->ToOfferedBlock();
    std::int32_t blockId = block->GetId();
    if (const OfferedBlock* offered = blockManager->OfferOf(*block)) offer.tiles = offered->tiles;
    TurnRules::PlaceTiles(model, cells, offer);
    for (int cell : cells) board->SyncCell(cell);
    Step("PlaceBlock");
    block->Abandon();
    Step("Abandon");

    // Keep the board for undo, take the used block off the offer, save the undo limit.
    SavedGameWriter::WriteUndoSnapshot(*state);
    Step("SavePrevBoard");
    blockManager->RemoveUsedBlock(blockId);
    Step("RemoveUsedBlock");
    if (data != nullptr) {
        data->maxUseNumberForUndo = ToInt(blockManager->GetCanUseMaxType());
        GameData::SaveBlock();
    }
    Step("SaveMaxUseNumberForUndo");

    // The merges: the rules run the whole pivot loop on the model; the views replay each merge.
    TurnResult result;
    TurnRules::RunMerges(model, cells, &blockManager->Supply(), result);
    const int lastTarget = result.targets.empty() ? BoardModel::NoCell : result.targets.back();
    bool isFinal = false;
    for (const TurnMerge& merge : result.merges) {
        if (merge.pivot == lastTarget) isFinal = true;
        if (data != nullptr && merge.runningBombCount != 0) {
            data->totalRemoveBombCount = TurnScore::AddScore(
                data->totalRemoveBombCount, static_cast<std::int64_t>(merge.runningBombCount));
            GameData::SaveBlock();
            Step("SaveTotalRemoveBombCount");
        }
        Flow::AchievementHandler::ReportRemoved7BombinOndeRoundinBombMode();
        Step("Merge");
        engine::RoutineGenerator mergeRoutine = coMergeTiles(merge, isFinal);
        co_yield std::move(mergeRoutine);
        lock.Hold();
    }

    // The score: the exploded rings' values as the rules counted them.
    if (result.explosionScore != 0) currentScore = TurnScore::AddScore(currentScore, result.explosionScore);
    if (!result.mergedInfos.empty()) {
        UpdateScore(result.turnScore, result.LastMergedType());
        Step("UpdateScore");
    }

    // Bomb mode: every bomb counts down, and a new one may appear.
    if (gameMode == GAME_MODE::BOMB) {
        co_yield engine::WaitSeconds{0.1};
        lock.Hold();
        int newBomb = BoardModel::NoCell;
        TurnRules::AdvanceBombs(board->Model(), rotationCount, &newBomb);
        board->ShowBombsFromModel();
        // A new bomb appears the way a bomb placed on the board does.
        if (newBomb >= 0 && static_cast<std::size_t>(newBomb) < board->Tiles().size())
            if (BoardTile* view = board->Tiles()[static_cast<std::size_t>(newBomb)].Get())
                view->SetBomb(board->Model().BombCountDown(newBomb), true);
        Step("UpdateBomb");
    }

    // Count the move; a full board offers the continue or ends the game.
    if (currentMoveCount_ < INT_MAX) ++currentMoveCount_;
    int room = board->GetPlaceableBlockTileCount();
    if (room == 0) {
        OfferContinueOrEnd();
        Step("Unlock");
        lock.Release();
        co_return;
    }

    // The hammer button as the board now stands, a fresh offer once the last block is
    // used, the save, and undo open again.
    RaiseHammerButton();
    if (blockManager->GetOfferedBlocks().empty()) {
        blockManager->UpdateList(room);
        Step("UpdateList");
    }
    SaveBoard();
    OnUpdateUndoButton.Raise(true);

    // No offered block fits anywhere: out of moves.
    EndIfOutOfMoves();

    // A bomb at zero explodes and ends the game.
    if (gameMode == GAME_MODE::BOMB && board->IsExplosionBomb()) {
        Step("BombAtZero");
        if (BoardTile* bomb = board->GetExplosionTile()) bomb->AnimateExplosionBomb();
        co_yield engine::WaitSeconds{0.5};
        lock.Hold();
        engine::RoutineGenerator shake = coAnimateDetonate();
        co_yield std::move(shake);
        lock.Hold();
        ProcessEndGame();
    }

    // The turn is over: unlock.
    Step("Unlock");
    lock.Release();
}

// A full board: the classic continue offer when there is one, else the end of the game.
void Zentra::OfferContinueOrEnd() {
    bool classic = gameMode == GAME_MODE::NORMAL;
    if (classic && (Flow::UIUX::isFreeContinueUser() || (services::IsVideoReady() && !haveSeenResumeAd))) {
        engine::Ref<Zentra> self(this);
        Navlor::PopupManager::Show("ResumePopup", std::any(), [self](const std::any& answer) {
            if (self) self->OnCloseResumePopup(answer);
        });
        Step("ResumePopup");
    } else {
        Step("FullBoard");
        ProcessEndGame();
    }
}

// No block on offer fits anywhere: the out-of-moves popup, then the end of the game.
bool Zentra::EndIfOutOfMoves() {
    const auto& offers = blockManager->GetOfferedBlocks();
    bool fits = gameMode == GAME_MODE::BLOCK3 ? board->CanPlaceableBlockTileForBlock3Mode(offers)
                                              : board->CanPlaceableBlockTileForBombRotationMode(offers);
    if (fits) return false;
    TivraModule::KVSoundHelper::StopBGM(0, true, 1.5f);
    engine::Ref<Zentra> self(this);
    Navlor::PopupManager::Queue("OutOfMovesPopup", std::any(), [self](const std::any&) {
        if (self) self->ProcessEndGame();
    });
    Step("OutOfMovesPopup");
    return true;
}

engine::RoutineGenerator Zentra::coAnimateDetonate() {
    Step("Detonate");
    engine::Camera* camera = engine::Camera::main();
    engine::Ref<engine::Camera> cameraRef(camera);
    engine::Vector3 origin = camera != nullptr ? camera->transform()->position() : engine::Vector3{};
    engine::Ref<engine::Canvas> canvasRef = canvas;
    engine::RenderMode before = canvasRef ? canvasRef->renderMode() : engine::RenderMode::ScreenSpaceCamera;
    if (canvasRef) canvasRef->SetRenderMode(engine::RenderMode::WorldSpace);
    float amount = 2.0f;
    float time = 1.0f;
    while (time > 0.0f) {
        if (cameraRef) {
            engine::Vector3 jitter = engine::Random::EffectInsideUnitSphere();
            cameraRef->transform()->SetPosition(origin + jitter * amount);
        }
        co_yield nullptr;
        float dt = static_cast<float>(engine::Time::deltaTime());
        time -= dt;
        amount -= 2.0f * dt;
    }
    if (cameraRef) cameraRef->transform()->SetPosition(origin);
    if (canvasRef)
        canvasRef->SetRenderMode(
            before == engine::RenderMode::WorldSpace ? engine::RenderMode::ScreenSpaceCamera : before);
}

bool Zentra::IsBusy() const {
    return turnRunning_ || RunningMergeRoutines() > 0 || engine::IsRoutineRunning(resumeRoutine_);
}

std::vector<Zentra::Placement> Zentra::LegalPlacements() const {
    std::vector<Placement> out;
    if (!board || !blockManager) return out;
    const BoardModel& model = board->Model();
    const auto& offers = blockManager->GetOfferedBlocks();
    for (std::size_t k = 0; k < offers.size(); ++k) {
        const OfferedBlock& offer = offers[k];
        const int tileCount = offer.TileCount();
        const bool rotatable = Rotatable(offer);
        const int firstRotation = rotatable ? 0 : static_cast<int>(offer.rotation);
        const int rotationEnd = rotatable ? 6 : firstRotation + 1;
        for (int cell = 0; cell < model.CellCount(); ++cell) {
            if (!model.CanPlaceBlock(cell)) continue;
            for (int r = firstRotation; r < rotationEnd; ++r) {
                const auto rotation = static_cast<Puzzle::Block::ROTATION>(r);
                int cells[2];
                const int n = MergeRules::LegalBlockTargets(model, cell, rotation, tileCount, cells);
                if (n == 0) continue;
                out.push_back({static_cast<std::int32_t>(k), std::vector<int>(cells, cells + n), rotation});
                if (tileCount < 2) break;
            }
        }
    }
    return out;
}

std::int32_t Zentra::PlaceOfferedBlock(std::int32_t k, const std::vector<int>& cells) {
    return TivraModule::GuardRun(TivraModule::GuardStyle::Game, "PlaceOfferedBlock", Fail, [&] {
        if (turnRunning_ || isGameEnded_ || !board || !blockManager) return Fail;
        const auto& offers = blockManager->GetOfferedBlocks();
        if (k < 0 || static_cast<std::size_t>(k) >= offers.size()) return Fail;
        const OfferedBlock offer = offers[static_cast<std::size_t>(k)];
        Block* block = blockManager->BlockById(offer.Id);
        if (block == nullptr) return Fail;
        const BoardModel& model = board->Model();
        if (cells.empty() || static_cast<std::int32_t>(cells.size()) != offer.TileCount()) return Fail;
        std::optional<Puzzle::Block::ROTATION> rotation;
        for (std::int32_t r = 0; r < 6 && !rotation; ++r) {
            auto candidate = static_cast<Puzzle::Block::ROTATION>(r);
            if (candidate != offer.rotation && !Rotatable(offer)) continue;
            if (MergeRules::CheckTargetBoardTile(model, cells, candidate)) rotation = candidate;
        }
        if (!rotation) return Fail;
        if (*rotation != block->Rotation()) block->GetRotateSavedZ60(*rotation);
        selectedBlock = nullptr;
        return StartTurn(*block, cells);
    });
}

}  // namespace Puzzle::View
