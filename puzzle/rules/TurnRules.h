#pragma once
// The rule steps of one turn, between the drop and the refill: the block's numbers go onto
// their cells, the placed cells are tried as pivots smallest number first, groups of three
// or more merge (and chain on the same pivot), the merges are scored once, and in bomb mode
// the bombs count down and every fourth turn brings a new one. The controller runs the
// saves, the views and the waits around these steps.
#include <cstdint>
#include <vector>

#include "puzzle/rules/BoardModel.h"
#include "puzzle/rules/MergeRules.h"
#include "puzzle/rules/OfferedBlock.h"

namespace Puzzle {

class BlockSupply;

// One merge of the turn, in the order it ran.
struct TurnMerge {
    int pivot = BoardModel::NoCell;
    std::vector<MergedOrder> group;  // discovery order, pivot first
    MergePlan plan;                  // the fold the views animate
    std::int32_t combo = 0;          // merges before this one in the turn
    std::int32_t bombCells = 0;      // bombs in this group
    // The turn's bomb count after this merge: what this merge adds to the saved
    // totalRemoveBombCount.
    std::int32_t runningBombCount = 0;
    MergeOutcome outcome;
};

struct TurnResult {
    std::vector<int> targets;  // the placed cells, sorted by number, smallest first
    std::vector<MergedTypeCount> mergedInfos;
    std::vector<TurnMerge> merges;
    std::int32_t explosionBombCount = 0;
    // The exploded rings' values, which go straight into the score.
    std::int32_t explosionScore = 0;
    std::int32_t mergedScoreSum = 0;
    // mergedScoreSum x 3^explosionBombCount; published only when mergedInfos is not empty.
    std::int32_t turnScore = 0;

    // The colour of the score pop-up: the last merged number.
    Tile::TYPE LastMergedType() const {
        return mergedInfos.empty() ? Tile::TYPE::EMPTY : mergedInfos.back().type;
    }
    // Sum of the merges' running counts, saturated.
    std::int32_t RemovedBombTotalIncrement() const;
};

class TurnRules {
  public:
    static constexpr std::int32_t CREATE_BOMB_TURN = 4;
    static constexpr std::int32_t BOMB_COUNTDOWN = 7;

    // The block's tile k onto target cell k (the cells CheckTargetBoardTile answered).
    static std::int32_t PlaceTiles(BoardModel& board, const std::vector<int>& targetTiles,
                                   const OfferedBlock& block);
    // The pivot loop and the score on cells already placed. A made number joins the
    // supply's numbers in use when `supply` is given.
    static std::int32_t RunMerges(BoardModel& board, const std::vector<int>& targetTiles, BlockSupply* supply,
                                  TurnResult& out);
    static std::int32_t PlayTurn(BoardModel& board, const std::vector<int>& targetTiles,
                                 const OfferedBlock& block, BlockSupply* supply, TurnResult& out);
    // Bomb mode after the score: the turn counter up, every bomb down, and a new bomb with
    // countdown 7 when the counter is a multiple of 4.
    static std::int32_t AdvanceBombs(BoardModel& board, std::int32_t& rotationCount,
                                     int* newBombCell = nullptr);
    // An undo takes the turn counter back by one, in every mode.
    static std::int32_t RotationCountAfterUndo(std::int32_t rotationCount);
};

}  // namespace Puzzle
