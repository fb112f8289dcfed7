#pragma once
// The blocks on offer on screen: one pooled "Block" view per block the game state's
// BlockSupply (the rules of the offer, owned by the controller) offers, in its slot under
// this component's transform.
// Classic mode shows one current block at the slot's centre; the three-block modes show
// three slots at x = 291.9 x slot - 291.9, a new batch sliding in from 720 units right.
// Each call reads the current mode's saved arrays (GameData::saveData) itself.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "puzzle/block/Block.h"
#include "puzzle/rules/BlockSupply.h"
#include "puzzle/rules/GameState.h"
#include "puzzle/rules/OfferedBlock.h"
#include "puzzle/rules/RuleTypes.h"

namespace Puzzle::View {

class Board;
class BaseGameManager;

class BlockManager : public engine::Behaviour {
  public:
    static constexpr const char* kBlockTemplate = "Block";
    static constexpr float kSlotDistance = 291.9f;
    static constexpr float kSlotDepth = -3.0f;
    static constexpr float kEntryDistance = 720.0f;
    static constexpr float kAppearSeconds = 0.3f;
    static constexpr double kAppearLockSeconds = 0.35;

    BlockManager();
    ~BlockManager() override;

    // Shows the controller's state from now on; a block manager no controller took follows a
    // state of its own (tests that use it alone).
    void Follow(std::shared_ptr<Puzzle::GameState> state);
    Puzzle::BlockSupply& Supply() { return state_->supply; }
    const Puzzle::BlockSupply& Supply() const { return state_->supply; }

    std::int32_t SetGameMode(Puzzle::GAME_MODE mode);
    std::int32_t SetTileTypeProbability(Puzzle::DIFFICULTY difficulty);
    std::int32_t SetTileCountProbability(Puzzle::DIFFICULTY difficulty);

    // New game: the numbers in use 1 and 2, a fresh batch of two-tile room.
    std::int32_t TurnOn();
    // Continue: the saved blocks of the current mode back in their slots.
    std::int32_t TurnOnForSave();
    // Undo: the blocks of the previous turn.
    std::int32_t TurnOnForUndo();
    std::int32_t UpdateList(std::int32_t tileCount);
    std::int32_t GetRandomBlock(std::int32_t tileCount);
    // Takes a placed block off the offer (supply and views); the caller gives it back to the pool.
    std::int32_t RemoveUsedBlock(Block& block);
    std::int32_t RemoveUsedBlock(std::int32_t blockId);
    // After the thrown block went back to the pool: its replacement, in its slot.
    std::int32_t GetBlockInTrash(std::int32_t blockId);
    // The current block back to the pool.
    std::int32_t Discard();
    std::int32_t SetRoateActive(bool active);
    std::int32_t RotateAreaSetActive(bool active);
    std::int32_t AddCanUseType(Puzzle::Tile::TYPE type) { return Supply().AddCanUseType(type); }
    Puzzle::Tile::TYPE GetCanUseMaxType() const { return Supply().GetCanUseMaxType(); }

    // The tutorials' blocks.
    std::int32_t TurnOnForTutorial(const std::vector<std::int32_t>& plan);
    std::int32_t TurnOnForBombTutorial();

    // The view blocks in the supply's order (the rules' list), live ones only.
    std::vector<Block*> GetBlocks() const;
    const std::vector<engine::Ref<Block>>& BlockRefs() const { return blocks; }
    // The rules' view of the offer (what the saved game and the fit tests take).
    const std::vector<Puzzle::OfferedBlock>& GetOfferedBlocks() const { return Supply().GetBlocks(); }
    // The offer entry of a view block (by its id), or null.
    const Puzzle::OfferedBlock* OfferOf(const Block& block) const;
    Block* BlockById(std::int32_t id) const;
    // Null once the current block went back to the pool.
    Block* CurrentBlock() const;

    // Slide-in of a new block to `target` (local position) in 0.3 s, OutQuad, tween id
    // "<id>Appear"; the block ignores touches (isLock) for 350 ms of game time.
    std::int32_t BlockAppearAnimation(Block& block, engine::Vector3 target);
    // The local position of slot `id` in the three-block modes, `slotDistance` apart.
    engine::Vector3 SlotPosition(std::int32_t id) const;
    // The page sets it with the tray's scale, so the slots take equal thirds of the width.
    float slotDistance = kSlotDistance;

    // Template references: "board" (Board), "gameManager" (BaseGameManager).
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<Board> board;
    engine::Ref<BaseGameManager> gameManager;
    std::vector<engine::Ref<Block>> blocks;
    engine::Ref<Block> currentBlock;

  private:
    // Matches the views to the supply's list: views of blocks still offered stay, new ones
    // are taken from the pool (with the entrance when `animateNew`), the rest go back.
    std::int32_t Reconcile(bool animateNew, bool abandonLeftovers);
    Block* MakeView(const Puzzle::OfferedBlock& offer, bool animate);
    void AbandonAllViews();
    void PruneReturned();
    const Puzzle::BoardModel* Model() const;

    std::shared_ptr<Puzzle::GameState> state_;
    // The latest entrance of each pooled block object: only it may lift the lock.
    std::unordered_map<const Block*, std::shared_ptr<std::uint64_t>> appearGeneration_;
};

}  // namespace Puzzle::View
