/*
 * Keeps the blocks on offer and the pool of numbers they are drawn from, and hands each deal to
 * the strategy of the current game mode. A deal comes back from the strategy into the weighted
 * draws and the repeat checks here, and ends in AddBlock, which also records the block that later
 * candidates are compared with. The mode has to be set before the tile-count weights, and both
 * sets of weights before the first random deal. Entry points that deal run inside a guard with a
 * fallback result, while the inner draw methods throw.
 */
#include "puzzle/rules/BlockSupply.h"

#include <algorithm>
#include <limits>

#include "engine/core/Random.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "puzzle/rules/BlockManagerState.h"

namespace Puzzle {

using TivraModule::TivraConstants;
using TYPE = Tile::TYPE;

namespace {

// Redraws of one distinct number before the draw takes the first drawable one directly.
constexpr int kDistinctDrawLimit = 1000;

std::size_t ModeIndex(GAME_MODE mode) {
    return static_cast<std::size_t>(ToInt(mode));
}

// Running sums of the first n weights; a negative weight counts as 0.
std::vector<std::int64_t> RunningSums(const std::vector<std::int32_t>& weights, std::size_t n) {
    // Sums are kept in 64 bits and checked at the end, because WeightedIndex casts the total to
    // int. Weights 5, -2, 3 give 5, 5, 8. The caller keeps n within the size of the weights.
    std::vector<std::int64_t> sums;
    sums.reserve(n);
    std::int64_t running = 0;
    for (std::size_t i = 0; i < n; ++i) {
        running += std::max<std::int32_t>(weights[i], 0);
        sums.push_back(running);
    }
    if (running > std::numeric_limits<int>::max()) throw TivraModule::OverflowException();
    return sums;
}

// The walk: the first i whose running sum is at least r, r uniform in [0, total).
std::size_t WeightedIndex(const std::vector<std::int64_t>& sums) {
    // Needs at least one sum. For weights 5 and 3 the sums are 5 and 8: r from 0 to 5 picks index
    // 0, and 6 or 7 picks index 1. DrawableNumberCount relies on these exact bounds, so change
    // both together.
    int total = static_cast<int>(sums.back());
    int r = engine::Random::Range(0, total);
    for (std::size_t i = 0; i < sums.size(); ++i)
        if (sums[i] >= r) return i;
    return sums.size() - 1;
}

}  // namespace

BlockSupply::BlockSupply() {
    // The positions must match the mode values, since Strategy() uses the mode as the index. Each
    // strategy stores a reference to this supply, which therefore has to stay in place.
    blockManagerStates_[0] = std::make_unique<NormalBlockManagerState>(*this);
    blockManagerStates_[1] = std::make_unique<Block3BlockManagerState>(*this);
    blockManagerStates_[2] = std::make_unique<BombBlockManagerState>(*this);
}

// Defined here because destroying the owned strategies needs their full type, which
// BlockManagerState.h provides.
BlockSupply::~BlockSupply() = default;

BlockManagerState& BlockSupply::Strategy() {
    return *blockManagerStates_[ModeIndex(gameMode_)];
}

std::int32_t BlockSupply::SetGameMode(GAME_MODE mode) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        // The mode indexes the strategies, the counters and the last dealt blocks, so an unknown
        // one is refused before it is stored.
        if (!IsKnownMode(mode)) throw TivraModule::ArgumentOutOfRangeException("mode");
        // Only the mode changes. Tile-count weights chosen earlier stay in force until
        // SetTileCountProbability runs again under the new mode.
        gameMode_ = mode;
        return TivraConstants::Success;
    };
}

std::int32_t BlockSupply::SetTileTypeProbability(DIFFICULTY difficulty) {
    switch (difficulty) {
        case DIFFICULTY::EASY:
            tileTypeProbability_ = tileTypeProbabilityForEasy;
            break;
        case DIFFICULTY::MEDIUM:
            tileTypeProbability_ = tileTypeProbabilityForMedium;
            break;
        case DIFFICULTY::HARD:
            tileTypeProbability_ = tileTypeProbabilityForHard;
            break;
    }
    return TivraConstants::Success;
}

std::int32_t BlockSupply::SetTileCountProbability(DIFFICULTY difficulty) {
    switch (gameMode_) {
        case GAME_MODE::NORMAL:
            return SetTileCountProbabilityForNormalMode(difficulty);
        case GAME_MODE::BLOCK3:
            return SetTileCountProbabilityForBlock3Mode(difficulty);
        case GAME_MODE::BOMB:
            return SetTileCountProbabilityForBombRotationMode(difficulty);
    }
    return TivraConstants::Success;
}

std::int32_t BlockSupply::SetTileCountProbabilityForNormalMode(DIFFICULTY difficulty) {
    switch (difficulty) {
        case DIFFICULTY::EASY:
            tileCountProbability_ = tileCountProbabilityForEasy;
            break;
        case DIFFICULTY::MEDIUM:
            tileCountProbability_ = tileCountProbabilityForMedium;
            break;
        case DIFFICULTY::HARD:
            tileCountProbability_ = tileCountProbabilityForHard;
            break;
    }
    return TivraConstants::Success;
}

std::int32_t BlockSupply::SetTileCountProbabilityForBlock3Mode(DIFFICULTY difficulty) {
    switch (difficulty) {
        case DIFFICULTY::EASY:
            tileCountProbability_ = tileCountProbabilityForEasy;
            break;
        case DIFFICULTY::MEDIUM:
            // The one difficulty at which the three-block modes use other weights than the classic
            // mode.
            tileCountProbability_ = tileCountProbabilityForMediumForBlock3Mode;
            break;
        case DIFFICULTY::HARD:
            tileCountProbability_ = tileCountProbabilityForHard;
            break;
    }
    return TivraConstants::Success;
}

std::int32_t BlockSupply::SetTileCountProbabilityForBombRotationMode(DIFFICULTY difficulty) {
    return SetTileCountProbabilityForBlock3Mode(difficulty);
}

std::int32_t BlockSupply::TurnOn(const BoardModel& board, UndoNextBlock* undoNextBlock) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        // Reset: the blocks go, the numbers in use start again; current block and counter stay.
        blocks_.clear();
        // The 2 below is the largest tile count for the classic mode; the three-block modes use it
        // as the limit per slot while more than three cells are empty.
        canUseTypes_ = {TYPE::NO1, TYPE::NO2};
        return UpdateList(board, 2, undoNextBlock);
    };
}

std::int32_t BlockSupply::UpdateList(const BoardModel& board, std::int32_t tileCount,
                                     UndoNextBlock* undoNextBlock) {
    return GetRandomBlock(board, tileCount, undoNextBlock);
}

std::int32_t BlockSupply::GetRandomBlock(const BoardModel& board, std::int32_t tileCount,
                                         UndoNextBlock* undoNextBlock) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        // Tested before the offer is cleared, so a bad count leaves the old blocks in place. After
        // that, each deal replaces the whole offer.
        if (tileCount < MIN_TILE_COUNT) throw TivraModule::ArgumentOutOfRangeException("tileCount");
        blocks_.clear();
        return Strategy().UpdateCandidateBlocks(tileCount, board, undoNextBlock);
    };
}

void BlockSupply::SetCanUseTypesUpTo(std::int32_t maxNumber) {
    canUseTypes_.clear();
    // Fills the pool in ascending order, which matters twice: a number's position selects its
    // weight, and GetCanUseMaxType reads the last entry. 4 gives 1, 2, 3, 4; 0 or less leaves the
    // pool empty, and nothing can be drawn.
    std::int32_t top = std::clamp<std::int32_t>(maxNumber, 0, ToInt(TYPE::S));
    for (std::int32_t n = 1; n <= top; ++n) canUseTypes_.push_back(static_cast<TYPE>(n));
}

std::int32_t BlockSupply::TurnOnForSave(const BoardModel& board, const SavedBlocks& saved,
                                        UndoNextBlock* undoNextBlock) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        blocks_.clear();
        // Without a saved list the deal uses the pool as it stands; saved.maxUseNumber is not
        // read.
        if (saved.blocks == nullptr) return UpdateList(board, 2, undoNextBlock);
        SetCanUseTypesUpTo(saved.maxUseNumber);
        // A guard of its own turns a throw during the restore into a result, so control still
        // reaches the test below and the fresh deal.
        std::int32_t result = TIVRA_GUARD(Game, TivraConstants::Fail) {
            return Strategy().UpdateCandidateBlocksBySaved(saved);
        };
        // One restored block is enough to keep the saved offer, even if the restore then failed;
        // its result is passed on.
        if (!blocks_.empty()) return result;
        // A saved list with nothing in it would leave the game without a block to play.
        TivraModule::Debugger::Warning("TurnOnForSave: the saved blocks offer nothing; dealing anew");
        blocks_.clear();
        canUseTypes_ = {TYPE::NO1, TYPE::NO2};
        return UpdateList(board, 2, undoNextBlock);
    };
}

std::int32_t BlockSupply::TurnOnForUndo(const SavedBlocks& previous) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        blocks_.clear();
        SetCanUseTypesUpTo(previous.maxUseNumber);
        // Unlike TurnOnForSave there is no fresh deal afterwards, so previous blocks without
        // numbers leave the offer empty.
        return Strategy().UpdateCandidateBlocksByPrev(previous);
    };
}

std::int32_t BlockSupply::GetBlockInTrash(const BoardModel& board, std::int32_t blockId) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        // The offer is not cleared here, because the strategy swaps one block and the others must
        // stay.
        return Strategy().UpdateCandidateBlocksByTrash(blockId, board);
    };
}

std::int32_t BlockSupply::RemoveUsedBlock(std::int32_t blockId) {
    auto it = std::find_if(blocks_.begin(), blocks_.end(),
                           [blockId](const OfferedBlock& b) { return b.Id == blockId; });
    // An unknown id is no error. The block used for repeat checks is a separate copy, so removing
    // a block does not affect the next comparison.
    if (it != blocks_.end()) blocks_.erase(it);
    return TivraConstants::Success;
}

std::int32_t BlockSupply::AddCanUseType(TYPE type) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        if (!Tile::IsNumber(type)) throw TivraModule::ArgumentOutOfRangeException("type");
        // A number already in the pool is not added twice, as that would give it a second weight.
        // New ones go to the end, so callers should add them in ascending order to keep the last
        // entry the largest.
        if (std::find(canUseTypes_.begin(), canUseTypes_.end(), type) == canUseTypes_.end())
            canUseTypes_.push_back(type);
        return TivraConstants::Success;
    };
}

TYPE BlockSupply::GetCanUseMaxType() const {
    return canUseTypes_.empty() ? TYPE::EMPTY : canUseTypes_.back();
}

TYPE BlockSupply::DrawNumber() {
    if (!tileTypeProbability_)
        throw TivraModule::InvalidOperationException("the number weights are not chosen");
    // Numbers and weights pair up by position, so numbers beyond the end of the weights cannot be
    // drawn. A pool of 8 with 6 weights draws from its first 6.
    std::size_t n = std::min(canUseTypes_.size(), tileTypeProbability_->size());
    if (n == 0) return TYPE::EMPTY;
    return canUseTypes_[WeightedIndex(RunningSums(*tileTypeProbability_, n))];
}

int BlockSupply::DrawableNumberCount() const {
    if (!tileTypeProbability_) return 0;
    std::size_t n = std::min(canUseTypes_.size(), tileTypeProbability_->size());
    if (n == 0) return 0;
    // Counts the entries WeightedIndex can return. Entry i needs an r above sums[i - 1], and r
    // ends at the total minus 1. Weights 5 and 3 give 2, as 5 is below 7. Weights 5 and 1 give 1,
    // because the second entry would need r = 6 and r stops at 5.
    std::vector<std::int64_t> sums = RunningSums(*tileTypeProbability_, n);
    std::int64_t last = sums.back() - 1;  // the largest r the walk can meet (0 when all weigh 0)
    int count = 1;                        // the first entry takes r = 0
    for (std::size_t i = 1; i < n; ++i)
        if (sums[i] > sums[i - 1] && sums[i - 1] < last) ++count;
    return count;
}

std::int32_t BlockSupply::DrawTileCount(std::int32_t largestTileCount) {
    if (largestTileCount < 1) return 0;
    if (!tileCountProbability_)
        throw TivraModule::InvalidOperationException("the tile-count weights are not chosen");
    // Only the first k weights take part, so the limit shapes the odds and needs no later clamp.
    // The index plus 1 is the tile count: a limit of 2 gives 1 or 2, a limit of 1 gives 1.
    std::size_t k = std::min(static_cast<std::size_t>(largestTileCount), tileCountProbability_->size());
    if (k == 0) throw TivraModule::InvalidOperationException("the tile-count weights are empty");
    return static_cast<std::int32_t>(WeightedIndex(RunningSums(*tileCountProbability_, k))) + 1;
}

std::vector<TYPE> BlockSupply::DrawNumbers(std::int32_t tileCount) {
    std::vector<TYPE> numbers;
    // Never ask for more distinct numbers than the weights can produce.
    std::int32_t count = std::min<std::int32_t>(std::min(tileCount, MAX_TILE_COUNT), DrawableNumberCount());
    // The numbers within a block are distinct. The result can be shorter than asked, and is empty
    // for a count of 0 or less or without number weights, so callers must check it.
    while (static_cast<std::int32_t>(numbers.size()) < count) {
        TYPE drawn = DrawNumber();
        for (int attempt = 0; attempt < kDistinctDrawLimit &&
                              std::find(numbers.begin(), numbers.end(), drawn) != numbers.end();
             ++attempt)
            drawn = DrawNumber();
        if (std::find(numbers.begin(), numbers.end(), drawn) != numbers.end()) {
            // Practically unreachable: take the first drawable number not yet in the block.
            for (TYPE t : canUseTypes_)
                if (std::find(numbers.begin(), numbers.end(), t) == numbers.end()) {
                    drawn = t;
                    break;
                }
        }
        numbers.push_back(drawn);
    }
    return numbers;
}

std::int32_t& BlockSupply::Counter() {
    // Returned by reference because the checks write to it. Each mode has its own count, so
    // switching modes neither resets nor mixes the runs.
    return straightSameBlockCnt_[ModeIndex(gameMode_)];
}

std::int32_t BlockSupply::StraightSameBlockCount() const {
    return straightSameBlockCnt_[ModeIndex(gameMode_)];
}

const std::optional<OfferedBlock>& BlockSupply::RepeatReference() const {
    // In the three-block modes the reference is the block dealt last, which within a batch is the
    // previous slot.
    return gameMode_ == GAME_MODE::NORMAL ? currentBlock_ : lastDealt_[ModeIndex(gameMode_)];
}

bool BlockSupply::StraightSame(std::int32_t tileCount, const std::vector<TYPE>& numbers) {
    const std::optional<OfferedBlock>& reference = RepeatReference();
    if (!reference) return false;
    std::int32_t& counter = Counter();
    const std::vector<TYPE>& tiles = reference->tiles;
    // A different size ends the run without a look at the numbers.
    if (reference->TileCount() != tileCount) {
        counter = 0;
        return false;
    }
    // Stops at the largest value, as signed overflow is undefined.
    if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
    std::size_t n = std::min(tiles.size(), numbers.size());
    std::size_t matches = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (tiles[i] == numbers[i]) ++matches;
    // Tried only when nothing matches in place, so a turned pair counts as the same block: {1, 2}
    // against {2, 1} has no match in place and two in reverse.
    if (matches == 0 && tiles.size() >= 2 && numbers.size() == tiles.size()) {
        for (std::size_t i = 0; i < n; ++i)
            if (tiles[i] == numbers[numbers.size() - 1 - i]) ++matches;
    }
    // A full match raises the counter a second time, so it adds two in all. With a limit of 3, the
    // first match from 0 leaves 2 and is accepted, and the next leaves 4 and is refused. A limit
    // of 0 refuses each repeat.
    if (matches == tiles.size()) {
        if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
        return maxSameBlockCount == 0 || counter > maxSameBlockCount;
    }
    // A partial match ends the run just as no match does.
    counter = 0;
    return false;
}

bool BlockSupply::SharesNumber(const std::vector<TYPE>& numbers) {
    const std::optional<OfferedBlock>& reference = RepeatReference();
    if (!reference) return false;
    // One common number is enough: {5, 6} is refused after {3, 5}. Only a candidate with none
    // resets the repeat counter.
    for (TYPE t : reference->tiles)
        if (std::find(numbers.begin(), numbers.end(), t) != numbers.end()) return true;
    Counter() = 0;
    return false;
}

bool BlockSupply::UsesSharedNumberRule() const {
    // Both conditions must hold; in hard mode with six numbers the repeat rule still applies.
    return isHardMode && canUseTypes_.size() >= 7;
}

void BlockSupply::AddBlock(OfferedBlock block, bool makeCurrent) {
    // The records are copies and are taken before the move below, which empties the block. They
    // stay valid when the offer is cleared.
    if (makeCurrent) currentBlock_ = block;
    if (gameMode_ != GAME_MODE::NORMAL) lastDealt_[ModeIndex(gameMode_)] = block;
    blocks_.push_back(std::move(block));
}

TYPE BlockSupply::GetTileTypeWithProbability() {
    return TIVRA_GUARD(Game, TYPE::EMPTY) {
        return DrawNumber();
    };
}

std::int32_t BlockSupply::GetTileCountWithProbability(std::int32_t largestTileCount) {
    return TIVRA_GUARD_ZERO(Game) {
        return DrawTileCount(largestTileCount);
    };
}

std::vector<TYPE> BlockSupply::GetRandomTileType(std::int32_t tileCount) {
    return TIVRA_GUARD_ZERO(Game) {
        return DrawNumbers(tileCount);
    };
}

bool BlockSupply::IsStraightSameBlock(std::int32_t tileCount, const std::vector<TYPE>& numbers) {
    // Not a plain query: it advances or resets the repeat counter just as a deal does, so calling
    // it between deals changes what the next one accepts.
    return TIVRA_GUARD_ZERO(Game) {
        return StraightSame(tileCount, numbers);
    };
}

bool BlockSupply::IsExistCurrentBlock(std::int32_t, const std::vector<TYPE>& numbers) {
    return TIVRA_GUARD_ZERO(Game) {
        // Compares with the same reference as the deals, which is the current block only in the
        // classic mode, and may reset the repeat counter.
        return SharesNumber(numbers);
    };
}

std::int32_t BlockSupply::TurnOnForTutorial(const std::vector<std::int32_t>& plan) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        if (plan.empty() || plan.size() > static_cast<std::size_t>(MAX_TILE_COUNT))
            throw TivraModule::ArgumentOutOfRangeException("plan");
        OfferedBlock block;
        // The whole plan is checked while the block is built, before the offer is cleared, so a
        // bad value leaves the old offer untouched.
        for (std::int32_t value : plan) {
            if (!Tile::IsNumber(static_cast<TYPE>(value)))
                throw TivraModule::ArgumentOutOfRangeException("plan");
            block.tiles.push_back(static_cast<TYPE>(value));
        }
        block.canRotateMultiBlock = block.TileCount() >= 2;
        blocks_.clear();
        blocks_.push_back(block);
        // Set directly and not through AddBlock, so the block becomes current in whichever mode is
        // set, and the last dealt block of a three-block mode stays as it was.
        currentBlock_ = block;
        return TivraConstants::Success;
    };
}

std::int32_t BlockSupply::TurnOnForBombTutorial() {
    OfferedBlock block;
    // Id 1 is the middle of the slots 0 to 2; SlotX puts it at 291.9 x 1 - 291.9 = 0.
    block.Id = 1;
    block.tiles = {TYPE::NO1};
    // Blocks already on offer remain beside this one, and neither the current nor the last dealt
    // block changes.
    blocks_.push_back(block);
    return TivraConstants::Success;
}

}  // namespace Puzzle
