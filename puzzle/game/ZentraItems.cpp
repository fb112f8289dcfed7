// The three coin items: their price, the undo snapshot and undo, the hammer, the wastebasket.
#include <climits>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "flow/facades/AchievementHandler.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "puzzle/block/Block.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/game/Wastebasket.h"
#include "puzzle/game/Zentra.h"
#include "puzzle/game/ZentraDetail.h"
#include "puzzle/rules/PriceRules.h"
#include "puzzle/rules/TurnRules.h"

namespace Puzzle::View {

namespace {

// Returns the GameData pointer itself by reference, and that pointer may be null, so HasSnapshot
// tests it before reading. A mode other than BLOCK3 or BOMB gets the normal save, the same
// fallback as the default branch of IsAvailableUndo.
const GameData::BlockPtr& DataOf(GAME_MODE mode) {
    switch (mode) {
        case GAME_MODE::BLOCK3:
            return GameData::block3Mode;
        case GAME_MODE::BOMB:
            return GameData::blockBombMode;
        default:
            return GameData::blockNormalMode;
    }
}

// An undo needs both a non-empty saved offer and a nonzero maxUseNumberForUndo. InitUndoData
// clears both, so this turns false right after an undo or a hammer blow. The saved board is not
// tested here; FillPrevBoardTiles puts an empty list in its place when it is absent.
bool HasSnapshot(const GameData::BlockPtr& data) {
    return data && data->prevBlock && !data->prevBlock->empty() && data->maxUseNumberForUndo != 0;
}

// Stops at INT_MAX because signed overflow is undefined in C++: 4 becomes 5, INT_MAX stays
// INT_MAX.
std::int32_t AddUse(std::int32_t uses) {
    return uses < INT_MAX ? uses + 1 : uses;
}

}  // namespace

// The price follows from the use count alone, so the count must be raised before this runs.
// Listeners hear nothing until UpdateWasteBasketCost raises the event; undo and hammer are split
// the same way.
void Zentra::CalculateCostOfWastebasket() {
    costOfWastebasket = PriceRules::CalculateCost(useOfWastebasket);
}
void Zentra::CalculateCostOfUndo() {
    costOfUndo = PriceRules::CalculateCost(useOfUndo);
}
void Zentra::CalculateCostOfHammer() {
    costOfHammer = PriceRules::CalculateCost(useOfHammer);
}
void Zentra::UpdateWasteBasketCost() {
    OnUpdateWasteBasketCost.Raise(costOfWastebasket);
}
void Zentra::UpdateUndoCost() {
    OnUpdateUndoCost.Raise(costOfUndo);
}
void Zentra::UpdateHammerCost() {
    OnUpdateHammerCost.Raise(costOfHammer);
}

bool Zentra::IsAvailableUndo() const {
    switch (gameMode) {
        case GAME_MODE::BLOCK3:
            return IsAvailableUndoForBlock3Mode();
        case GAME_MODE::BOMB:
            return IsAvailableUndoForBombRotationMode();
        default:
            return IsAvailableUndoForNormalMode();
    }
}
bool Zentra::IsAvailableUndoForNormalMode() const {
    return HasSnapshot(DataOf(GAME_MODE::NORMAL));
}
bool Zentra::IsAvailableUndoForBlock3Mode() const {
    return HasSnapshot(DataOf(GAME_MODE::BLOCK3));
}
bool Zentra::IsAvailableUndoForBombRotationMode() const {
    return HasSnapshot(DataOf(GAME_MODE::BOMB));
}

// Drops the snapshot once it has been used up or no longer matches the board. With no saved game
// the clearing is skipped, but the buttons are still refreshed.
void Zentra::InitUndoData() {
    detail::Guarded("InitUndoData", [&] {
        if (detail::BlockData* data = detail::Data()) {
            data->prevBoard.reset();
            data->prevBlock.reset();
            data->maxUseNumberForUndo = 0;
            data->scoreForUndo = 0;
            GameData::SaveBlock();
        }
        Step("InitUndoData");
        OnUpdateUndoButton.Raise(false);
        RaiseHammerButton();
    });
}

// Makes the snapshot the current saved game. It must run before InitUndoData, which resets the
// four fields copied here.
void Zentra::UpdateSaveData() {
    detail::Guarded("UpdateSaveData", [&] {
        detail::BlockData* data = detail::Data();
        if (data == nullptr) throw detail::Missing("UpdateSaveData: no saved game of the mode");
        data->savedBoard = data->prevBoard;
        data->currentBlock = data->prevBlock;
        data->maxUseNumber = data->maxUseNumberForUndo;
        data->currentScore = data->scoreForUndo;
        GameData::SaveBlock();
    });
}

// Refills the model from the snapshot, then brings the cell views in line with it, so the views
// must already exist when this is called.
void Zentra::FillPrevBoardTiles() {
    detail::Guarded("FillPrevBoardTiles", [&] {
        detail::BlockData* data = detail::Data();
        if (data == nullptr || !board) throw detail::Missing("FillPrevBoardTiles: no saved game or board");
        static const std::vector<std::int32_t> kNone;
        const std::vector<std::int32_t>& previous = data->prevBoard ? *data->prevBoard : kNone;
        const std::vector<std::int32_t>* bombs = nullptr;
        // Outside bomb mode the pointer stays null; in bomb mode it is always set, pointing to an
        // empty list when no bombs were saved.
        if (gameMode == GAME_MODE::BOMB) bombs = data->prevBlockBomb ? &*data->prevBlockBomb : &kNone;
        board->Model().FillTiles(previous, bombs);
        board->SyncFromModel();
    });
}

// Items act between turns only: mid-turn they would change a board the turn still replays.
bool Zentra::RefusedDuringTurn(const char* action) const {
    // TurnLock holds this flag true from the start of the turn routine until its release,
    // including the waits between merges. A true result means refused, and the caller must return
    // without changing anything.
    if (!turnRunning_) return false;
    TivraModule::Debugger::Warning(std::string(action) + ": refused while a turn runs");
    return true;
}

std::int32_t Zentra::Undo() {
    return TivraModule::GuardRun(TivraModule::GuardStyle::Game, "Undo", Fail, [&] {
        if (RefusedDuringTurn("Undo")) return Fail;
        // Without a snapshot an undo would write an empty board over the game.
        if (!IsAvailableUndo()) {
            TivraModule::Debugger::Warning("Undo: nothing to undo");
            return Fail;
        }
        detail::BlockData* data = detail::Data();
        if (data == nullptr || !board || !blockManager)
            throw detail::Missing("Undo: board or saved game missing");
        Step("Undo");
        // Keeps the types of the block now on offer, read before TurnOnForUndo changes the offer.
        // There are two slots and an unused one stays 0: a single tile of type 3 gives {3, 0}.
        if (gameMode == GAME_MODE::NORMAL) {
            std::vector<std::int32_t> next(2, 0);
            if (Block* current = blockManager->CurrentBlock()) {
                auto types = current->TileTypes();
                for (std::size_t i = 0; i < types.size() && i < 2; ++i) next[i] = ToInt(types[i]);
            }
            data->undoNextBlock = next;
            GameData::SaveBlock();
        }
        // The order matters: old cell views go, empty ones are made, and only then does
        // FillPrevBoardTiles have views to sync.
        board->AbandonAllTiles();
        board->GenerateEmptyTiles(BOARD_SIZE);
        FillPrevBoardTiles();
        blockManager->TurnOnForUndo();
        // Read here because InitUndoData below sets scoreForUndo to 0. The UpdateScore call that
        // follows passes a turn score of 0, as an undo earns nothing.
        currentScore = data->scoreForUndo;
        UpdateScore(0, Tile::TYPE::EMPTY);
        // Swapping this with InitUndoData would copy a cleared board, no offer and a score of 0
        // into the saved game.
        UpdateSaveData();
        InitUndoData();
        // Count first, then price, so costOfUndo already holds the price of the next undo. The
        // field changes on each use, the event goes out only when RaisesCostEvent agrees.
        useOfUndo = AddUse(useOfUndo);
        CalculateCostOfUndo();
        if (PriceRules::RaisesCostEvent(useOfUndo)) UpdateUndoCost();
        OnUpdateUndoButton.Raise(false);
        rotationCount = TurnRules::RotationCountAfterUndo(rotationCount);
        SaveBoard();
        Flow::AchievementHandler::ReportUndoAchievement(useOfUndo);
        return Success;
    });
}

// A missing board and an empty one both give false, since there is no tile to strike.
bool Zentra::IsAvailableHammer() const {
    return board && board->GetBoardFillRate() > 0.0f;
}

// Works as a toggle: the first call arms the hammer and starts the blinking, the next one disarms
// it. An item mode other than NONE counts as armed.
void Zentra::TurnHammerMode() {
    detail::Guarded("TurnHammerMode", [&] {
        if (RefusedDuringTurn("TurnHammerMode")) return;
        if (!board) throw detail::Missing("TurnHammerMode: board is missing");
        if (item_mode == ITEM_MODE::NONE) {
            item_mode = ITEM_MODE::HAMMER;
            board->BlinkBoard(true, nullptr);
        } else {
            item_mode = ITEM_MODE::NONE;
            board->BlinkBoard(false, nullptr);
        }
    });
}

// Has no turn check, unlike TurnHammerMode, so hammer mode can be ended even while a turn runs.
void Zentra::ResetHammer(BoardTile* bt) {
    detail::Guarded("ResetHammer", [&] {
        item_mode = ITEM_MODE::NONE;
        if (board) board->BlinkBoard(false, bt);
    });
}

void Zentra::UseHammer(BoardTile* bt) {
    detail::Guarded("UseHammer", [&] {
        if (RefusedDuringTurn("UseHammer")) return;
        if (bt == nullptr || !board) throw detail::Missing("UseHammer: no cell or board");
        Step("UseHammer");
        // The cell animates from the number it shows; the model is empty at once.
        bt->UseHammer(false);
        board->Model().SetTile(bt->Index, Tile::TYPE::EMPTY);
        board->Model().InitBomb(bt->Index);
        // The snapshot shows the board before an earlier move, so it is dropped: undo stays
        // unavailable until the next placed block writes a new one.
        InitUndoData();
        useOfHammer = AddUse(useOfHammer);
        CalculateCostOfHammer();
        if (PriceRules::RaisesCostEvent(useOfHammer)) UpdateHammerCost();
        RaiseHammerButton();
        SaveBoard();
        Flow::AchievementHandler::ReportHammerAchievement(useOfHammer);
    });
}

// Serves two callers: a drag release in HandleBlockMouseUp, which has already taken the coins, and
// the flight of ClickAnimationWastebasket. This method takes no coins itself; it removes the
// block, asks for the replacement and counts the use.
void Zentra::DumpTrash(Block* block, bool isDrag) {
    detail::Guarded("DumpTrash", [&] {
        if (!blockManager) throw detail::Missing("DumpTrash: blockManager is missing");
        Step("DumpTrash");
        std::int32_t id = 0;
        if (isDrag) {
            if (block == nullptr) throw detail::Missing("DumpTrash: no block");
            // The id is read before the block is given up. The paths without a drag leave it at 0.
            id = block->GetId();
            block->Abandon();
        } else if (block != nullptr && !block->IsBeingDestroyed() && block->gameObject()->activeSelf()) {
            block->Abandon();
        } else if (block != nullptr) {
            // The thrown block left the offer while it flew (placed on the board, or taken back
            // by an undo): throwing now would discard the block that replaced it and charge
            // for it.
            TivraModule::Debugger::Warning(
                "DumpTrash: the thrown block left the offer before it reached the "
                "wastebasket; nothing is thrown");
            return;
        } else if (blockManager->Discard() != TivraModule::TivraConstants::Success) {
            // Nothing on offer: no throw, no charge, no replacement deal.
            TivraModule::Debugger::Warning("DumpTrash: no block on offer; nothing is thrown");
            return;
        }
        // Reached only after a block was really given up, since the refused cases return earlier.
        // Use count and price therefore rise once per throw.
        blockManager->GetBlockInTrash(id);
        useOfWastebasket = AddUse(useOfWastebasket);
        CalculateCostOfWastebasket();
        if (PriceRules::RaisesCostEvent(useOfWastebasket)) UpdateWasteBasketCost();
        SaveBoard();
        Flow::AchievementHandler::ReportWastebasketAchievement(useOfWastebasket);
    });
}

void Zentra::ClickAnimationWastebasket() {
    detail::Guarded("ClickAnimationWastebasket", [&] {
        if (RefusedDuringTurn("ClickAnimationWastebasket")) return;
        if (gameMode != GAME_MODE::NORMAL) {
            TivraModule::Debugger::Warning(
                "ClickAnimationWastebasket: the three-block modes have no current block; drag a block onto "
                "the "
                "wastebasket");
            return;
        }
        if (!blockManager) throw detail::Missing("ClickAnimationWastebasket: blockManager is missing");
        // An earlier throw is finished before CurrentBlock is read, so two flights never share
        // seq.
        if (seq.IsActive()) seq.Complete();
        Block* block = blockManager->CurrentBlock();
        Wastebasket* basket = wastebasket();
        // With no block or no basket there is nothing to animate, so the throw happens at once. A
        // null block sends DumpTrash to Discard.
        if (block == nullptr || basket == nullptr) {
            DumpTrash(block, false);
            return;
        }
        engine::Transform* parent = basket->transform()->parent();
        // Under a shared parent the two local positions below use the same coordinates; before
        // this step they could not be compared.
        block->transform()->SetParent(parent, true);
        engine::Vector3 p0 = block->transform()->localPosition();
        engine::Vector3 p2 = basket->transform()->localPosition();
        if (auto* rect = dynamic_cast<engine::RectTransform*>(basket->transform()))
            p2.y += rect->rect().height / 2.0f;
        p0.z = 0.0f;
        p2.z = 0.0f;
        // The middle point lies halfway across at the starting height, so the block leaves level
        // and then bends towards the basket. From (0, 300) to (200, 100) it is (100, 300).
        engine::Vector3 p1{p0.x + (p2.x - p0.x) / 2.0f, p0.y, 0.0f};
        // The callbacks run later, when these objects may be gone, so they hold Refs and test them
        // instead of keeping raw pointers.
        engine::Ref<Block> blockRef(block);
        engine::Ref<Zentra> self(this);
        engine::Ref<Wastebasket> basketRef(basket);
        // Half the block's scale, the same size SetHover gives a block dragged over the basket.
        float half = block->scale * 0.5f;
        seq = engine::Tweens::CreateSequence();
        seq.Append(engine::Tweens::LocalPath(block->transform(), {p0, p1, p2}, 0.5f, 10)
                       .SetEase(engine::Ease::InOutQuad)
                       .SetId(block->TweenId()));
        // Inserted at 0 so that the shrinking runs alongside the 0.5 second flight; appended, it
        // would start after landing.
        seq.Insert(0.0f, engine::Tweens::Scale(block->transform(), engine::Vector3{half, half, half}, 0.5f)
                             .SetEase(engine::Ease::OutQuad));
        seq.InsertCallback(0.3f, [basketRef] {
            if (basketRef) basketRef->AnimateOpen();
        });
        // Fires 0.02 seconds after the flight ends. The block may have left the offer by then,
        // which DumpTrash checks for itself; if the controller is gone, nothing is thrown.
        seq.InsertCallback(0.52f, [blockRef, self, basketRef] {
            if (!self) return;
            if (blockRef) blockRef->SetTilesAlpha(0.5f);
            self->DumpTrash(blockRef.Get(), false);
            if (basketRef) basketRef->AnimateClose(true);
        });
        seq.Play();
    });
}

}  // namespace Puzzle::View
