/*
 * Keeps the hexagonal board as a flat row-major array of cells, with the play mode, the bombs and
 * the conversion to and from saved arrays. Generating a grid sets the mode and size, fills the
 * cells and then builds a table of neighbours, which the merge, placement and rotation queries
 * read. A tutorial grid takes a separate path when the two cells of a pair are sought, because its
 * rows are shifted by another rule. Changing the play mode rebuilds the table, and abandoning the
 * tiles drops it. The saving methods fill a local snapshot and hand it over at the end, so a
 * failure halfway leaves the caller's snapshot as it was.
 */
#include "puzzle/rules/BoardModel.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/Random.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"

namespace Puzzle {

using TivraModule::TivraConstants;
using TYPE = Tile::TYPE;
using DIR = ConstData::DIR;
using ROTATION = Block::ROTATION;

namespace {

constexpr int kDirCount = 6;
// Draws before CreateBomb stops rejecting and picks among the eligible cells directly.
constexpr int kBombDrawLimit = 10000;

// A cell that already has a bomb is refused, so a new bomb cannot overwrite a running countdown; S
// is refused even where it would count as a number.
bool IsEligibleForBomb(const BoardModel::Cell& cell) {
    return Tile::IsNumber(cell.type) && cell.type != TYPE::S && !cell.isHaveBomb;
}

// The d-neighbour of (x, y) in a row with shift s (the neighbour table of the board).
Point StepFrom(int x, int y, int dir, int s) {
    // The shift s is 1 for a row standing half a tile to the right. From (2, 1) with s = 1, RU is
    // (3, 2) and LU is (2, 2); with s = 0 they are (2, 2) and (1, 2). R and L do not depend on it.
    switch (static_cast<DIR>(dir)) {
        case DIR::RU:
            return Point(x + s, y + 1);
        case DIR::R:
            return Point(x + 1, y);
        case DIR::RD:
            return Point(x + s, y - 1);
        case DIR::LD:
            return Point(x + s - 1, y - 1);
        case DIR::L:
            return Point(x - 1, y);
        case DIR::LU:
            return Point(x + s - 1, y + 1);
        default:
            return Point(x, y);
    }
}

}  // namespace

// Throws instead of returning a code, so it is called inside a guarded body, before the cell is
// indexed.
void BoardModel::CheckCell(int cell) const {
    if (!IsCell(cell)) throw TivraModule::ArgumentOutOfRangeException("cell");
}

// The mode chosen here sets the array lengths of a later save; it does not alter the cells.
std::int32_t BoardModel::SetGameMode(GAME_MODE mode) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        if (!IsKnownMode(mode)) throw TivraModule::ArgumentOutOfRangeException("mode");
        gameMode_ = mode;
        return TivraConstants::Success;
    };
}

// Cells keep their types. GetTile follows the new mode at once, but NeighbourOf reads the stored
// table and would keep answering by the old mode without the rebuild.
std::int32_t BoardModel::SetPlayMode(PLAY_MODE mode) {
    mode_ = mode;
    BuildLinks();  // the validity rule decides which neighbours exist
    return TivraConstants::Success;
}

// Stores kDirCount entries per cell, so the d-neighbour of a cell is at cell * 6 + d. Needs size_,
// mode_ and cells_ in their final state, since ComputeNeighbour reads them all; a change to any of
// them calls for a new build.
void BoardModel::BuildLinks() {
    auto links = std::make_shared<std::vector<int>>(cells_.size() * kDirCount, NoCell);
    for (int cell = 0; cell < CellCount(); ++cell)
        for (int d = 0; d < kDirCount; ++d)
            (*links)[static_cast<std::size_t>(cell * kDirCount + d)] = ComputeNeighbour(cell, d);
    links_ = std::move(links);
}

// Only boardSize.x counts. It is the side n of the hexagon, in a square grid of 2n - 1: n = 3
// gives 5 by 5, 25 cells, of which 19 are in play and the corner cells are HIDDEN. The range check
// comes before the first write, so a refused size leaves the old board standing.
std::int32_t BoardModel::GenerateEmptyTiles(Point boardSize) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        int n = boardSize.x;
        if (n < MIN_BOARD_SIZE || n > MAX_BOARD_SIZE)
            throw TivraModule::ArgumentOutOfRangeException("boardSize");
        mode_ = PLAY_MODE::PLAY;
        tutorialLayout_ = false;
        cells_.clear();
        boardSize_ = Point(n, n);
        // Must be set before the loop, because IsValidBlock measures the hexagon from size_.
        size_ = Point(2 * n - 1, 2 * n - 1);
        cells_.resize(static_cast<std::size_t>(size_.x) * static_cast<std::size_t>(size_.y));
        for (int y = 0; y < size_.y; ++y) {
            for (int x = 0; x < size_.x; ++x) {
                Cell& cell = cells_[static_cast<std::size_t>(x + y * size_.x)];
                cell = Cell{};
                cell.type = IsValidBlock(x, y) ? TYPE::EMPTY : TYPE::HIDDEN;
            }
        }
        BuildLinks();
        return TivraConstants::Success;
    };
}

// The plan is read row by row, x + y * size.x, and entries beyond the grid are ignored. All checks
// run before the first write, so a bad plan does not leave a half-replaced board.
std::int32_t BoardModel::GenerateTilesByTutorial(const std::vector<std::int32_t>& plan, Point size) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        if (size.x < 1 || size.y < 1 || size.x > 2 * MAX_BOARD_SIZE - 1 || size.y > 2 * MAX_BOARD_SIZE - 1)
            throw TivraModule::ArgumentOutOfRangeException("size");
        std::size_t count = static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y);
        if (plan.size() < count)
            throw TivraModule::ArgumentOutOfRangeException("plan", "plan is shorter than the grid");
        for (std::size_t i = 0; i < count; ++i)
            if (plan[i] < ToInt(TYPE::HIDDEN) || plan[i] > ToInt(TYPE::S))
                throw TivraModule::ArgumentOutOfRangeException("plan", "a plan value is not a cell value");
        // The links built below therefore follow the hexagon rule. To open the whole rectangle to
        // NeighbourOf, SetPlayMode(TUTORIAL) has to come after this call; made earlier, it is
        // undone here. PairCell goes by tutorialLayout_ and does not depend on that order.
        mode_ = PLAY_MODE::PLAY;
        tutorialLayout_ = true;
        cells_.assign(count, Cell{});
        size_ = size;
        for (std::size_t i = 0; i < count; ++i) cells_[i].type = static_cast<TYPE>(plan[i]);
        BuildLinks();
        return TivraConstants::Success;
    };
}

// size_ keeps its last value, so it does not tell whether a board exists. NeighbourOf tests links_
// for null and answers NoCell after this.
std::int32_t BoardModel::AbandonAllTiles() {
    cells_.clear();
    links_.reset();
    return TivraConstants::Success;
}

// The inverse of x + y * width: in a grid 5 wide, cell 7 is (2, 1). The width test also keeps the
// division from meeting zero.
Point BoardModel::PointOf(int cell) const {
    if (!IsCell(cell) || size_.x <= 0) return Point(-1, -1);
    return Point(cell % size_.x, cell / size_.x);
}

int BoardModel::GetTileByIndex(int index) const {
    if (!IsCell(index) || cells_[static_cast<std::size_t>(index)].type == TYPE::HIDDEN) return NoCell;
    return index;
}

// A row d away from the middle one loses d cells, the smaller half on the left. With a 5 by 5
// grid, row 2 allows x 0 to 4, row 1 (d = 1) x 0 to 3, and row 0 (d = 2) x 1 to 3.
bool BoardModel::IsValidBlock(int x, int y) const {
    if (!InGrid(x, y)) return false;
    int d = std::abs(y - size_.y / 2);
    int left = d / 2;
    int right = d - left;
    return x >= left && x < size_.x - right;
}

bool BoardModel::IsValidBlockForTutorial(int x, int y) const {
    return InGrid(x, y);
}

// Validity comes from the position and the mode, not from the cell's type, so a cell that a
// tutorial plan marked HIDDEN can still be returned.
int BoardModel::TileAt(int x, int y) const {
    if (!InGrid(x, y)) return NoCell;
    bool valid = mode_ == PLAY_MODE::TUTORIAL ? IsValidBlockForTutorial(x, y) : IsValidBlock(x, y);
    if (!valid) return NoCell;
    int index = x + y * size_.x;
    return IsCell(index) ? index : NoCell;
}

int BoardModel::GetTile(int x, int y) const {
    return TileAt(x, y);
}

int BoardModel::NeighbourOf(int cell, int dir) const {
    if (!IsCell(cell) || dir < 0 || dir >= kDirCount || !links_) return NoCell;
    return (*links_)[static_cast<std::size_t>(cell * kDirCount + dir)];
}

// The slow form behind the link table, used while building it.
int BoardModel::ComputeNeighbour(int cell, int dir) const {
    if (!IsCell(cell) || dir < 0 || dir >= kDirCount) return NoCell;
    int x = cell % size_.x;
    int y = cell / size_.x;
    // Rows at an odd distance from the middle row are shifted. Above zero or below, the test is
    // for a non-zero remainder, because -1 % 2 is -1 in C++.
    int s = ((y - size_.x / 2) % 2 != 0) ? 1 : 0;
    Point p = StepFrom(x, y, dir, s);
    return TileAt(p.x, p.y);
}

// The cell that the second tile of a pair covers when the first lies on this one. Whether either
// cell is empty is left to the caller.
int BoardModel::PairCell(int cell, ROTATION rotation) const {
    const DIR dir = PairDirection(rotation);
    if (!IsCell(cell) || dir == DIR::MAX) return NoCell;
    if (!tutorialLayout_) return NeighbourOf(cell, ToInt(dir));
    // A tutorial grid is drawn with its odd rows shifted, and every cell of it is in play.
    int x = cell % size_.x;
    int y = cell / size_.x;
    // The shift goes by the row number itself, not by the distance from the middle as in
    // ComputeNeighbour. The two agree at width 5 (middle 2) and are opposite at width 7 (middle
    // 3), so the link table cannot stand in for this step.
    Point p = StepFrom(x, y, ToInt(dir), y % 2 != 0 ? 1 : 0);
    if (!InGrid(p.x, p.y)) return NoCell;
    int index = p.x + p.y * size_.x;
    return IsCell(index) && cells_[static_cast<std::size_t>(index)].type != TYPE::HIDDEN ? index : NoCell;
}

int BoardModel::GetNeighbours(int cell, DIR dir) const {
    return NeighbourOf(cell, ToInt(dir));
}

// Compares types only, so two EMPTY cells also match; PlaceableCount relies on that. An invalid
// cell is caught by NeighbourOf before the array is indexed.
int BoardModel::SameNumberAt(int cell, int dir) const {
    int other = NeighbourOf(cell, dir);
    if (other == NoCell) return NoCell;
    return cells_[static_cast<std::size_t>(other)].type == cells_[static_cast<std::size_t>(cell)].type
               ? other
               : NoCell;
}

int BoardModel::GetSameNumberAtDirection(int cell, DIR dir) const {
    return SameNumberAt(cell, ToInt(dir));
}

std::array<int, 6> BoardModel::Neighbours(int cell) const {
    std::array<int, 6> result{};
    for (int d = 0; d < kDirCount; ++d) result[static_cast<std::size_t>(d)] = NeighbourOf(cell, d);
    return result;
}

// An index outside the board reads as HIDDEN, so callers need no range check of their own.
TYPE BoardModel::Type(int cell) const {
    return IsCell(cell) ? cells_[static_cast<std::size_t>(cell)].type : TYPE::HIDDEN;
}

bool BoardModel::IsHiddenTile(int cell) const {
    return Type(cell) == TYPE::HIDDEN;
}

// Writing a type also removes the cell's bomb. Code that wants both must call SetBomb after
// SetTile, as FillTiles does. The canPlaceBlock flag is kept.
std::int32_t BoardModel::SetTile(int cell, TYPE type) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        CheckCell(cell);
        if (type < TYPE::HIDDEN || type > TYPE::S) throw TivraModule::ArgumentOutOfRangeException("type");
        Cell& c = cells_[static_cast<std::size_t>(cell)];
        c.type = type;
        c.isHaveBomb = false;
        c.bombCountDown = -1;
        return TivraConstants::Success;
    };
}

bool BoardModel::CanPlaceBlock(int cell) const {
    if (!IsCell(cell)) return false;
    const Cell& c = cells_[static_cast<std::size_t>(cell)];
    return c.canPlaceBlock && c.type == TYPE::EMPTY;
}

std::int32_t BoardModel::SetCanPlaceBlock(int cell, bool value) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        CheckCell(cell);
        cells_[static_cast<std::size_t>(cell)].canPlaceBlock = value;
        return TivraConstants::Success;
    };
}

bool BoardModel::IsHaveBomb(int cell) const {
    return IsCell(cell) && cells_[static_cast<std::size_t>(cell)].isHaveBomb;
}

std::int32_t BoardModel::BombCountDown(int cell) const {
    return IsCell(cell) ? cells_[static_cast<std::size_t>(cell)].bombCountDown : -1;
}

std::int32_t BoardModel::SetBomb(int cell, std::int32_t count, bool isBomb) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        CheckCell(cell);
        Cell& c = cells_[static_cast<std::size_t>(cell)];
        c.isHaveBomb = isBomb;
        c.bombCountDown = count;
        return TivraConstants::Success;
    };
}

std::int32_t BoardModel::InitBomb(int cell) {
    return SetBomb(cell, -1, false);
}

// Counts each bomb down by one and stops at 0, where GetExplosionTile reports it: 2 becomes 1 and
// is still quiet, 1 becomes 0 and is due. A due bomb stays reported until its cell is reset.
std::int32_t BoardModel::UpdateBomb() {
    for (Cell& c : cells_) {
        if (!c.isHaveBomb) continue;
        if (c.bombCountDown > 0) --c.bombCountDown;
        if (c.bombCountDown < 0) c.bombCountDown = 0;
    }
    return TivraConstants::Success;
}

bool BoardModel::IsExplosionBomb() const {
    return GetExplosionTile() != NoCell;
}

// With several bombs due, the one with the lowest index is returned; the others show up once that
// one has been cleared.
int BoardModel::GetExplosionTile() const {
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (cells_[i].isHaveBomb && cells_[i].bombCountDown < 1) return static_cast<int>(i);
    return NoCell;
}

// Success does not mean that a bomb was placed: a board without an eligible cell also returns it.
// placedCell tells the two apart, and is set to NoCell before anything can fail.
std::int32_t BoardModel::CreateBomb(std::int32_t countdown, int* placedCell) {
    if (placedCell != nullptr) *placedCell = NoCell;
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        int eligible = static_cast<int>(std::count_if(cells_.begin(), cells_.end(), IsEligibleForBomb));
        // Without this exit the loop below would use up all its draws for nothing and the fallback
        // would draw from an empty range.
        if (eligible == 0) return TivraConstants::Success;
        int chosen = NoCell;
        for (int attempt = 0; attempt < kBombDrawLimit && chosen == NoCell; ++attempt) {
            int index = engine::Random::Range(0, CellCount());
            if (IsCell(index) && IsEligibleForBomb(cells_[static_cast<std::size_t>(index)])) chosen = index;
        }
        if (chosen == NoCell) {
            // Same distribution, reached without more rejections.
            int k = engine::Random::Range(0, eligible);
            for (std::size_t i = 0; i < cells_.size(); ++i) {
                if (!IsEligibleForBomb(cells_[i])) continue;
                // k counts the eligible cells still to pass. With k = 2 and eligible cells 3, 8
                // and 11, cells 3 and 8 lower it to 0 and cell 11 is chosen.
                if (k-- == 0) {
                    chosen = static_cast<int>(i);
                    break;
                }
            }
        }
        if (chosen == NoCell) return TivraConstants::Success;
        Cell& c = cells_[static_cast<std::size_t>(chosen)];
        c.isHaveBomb = true;
        c.bombCountDown = countdown;
        if (placedCell != nullptr) *placedCell = chosen;
        return TivraConstants::Success;
    };
}

std::vector<int> BoardModel::GetPlacedTile() const {
    std::vector<int> result;
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (Tile::IsNumber(cells_[i].type)) result.push_back(static_cast<int>(i));
    return result;
}

int BoardModel::EmptyCount() const {
    return static_cast<int>(
        std::count_if(cells_.begin(), cells_.end(), [](const Cell& c) { return c.type == TYPE::EMPTY; }));
}

int BoardModel::GetEmptyBlockTileCount() const {
    return EmptyCount();
}

// Lists each number once, in the order first met by cell index, leaving out those in skip and the
// target itself.
std::vector<TYPE> BoardModel::GetKindOfNumbers(const std::vector<TYPE>& skip, TYPE target) const {
    std::vector<TYPE> result;
    for (const Cell& c : cells_) {
        if (ToInt(c.type) < 1 || c.type == target) continue;
        if (std::find(skip.begin(), skip.end(), c.type) != skip.end()) continue;
        if (std::find(result.begin(), result.end(), c.type) != result.end()) continue;
        result.push_back(c.type);
    }
    return result;
}

// The result may repeat a number, and each repeat stands for another pair. Three cells of one
// number beside free cells give that number three times, which raises its share if a caller draws
// from the list.
std::vector<TYPE> BoardModel::GetAvailableMergeNumbers() const {
    std::vector<TYPE> result;
    std::vector<int> around;  // numbered cells next to a free cell, in the order first seen
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (cells_[i].type != TYPE::EMPTY) continue;
        for (int d = 0; d < kDirCount; ++d) {
            int n = NeighbourOf(static_cast<int>(i), d);
            if (n == NoCell || !Tile::IsNumber(cells_[static_cast<std::size_t>(n)].type)) continue;
            if (std::find(around.begin(), around.end(), n) == around.end()) around.push_back(n);
        }
    }
    // The two cells need not border the same free cell; it is enough that each borders one.
    for (std::size_t a = 0; a < around.size(); ++a)
        for (std::size_t b = a + 1; b < around.size(); ++b)
            if (Type(around[a]) == Type(around[b])) result.push_back(Type(around[a]));
    // Reached when no number occurs twice beside the free cells. It then takes numbers whose equal
    // neighbour is enclosed, once for each such neighbour; the result can still be empty.
    if (result.empty()) {
        for (int cell : around)
            for (int d = 0; d < kDirCount; ++d)
                if (SameNumberAt(cell, d) != NoCell) result.push_back(Type(cell));
    }
    return result;
}

// Finds the directions in which two EMPTY cells lie side by side and turns them into rotations. A
// direction and its opposite are the same pair of cells seen from either end, so one find allows
// both rotations of that axis. The switch has to agree with the table in PairDirection.
std::vector<ROTATION> BoardModel::AvailableRotations() const {
    std::array<bool, kDirCount> found{};
    std::vector<int> order;
    // The scan ends early once all six directions are found, as further cells could add nothing.
    for (std::size_t i = 0; i < cells_.size() && order.size() < kDirCount; ++i) {
        if (cells_[i].type != TYPE::EMPTY) continue;
        for (int d = 0; d < kDirCount; ++d) {
            if (found[static_cast<std::size_t>(d)]) continue;
            int n = NeighbourOf(static_cast<int>(i), d);
            if (n != NoCell && cells_[static_cast<std::size_t>(n)].type == TYPE::EMPTY) {
                found[static_cast<std::size_t>(d)] = true;
                order.push_back(d);
            }
        }
    }
    std::vector<ROTATION> result;
    auto add = [&result](ROTATION r) {
        if (std::find(result.begin(), result.end(), r) == result.end()) result.push_back(r);
    };
    for (int d : order) {
        switch (static_cast<DIR>(d)) {
            case DIR::R:
            case DIR::L:
                add(ROTATION::A0);
                add(ROTATION::A180);
                break;
            case DIR::RD:
            case DIR::LU:
                add(ROTATION::A60);
                add(ROTATION::A240);
                break;
            default:  // RU, LD
                add(ROTATION::A120);
                add(ROTATION::A300);
                break;
        }
    }
    return result;
}

std::vector<ROTATION> BoardModel::GetAvailableRotateFor2Tiles() const {
    return AvailableRotations();
}

// Returns the largest block that fits: 2 when two EMPTY cells touch, 1 when the free cells are all
// isolated, 0 on a full board.
int BoardModel::PlaceableCount() const {
    bool anyEmpty = false;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        if (cells_[i].type != TYPE::EMPTY) continue;
        anyEmpty = true;
        for (int d = 0; d < kDirCount; ++d)
            if (SameNumberAt(static_cast<int>(i), d) != NoCell) return 2;
    }
    return anyEmpty ? 1 : 0;
}

int BoardModel::GetPlaceableBlockTileCount() const {
    return PlaceableCount();
}

// Blocks cannot be turned to fit here: a pair counts only if its present rotation is among those
// available. On a board where no two free cells touch, only a single tile can help, and only if a
// free cell is left. An empty offer gives false.
bool BoardModel::CanPlaceableBlockTileForBlock3Mode(const std::vector<OfferedBlock>& blocks) const {
    std::vector<ROTATION> fits = AvailableRotations();
    bool anySingle =
        std::any_of(blocks.begin(), blocks.end(), [](const OfferedBlock& b) { return b.TileCount() < 2; });
    if (!fits.empty()) {
        return std::any_of(blocks.begin(), blocks.end(), [&fits](const OfferedBlock& b) {
            return b.TileCount() < 2 || std::find(fits.begin(), fits.end(), b.rotation) != fits.end();
        });
    }
    if (EmptyCount() == 0 || blocks.empty()) return false;
    return anySingle;
}

// Unlike the three-block test, this one does not compare the pair's own rotation: two touching
// free cells in any direction are enough. An empty offer gives true.
bool BoardModel::CanPlaceableBlockTileForBombRotationMode(const std::vector<OfferedBlock>& blocks) const {
    if (blocks.empty()) return true;
    if (std::any_of(blocks.begin(), blocks.end(), [](const OfferedBlock& b) { return b.TileCount() < 2; }))
        return true;
    return !AvailableRotations().empty();
}

// A percentage from 0 to 100. Cells with a negative type are outside the board and count in
// neither number: 4 numbered cells among 16 playable ones give 25. The zero test avoids a division
// by zero when no board exists.
float BoardModel::GetBoardFillRate() const {
    int numbered = 0;
    int playable = 0;
    for (const Cell& c : cells_) {
        if (ToInt(c.type) < 0) continue;
        ++playable;
        if (Tile::IsNumber(c.type)) ++numbered;
    }
    if (playable == 0) return 0.0f;
    return 100.0f * static_cast<float>(numbered) / static_cast<float>(playable);
}

// Recovers the side n from the array length, (2n - 1) squared: 49 is 7 by 7, so n is 4. A length
// that matches no allowed size gives 0.
std::int32_t BoardModel::BoardSizeOfSnapshot(std::size_t cells) {
    for (int n = MIN_BOARD_SIZE; n <= MAX_BOARD_SIZE; ++n)
        if (cells == static_cast<std::size_t>((2 * n - 1) * (2 * n - 1))) return n;
    return 0;
}

// The lengths are for board, blocks, slots and bombs, in that order. Blocks is twice slots, since
// each slot stores two tiles.
BoardModel::SnapshotSizes BoardModel::SnapshotSizesOf(GAME_MODE mode) {
    switch (mode) {
        case GAME_MODE::NORMAL:
            return {25, 2, 1, 0};
        case GAME_MODE::BLOCK3:
            return {49, 6, 3, 0};
        case GAME_MODE::BOMB:
            return {49, 6, 3, 49};
    }
    return {};
}

// May throw after part of out is written, so the callers pass a local snapshot and move it out
// only on success.
void BoardModel::WriteBlocks(const std::vector<OfferedBlock>& blocks, BoardSnapshot& out) const {
    SnapshotSizes sizes = SnapshotSizesOf(gameMode_);
    out.blocks.assign(static_cast<std::size_t>(sizes.blocks), 0);
    out.rotations.assign(static_cast<std::size_t>(sizes.slots), 0);
    out.ids.resize(static_cast<std::size_t>(sizes.slots));
    // Slots without a block keep their own index as id, with zero tiles and zero rotation.
    for (std::int32_t i = 0; i < sizes.slots; ++i) out.ids[static_cast<std::size_t>(i)] = i;
    for (const OfferedBlock& block : blocks) {
        if (block.Id < 0 || block.Id >= sizes.slots)
            throw TivraModule::ArgumentOutOfRangeException("blocks",
                                                           "a block's slot is outside the snapshot");
        if (block.TileCount() > 2)
            throw TivraModule::ArgumentOutOfRangeException("blocks", "a block has more than two tiles");
        // The slot comes from the block's Id, not from its place in the list, so an offer with
        // used blocks removed keeps its gaps. Id 2 writes entries 4 and 5; a single tile leaves 0
        // in the second.
        auto slot = static_cast<std::size_t>(block.Id);
        for (std::size_t t = 0; t < 2; ++t)
            out.blocks[slot * 2 + t] = t < block.tiles.size() ? ToInt(block.tiles[t]) : 0;
        out.rotations[slot] = ToInt(block.rotation);
        out.ids[slot] = block.Id;
    }
}

std::int32_t BoardModel::BoardSave(const std::vector<OfferedBlock>& blocks, BoardSnapshot& out) const {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        SnapshotSizes sizes = SnapshotSizesOf(gameMode_);
        // A grid larger than the mode's own (the board-size popup offers up to 5) is saved
        // whole in longer arrays, whose length tells its size when the game is resumed.
        sizes.board = std::max(sizes.board, CellCount());
        if (sizes.bombs > 0) sizes.bombs = std::max(sizes.bombs, CellCount());
        BoardSnapshot snapshot;
        snapshot.board.assign(static_cast<std::size_t>(sizes.board), 0);
        for (int y = 0; y < size_.y; ++y)
            for (int x = 0; x < size_.x; ++x) {
                int cell = TileAt(x, y);
                // Rows are packed by the real width even when the array is longer than the grid;
                // the entries left over stay 0.
                snapshot.board[static_cast<std::size_t>(x + y * size_.x)] =
                    cell == NoCell ? -1 : ToInt(cells_[static_cast<std::size_t>(cell)].type);
            }
        if (sizes.bombs > 0) {
            snapshot.bombs.assign(static_cast<std::size_t>(sizes.bombs), 0);
            // Stores the countdown of each cell, bomb or not; a cell reset by SetTile or InitBomb
            // gives -1, which FillTiles reads back as no bomb.
            for (std::size_t i = 0; i < cells_.size(); ++i) snapshot.bombs[i] = cells_[i].bombCountDown;
        }
        WriteBlocks(blocks, snapshot);
        out = std::move(snapshot);
        return TivraConstants::Success;
    };
}

// Fills only the block arrays; board and bombs in out end up empty, because the whole snapshot is
// replaced.
std::int32_t BoardModel::SavePrevBoard(const std::vector<OfferedBlock>& blocks, BoardSnapshot& out) const {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        BoardSnapshot snapshot;
        WriteBlocks(blocks, snapshot);
        out = std::move(snapshot);
        return TivraConstants::Success;
    };
}

// Writes onto the grid already there and does not clear it: a value outside NO1 to S leaves the
// cell's type alone, so the caller generates an empty board first. Surplus entries and HIDDEN
// cells are skipped.
std::int32_t BoardModel::FillTiles(const std::vector<std::int32_t>& board,
                                   const std::vector<std::int32_t>* bombs) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        for (std::size_t i = 0; i < board.size() && i < cells_.size(); ++i) {
            int cell = GetTileByIndex(static_cast<int>(i));
            if (cell == NoCell) continue;
            std::int32_t value = board[i];
            if (value >= ToInt(TYPE::NO1) && value <= ToInt(TYPE::S)) SetTile(cell, static_cast<TYPE>(value));
            if (bombs != nullptr) {
                // A bomb array shorter than the board counts as having no bomb in the remaining
                // cells.
                std::int32_t count = i < bombs->size() ? (*bombs)[i] : -1;
                if (count >= 1)
                    SetBomb(cell, count, true);
                else
                    SetBomb(cell, -1, false);
            }
        }
        return TivraConstants::Success;
    };
}

BoardModel::TilePosition BoardModel::CalcTilePosition(int boardSize, int x, int y) {
    // Must pick the same rows as the shift in ComputeNeighbour, or linked cells would not be drawn
    // side by side. For boardSize 3 the middle row 2 is unshifted and row 1 is shifted, so (2, 1)
    // lies at 2.5 tile widths and 0.75 tile heights.
    bool shifted = ((y - boardSize) % 2) == 0;
    TilePosition p;
    p.x = static_cast<float>(x) * ConstData::TILE_WIDTH + (shifted ? ConstData::TILE_WIDTH * 0.5f : 0.0f);
    p.y = static_cast<float>(y) * ConstData::TILE_HEIGHT * 0.75f;
    return p;
}

// The table runs clockwise from R, so entries three apart are opposite directions. A value outside
// it gives MAX, which PairCell turns into NoCell.
ConstData::DIR BoardModel::PairDirection(ROTATION rotation) {
    static constexpr DIR kPair[6] = {DIR::R, DIR::RD, DIR::LD, DIR::L, DIR::LU, DIR::RU};
    int k = ToInt(rotation);
    if (k < 0 || k >= 6) return DIR::MAX;
    return kPair[k];
}

}  // namespace Puzzle
