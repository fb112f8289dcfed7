/*
 * Plays a turn on the board model in two steps: the block's numbers are placed, then the placed
 * cells are worked through as pivots until no more groups merge. Each merge is logged in a
 * TurnResult, and the score is worked out from that log once the loop has ended. The result
 * reaches the caller only when the whole loop succeeds. Bomb ageing is a separate call, which
 * shares nothing with the merge loop but the board.
 */
#include "puzzle/rules/TurnRules.h"

#include <algorithm>
#include <limits>

#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "puzzle/rules/BlockSupply.h"
#include "puzzle/rules/TurnScore.h"

namespace Puzzle {

using TivraModule::TivraConstants;
using TYPE = Tile::TYPE;

// Adds running counts, not the bombs of each group: two merges with one bomb each have running
// counts 1 and 2, so the increment is 3.
std::int32_t TurnResult::RemovedBombTotalIncrement() const {
    std::int32_t total = 0;
    for (const TurnMerge& m : merges) total = TurnScore::AddScore(total, m.runningBombCount);
    return total;
}

std::int32_t TurnRules::PlaceTiles(BoardModel& board, const std::vector<int>& targetTiles,
                                   const OfferedBlock& block) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        if (targetTiles.empty() || targetTiles.size() != block.tiles.size())
            throw TivraModule::ArgumentException("one target cell per tile is needed", "targetTiles");
        // All cells and tiles are checked before the first write, so a refused block leaves the
        // board as it was. The search over the earlier entries catches a cell named twice, which
        // CanPlaceBlock would still accept because nothing has been placed yet.
        for (std::size_t k = 0; k < targetTiles.size(); ++k) {
            if (!board.CanPlaceBlock(targetTiles[k]) ||
                std::find(targetTiles.begin(), targetTiles.begin() + static_cast<std::ptrdiff_t>(k),
                          targetTiles[k]) != targetTiles.begin() + static_cast<std::ptrdiff_t>(k))
                throw TivraModule::ArgumentException("a target cell cannot take a tile", "targetTiles");
            if (!Tile::IsNumber(block.tiles[k]))
                throw TivraModule::ArgumentException("a tile holds no number", "block");
        }
        for (std::size_t k = 0; k < targetTiles.size(); ++k) board.PlaceBlock(targetTiles[k], block.tiles[k]);
        return TivraConstants::Success;
    };
}

std::int32_t TurnRules::RunMerges(BoardModel& board, const std::vector<int>& targetTiles, BlockSupply* supply,
                                  TurnResult& out) {
    // Cleared outside the guarded body and filled only at its end, so after a failure the caller
    // finds an empty result and no half-finished merge list.
    out = TurnResult{};
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        for (int cell : targetTiles)
            if (cell < 0 || cell >= board.CellCount())
                throw TivraModule::ArgumentOutOfRangeException("targetTiles");
        TurnResult result;
        result.targets = targetTiles;
        // Smaller numbers go first so that what they make can feed a later, larger pivot. The sort
        // is stable, so equal numbers keep the order of the block's tiles, and it is done once:
        // later changes on the board do not reorder the list.
        std::stable_sort(result.targets.begin(), result.targets.end(),
                         [&board](int a, int b) { return ToInt(board.Type(a)) < ToInt(board.Type(b)); });
        std::size_t i = 0;
        while (i < result.targets.size()) {
            int pivot = result.targets[i];
            TYPE number = board.Type(pivot);
            bool last = i + 1 == result.targets.size();
            // Of neighbouring targets with equal numbers only the later one acts as pivot. With 2
            // and 3 placed, a merge of the 2 into a 3 makes both equal, so the next round passes
            // the turn to the second cell. A pivot left without a number is skipped too.
            bool pivotHere = Tile::IsNumber(number) && (last || board.Type(result.targets[i + 1]) != number);
            if (!pivotHere) {
                ++i;
                continue;
            }
            std::vector<MergedOrder> group = MergeRules::FindGroup(board, pivot);
            if (static_cast<std::int32_t>(group.size()) < MergeRules::CAN_MERGE_MIN_COUNT) {
                ++i;
                continue;
            }
            TurnMerge merge;
            merge.pivot = pivot;
            // Taken before this merge is logged on the next line, so the first merge of a turn has
            // combo 0 and the second has 1.
            merge.combo = static_cast<std::int32_t>(result.mergedInfos.size());
            result.mergedInfos.emplace_back(number, static_cast<std::int32_t>(group.size()));
            // The plan is made from the board as it stands before ApplyMerge changes it, and the
            // group is moved into the record only after both have used it.
            merge.plan = MergeRules::PlanMerge(board, group);
            if (MergeRules::ApplyMerge(board, group, merge.outcome) != TivraConstants::Success)
                throw TivraModule::InvalidOperationException("a merge failed");
            merge.group = std::move(group);
            merge.bombCells = merge.outcome.bombCells;
            result.explosionBombCount = TurnScore::AddScore(result.explosionBombCount, merge.bombCells);
            merge.runningBombCount = result.explosionBombCount;
            // An explosion leaves no made number to hand to the supply; its points are kept apart
            // from mergedScoreSum, so neither chains nor the bomb factor multiply them.
            if (merge.outcome.exploded)
                result.explosionScore =
                    TurnScore::AddScore(result.explosionScore, merge.outcome.explosion.scoreAdded);
            else if (supply != nullptr)
                supply->AddCanUseType(merge.outcome.made);
            result.merges.push_back(std::move(merge));
            // The same pivot is tried again: merges chain, or it hands over to the next cell.
        }
        result.mergedScoreSum = TurnScore::CalculateMergedScoreSum(result.mergedInfos);
        result.turnScore = TurnScore::ApplyBombFactor(result.mergedScoreSum, result.explosionBombCount);
        out = std::move(result);
        return TivraConstants::Success;
    };
}

// The result is reset here as well, because a refused placement returns before RunMerges would
// clear it.
std::int32_t TurnRules::PlayTurn(BoardModel& board, const std::vector<int>& targetTiles,
                                 const OfferedBlock& block, BlockSupply* supply, TurnResult& out) {
    out = TurnResult{};
    if (PlaceTiles(board, targetTiles, block) != TivraConstants::Success) return TivraConstants::Fail;
    return RunMerges(board, targetTiles, supply, out);
}

std::int32_t TurnRules::AdvanceBombs(BoardModel& board, std::int32_t& rotationCount, int* newBombCell) {
    if (newBombCell != nullptr) *newBombCell = BoardModel::NoCell;
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        // The counter stops at the largest 32-bit value, where a further increment would overflow.
        if (rotationCount < std::numeric_limits<std::int32_t>::max()) ++rotationCount;
        // Existing bombs age before a new one is made, so a bomb created this turn keeps its full
        // countdown of 7. With the counter going from 3 to 4, the old bombs tick and then one is
        // added; from 4 to 5 they only tick.
        board.UpdateBomb();
        if (rotationCount % CREATE_BOMB_TURN == 0) return board.CreateBomb(BOMB_COUNTDOWN, newBombCell);
        return TivraConstants::Success;
    };
}

std::int32_t TurnRules::RotationCountAfterUndo(std::int32_t rotationCount) {
    // The smallest 32-bit value is returned unchanged, since taking one off would overflow.
    return rotationCount > std::numeric_limits<std::int32_t>::min() ? rotationCount - 1 : rotationCount;
}

}  // namespace Puzzle
