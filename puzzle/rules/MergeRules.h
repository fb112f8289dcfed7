#pragma once
// The merge rules of one group at a time: where a dropped block lands, the six-direction
// flood fill around a placed tile, the fold of the group toward it (the order and waits the
// views animate), the next number, the explosion of merged sevens with their ring, and the
// directions between grid points. The model changes at once; the views replay the plan.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/tools/Point.h"
#include "puzzle/rules/BoardModel.h"
#include "puzzle/rules/RuleTypes.h"

namespace Puzzle {

// One member of a merge group: the cell, the cell it was reached from (NoCell for the
// pivot) and its level (0 for the pivot and the pivot's direct neighbours).
struct MergedOrder {
    int boardTile = BoardModel::NoCell;
    int parentTile = BoardModel::NoCell;
    std::int32_t order = 0;

    MergedOrder() = default;
    MergedOrder(int parent, int tile, std::int32_t level)
        : boardTile(tile), parentTile(parent), order(level) {}
    bool operator==(const MergedOrder&) const = default;
};

// One merge of a turn: the number that merged and the group's size.
struct MergedTypeCount {
    Tile::TYPE type = Tile::TYPE::EMPTY;
    std::int32_t count = 0;

    MergedTypeCount() = default;
    MergedTypeCount(Tile::TYPE t, std::int32_t c) : type(t), count(c) {}
    bool operator==(const MergedTypeCount&) const = default;
};

// Seconds of the merge sequence: after the last step, between levels, for the result.
struct MergeTimings {
    float t1 = 0;
    float t2 = 0;
    float tr = 0;
};

// One step of the fold: `member` slides into `target` from direction `dir` (the side of the
// target it arrives on); then the sequence waits, and the member's cell is emptied before
// the wait or after it.
struct MergeStep {
    enum class Wait { NONE, T2, T1 };

    int member = BoardModel::NoCell;
    int target = BoardModel::NoCell;
    ConstData::DIR dir = ConstData::DIR::MAX;
    std::int32_t order = 0;
    Wait wait = Wait::NONE;
    bool emptyAfterWait = false;
};

struct MergePlan {
    Tile::TYPE merged = Tile::TYPE::EMPTY;
    std::vector<MergedOrder> members;  // sorted by level, pivot first
    std::vector<MergeStep> steps;      // from the last member to the second
};

// A seven's explosion: the seven's cell and its ring in direction order (NoCell where the
// board has no cell), the values they held, and what the ring added to the score.
struct ExplosionResult {
    int seven = BoardModel::NoCell;
    Tile::TYPE sevenValue = Tile::TYPE::EMPTY;
    std::array<int, 6> ring{};
    std::array<Tile::TYPE, 6> ringValues{};
    std::int32_t scoreAdded = 0;
    bool isForResume = false;
};

struct MergeOutcome {
    Tile::TYPE merged = Tile::TYPE::EMPTY;
    Tile::TYPE made = Tile::TYPE::EMPTY;  // EMPTY when sevens exploded
    std::int32_t bombCells = 0;           // group cells that carried a bomb
    bool exploded = false;
    ExplosionResult explosion;
};

class MergeRules {
  public:
    static constexpr std::int32_t CAN_MERGE_MIN_COUNT = 3;

    // The cells under a dropped block's tiles, in tile order (as the views pick them), or
    // none when one is missing, cannot take a block or was already chosen, or when they do
    // not keep the block's shape: tile 1's cell must be the cell BlockTargets gives for tile
    // 0's at `rotation` (a block has one or two tiles).
    static std::optional<std::vector<int>> CheckTargetBoardTile(const BoardModel& board,
                                                                const std::vector<int>& cellsUnderTiles,
                                                                Block::ROTATION rotation);
    // The cells a block would cover with tile 0 on `cell` (unchecked; NoCell off the board).
    static std::vector<int> BlockTargets(const BoardModel& board, int cell, Block::ROTATION rotation,
                                         int tileCount);
    // BlockTargets, when CheckTargetBoardTile would take them, written to `cells`: how many,
    // or 0 when they are not a legal drop. Allocates nothing (every drop on offer is asked).
    static int LegalBlockTargets(const BoardModel& board, int cell, Block::ROTATION rotation, int tileCount,
                                 int (&cells)[2]);

    // Grows `list` depth first from `cell` at `level` + 1; start with {NoCell, pivot, 0} and -1.
    static std::vector<MergedOrder>& GetConnectedTileWithSameNumber(const BoardModel& board, int cell,
                                                                    std::vector<MergedOrder>& list,
                                                                    std::int32_t level);
    // The pivot's whole group: the pivot first, then discovery order.
    static std::vector<MergedOrder> FindGroup(const BoardModel& board, int pivot);

    static MergePlan PlanMerge(const BoardModel& board, const std::vector<MergedOrder>& group);
    // Folds the group into its pivot: the members empty, the pivot takes the next number, or
    // a group of sevens explodes with the pivot's ring (adding the ring to the score).
    static std::int32_t ApplyMerge(BoardModel& board, const std::vector<MergedOrder>& group,
                                   MergeOutcome& out);
    // Clears the seven and every numbered ring cell, sevens included. On resume the ring
    // adds nothing to the score.
    static std::int32_t ExplodeMAXType(BoardModel& board, int seven, bool isForResume, ExplosionResult& out);
    // The continue's explosion cell: index 0, redrawn from [0, count - 1) while hidden.
    static int PickResumeCell(const BoardModel& board);

    static ConstData::DIR GetDirectionByPT(std::int32_t boardSize, Point from, Point to);
    static ConstData::DIR GetDirectionInOdd(Point from, Point to);
    static ConstData::DIR GetDirectionInEven(Point from, Point to);
    static ConstData::DIR GetReverseDirection(ConstData::DIR dir);

    static MergeTimings TimingsOf(GAME_MODE mode);
    // "merge0" followed by (made - 1); "combo0" followed by the combo index.
    static std::string MergeSoundName(Tile::TYPE made);
    static std::string ComboSoundName(std::int32_t combo);
};

}  // namespace Puzzle
