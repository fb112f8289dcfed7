/*
 * Decides drops, merge groups and explosions on the BoardModel it is given and keeps no state of
 * its own. A group from FindGroup goes first to PlanMerge, which only reads the board, and then to
 * ApplyMerge, which changes it. That order matters, because the plan reads the merged number from
 * the pivot's cell and ApplyMerge overwrites it. ApplyMerge hands a group of sevens to
 * ExplodeMAXType, which also serves a continue. Whether a group is large enough to merge is left
 * to the caller.
 */
#include "puzzle/rules/MergeRules.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace Puzzle {

using TivraModule::TivraConstants;
using TYPE = Tile::TYPE;
using DIR = ConstData::DIR;

namespace {

constexpr int kDirCount = 6;
constexpr int kResumeDrawLimit = 10000;

// The d-neighbour of p with row shift s (the board's neighbour table).
Point Step(Point p, int d, int s) {
    switch (static_cast<DIR>(d)) {
        case DIR::RU:
            return Point(p.x + s, p.y + 1);
        case DIR::R:
            return Point(p.x + 1, p.y);
        case DIR::RD:
            return Point(p.x + s, p.y - 1);
        case DIR::LD:
            return Point(p.x + s - 1, p.y - 1);
        case DIR::L:
            return Point(p.x - 1, p.y);
        case DIR::LU:
            return Point(p.x + s - 1, p.y + 1);
        default:
            return p;
    }
}

// Inverts Step by trying all six directions, so the shift must be that of the row of `from`. From
// (2,2) to (2,3) the answer is RU with shift 0 but LU with shift 1. Points that are not neighbours
// give MAX.
DIR DirectionWithShift(Point from, Point to, int s) {
    for (int d = 0; d < kDirCount; ++d)
        if (Step(from, d, s) == to) return static_cast<DIR>(d);
    return DIR::MAX;
}

// Rows drawn shifted: y with the parity of N.
int ShiftOf(std::int32_t boardSize, std::int32_t y) {
    // With N = 3, rows 1 and 3 are shifted and rows 0, 2 and 4 are not. The subtraction is done in
    // 64 bits so it cannot overflow, and comparing with 0 also works for a negative odd
    // difference, whose remainder is -1.
    return ((static_cast<std::int64_t>(y) - boardSize) % 2 == 0) ? 1 : 0;
}

int PositionOf(const std::vector<MergedOrder>& list, int cell) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].boardTile == cell) return static_cast<int>(i);
    return -1;
}

// `level` is the level of `cell` itself, so its neighbours get one more. A cell is appended before
// the search moves on to it, which is what ends the recursion: when met again it is already in the
// list. Entry 0 is the pivot and is never hung under another cell.
void Grow(const BoardModel& board, int cell, std::vector<MergedOrder>& list, std::int32_t level) {
    std::int32_t next = level + 1;
    for (int d = 0; d < kDirCount; ++d) {
        int neighbour = board.GetSameNumberAtDirection(cell, static_cast<DIR>(d));
        if (neighbour == BoardModel::NoCell) continue;
        int pos = PositionOf(list, neighbour);
        if (pos < 0) {
            list.emplace_back(cell, neighbour, next);
            Grow(board, neighbour, list, next);
        } else if (pos != 0 && list[static_cast<std::size_t>(pos)].order > next) {
            // Met again from nearer the pivot: hang it here, but do not search on from it.
            list[static_cast<std::size_t>(pos)].parentTile = cell;
            // Only this entry moves up. Say pivot P touches A and B, A touches B, and C touches
            // only B. The search through A first gives B level 1 and C level 2; back at P, B drops
            // to level 0 while C keeps 2. Levels can therefore have gaps, but a parent's level
            // stays below its child's.
            list[static_cast<std::size_t>(pos)].order = next;
        }
    }
}

// The empty test has to come first, because front() needs an element, and the cell indexes are
// checked before the pivot's type is read. That the other members hold the pivot's number is not
// tested; the caller must pass a group grown on this board.
void CheckGroup(const BoardModel& board, const std::vector<MergedOrder>& group) {
    if (group.empty()) throw TivraModule::ArgumentException("the group is empty", "group");
    for (const MergedOrder& m : group)
        if (m.boardTile < 0 || m.boardTile >= board.CellCount())
            throw TivraModule::ArgumentOutOfRangeException("group", "a member is not a cell of the board");
    if (!Tile::IsNumber(board.Type(group.front().boardTile)))
        throw TivraModule::ArgumentException("the pivot holds no number", "group");
}

}  // namespace

std::optional<std::vector<int>> MergeRules::CheckTargetBoardTile(const BoardModel& board,
                                                                 const std::vector<int>& cellsUnderTiles,
                                                                 Block::ROTATION rotation) {
    return TIVRA_GUARD(Game, std::optional<std::vector<int>>{})->std::optional<std::vector<int>> {
        if (cellsUnderTiles.empty() || cellsUnderTiles.size() > 2) return std::nullopt;
        std::vector<int> chosen;
        for (int cell : cellsUnderTiles) {
            // NoCell is tested first so that CanPlaceBlock is asked only about a real pick.
            if (cell == BoardModel::NoCell || !board.CanPlaceBlock(cell)) return std::nullopt;
            if (std::find(chosen.begin(), chosen.end(), cell) != chosen.end()) return std::nullopt;
            chosen.push_back(cell);
        }
        // Free cells alone are not enough: a pair lands on neighbours, side by side as drawn.
        if (chosen.size() == 2 && board.PairCell(chosen[0], rotation) != chosen[1]) return std::nullopt;
        return chosen;
    };
}

std::vector<int> MergeRules::BlockTargets(const BoardModel& board, int cell, Block::ROTATION rotation,
                                          int tileCount) {
    std::vector<int> cells;
    if (tileCount < 1) return cells;
    cells.push_back(board.GetTileByIndex(cell));
    // The second entry is present even when tile 0 is off the board, so entry i always belongs to
    // tile i.
    if (tileCount >= 2)
        cells.push_back(cells[0] == BoardModel::NoCell ? BoardModel::NoCell : board.PairCell(cell, rotation));
    return cells;
}

int MergeRules::LegalBlockTargets(const BoardModel& board, int cell, Block::ROTATION rotation, int tileCount,
                                  int (&cells)[2]) {
    if (tileCount < 1) return 0;
    const int first = board.GetTileByIndex(cell);
    if (first == BoardModel::NoCell || !board.CanPlaceBlock(first)) return 0;
    // Written before tile 1 is checked, so a return of 0 can leave a value here. Read only as many
    // entries as the result says.
    cells[0] = first;
    if (tileCount < 2) return 1;
    const int second = board.PairCell(cell, rotation);
    if (second == BoardModel::NoCell || !board.CanPlaceBlock(second) || second == first) return 0;
    cells[1] = second;
    return 2;
}

std::vector<MergedOrder>& MergeRules::GetConnectedTileWithSameNumber(const BoardModel& board, int cell,
                                                                     std::vector<MergedOrder>& list,
                                                                     std::int32_t level) {
    TIVRA_GUARD_ZERO(Game) {
        if (cell < 0 || cell >= board.CellCount()) throw TivraModule::ArgumentOutOfRangeException("cell");
        // `cell` must already be in the list: the search from a neighbour leads back to it and
        // would otherwise append it as that neighbour's child.
        Grow(board, cell, list, level);
    };
    return list;
}

std::vector<MergedOrder> MergeRules::FindGroup(const BoardModel& board, int pivot) {
    return TIVRA_GUARD_ZERO(Game) {
        if (pivot < 0 || pivot >= board.CellCount()) throw TivraModule::ArgumentOutOfRangeException("pivot");
        std::vector<MergedOrder> group;
        group.emplace_back(BoardModel::NoCell, pivot, 0);
        // Starting at -1 gives the pivot's direct neighbours level 0, the same as the pivot, and
        // the next ring out level 1.
        Grow(board, pivot, group, -1);
        return group;
    };
}

MergePlan MergeRules::PlanMerge(const BoardModel& board, const std::vector<MergedOrder>& group) {
    return TIVRA_GUARD_ZERO(Game) {
        CheckGroup(board, group);
        MergePlan plan;
        plan.merged = board.Type(group.front().boardTile);
        plan.members = group;
        // The sort starts at the second entry because the pivot shares level 0 with its neighbours
        // and must stay in front. Being stable, it keeps discovery order within a level.
        std::stable_sort(plan.members.begin() + 1, plan.members.end(),
                         [](const MergedOrder& a, const MergedOrder& b) { return a.order < b.order; });
        std::int32_t n = board.BoardSize().x;
        int pivot = plan.members.front().boardTile;
        // Walks from the outermost level inwards, so a member has taken in its children before it
        // slides itself. CheckGroup guarantees at least one member, so size() - 1 cannot wrap, and
        // a lone pivot yields no steps.
        for (std::size_t i = plan.members.size() - 1; i >= 1; --i) {
            const MergedOrder& m = plan.members[i];
            MergeStep step;
            step.member = m.boardTile;
            step.order = m.order;
            step.target = m.order != 0 && m.parentTile != BoardModel::NoCell ? m.parentTile : pivot;
            step.dir = GetDirectionByPT(n, board.PointOf(m.boardTile), board.PointOf(step.target));
            // The waits mark the end of a level. For sorted levels 0 (pivot), 0, 0, 1, 1 the steps
            // run from index 4 to 1: none, T2, none, T1. Index 3 gets T2 because the member before
            // it has another level; index 1 is the last step and takes T1.
            if (i == 1) {
                step.wait = MergeStep::Wait::T1;
                step.emptyAfterWait = m.order != 0;
            } else if (m.order != 0 && plan.members[i - 1].order != m.order) {
                step.wait = MergeStep::Wait::T2;
                step.emptyAfterWait = true;
            }
            plan.steps.push_back(step);
        }
        return plan;
    };
}

std::int32_t MergeRules::ApplyMerge(BoardModel& board, const std::vector<MergedOrder>& group,
                                    MergeOutcome& out) {
    out = MergeOutcome{};
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        CheckGroup(board, group);
        MergeOutcome outcome;
        int pivot = group.front().boardTile;
        outcome.merged = board.Type(pivot);
        // Bombs are counted before any cell is emptied, since SetTile removes a cell's bomb.
        for (const MergedOrder& m : group)
            if (board.IsHaveBomb(m.boardTile)) ++outcome.bombCells;
        for (std::size_t i = 1; i < group.size(); ++i) board.SetTile(group[i].boardTile, TYPE::EMPTY);
        if (outcome.merged == TYPE::S) {
            outcome.exploded = true;
            // The pivot still holds its seven here, so the explosion records it. The other members
            // are already empty, so those in the ring add nothing to the score.
            if (ExplodeMAXType(board, pivot, false, outcome.explosion) != TivraConstants::Success)
                throw TivraModule::InvalidOperationException("the seven did not explode");
        } else {
            // Two becomes three, and so on; sevens took the branch above, so the result never
            // passes seven.
            outcome.made = static_cast<TYPE>(ToInt(outcome.merged) + 1);
            board.SetTile(pivot, outcome.made);
        }
        out = outcome;
        return TivraConstants::Success;
    };
}

std::int32_t MergeRules::ExplodeMAXType(BoardModel& board, int seven, bool isForResume,
                                        ExplosionResult& out) {
    out = ExplosionResult{};
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        if (seven < 0 || seven >= board.CellCount()) throw TivraModule::ArgumentOutOfRangeException("seven");
        ExplosionResult result;
        result.seven = seven;
        result.isForResume = isForResume;
        Point at = board.PointOf(seven);
        int s = ShiftOf(board.BoardSize().x, at.y);
        // The whole ring is recorded before anything is cleared, so the result keeps the values
        // the cells held. One shift serves all six steps because they start from the same row.
        for (int d = 0; d < kDirCount; ++d) {
            Point p = Step(at, d, s);
            int cell = board.GetTile(p.x, p.y);
            result.ring[static_cast<std::size_t>(d)] = cell;
            result.ringValues[static_cast<std::size_t>(d)] =
                cell == BoardModel::NoCell ? TYPE::EMPTY : board.Type(cell);
        }
        result.sevenValue = board.Type(seven);
        // The centre need not be a seven: a cell from PickResumeCell is only known not to be
        // hidden, so it may hold any number or be empty already.
        if (result.sevenValue != TYPE::EMPTY && result.sevenValue != TYPE::HIDDEN)
            board.SetTile(seven, TYPE::EMPTY);
        std::int32_t score = 0;
        for (int d = 0; d < kDirCount; ++d) {
            int cell = result.ring[static_cast<std::size_t>(d)];
            TYPE value = result.ringValues[static_cast<std::size_t>(d)];
            if (cell == BoardModel::NoCell || !Tile::IsNumber(value)) continue;
            // A ring of 3, 5 and four empty cells adds 8. The centre's own value is never added.
            if (!isForResume) score += ToInt(value);  // at most 6 x 7
            board.SetTile(cell, TYPE::EMPTY);
        }
        result.scoreAdded = score;
        out = result;
        return TivraConstants::Success;
    };
}

int MergeRules::PickResumeCell(const BoardModel& board) {
    int count = board.CellCount();
    if (count == 0) return BoardModel::NoCell;
    int cell = 0;
    // A visible cell 0 is taken at once without a draw. The limit ends the loop when draws keep
    // hitting hidden cells, and the scan below then takes the first visible cell or finds that
    // there is none.
    for (int attempt = 0; attempt < kResumeDrawLimit && board.IsHiddenTile(cell); ++attempt)
        cell = engine::Random::Range(0, count - 1);
    if (!board.IsHiddenTile(cell)) return cell;
    for (int i = 0; i < count - 1; ++i)
        if (!board.IsHiddenTile(i)) return i;
    return BoardModel::NoCell;
}

DIR MergeRules::GetDirectionByPT(std::int32_t boardSize, Point from, Point to) {
    // The row of `from` decides, not that of `to`. "Even" refers to y - N rather than y: with N =
    // 3, row 1 goes to GetDirectionInEven.
    return ShiftOf(boardSize, from.y) == 1 ? GetDirectionInEven(from, to) : GetDirectionInOdd(from, to);
}

DIR MergeRules::GetDirectionInOdd(Point from, Point to) {
    return DirectionWithShift(from, to, 0);
}

DIR MergeRules::GetDirectionInEven(Point from, Point to) {
    return DirectionWithShift(from, to, 1);
}

// MAX has no opposite and comes back as MAX, so a failed direction lookup can be passed through.
DIR MergeRules::GetReverseDirection(DIR dir) {
    switch (dir) {
        case DIR::RU:
            return DIR::LD;
        case DIR::LD:
            return DIR::RU;
        case DIR::R:
            return DIR::L;
        case DIR::L:
            return DIR::R;
        case DIR::RD:
            return DIR::LU;
        case DIR::LU:
            return DIR::RD;
        default:
            return DIR::MAX;
    }
}

// The values fill t1, t2 and tr in that order. Modes other than NORMAL run each wait 10 percent
// longer, for example 0.17 x 1.1 = 0.187.
MergeTimings MergeRules::TimingsOf(GAME_MODE mode) {
    if (mode == GAME_MODE::NORMAL) return {0.2f, 0.17f, 0.43f};
    return {0.22f, 0.187f, 0.473f};
}

// The number is that of the merged tiles: two made from ones gives "merge01". After an explosion
// `made` is EMPTY and names no merge sound.
std::string MergeRules::MergeSoundName(TYPE made) {
    return "merge0" + std::to_string(ToInt(made) - 1);
}

// The zero is a fixed part of the name, not padding: 3 gives "combo03" and 10 would give
// "combo010".
std::string MergeRules::ComboSoundName(std::int32_t combo) {
    return "combo0" + std::to_string(combo);
}

}  // namespace Puzzle
