/*
 * Keeps the block views on screen in step with the supply's list of offered blocks. The supply
 * decides what is offered; a deal, a continue or an undo changes it and then rebuilds the views
 * from its list through Reconcile and MakeView, while using or trashing a block touches one view,
 * matched by id. The board must be set before a deal, because the supply reads its model. Views
 * come from a pool and can go back to it on their own, so the list is pruned or filtered by IsOut
 * before it is relied on.
 */
#include "puzzle/board/BlockManager.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Transform.h"
#include "engine/tasks/RoutineGenerator.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "presentation/pool/Pool.h"
#include "puzzle/block/BlockTile.h"
#include "puzzle/board/BaseGameManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/GameData.h"

namespace Puzzle::View {

namespace {

using TivraModule::TivraConstants;

// A reference can still point to an object that has gone back to the pool, so a non-null pointer
// is not enough: the view must also be OCCUPIED.
bool IsOut(const Block* block) {
    return block != nullptr && block->State == TivraModule::RECYCLE_STATE::OCCUPIED;
}

// The arguments are taken by value because the routine is still waiting after its caller has
// returned.
engine::RoutineGenerator UnlockAfter(engine::Ref<Block> block, std::uint64_t generation,
                                     std::shared_ptr<std::uint64_t> current) {
    co_yield engine::WaitSeconds{BlockManager::kAppearLockSeconds};
    // A newer entrance of the same object owns the lock now.
    if (block && *current == generation) block->isLock = false;
}

// The rules' saved arrays of the current mode, for a continue or an undo.
SavedBlocks SavedOf(const GameData::BlockData& data, bool previous) {
    // The result holds pointers into data, so data must stay alive and its arrays unchanged while
    // the supply reads them. An array that was not saved becomes null.
    SavedBlocks saved;
    // The two sets are never mixed: ids, rotations and the maximum number have to come from the
    // same turn as the blocks.
    if (previous) {
        saved.blocks = data.prevBlock ? &*data.prevBlock : nullptr;
        saved.ids = data.prevBlockId ? &*data.prevBlockId : nullptr;
        saved.rotations = data.prevBlockRot ? &*data.prevBlockRot : nullptr;
        saved.maxUseNumber = data.maxUseNumberForUndo;
    } else {
        saved.blocks = data.currentBlock ? &*data.currentBlock : nullptr;
        saved.ids = data.currentBlockId ? &*data.currentBlockId : nullptr;
        saved.rotations = data.currentBlockRot ? &*data.currentBlockRot : nullptr;
        saved.maxUseNumber = data.maxUseNumber;
    }
    return saved;
}

// Classic mode remembers the block an undo must deal again; a deal that changes it is saved.
template <class Deal>
std::int32_t DealWithUndoMemory(GAME_MODE mode, Deal&& deal) {
    // Stays null outside classic mode or when its data is not loaded, so the deal has to accept a
    // null memory, and nothing is saved then.
    UndoNextBlock* memory = nullptr;
    if (mode == GAME_MODE::NORMAL && GameData::blockNormalMode)
        memory = &GameData::blockNormalMode->undoNextBlock;
    // A copy, not a reference: the deal writes through memory, and the comparison afterwards needs
    // the old value.
    UndoNextBlock before = memory ? *memory : UndoNextBlock{};
    std::int32_t result = deal(memory);
    if (memory && *memory != before) GameData::SaveBlock();
    return result;
}

// The block's template types must be registered before the pool builds the first one. The flag
// makes later calls return at once.
void EnsureBlockTypes() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Block::RegisterTemplateTypes();
}

}  // namespace

// Starts with a state of its own, so the supply can be used before Follow is called.
BlockManager::BlockManager() : state_(std::make_shared<GameState>()) {}
BlockManager::~BlockManager() = default;

void BlockManager::Follow(std::shared_ptr<GameState> state) {
    // A null argument gives a fresh state, so state_ is never null. Views already shown are not
    // rebuilt here; that waits for the next deal or restore.
    state_ = state ? std::move(state) : std::make_shared<GameState>();
}

const BoardModel* BlockManager::Model() const {
    // Null until a board is set; the deals check for this and throw.
    return board ? &board->Model() : nullptr;
}

engine::Vector3 BlockManager::SlotPosition(std::int32_t id) const {
    // Centres three slots around zero: with a slotDistance of 2, ids 0, 1 and 2 land at x = -2, 0
    // and 2.
    return {slotDistance * static_cast<float>(id) - slotDistance, 0.0f, kSlotDepth};
}

std::int32_t BlockManager::SetGameMode(GAME_MODE mode) {
    return Supply().SetGameMode(mode);
}

std::int32_t BlockManager::SetTileTypeProbability(DIFFICULTY difficulty) {
    return Supply().SetTileTypeProbability(difficulty);
}

std::int32_t BlockManager::SetTileCountProbability(DIFFICULTY difficulty) {
    return Supply().SetTileCountProbability(difficulty);
}

void BlockManager::PruneReturned() {
    // Drops the references to views that went back to the pool, before one of those objects is
    // taken out again for another block and seems to belong here.
    std::erase_if(blocks, [](const engine::Ref<Block>& ref) { return !IsOut(ref.Get()); });
    if (!IsOut(currentBlock.Get())) currentBlock = engine::Ref<Block>();
}

void BlockManager::AbandonAllViews() {
    // Pruning first means Abandon is called just on views that are still out, not on ones already
    // returned.
    PruneReturned();
    for (auto& ref : blocks)
        if (Block* block = ref.Get()) block->Abandon();
    blocks.clear();
}

Block* BlockManager::MakeView(const OfferedBlock& offer, bool animate) {
    EnsureBlockTypes();
    auto* block = TivraModule::Pool::GetItem<Block>(kBlockTemplate, transform());
    if (block == nullptr) throw TivraModule::NullReferenceException("no \"Block\" from the pool");
    engine::Transform* t = block->transform();
    // A pooled view still has the scale and rotation of its last use, so both are reset before the
    // tiles are generated.
    t->SetLocalScale({1, 1, 1});
    t->SetLocalRotation(engine::Quaternion::identity());
    // Classic mode shows its block at the centre; the other modes give each id its own slot.
    const bool slots = Supply().GameMode() != GAME_MODE::NORMAL;
    engine::Vector3 target = slots ? SlotPosition(offer.Id) : engine::Vector3{0, 0, 0};
    auto* rect = dynamic_cast<engine::RectTransform*>(t);
    // A block placed without a slide takes the full slot position, depth included. The other
    // branches set x and y and leave z as it is.
    if (slots && !animate) {
        t->SetLocalPosition(target);
    } else if (rect != nullptr) {
        rect->SetAnchoredPosition({target.x, target.y});
    } else {
        t->SetLocalPosition({target.x, target.y, t->localPosition().z});
    }
    // The last use may have ended during an entrance, with the lock still on.
    block->isLock = false;
    if (block->GenerateBlock(offer.Id, offer.tiles, offer.canRotateMultiBlock, gameManager.Get()) !=
        TivraConstants::Success) {
        // The refused view is abandoned before the throw. It has not been added to blocks yet, so
        // no list entry is left behind.
        block->Abandon();
        throw TivraModule::ArgumentException("offer", "the block view refused the offered block");
    }
    // Rotation comes after generation because it turns the tiles that GenerateBlock has just laid
    // out. A0 is the generated position and needs no turn.
    if (offer.rotation != Puzzle::Block::ROTATION::A0) block->GetRotateSavedZ60(offer.rotation);
    blocks.emplace_back(block);
    // A slot block starts kEntryDistance away from its slot and moves in. Classic blocks do not
    // slide, even when animate is true.
    if (slots && animate) {
        if (rect != nullptr)
            rect->SetAnchoredPosition({target.x + kEntryDistance, target.y});
        else
            t->SetLocalPosition({target.x + kEntryDistance, target.y, t->localPosition().z});
        BlockAppearAnimation(*block, target);
    }
    return block;
}

std::int32_t BlockManager::BlockAppearAnimation(Block& block, engine::Vector3 target) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        // The tween is named by block id, such as "2Appear", so a new block with the same id stops
        // the slide of the previous one.
        std::string id = std::to_string(block.GetId()) + "Appear";
        engine::Tweens::Kill(id);
        engine::Tweens::LocalMove(block.transform(), target, kAppearSeconds)
            .SetEase(engine::Ease::OutQuad)
            .SetId(id);
        block.isLock = true;
        // The unlock is a routine of the engine, so it runs even if this manager goes inactive.
        auto& generation = appearGeneration_[&block];
        // The counter belongs to the view object, not to the block id, because the pool hands the
        // same object out again. The routine shares ownership, so the counter outlives this
        // manager if needed.
        if (!generation) generation = std::make_shared<std::uint64_t>(0);
        // If a view enters twice in quick succession, the first routine holds 1 and the second 2.
        // The first wakes, finds the counter at 2 and leaves the lock on; the second then releases
        // it.
        std::uint64_t mine = ++*generation;
        engine::StartRoutine(engine::Ref<engine::Object>(),
                             UnlockAfter(engine::Ref<Block>(&block), mine, generation));
        return TivraConstants::Success;
    };
}

// Rebuilds every view from the supply's list (after a deal or a restore).
std::int32_t BlockManager::Reconcile(bool animateNew, bool abandonLeftovers) {
    PruneReturned();
    // Without abandonLeftovers, views still out are merely forgotten: they leave the list but are
    // not abandoned.
    if (abandonLeftovers) AbandonAllViews();
    blocks.clear();
    for (const OfferedBlock& offer : Supply().GetBlocks()) MakeView(offer, animateNew);
    if (Supply().GameMode() == GAME_MODE::NORMAL) {
        // The current view is found again by id, since the old reference belongs to a view made
        // before the rebuild. It stays empty when the supply has no current block.
        const auto& current = Supply().CurrentBlock();
        currentBlock = engine::Ref<Block>();
        if (current)
            for (auto& ref : blocks)
                if (ref && ref->GetId() == current->Id) currentBlock = ref;
    }
    return TivraConstants::Success;
}

std::int32_t BlockManager::TurnOn() {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        const BoardModel* model = Model();
        if (model == nullptr) throw TivraModule::NullReferenceException("the block manager has no board");
        // The supply is dealt first and the views are built from the result, so the screen shows
        // what the rules hold.
        std::int32_t result = DealWithUndoMemory(
            Supply().GameMode(), [&](UndoNextBlock* memory) { return Supply().TurnOn(*model, memory); });
        Reconcile(true, true);
        return result;
    };
}

std::int32_t BlockManager::GetRandomBlock(std::int32_t tileCount) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        const BoardModel* model = Model();
        if (model == nullptr) throw TivraModule::NullReferenceException("the block manager has no board");
        std::int32_t result = DealWithUndoMemory(Supply().GameMode(), [&](UndoNextBlock* memory) {
            return Supply().GetRandomBlock(*model, tileCount, memory);
        });
        // Blocks still out would stay on screen with nothing behind them.
        Reconcile(true, true);
        return result;
    };
}

std::int32_t BlockManager::UpdateList(std::int32_t tileCount) {
    return GetRandomBlock(tileCount);
}

std::int32_t BlockManager::TurnOnForSave() {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        const BoardModel* model = Model();
        if (model == nullptr) throw TivraModule::NullReferenceException("the block manager has no board");
        GameData::BlockData* data = GameData::saveData.get();
        if (data == nullptr) throw TivraModule::NullReferenceException("no saved game of the current mode");
        // The old views go before the supply is restored, because their ids may return on
        // different blocks.
        AbandonAllViews();
        // Read before the deal, so it tells whether this is a continue or a fresh start.
        bool hasSaved = data->currentBlock.has_value();
        std::int32_t result = DealWithUndoMemory(Supply().GameMode(), [&](UndoNextBlock* memory) {
            return Supply().TurnOnForSave(*model, SavedOf(*data, false), memory);
        });
        // Restored blocks return to their slots; only a fresh deal slides in.
        Reconcile(!hasSaved, true);
        return result;
    };
}

std::int32_t BlockManager::TurnOnForUndo() {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        GameData::BlockData* data = GameData::saveData.get();
        if (data == nullptr) throw TivraModule::NullReferenceException("no saved game of the current mode");
        AbandonAllViews();
        // An undo puts back a recorded set instead of dealing, so it needs neither the board model
        // nor the undo memory.
        std::int32_t result = Supply().TurnOnForUndo(SavedOf(*data, true));
        Reconcile(false, true);
        return result;
    };
}

std::int32_t BlockManager::RemoveUsedBlock(Block& block) {
    return RemoveUsedBlock(block.GetId());
}

std::int32_t BlockManager::RemoveUsedBlock(std::int32_t blockId) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        bool offered = std::any_of(Supply().GetBlocks().begin(), Supply().GetBlocks().end(),
                                   [&](const OfferedBlock& b) { return b.Id == blockId; });
        // An id that is not on offer counts as done: nothing changes and the result is Success.
        if (!offered) return TivraConstants::Success;
        std::int32_t result = Supply().RemoveUsedBlock(blockId);
        auto it = std::find_if(blocks.begin(), blocks.end(),
                               [&](const engine::Ref<Block>& ref) { return ref && ref->GetId() == blockId; });
        // The view leaves the list but is not abandoned here, so the object stays as it is for
        // whoever still holds it.
        if (it != blocks.end()) blocks.erase(it);
        return result;
    };
}

std::int32_t BlockManager::GetBlockInTrash(std::int32_t blockId) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        const BoardModel* model = Model();
        if (model == nullptr) throw TivraModule::NullReferenceException("the block manager has no board");
        PruneReturned();
        // The thrown block's view, searched from the end like the rules' list.
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
            if (*it && (*it)->GetId() == blockId) {
                if (IsOut(it->Get())) (*it)->Abandon();
                // A reverse iterator's base lies one element further on, so the step is needed to
                // hit the match: for the last of three entries, std::next(it).base() points to
                // index 2. The erase invalidates the iterators, hence the break.
                blocks.erase(std::next(it).base());
                break;
            }
        }
        // Compared after the call to see whether a replacement came. Going from 3 to 3 with the
        // same id at the end means one did; a drop to 2 means the block was just removed.
        std::size_t before = Supply().GetBlocks().size();
        std::int32_t result = Supply().GetBlockInTrash(*model, blockId);
        const auto& offers = Supply().GetBlocks();
        // The replacement is the last entry: the rules append it.
        if (!offers.empty() && offers.size() >= before && offers.back().Id == blockId) {
            // The replacement appears in place, without a slide or an entrance lock.
            Block* view = MakeView(offers.back(), false);
            if (Supply().GameMode() == GAME_MODE::NORMAL) currentBlock = view;
        }
        return result;
    };
}

std::int32_t BlockManager::Discard() {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        PruneReturned();
        Block* block = currentBlock.Get();
        if (block == nullptr) throw TivraModule::NullReferenceException("no current block to discard");
        // Both references are removed before Abandon, so neither still names the view once it is
        // given up. The supply's list is not touched here.
        std::erase_if(blocks, [&](const engine::Ref<Block>& ref) { return ref.Get() == block; });
        currentBlock = engine::Ref<Block>();
        block->Abandon();
        return TivraConstants::Success;
    };
}

std::int32_t BlockManager::SetRoateActive(bool active) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        Block* block = currentBlock.Get();
        if (!IsOut(block)) throw TivraModule::NullReferenceException("no current block");
        block->ActiveIndicator(active);
        return TivraConstants::Success;
    };
}

std::int32_t BlockManager::RotateAreaSetActive(bool active) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        Block* block = currentBlock.Get();
        if (!IsOut(block)) throw TivraModule::NullReferenceException("no current block");
        // Showing needs a block that can rotate and lies in the rotate area; hiding has no
        // condition.
        bool show = active && block->CanRotateMultiBlock() && block->IsInRotateArea();
        if (block->Indicator) block->Indicator->gameObject()->SetActive(show);
        return TivraConstants::Success;
    };
}

std::int32_t BlockManager::TurnOnForTutorial(const std::vector<std::int32_t>& plan) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        AbandonAllViews();
        std::int32_t result = Supply().TurnOnForTutorial(plan);
        blocks.clear();
        for (const OfferedBlock& offer : Supply().GetBlocks()) MakeView(offer, false);
        // The last block made becomes the current one, whatever the game mode.
        currentBlock = blocks.empty() ? engine::Ref<Block>() : blocks.back();
        // The rotate indicator is on for a plan of two or more entries and off for a shorter one.
        if (Block* block = currentBlock.Get()) block->ActiveIndicator(plan.size() >= 2);
        return result;
    };
}

std::int32_t BlockManager::TurnOnForBombTutorial() {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        // Unlike the other tutorial start, this keeps the views that are still out and adds one
        // for the last offer.
        PruneReturned();
        EnsureBlockTypes();
        std::int32_t result = Supply().TurnOnForBombTutorial();
        const auto& offers = Supply().GetBlocks();
        if (offers.empty()) return result;
        auto* block = TivraModule::Pool::GetItem<Block>(kBlockTemplate, transform());
        if (block == nullptr) throw TivraModule::NullReferenceException("no \"Block\" from the pool");
        block->transform()->SetLocalScale({1, 1, 1});
        block->transform()->SetLocalRotation(engine::Quaternion::identity());
        if (auto* rect = dynamic_cast<engine::RectTransform*>(block->transform()))
            rect->SetAnchoredPosition({0, 0});
        const OfferedBlock& offer = offers.back();
        block->GenerateBlock(offer.Id, offer.tiles, offer.canRotateMultiBlock, gameManager.Get());
        blocks.emplace_back(block);
        // The entrance aims at the centre instead of a slot, and holds the block locked for the
        // usual time. currentBlock is left as it was.
        BlockAppearAnimation(*block, {0, 0, 0});
        return result;
    };
}

std::vector<Block*> BlockManager::GetBlocks() const {
    std::vector<Block*> out;
    for (const auto& ref : blocks)
        if (IsOut(ref.Get())) out.push_back(ref.Get());
    return out;
}

const OfferedBlock* BlockManager::OfferOf(const Block& block) const {
    const auto& offers = Supply().GetBlocks();
    // Searches from the end, so the newest offer wins if an id occurs twice. The pointer leads
    // into the supply's own list and must not be kept across a change to it.
    for (auto it = offers.rbegin(); it != offers.rend(); ++it)
        if (it->Id == block.GetId()) return &*it;
    return nullptr;
}

Block* BlockManager::CurrentBlock() const {
    Block* block = currentBlock.Get();
    // Gives null for a view that has gone back to the pool, even while currentBlock still refers
    // to it.
    return IsOut(block) ? block : nullptr;
}

Block* BlockManager::BlockById(std::int32_t id) const {
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        if (IsOut(it->Get()) && (*it)->GetId() == id) return it->Get();
    return nullptr;
}

void BlockManager::ReadProperties(const engine::TemplateProperties& properties) {
    Behaviour::ReadProperties(properties);
    // A reference missing from the template leaves the present value alone.
    if (auto* p = properties.GetReference<Board>("board")) board = p;
    if (auto* p = properties.GetReference<BaseGameManager>("gameManager")) gameManager = p;
}

}  // namespace Puzzle::View
