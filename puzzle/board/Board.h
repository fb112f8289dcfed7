#pragma once
// The board on screen: one pooled "BoardTile" view per grid cell of the game state's
// BoardModel (the source of truth, owned by the controller), laid out as the hexagon inside
// `container`. The rules change the model at once; the views follow it (SyncFromModel) or
// are animated into the model's state by the merge routines of BaseGameManager. The board
// writes no save: the controller does, through puzzle/data/SavedGameWriter.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/RectTransform.h"
#include "foundation/tools/Point.h"
#include "puzzle/rules/BoardModel.h"
#include "puzzle/rules/GameState.h"
#include "puzzle/rules/OfferedBlock.h"
#include "puzzle/rules/RuleTypes.h"
#include "puzzle/view/BoardTile.h"

namespace Puzzle::View {

class Block;

class Board : public engine::Behaviour {
  public:
    static constexpr const char* kTileTemplate = "BoardTile";
    // The pick radius of GetTileByPos in the container's own units (reference units before
    // the board's scale): one world unit of a 100-units-per-world-unit interface.
    static constexpr float kPickRadius = 100.0f;

    Board();
    ~Board() override;

    // Shows the controller's state from now on; a board no controller took follows a
    // state of its own (tools and tests that use the board alone).
    void Follow(std::shared_ptr<Puzzle::GameState> state);
    Puzzle::BoardModel& Model() { return state_->board; }
    const Puzzle::BoardModel& Model() const { return state_->board; }

    std::int32_t SetGameMode(Puzzle::GAME_MODE mode);
    std::int32_t SetPlayMode(Puzzle::PLAY_MODE mode);
    Puzzle::GAME_MODE GameMode() const { return Model().GameMode(); }

    // A fresh regular grid of boardSize.x (N, N): model and views, neighbours linked, fitted.
    std::int32_t GenerateEmptyTiles(Point boardSize);
    // A tutorial grid (no neighbour links), fitted as a tutorial.
    std::int32_t GenerateTilesByTutorial(const std::vector<std::int32_t>& plan, Point size);
    // Every cell view back to the pool; the model's cell list emptied.
    std::int32_t AbandonAllTiles();

    // Every cell view shown as the model holds it (value, bomb and countdown, placeable flag);
    // cells already showing their model state are left alone.
    std::int32_t SyncFromModel();
    std::int32_t SyncCell(int index);

    // Null outside the grid or for a hidden cell.
    BoardTile* GetTileByIndex(int index) const;
    BoardTile* GetTile(int x, int y) const;
    // The cell view of a model index (hidden cells included), or null.
    BoardTile* ViewOf(int index) const;
    // The first cell in list order within the pick radius of the world point, on x and y
    // only, free or not; null when none is.
    BoardTile* GetTileByPos(engine::Vector3 worldPosition) const;
    // The same for a screen pixel (through the container's canvas camera, if any).
    BoardTile* GetTileByScreenPos(engine::Vector2 screenPosition) const;
    // The model index of GetTileByPos, or BoardModel::NoCell.
    int GetCellByPos(engine::Vector3 worldPosition) const;

    std::int32_t HideAllShadows();
    // The hammer's aim: every numbered cell blinks except `except`.
    std::int32_t BlinkBoard(bool active, BoardTile* except);
    float GetBoardFillRate() const;

    // Counts the model's bombs down and the views with them.
    std::int32_t UpdateBomb();
    // For a turn already applied to the model (TurnRules::AdvanceBombs): each cell view counts
    // down to the model's countdown, and bombs new in the model appear.
    std::int32_t ShowBombsFromModel();
    // Countdown 7 in play; the placed cell (or none) is shown at once.
    std::int32_t CreateBomb(std::int32_t countdown);
    bool IsExplosionBomb() const;
    BoardTile* GetExplosionTile() const;

    int GetPlaceableBlockTileCount() const;
    bool CanPlaceableBlockTileForBlock3Mode(const std::vector<Puzzle::OfferedBlock>& blocks) const;
    bool CanPlaceableBlockTileForBombRotationMode(const std::vector<Puzzle::OfferedBlock>& blocks) const;

    // Fits container and rotate area into the reference screen (banner-aware in a game).
    std::int32_t SetBoardPositionAndScale(bool isTutorial);
    // A banner is up and the player is not a paying one.
    static bool IsBannerActive();

    // Layout of cell (x, y) of a board of size N inside the container.
    static engine::Vector3 CalcTilePosition(int boardSize, int x, int y);

    const std::vector<engine::Ref<BoardTile>>& Tiles() const { return tiles; }
    Point Size() const { return Model().Size(); }
    Point BoardSize() const { return Model().BoardSize(); }
    float BoardWidth() const { return boardWidth; }
    float BoardHeight() const { return boardHeight; }
    float BoardRatio() const { return boardRatio; }

    // Template references: "container", "rotateArea" (RectTransforms). Without a container
    // the cells go under the board's own transform.
    void ReadProperties(const engine::TemplateProperties& properties) override;

    engine::Ref<engine::RectTransform> container;
    engine::Ref<engine::RectTransform> rotateArea;
    std::vector<engine::Ref<BoardTile>> tiles;
    float boardTileRadius = 0.0f;
    float boardRatio = 1.0f;
    float boardWidth = 0.0f;
    float boardHeight = 0.0f;

    // Where the cell views live: the container, or the board's own transform without one.
    engine::Transform* CellParent() const;

  private:
    std::int32_t BuildViews(bool linkNeighbours);
    void LinkNeighbours();
    void ShowCell(BoardTile& view, const Puzzle::BoardModel::Cell& cell, bool force);

    std::shared_ptr<Puzzle::GameState> state_;
};

}  // namespace Puzzle::View
