#pragma once
// The hexagonal board as the rules see it, and the source of truth the cell views follow:
// a (2N - 1) x (2N - 1) grid of cells indexed x + y x W, row 0 at the bottom, cells outside
// the hexagon HIDDEN. It answers the geometric questions (cells, neighbours in the order
// RU, R, RD, LD, L, LU), the fit and room questions of the turn and the block supply, keeps
// the bombs of bomb mode and writes the snapshot arrays of the saved game.
//
// A cell is named by its index; `NoCell` (-1) stands for "none".
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/tools/Point.h"
#include "puzzle/rules/OfferedBlock.h"
#include "puzzle/rules/RuleTypes.h"

namespace Puzzle {

class BoardModel {
  public:
    static constexpr int NoCell = -1;
    static constexpr int MIN_BOARD_SIZE = 1;
    static constexpr int MAX_BOARD_SIZE = 5;

    struct Cell {
        Tile::TYPE type = Tile::TYPE::HIDDEN;
        bool canPlaceBlock = true;
        bool isHaveBomb = false;
        std::int32_t bombCountDown = -1;  // -1: no bomb
    };

    // The arrays of one snapshot of the mode's saved block data. `board` and `bombs` stay
    // empty where a snapshot does not write them (bombs outside bomb mode; both in the undo
    // snapshot, whose board is a copy of the last saved one).
    struct BoardSnapshot {
        std::vector<std::int32_t> board;      // savedBoard
        std::vector<std::int32_t> blocks;     // currentBlock / prevBlock: two entries per slot
        std::vector<std::int32_t> rotations;  // currentBlockRot / prevBlockRot
        std::vector<std::int32_t> ids;        // currentBlockId / prevBlockId
        std::vector<std::int32_t> bombs;      // currentBlockBomb
    };

    struct SnapshotSizes {
        std::int32_t board = 0;
        std::int32_t blocks = 0;
        std::int32_t slots = 0;
        std::int32_t bombs = 0;  // 0: not written
    };

    struct TilePosition {
        float x = 0;
        float y = 0;
        float z = 0;
    };

    BoardModel() = default;

    std::int32_t SetGameMode(GAME_MODE mode);
    GAME_MODE GameMode() const { return gameMode_; }
    std::int32_t SetPlayMode(PLAY_MODE mode);
    PLAY_MODE Mode() const { return mode_; }

    // Builds the regular grid of size boardSize.x (1 to 5): playable cells EMPTY.
    std::int32_t GenerateEmptyTiles(Point boardSize);
    // A tutorial grid of size.x x size.y cells taking plan[x + y x W]; BoardSize is kept.
    std::int32_t GenerateTilesByTutorial(const std::vector<std::int32_t>& plan, Point size);
    // Empties the cell list (the views hand their cells back to the pool).
    std::int32_t AbandonAllTiles();

    Point Size() const { return size_; }
    Point BoardSize() const { return boardSize_; }
    int CellCount() const { return static_cast<int>(cells_.size()); }
    Point PointOf(int cell) const;
    const std::vector<Cell>& Cells() const { return cells_; }

    int GetTileByIndex(int index) const;
    int GetTile(int x, int y) const;
    bool IsValidBlock(int x, int y) const;
    bool IsValidBlockForTutorial(int x, int y) const;
    int GetNeighbours(int cell, ConstData::DIR dir) const;
    int GetSameNumberAtDirection(int cell, ConstData::DIR dir) const;
    // The six neighbour links of a cell (what UpdateBoardTileNeighbours hands each view).
    std::array<int, 6> Neighbours(int cell) const;

    Tile::TYPE Type(int cell) const;
    bool IsHiddenTile(int cell) const;
    // Any new content removes the cell's bomb.
    std::int32_t SetTile(int cell, Tile::TYPE type);
    std::int32_t PlaceBlock(int cell, Tile::TYPE type) { return SetTile(cell, type); }
    bool CanPlaceBlock(int cell) const;
    std::int32_t SetCanPlaceBlock(int cell, bool value);

    bool IsHaveBomb(int cell) const;
    std::int32_t BombCountDown(int cell) const;
    std::int32_t SetBomb(int cell, std::int32_t count, bool isBomb);
    std::int32_t InitBomb(int cell);
    // Every bomb one turn closer, not below 0.
    std::int32_t UpdateBomb();
    bool IsExplosionBomb() const;
    int GetExplosionTile() const;
    // One bomb on a uniformly drawn numbered cell that is not a seven and has no bomb;
    // none when no cell qualifies. `placedCell` receives the cell or NoCell.
    std::int32_t CreateBomb(std::int32_t countdown, int* placedCell = nullptr);

    std::vector<int> GetPlacedTile() const;
    int GetEmptyBlockTileCount() const;
    std::vector<Tile::TYPE> GetKindOfNumbers(const std::vector<Tile::TYPE>& skip, Tile::TYPE target) const;
    std::vector<Tile::TYPE> GetAvailableMergeNumbers() const;
    std::vector<Block::ROTATION> GetAvailableRotateFor2Tiles() const;
    // 0 no free cell, 1 only isolated free cells, 2 two free cells touch.
    int GetPlaceableBlockTileCount() const;
    bool CanPlaceableBlockTileForBlock3Mode(const std::vector<OfferedBlock>& blocks) const;
    bool CanPlaceableBlockTileForBombRotationMode(const std::vector<OfferedBlock>& blocks) const;
    // Percent of the non-hidden cells that hold a number.
    float GetBoardFillRate() const;

    // The mode's own arrays; a larger grid saves board (and bomb) arrays of all its cells.
    static SnapshotSizes SnapshotSizesOf(GAME_MODE mode);
    // The board size whose grid a saved board array of `cells` entries fills; 0 for none.
    static std::int32_t BoardSizeOfSnapshot(std::size_t cells);
    // The end-of-turn snapshot: board, blocks and, in bomb mode, bombs.
    std::int32_t BoardSave(const std::vector<OfferedBlock>& blocks, BoardSnapshot& out) const;
    // The block arrays of the undo snapshot; its board and bombs are copies of the saved ones.
    std::int32_t SavePrevBoard(const std::vector<OfferedBlock>& blocks, BoardSnapshot& out) const;
    // Puts a saved board back on a fresh grid: every value 1 to 7 is placed; with `bombs`
    // (bomb mode) an entry of 1 or more arms that cell, anything else disarms it.
    std::int32_t FillTiles(const std::vector<std::int32_t>& board, const std::vector<std::int32_t>* bombs);

    // The cell's position inside the board's container, reference-screen units.
    static TilePosition CalcTilePosition(int boardSize, int x, int y);
    // The direction from tile 0 to tile 1 of a two-tile block at this rotation.
    static ConstData::DIR PairDirection(Block::ROTATION rotation);
    // The cell tile 1 of a two-tile block at this rotation covers when tile 0 covers `cell`,
    // by the grid as it is drawn (a tutorial grid shifts its odd rows); NoCell off the grid.
    int PairCell(int cell, Block::ROTATION rotation) const;

  private:
    bool InGrid(int x, int y) const { return x >= 0 && y >= 0 && x < size_.x && y < size_.y; }
    bool IsCell(int cell) const { return cell >= 0 && cell < CellCount(); }
    void CheckCell(int cell) const;
    int TileAt(int x, int y) const;
    int NeighbourOf(int cell, int dir) const;
    int ComputeNeighbour(int cell, int dir) const;
    void BuildLinks();
    int SameNumberAt(int cell, int dir) const;
    std::vector<Block::ROTATION> AvailableRotations() const;
    int PlaceableCount() const;
    int EmptyCount() const;
    void WriteBlocks(const std::vector<OfferedBlock>& blocks, BoardSnapshot& out) const;

    std::vector<Cell> cells_;
    // Six neighbour links per cell; shared between copies, rebuilt when the grid changes.
    std::shared_ptr<const std::vector<int>> links_;
    Point size_{0, 0};
    Point boardSize_{0, 0};
    PLAY_MODE mode_ = PLAY_MODE::PLAY;
    // Built by GenerateTilesByTutorial: drawn with odd rows shifted, whatever the size.
    bool tutorialLayout_ = false;
    GAME_MODE gameMode_ = GAME_MODE::NORMAL;
};

}  // namespace Puzzle
