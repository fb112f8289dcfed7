#pragma once
// The block supply (the rules of BlockManager): the blocks on offer, the numbers in use,
// the weight tables per difficulty, the weighted draws, the repeat rule and the restores of
// a continue and an undo. What differs between the modes lives in one strategy per mode
// (BlockManagerState.h); every request for new or restored blocks goes to the current one.
//
// The repeat rule and the shared-number test compare a candidate with the last block the
// supply made in the same mode (in classic mode that is CurrentBlock()), each mode with its
// own repeat counter.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "puzzle/rules/BoardModel.h"
#include "puzzle/rules/OfferedBlock.h"
#include "puzzle/rules/RuleTypes.h"

namespace Puzzle {

class BlockManagerState;
class NormalBlockManagerState;
class SlotBlockManagerState;

// One mode's saved block arrays (a null array is absent) and its highest usable number:
// currentBlock, currentBlockId, currentBlockRot, maxUseNumber for a continue; prevBlock,
// prevBlockId, prevBlockRot, maxUseNumberForUndo for an undo.
struct SavedBlocks {
    const std::vector<std::int32_t>* blocks = nullptr;
    const std::vector<std::int32_t>* ids = nullptr;
    const std::vector<std::int32_t>* rotations = nullptr;
    std::int32_t maxUseNumber = 0;
};

// The classic mode's `undoNextBlock` as saved: absent, or the two remembered numbers.
using UndoNextBlock = std::optional<std::vector<std::int32_t>>;

class BlockSupply {
  public:
    static constexpr std::int32_t MIN_TILE_COUNT = 1;
    static constexpr std::int32_t MAX_TILE_COUNT = 2;

    // Public settings; the values are the defaults.
    std::int32_t maxSameBlockCount = 3;
    std::vector<std::int32_t> tileTypeProbabilityForEasy{16, 16, 17, 18, 18, 10, 5};
    std::vector<std::int32_t> tileTypeProbabilityForMedium{15, 16, 18, 19, 20, 9, 3};
    std::vector<std::int32_t> tileTypeProbabilityForHard{22, 15, 16, 15, 24, 6, 2};
    std::vector<std::int32_t> tileCountProbabilityForEasy{50, 50};
    std::vector<std::int32_t> tileCountProbabilityForMedium{50, 50};
    std::vector<std::int32_t> tileCountProbabilityForMediumForBlock3Mode{30, 70};
    std::vector<std::int32_t> tileCountProbabilityForHard{10, 90};
    std::vector<std::array<std::int32_t, 3>> blockCountLeft3Block{{1, 1, 1}, {2, 1, 1}, {2, 2, 1}};
    std::vector<std::array<std::int32_t, 3>> blockCountLeft2Block{{1, 1, 1}, {2, 2, 2}, {1, 2, 2}, {1, 1, 2}};
    std::vector<std::array<std::int32_t, 3>> blockCountLeft1Block{{1, 1, 1}, {1, 1, 2}, {1, 2, 2}};
    bool isHardMode = false;

    BlockSupply();
    ~BlockSupply();
    BlockSupply(const BlockSupply&) = delete;
    BlockSupply& operator=(const BlockSupply&) = delete;

    std::int32_t SetGameMode(GAME_MODE mode);
    GAME_MODE GameMode() const { return gameMode_; }

    // Any other difficulty keeps the table in force.
    std::int32_t SetTileTypeProbability(DIFFICULTY difficulty);
    std::int32_t SetTileCountProbability(DIFFICULTY difficulty);
    std::int32_t SetTileCountProbabilityForNormalMode(DIFFICULTY difficulty);
    std::int32_t SetTileCountProbabilityForBlock3Mode(DIFFICULTY difficulty);
    std::int32_t SetTileCountProbabilityForBombRotationMode(DIFFICULTY difficulty);
    const std::optional<std::vector<std::int32_t>>& TileTypeProbability() const {
        return tileTypeProbability_;
    }
    const std::optional<std::vector<std::int32_t>>& TileCountProbability() const {
        return tileCountProbability_;
    }

    // In classic mode pass the saved `undoNextBlock` to every deal: a remembered block is
    // dealt once and the memory comes back emptied (then write the saved game).
    std::int32_t TurnOn(const BoardModel& board, UndoNextBlock* undoNextBlock = nullptr);
    std::int32_t UpdateList(const BoardModel& board, std::int32_t tileCount,
                            UndoNextBlock* undoNextBlock = nullptr);
    std::int32_t GetRandomBlock(const BoardModel& board, std::int32_t tileCount,
                                UndoNextBlock* undoNextBlock = nullptr);
    std::int32_t TurnOnForSave(const BoardModel& board, const SavedBlocks& saved,
                               UndoNextBlock* undoNextBlock = nullptr);
    std::int32_t TurnOnForUndo(const SavedBlocks& previous);
    std::int32_t GetBlockInTrash(const BoardModel& board, std::int32_t blockId);
    std::int32_t RemoveUsedBlock(std::int32_t blockId);

    std::int32_t AddCanUseType(Tile::TYPE type);
    // The highest number in use; EMPTY when none is.
    Tile::TYPE GetCanUseMaxType() const;

    Tile::TYPE GetTileTypeWithProbability();
    std::int32_t GetTileCountWithProbability(std::int32_t largestTileCount);
    // Distinct numbers; fewer than asked when fewer can be drawn.
    std::vector<Tile::TYPE> GetRandomTileType(std::int32_t tileCount);
    bool IsStraightSameBlock(std::int32_t tileCount, const std::vector<Tile::TYPE>& numbers);
    bool IsExistCurrentBlock(std::int32_t tileCount, const std::vector<Tile::TYPE>& numbers);

    std::int32_t TurnOnForTutorial(const std::vector<std::int32_t>& plan);
    std::int32_t TurnOnForBombTutorial();

    const std::vector<OfferedBlock>& GetBlocks() const { return blocks_; }
    // An offer made by hand (tests of what is saved from it).
    void SetBlocksForTests(std::vector<OfferedBlock> blocks) { blocks_ = std::move(blocks); }
    // The block last made current: classic mode's block or the classic tutorial's.
    const std::optional<OfferedBlock>& CurrentBlock() const { return currentBlock_; }
    const std::vector<Tile::TYPE>& CanUseTypes() const { return canUseTypes_; }
    std::int32_t StraightSameBlockCount() const;
    // The block the repeat rule of the current mode compares with.
    const std::optional<OfferedBlock>& RepeatReference() const;

  private:
    friend class BlockManagerState;
    friend class NormalBlockManagerState;
    friend class SlotBlockManagerState;

    BlockManagerState& Strategy();
    void SetCanUseTypesUpTo(std::int32_t maxNumber);
    // Unguarded forms; they throw where the draw cannot be made.
    Tile::TYPE DrawNumber();
    std::int32_t DrawTileCount(std::int32_t largestTileCount);
    std::vector<Tile::TYPE> DrawNumbers(std::int32_t tileCount);
    int DrawableNumberCount() const;
    bool StraightSame(std::int32_t tileCount, const std::vector<Tile::TYPE>& numbers);
    bool SharesNumber(const std::vector<Tile::TYPE>& numbers);
    bool UsesSharedNumberRule() const;
    std::int32_t& Counter();
    void AddBlock(OfferedBlock block, bool makeCurrent);

    GAME_MODE gameMode_ = GAME_MODE::NORMAL;
    std::array<std::unique_ptr<BlockManagerState>, 3> blockManagerStates_;
    std::optional<std::vector<std::int32_t>> tileTypeProbability_;
    std::optional<std::vector<std::int32_t>> tileCountProbability_;
    std::vector<OfferedBlock> blocks_;
    std::vector<Tile::TYPE> canUseTypes_;
    std::optional<OfferedBlock> currentBlock_;
    std::array<std::optional<OfferedBlock>, 3> lastDealt_{};
    std::array<std::int32_t, 3> straightSameBlockCnt_{};
};

}  // namespace Puzzle
