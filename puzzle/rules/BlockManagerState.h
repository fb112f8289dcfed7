#pragma once
// The block supply's strategy per mode: classic mode deals one rotatable block at a time
// (NormalBlockManagerState); three-block mode three fixed blocks that start at a random
// fitting rotation (Block3BlockManagerState); bomb mode three rotatable blocks
// (BombBlockManagerState). BlockSupply calls them inside its guard; they throw where a
// deal cannot be made, keeping the blocks made so far.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "puzzle/rules/BlockSupply.h"

namespace Puzzle {

class BlockManagerState {
  public:
    explicit BlockManagerState(BlockSupply& supply) : supply_(supply) {}
    virtual ~BlockManagerState() = default;
    BlockManagerState(const BlockManagerState&) = delete;
    BlockManagerState& operator=(const BlockManagerState&) = delete;

    // Append the saved numbers at `index` (the classic strategy: all of them) to `numbers`.
    virtual std::int32_t GetTileTypesByPrev(std::vector<Tile::TYPE>& numbers, int index,
                                            const SavedBlocks& previous) = 0;
    virtual std::int32_t GetTileTypesBySaved(std::vector<Tile::TYPE>& numbers, int index,
                                             const SavedBlocks& saved) = 0;
    virtual std::vector<Tile::TYPE> GetTileTypesByUndo(std::int32_t tileCount,
                                                       UndoNextBlock* undoNextBlock) = 0;
    virtual std::int32_t UpdateCandidateBlocks(std::int32_t tileCount, const BoardModel& board,
                                               UndoNextBlock* undoNextBlock) = 0;
    virtual std::int32_t UpdateCandidateBlocksByPrev(const SavedBlocks& previous) = 0;
    virtual std::int32_t UpdateCandidateBlocksBySaved(const SavedBlocks& saved) = 0;
    virtual std::int32_t UpdateCandidateBlocksByTrash(std::int32_t blockId, const BoardModel& board) = 0;
    // The three-block modes' numbers of one block.
    virtual std::vector<Tile::TYPE> GetTileTypes(std::int32_t tileCount, const BoardModel& board);
    // A single-tile replacement for a thrown block; `avoid` null for none.
    virtual std::vector<Tile::TYPE> GetTileTypesByTrash(const std::vector<Tile::TYPE>* avoid,
                                                        const BoardModel& board);

    // A uniformly drawn row of the remaining-cell table for 1 to 3 empty cells.
    std::optional<std::array<std::int32_t, 3>> GetBlockCountTable(int emptyBlockCount);

  protected:
    // Steps 2 to 4 of a draw: the candidate, redrawn under the shared-number or repeat rule.
    std::vector<Tile::TYPE> DrawCandidate(std::int32_t tileCount);
    // Removes the last offered block with this id; its distinct numbers (none if not offered).
    std::vector<Tile::TYPE> TakeOffered(std::int32_t blockId);
    // Non-zero numbers of the saved number array at [from, to), in order.
    static void AppendSaved(std::vector<Tile::TYPE>& numbers, const std::vector<std::int32_t>* values,
                            std::size_t from, std::size_t to);

    BlockSupply& supply_;
};

class NormalBlockManagerState : public BlockManagerState {
  public:
    using BlockManagerState::BlockManagerState;

    std::int32_t GetTileTypesByPrev(std::vector<Tile::TYPE>& numbers, int index,
                                    const SavedBlocks& previous) override;
    std::int32_t GetTileTypesBySaved(std::vector<Tile::TYPE>& numbers, int index,
                                     const SavedBlocks& saved) override;
    std::vector<Tile::TYPE> GetTileTypesByUndo(std::int32_t tileCount, UndoNextBlock* undoNextBlock) override;
    std::int32_t UpdateCandidateBlocks(std::int32_t tileCount, const BoardModel& board,
                                       UndoNextBlock* undoNextBlock) override;
    std::int32_t UpdateCandidateBlocksByPrev(const SavedBlocks& previous) override;
    std::int32_t UpdateCandidateBlocksBySaved(const SavedBlocks& saved) override;
    std::int32_t UpdateCandidateBlocksByTrash(std::int32_t blockId, const BoardModel& board) override;
    // The tile count is drawn first, up to the asked count.
    std::vector<Tile::TYPE> GetTileTypes(std::int32_t tileCount, const BoardModel& board) override;

    // Block 0 at rotation A0, rotatable with two tiles; it becomes the current block.
    std::int32_t CreateBlock(const std::vector<Tile::TYPE>& numbers);

  private:
    std::int32_t Restore(const SavedBlocks& saved);
};

// What the two three-slot modes share; they differ in rotation only.
class SlotBlockManagerState : public BlockManagerState {
  public:
    std::int32_t GetTileTypesByPrev(std::vector<Tile::TYPE>& numbers, int index,
                                    const SavedBlocks& previous) override;
    std::int32_t GetTileTypesBySaved(std::vector<Tile::TYPE>& numbers, int index,
                                     const SavedBlocks& saved) override;
    // Never used by these modes: after an undo their next batch is drawn anew.
    std::vector<Tile::TYPE> GetTileTypesByUndo(std::int32_t tileCount, UndoNextBlock* undoNextBlock) override;
    std::int32_t UpdateCandidateBlocks(std::int32_t tileCount, const BoardModel& board,
                                       UndoNextBlock* undoNextBlock) override;
    std::int32_t UpdateCandidateBlocksByPrev(const SavedBlocks& previous) override;
    std::int32_t UpdateCandidateBlocksBySaved(const SavedBlocks& saved) override;
    std::int32_t UpdateCandidateBlocksByTrash(std::int32_t blockId, const BoardModel& board) override;

    static constexpr std::int32_t SLOT_COUNT = 3;
    // The slot's x in the block area: 291.9 x slot - 291.9.
    static float SlotX(std::int32_t slot) { return 291.9f * static_cast<float>(slot) - 291.9f; }

  protected:
    SlotBlockManagerState(BlockSupply& supply, bool rotatable)
        : BlockManagerState(supply), rotatable_(rotatable) {}

  private:
    std::int32_t Restore(const SavedBlocks& saved);
    bool rotatable_;
};

class Block3BlockManagerState : public SlotBlockManagerState {
  public:
    explicit Block3BlockManagerState(BlockSupply& supply) : SlotBlockManagerState(supply, false) {}
};

class BombBlockManagerState : public SlotBlockManagerState {
  public:
    explicit BombBlockManagerState(BlockSupply& supply) : SlotBlockManagerState(supply, true) {}
};

}  // namespace Puzzle
