/*
 * Makes the blocks on offer, either one at a time or as a batch of three slots, with one set of
 * draw helpers shared by both. A deal draws a candidate through BlockSupply, redraws it while the
 * supply's rule rejects it, and hands the finished block to AddBlock. The blocks, the number pool
 * and the repeat counters live in the supply, so a candidate is judged against a block added
 * earlier. Saved and undone blocks skip the drawing and are rebuilt from stored numbers. Replacing
 * a thrown block first removes the old one, then picks a single number.
 */
#include "puzzle/rules/BlockManagerState.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace Puzzle {

using TivraModule::TivraConstants;
using TYPE = Tile::TYPE;
using ROTATION = Block::ROTATION;

namespace {

// Redraws under the repeat or shared-number rule before the last candidate is taken as it
// is; only reachable when no acceptable candidate can be drawn at all.
constexpr int kRedrawLimit = 1000;

// Follows each DrawNumbers call here, because that call returns an empty list, not an exception,
// when the pool is empty or the number weights are not chosen. Throwing keeps a block without
// tiles off the offer and makes numbers[0] valid for later code.
void RequireNumbers(const std::vector<TYPE>& numbers) {
    if (numbers.empty()) throw TivraModule::InvalidOperationException("no number can be dealt");
}

}  // namespace

// ---- base

void BlockManagerState::AppendSaved(std::vector<TYPE>& numbers, const std::vector<std::int32_t>* values,
                                    std::size_t from, std::size_t to) {
    if (values == nullptr) return;
    for (std::size_t i = from; i < to && i < values->size(); ++i) {
        TYPE t = static_cast<TYPE>((*values)[i]);
        // Values that are not numbers are skipped without leaving a gap, so {3, 0} gives {3}. The
        // cap also counts what the list held before the call; anything beyond it is dropped.
        if (Tile::IsNumber(t) && numbers.size() < static_cast<std::size_t>(BlockSupply::MAX_TILE_COUNT))
            numbers.push_back(t);
    }
}

std::vector<TYPE> BlockManagerState::TakeOffered(std::int32_t blockId) {
    std::vector<OfferedBlock>& blocks = supply_.blocks_;
    std::vector<TYPE> numbers;
    // Searching from the back makes the newest block win if two share an id.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        if (it->Id != blockId) continue;
        // Duplicates are dropped, so a block of {4, 4} yields one number and passes the callers'
        // size test as a single.
        for (TYPE t : it->tiles)
            if (std::find(numbers.begin(), numbers.end(), t) == numbers.end()) numbers.push_back(t);
        // A reverse iterator's base() points one element past it, so the step forward is needed to
        // erase the match itself. The erase invalidates the iterators, hence the break right after
        // it.
        blocks.erase(std::next(it).base());
        break;
    }
    return numbers;
}

std::vector<TYPE> BlockManagerState::DrawCandidate(std::int32_t tileCount) {
    BlockSupply& s = supply_;
    std::vector<TYPE> candidate = s.DrawNumbers(tileCount);
    RequireNumbers(candidate);
    // The shared-number rule replaces the repeat rule and is not added to it. SharesNumber
    // compares with the last reference block and sets the repeat counter to 0 once a candidate has
    // nothing in common with it.
    if (s.UsesSharedNumberRule()) {
        for (int attempt = 0; attempt < kRedrawLimit && s.SharesNumber(candidate); ++attempt) {
            candidate = s.DrawNumbers(tileCount);
            RequireNumbers(candidate);
        }
        return candidate;
    }
    std::int32_t count = tileCount;
    // StraightSame updates the repeat counter on each call, so an extra check of the same
    // candidate would change the outcome.
    for (int attempt = 0;
         attempt < kRedrawLimit && s.StraightSame(static_cast<std::int32_t>(candidate.size()), candidate);
         ++attempt) {
        bool overLimit = s.maxSameBlockCount == 0 || s.Counter() > s.maxSameBlockCount;
        // With only 1 and 2 in the pool, a pair is {1, 2} or {2, 1}, and both count as a repeat of
        // either, so redrawing pairs could not end the loop. DrawTileCount(1) gives 1, and a
        // single tile differs in size from a two-tile reference, which resets the counter and is
        // accepted.
        if (overLimit && s.canUseTypes_.size() == 2 && s.canUseTypes_[1] == TYPE::NO2)
            count = s.DrawTileCount(1);
        candidate = s.DrawNumbers(count);
        RequireNumbers(candidate);
    }
    return candidate;
}

std::vector<TYPE> BlockManagerState::GetTileTypes(std::int32_t tileCount, const BoardModel& board) {
    std::int32_t count = tileCount;
    const std::vector<OfferedBlock>& blocks = supply_.blocks_;
    bool anySingle =
        std::any_of(blocks.begin(), blocks.end(), [](const OfferedBlock& b) { return b.TileCount() < 2; });
    // Keeps a batch playable when no pair fits on the board. The blocks already added count, so
    // only the first slot is forced: for counts 2, 2, 1 the batch becomes 1, 2, 1.
    if (board.GetAvailableRotateFor2Tiles().empty() && !anySingle) count = 1;
    return DrawCandidate(count);
}

std::vector<TYPE> BlockManagerState::GetTileTypesByTrash(const std::vector<TYPE>* avoid,
                                                         const BoardModel& board) {
    BlockSupply& s = supply_;
    std::vector<TYPE> merges = board.GetAvailableMergeNumbers();
    std::vector<TYPE> numbers;
    // A number the board reports as mergeable is taken without a repeat or shared-number check,
    // and the repeat counter stays untouched. The checks apply only to a number drawn from the
    // pool.
    if (!merges.empty()) {
        numbers.push_back(
            merges[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(merges.size())))]);
    } else {
        numbers = s.DrawNumbers(1);
        RequireNumbers(numbers);
        bool shared = s.UsesSharedNumberRule();
        for (int attempt = 0;
             attempt < kRedrawLimit && (shared ? s.SharesNumber(numbers) : s.StraightSame(1, numbers));
             ++attempt) {
            numbers = s.DrawNumbers(1);
            RequireNumbers(numbers);
        }
    }
    // Null means there is nothing to avoid; the callers pass it when the thrown block held two or
    // more different numbers.
    if (avoid == nullptr) return numbers;
    std::vector<TYPE> others = board.GetKindOfNumbers(*avoid, numbers[0]);
    if (!others.empty())
        numbers[0] =
            others[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(others.size())))];
    // The last resort if the number is still one to avoid. The callers' list holds at most one
    // number, so the swap settles it: avoiding 1 gives 2, and avoiding 5 gives 1. An empty list
    // changes nothing.
    if (std::find(avoid->begin(), avoid->end(), numbers[0]) != avoid->end())
        numbers[0] = numbers[0] == TYPE::NO1 ? TYPE::NO2 : TYPE::NO1;
    return numbers;
}

std::optional<std::array<std::int32_t, 3>> BlockManagerState::GetBlockCountTable(int emptyBlockCount) {
    const std::vector<std::array<std::int32_t, 3>>* rows = nullptr;
    // Counts outside 1 to 3, and a table without rows, give no row, so callers must test the
    // result before reading it.
    switch (emptyBlockCount) {
        case 1:
            rows = &supply_.blockCountLeft1Block;
            break;
        case 2:
            rows = &supply_.blockCountLeft2Block;
            break;
        case 3:
            rows = &supply_.blockCountLeft3Block;
            break;
        default:
            return std::nullopt;
    }
    if (rows->empty()) return std::nullopt;
    return (*rows)[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(rows->size())))];
}

// ---- classic

std::int32_t NormalBlockManagerState::GetTileTypesByPrev(std::vector<TYPE>& numbers, int,
                                                         const SavedBlocks& previous) {
    AppendSaved(numbers, previous.blocks, 0, previous.blocks == nullptr ? 0 : previous.blocks->size());
    return TivraConstants::Success;
}

std::int32_t NormalBlockManagerState::GetTileTypesBySaved(std::vector<TYPE>& numbers, int,
                                                          const SavedBlocks& saved) {
    AppendSaved(numbers, saved.blocks, 0, saved.blocks == nullptr ? 0 : saved.blocks->size());
    return TivraConstants::Success;
}

std::vector<TYPE> NormalBlockManagerState::GetTileTypesByUndo(std::int32_t, UndoNextBlock* undoNextBlock) {
    std::vector<TYPE> numbers;
    if (undoNextBlock == nullptr || !undoNextBlock->has_value()) return numbers;
    AppendSaved(numbers, &**undoNextBlock, 0, (*undoNextBlock)->size());
    // Reset only after the copy, since AppendSaved reads the list inside the optional. Clearing it
    // makes a remembered block good for one deal.
    undoNextBlock->reset();
    return numbers;
}

std::vector<TYPE> NormalBlockManagerState::GetTileTypes(std::int32_t tileCount, const BoardModel&) {
    // The asked count is an upper limit: 2 may give one tile or two, by the tile-count weights. An
    // asked count below 1 gives 0, so no number is drawn and DrawCandidate throws.
    return DrawCandidate(supply_.DrawTileCount(tileCount));
}

std::int32_t NormalBlockManagerState::CreateBlock(const std::vector<TYPE>& numbers) {
    RequireNumbers(numbers);
    OfferedBlock block;
    block.Id = 0;
    block.tiles = numbers;
    block.canRotateMultiBlock = numbers.size() >= 2;
    // Making the block current matters for the next deal, as the classic mode's repeat and
    // shared-number checks compare with the current block.
    supply_.AddBlock(std::move(block), true);
    return TivraConstants::Success;
}

std::int32_t NormalBlockManagerState::UpdateCandidateBlocks(std::int32_t tileCount, const BoardModel& board,
                                                            UndoNextBlock* undoNextBlock) {
    std::vector<TYPE> numbers;
    // Remembered numbers go straight to CreateBlock, without the redraw rules, so the undone block
    // returns unchanged.
    if (undoNextBlock != nullptr && undoNextBlock->has_value())
        numbers = GetTileTypesByUndo(tileCount, undoNextBlock);
    // A remembered block without numbers deals as if nothing was remembered.
    if (numbers.empty()) numbers = GetTileTypes(tileCount, board);
    return CreateBlock(numbers);
}

std::int32_t NormalBlockManagerState::Restore(const SavedBlocks& saved) {
    if (saved.blocks == nullptr) throw TivraModule::InvalidOperationException("no saved blocks");
    std::vector<TYPE> numbers;
    AppendSaved(numbers, saved.blocks, 0, saved.blocks->size());
    // Success without a block is noticed by BlockSupply::TurnOnForSave, which tests the offer
    // itself and deals anew.
    if (numbers.empty()) return TivraConstants::Success;  // nothing was on offer
    return CreateBlock(numbers);
}

std::int32_t NormalBlockManagerState::UpdateCandidateBlocksByPrev(const SavedBlocks& previous) {
    return Restore(previous);
}

std::int32_t NormalBlockManagerState::UpdateCandidateBlocksBySaved(const SavedBlocks& saved) {
    return Restore(saved);
}

std::int32_t NormalBlockManagerState::UpdateCandidateBlocksByTrash(std::int32_t blockId,
                                                                   const BoardModel& board) {
    // The old block has to leave before the new one is added, because both use id 0 and a later
    // removal from the back would take the replacement.
    std::vector<TYPE> thrown = TakeOffered(blockId);
    return CreateBlock(GetTileTypesByTrash(thrown.size() < 2 ? &thrown : nullptr, board));
}

// ---- three slots

std::int32_t SlotBlockManagerState::GetTileTypesByPrev(std::vector<TYPE>& numbers, int index,
                                                       const SavedBlocks& previous) {
    // Reads one entry at most; an index past the end of the list adds nothing.
    AppendSaved(numbers, previous.blocks, static_cast<std::size_t>(index),
                static_cast<std::size_t>(index) + 1);
    return TivraConstants::Success;
}

std::int32_t SlotBlockManagerState::GetTileTypesBySaved(std::vector<TYPE>& numbers, int index,
                                                        const SavedBlocks& saved) {
    AppendSaved(numbers, saved.blocks, static_cast<std::size_t>(index), static_cast<std::size_t>(index) + 1);
    return TivraConstants::Success;
}

std::vector<TYPE> SlotBlockManagerState::GetTileTypesByUndo(std::int32_t, UndoNextBlock*) {
    return {};
}

std::int32_t SlotBlockManagerState::UpdateCandidateBlocks(std::int32_t tileCount, const BoardModel& board,
                                                          UndoNextBlock*) {
    BlockSupply& s = supply_;
    int empty = board.GetEmptyBlockTileCount();
    // One row is drawn for the whole batch, so the three slots take their counts from the same
    // combination.
    std::optional<std::array<std::int32_t, 3>> row = GetBlockCountTable(empty);
    for (std::int32_t slot = 0; slot < SLOT_COUNT; ++slot) {
        std::int32_t count;
        // With more than three empty cells each slot draws its own count. With three or fewer the
        // table decides, so a row {1, 2, 1} gives those counts to slots 0, 1 and 2.
        if (empty > 3) {
            count = s.DrawTileCount(tileCount);
        } else {
            if (!row) throw TivraModule::InvalidOperationException("no empty cell to deal a batch for");
            count = (*row)[static_cast<std::size_t>(slot)];
        }
        // May still lower the count to 1, so the tests below use the block's own TileCount() and
        // not count.
        std::vector<TYPE> numbers = GetTileTypes(count, board);
        RequireNumbers(numbers);
        OfferedBlock block;
        block.Id = slot;
        block.tiles = std::move(numbers);
        block.canRotateMultiBlock = rotatable_ && block.TileCount() == 2;
        if (!rotatable_ && block.TileCount() == 2) {
            // A fixed pair cannot be turned by the player, so it starts at a rotation the board
            // can take; only when none fits is any of the six drawn.
            std::vector<ROTATION> fits = board.GetAvailableRotateFor2Tiles();
            block.rotation =
                fits.empty()
                    ? static_cast<ROTATION>(engine::Random::Range(0, 6))
                    : fits[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(fits.size())))];
        }
        // Added inside the loop on purpose: the next slot's single-tile test looks at the offer,
        // and its repeat check compares with this block.
        s.AddBlock(std::move(block), false);
    }
    return TivraConstants::Success;
}

std::int32_t SlotBlockManagerState::Restore(const SavedBlocks& saved) {
    if (saved.blocks == nullptr) throw TivraModule::InvalidOperationException("no saved blocks");
    std::vector<TYPE> numbers;
    // The saved list holds two values per block, so at most six are read.
    std::size_t size = std::min<std::size_t>(saved.blocks->size(), SLOT_COUNT * 2);
    for (std::size_t i = 0; i < size; ++i) {
        AppendSaved(numbers, saved.blocks, i, i + 1);
        // A block is made at the second value of each pair, and a pair without numbers is passed
        // over. For {3, 0, 0, 0, 5, 6} this gives {3} from pair 0, nothing from pair 1 and {5, 6}
        // from pair 2.
        if (i % 2 == 0 || numbers.empty()) continue;
        std::size_t j = (i - 1) / 2;
        OfferedBlock block;
        block.Id = static_cast<std::int32_t>(j);
        // A saved id is used only within 0 to 2; otherwise the pair's position serves as the id.
        if (saved.ids != nullptr && j < saved.ids->size() && (*saved.ids)[j] >= 0 &&
            (*saved.ids)[j] < SLOT_COUNT)
            block.Id = (*saved.ids)[j];
        block.tiles = numbers;
        block.canRotateMultiBlock = rotatable_ && block.TileCount() == 2;
        // The remainder in C++ keeps the sign of the left side, so 6 is added before the second
        // one: -1 becomes 5, and 7 becomes 1. This keeps the cast within the six rotations.
        if (!rotatable_ && block.TileCount() == 2 && saved.rotations != nullptr &&
            j < saved.rotations->size())
            block.rotation = static_cast<ROTATION>((((*saved.rotations)[j] % 6) + 6) % 6);
        supply_.AddBlock(std::move(block), false);
        // Emptied for the next pair, which would otherwise start with this block's numbers.
        numbers.clear();
    }
    return TivraConstants::Success;
}

std::int32_t SlotBlockManagerState::UpdateCandidateBlocksByPrev(const SavedBlocks& previous) {
    return Restore(previous);
}

std::int32_t SlotBlockManagerState::UpdateCandidateBlocksBySaved(const SavedBlocks& saved) {
    return Restore(saved);
}

std::int32_t SlotBlockManagerState::UpdateCandidateBlocksByTrash(std::int32_t blockId,
                                                                 const BoardModel& board) {
    // Checked before TakeOffered, so a bad id removes nothing.
    if (blockId < 0 || blockId >= SLOT_COUNT) throw TivraModule::ArgumentOutOfRangeException("blockId");
    std::vector<TYPE> thrown = TakeOffered(blockId);
    std::vector<TYPE> numbers = GetTileTypesByTrash(thrown.size() < 2 ? &thrown : nullptr, board);
    RequireNumbers(numbers);
    OfferedBlock block;
    block.Id = blockId;
    block.tiles = std::move(numbers);
    block.canRotateMultiBlock = rotatable_ && block.TileCount() == 2;
    // The replacement keeps the slot's id but goes to the end of the offer. After this the order
    // of the blocks no longer tells the slot; only the id does.
    supply_.AddBlock(std::move(block), false);
    return TivraConstants::Success;
}

}  // namespace Puzzle
