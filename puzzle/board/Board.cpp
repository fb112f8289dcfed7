/*
 * Keeps one pooled cell view per grid cell in step with the BoardModel inside a shared GameState.
 * Generating a board gives back the old views, builds the model, takes a view for each model cell
 * and then fits the container to the screen; later the sync and bomb methods copy model changes
 * into those views. What ties the two sides together is the index: tiles[i] shows Cells()[i], so
 * both lists must be rebuilt together. Lookups by position or coordinates find a model index
 * first, and ViewOf turns it into a view or null.
 */
#include "puzzle/board/Board.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "ads/AdManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtility.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "presentation/pool/Pool.h"
#include "puzzle/board/MergeAnimationEventHandler.h"
#include "puzzle/data/GameData.h"
#include "puzzle/view/CommonFunc.h"
#include "puzzle/view/ConstData.h"
#include "puzzle/view/ViewModule.h"
#include "store/Coffero.h"

namespace Puzzle::View {

namespace {

using TivraModule::TivraConstants;
using TYPE = Puzzle::Tile::TYPE;

constexpr float kTileWidth = ConstData::TILE_WIDTH;
// 48 pixels of the 1080-wide reference on each side of the board.
constexpr float kBoardSideMargin = 32.0f;
constexpr float kTileHeight = ConstData::TILE_HEIGHT;
// Hexagon rows interlock, so a row rises by only three quarters of a tile's height: a tile 100
// high would give a step of 75.
constexpr float kRowStep = kTileHeight * 0.75f;

// The cell template needs its component types registered before the first cell is made.
void EnsureCellTypes() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    ViewModule::Install();
    MergeAnimationEventHandler::Install();
}

}  // namespace

Board::Board() : state_(std::make_shared<GameState>()) {}
Board::~Board() = default;

// A null state is replaced by a fresh one, so Model() has something to refer to. The cell views
// are not touched here: after switching to a state with another grid size, SyncFromModel refuses
// to run until the board is generated again.
void Board::Follow(std::shared_ptr<GameState> state) {
    state_ = state ? std::move(state) : std::make_shared<GameState>();
}

// Building and picking both go through this parent, because GetCellByPos compares a point in its
// space with the views' local positions.
engine::Transform* Board::CellParent() const {
    if (container) return container.Get();
    return transform();
}

engine::Vector3 Board::CalcTilePosition(int boardSize, int x, int y) {
    BoardModel::TilePosition p = BoardModel::CalcTilePosition(boardSize, x, y);
    return {p.x, p.y, p.z};
}

std::int32_t Board::SetGameMode(GAME_MODE mode) {
    return Model().SetGameMode(mode);
}

std::int32_t Board::SetPlayMode(PLAY_MODE mode) {
    return Model().SetPlayMode(mode);
}

std::int32_t Board::GenerateEmptyTiles(Point boardSize) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        // Cells still out would stay on screen forever: give them back first.
        if (!tiles.empty()) AbandonAllTiles();
        // This must follow AbandonAllTiles, which empties the model's cells as well, and precede
        // BuildViews, which reads the grid size and cells from the model.
        if (Model().GenerateEmptyTiles(boardSize) != TivraConstants::Success)
            throw TivraModule::ArgumentOutOfRangeException("boardSize", "the board cannot be built");
        if (BuildViews(true) != TivraConstants::Success) return TivraConstants::Fail;
        SetBoardPositionAndScale(false);
        return TivraConstants::Success;
    };
}

std::int32_t Board::GenerateTilesByTutorial(const std::vector<std::int32_t>& plan, Point size) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        if (!tiles.empty()) AbandonAllTiles();
        if (Model().GenerateTilesByTutorial(plan, size) != TivraConstants::Success)
            throw TivraModule::ArgumentOutOfRangeException("size", "the tutorial board cannot be built");
        if (BuildViews(false) != TivraConstants::Success) return TivraConstants::Fail;
        SetBoardPositionAndScale(true);
        return TivraConstants::Success;
    };
}

// `regular` picks the hexagon layout and the neighbour links together; without it the cells get
// the plain shifted grid and no links. The old views must already be back in the pool, as the list
// is simply cleared here.
std::int32_t Board::BuildViews(bool regular) {
    EnsureCellTypes();
    tiles.clear();
    Point size = Model().Size();
    int n = Model().BoardSize().x;
    const auto& cells = Model().Cells();
    for (int y = 0; y < size.y; ++y) {
        for (int x = 0; x < size.x; ++x) {
            // Row by row, the order in which the views are appended below: in a grid 5 wide, cell
            // (2, 3) is 2 + 3 * 5 = 17 and its view lands at tiles[17].
            int index = x + y * size.x;
            auto* view = TivraModule::Pool::GetItem<BoardTile>(kTileTemplate, CellParent());
            if (view == nullptr) {
                // A partial board would answer wrong cells: take back what was built.
                AbandonAllTiles();
                throw TivraModule::NullReferenceException("no \"BoardTile\" from the pool");
            }
            if (regular) {
                view->transform()->SetLocalPosition(CalcTilePosition(n, x, y));
            } else {
                // The tutorial grid shifts odd rows, whatever its size.
                float px = static_cast<float>(x) * kTileWidth + ((y % 2) == 1 ? kTileWidth * 0.5f : 0.0f);
                view->transform()->SetLocalPosition({px, static_cast<float>(y) * kRowStep, 0.0f});
            }
            view->InitBoardTile();
            MergeAnimationEventHandler::EnsureOn(*view);
            const auto& cell = cells[static_cast<std::size_t>(index)];
            view->PT = Point(x, y);
            view->Index = index;
            // Forced, so that the model's type is written even if the pooled view already reports
            // the same one.
            ShowCell(*view, cell, true);
            tiles.emplace_back(view);
        }
    }
    // Linking waits until the list is complete, since a cell's neighbours may come after it and
    // ViewOf would still answer null for them.
    if (regular) LinkNeighbours();
    return TivraConstants::Success;
}

void Board::LinkNeighbours() {
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        BoardTile* view = tiles[i].Get();
        if (view == nullptr) continue;
        // The position in the array is the direction: entry d goes to the DIR of value d. A link
        // outside the list reaches the view as null.
        std::array<int, 6> links = Model().Neighbours(static_cast<int>(i));
        for (int d = 0; d < 6; ++d)
            view->UpdateNeighbours(static_cast<Puzzle::ConstData::DIR>(d),
                                   ViewOf(links[static_cast<std::size_t>(d)]));
    }
}

std::int32_t Board::AbandonAllTiles() {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        for (auto& ref : tiles) {
            BoardTile* view = ref.Get();
            if (view == nullptr) continue;
            // Only views still marked as occupied go back, so one that has already been returned
            // is not handed to the pool a second time.
            if (view->State == TivraModule::RECYCLE_STATE::OCCUPIED)
                TivraModule::Pool::Abandon(view->gameObject());
        }
        tiles.clear();
        Model().AbandonAllTiles();
        return TivraConstants::Success;
    };
}

// Brings one view to its cell's state with as few calls as possible. `force` concerns the type
// only; the bomb is compared in either case. For a cell with countdown 6, a view without a bomb
// gets SetBomb(6), a view showing 7 gets SetBombNotAnimate(6), and a view showing 6 is left alone.
void Board::ShowCell(BoardTile& view, const BoardModel::Cell& cell, bool force) {
    if (force || view.Type() != cell.type) {
        if (Puzzle::Tile::IsNumber(cell.type))
            view.PlaceBlock(cell.type);
        else
            view.SetTile(cell.type, false);
    }
    if (cell.isHaveBomb) {
        if (!view.IsHaveBomb())
            view.SetBomb(cell.bombCountDown, true);
        else if (view.BombCountDown() != cell.bombCountDown)
            view.SetBombNotAnimate(cell.bombCountDown, true);
    } else if (view.IsHaveBomb()) {
        view.InitBomb();
    }
    // Written last and without a comparison, so the model's flag has the final word over whatever
    // placing the block or setting the tile did to it.
    view.SetCanPlaceBlock(cell.canPlaceBlock);
}

std::int32_t Board::SyncFromModel() {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        if (static_cast<int>(tiles.size()) != Model().CellCount())
            throw TivraModule::ArgumentOutOfRangeException("tiles",
                                                           "the views do not match the model's grid");
        for (int i = 0; i < Model().CellCount(); ++i) SyncCell(i);
        return TivraConstants::Success;
    };
}

// The view lookup doubles as the range check for Cells(), which is indexed unchecked; that holds
// as long as both lists have the same length.
std::int32_t Board::SyncCell(int index) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        BoardTile* view = ViewOf(index);
        if (view == nullptr) throw TivraModule::ArgumentOutOfRangeException("index", "no cell view");
        ShowCell(*view, Model().Cells()[static_cast<std::size_t>(index)], false);
        return TivraConstants::Success;
    };
}

BoardTile* Board::ViewOf(int index) const {
    if (index < 0 || index >= static_cast<int>(tiles.size())) return nullptr;
    return tiles[static_cast<std::size_t>(index)].Get();
}

BoardTile* Board::GetTileByIndex(int index) const {
    return ViewOf(Model().GetTileByIndex(index));
}

BoardTile* Board::GetTile(int x, int y) const {
    return ViewOf(Model().GetTile(x, y));
}

// Measuring in the parent's space keeps the pick radius independent of the board's scale. The edge
// counts as a hit: an offset of (60, 80) gives 3600 + 6400 = 10000, exactly 100 squared. Where the
// circles of two cells overlap, the lower index wins, not the nearer cell.
int Board::GetCellByPos(engine::Vector3 worldPosition) const {
    engine::Transform* parent = CellParent();
    if (parent == nullptr) return BoardModel::NoCell;
    engine::Vector3 local = parent->InverseTransformPoint(worldPosition);
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        BoardTile* view = tiles[i].Get();
        if (view == nullptr) continue;
        engine::Vector3 at = view->transform()->localPosition();
        float dx = local.x - at.x;
        float dy = local.y - at.y;
        if (dx * dx + dy * dy <= kPickRadius * kPickRadius) return static_cast<int>(i);
    }
    return BoardModel::NoCell;
}

BoardTile* Board::GetTileByPos(engine::Vector3 worldPosition) const {
    return ViewOf(GetCellByPos(worldPosition));
}

// Projects the pixel onto the plane of the same transform the cells live under, then picks as for
// a world point. Without a canvas above it the camera stays null.
BoardTile* Board::GetTileByScreenPos(engine::Vector2 screenPosition) const {
    engine::RectTransform* rect =
        container ? container.Get() : dynamic_cast<engine::RectTransform*>(transform());
    if (rect == nullptr) return nullptr;
    engine::Camera* camera = nullptr;
    if (auto* canvas = rect->GetComponentInParent<engine::Canvas>()) camera = canvas->eventCamera();
    engine::Vector3 world;
    if (!engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(rect, screenPosition, camera,
                                                                          world))
        return nullptr;
    return GetTileByPos(world);
}

std::int32_t Board::HideAllShadows() {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        for (auto& ref : tiles)
            if (BoardTile* view = ref.Get()) view->HideShadow();
        return TivraConstants::Success;
    };
}

std::int32_t Board::BlinkBoard(bool active, BoardTile* except) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        for (auto& ref : tiles) {
            BoardTile* view = ref.Get();
            // The excepted cell gets no call for either value of `active`, so it keeps the blink
            // state it had.
            if (view == nullptr || view == except || view->IsHiddenTile()) continue;
            if (view->CanPlaceBlock()) continue;
            view->BlinkBlock(active);
        }
        return TivraConstants::Success;
    };
}

float Board::GetBoardFillRate() const {
    return Model().GetBoardFillRate();
}

// Advances the model itself, so it must not be used for a turn whose bombs were already counted
// down there; ShowBombsFromModel serves that case. Each view takes its own step first and is
// corrected only if it ends on a different number.
std::int32_t Board::UpdateBomb() {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        Model().UpdateBomb();
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            BoardTile* view = tiles[i].Get();
            if (view == nullptr) continue;
            view->UpdateBombCountDown();
            const auto& cell = Model().Cells()[i];
            if (cell.isHaveBomb && view->BombCountDown() != cell.bombCountDown)
                view->SetBombNotAnimate(cell.bombCountDown, true);
        }
        return TivraConstants::Success;
    };
}

std::int32_t Board::ShowBombsFromModel() {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        if (static_cast<int>(tiles.size()) != Model().CellCount())
            throw TivraModule::ArgumentOutOfRangeException("tiles",
                                                           "the views do not match the model's grid");
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            BoardTile* view = tiles[i].Get();
            if (view == nullptr) continue;
            const auto& cell = Model().Cells()[i];
            // One step down plays the countdown's own sound and warning.
            if (cell.isHaveBomb && view->IsHaveBomb() && view->BombCountDown() == cell.bombCountDown + 1)
                view->UpdateBombCountDown();
            ShowCell(*view, cell, false);
        }
        return TivraConstants::Success;
    };
}

std::int32_t Board::CreateBomb(std::int32_t countdown) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        int placed = BoardModel::NoCell;
        std::int32_t result = Model().CreateBomb(countdown, &placed);
        // The number shown is read back from the model. When no cell was chosen, `placed` is still
        // NoCell, and the lookup relies on that lying outside the list.
        if (BoardTile* view = ViewOf(placed)) view->SetBomb(Model().BombCountDown(placed), true);
        return result;
    };
}

bool Board::IsExplosionBomb() const {
    return Model().IsExplosionBomb();
}

BoardTile* Board::GetExplosionTile() const {
    return ViewOf(Model().GetExplosionTile());
}

int Board::GetPlaceableBlockTileCount() const {
    return Model().GetPlaceableBlockTileCount();
}

bool Board::CanPlaceableBlockTileForBlock3Mode(const std::vector<OfferedBlock>& blocks) const {
    return Model().CanPlaceableBlockTileForBlock3Mode(blocks);
}

bool Board::CanPlaceableBlockTileForBombRotationMode(const std::vector<OfferedBlock>& blocks) const {
    return Model().CanPlaceableBlockTileForBombRotationMode(blocks);
}

bool Board::IsBannerActive() {
    Ads::IAdManager* ads = Ads::AdManager::Instance();
    if (ads == nullptr || !ads->Running() || ads->BannerInst() == nullptr) return false;
    return !Store::Coffero::IsRich();
}

std::int32_t Board::SetBoardPositionAndScale(bool isTutorial) {
    return TIVRA_GUARD(Game, TivraConstants::Fail) {
        Point size = Model().Size();
        const float w = static_cast<float>(size.x);
        const float h = static_cast<float>(size.y);
        boardWidth = w * kTileWidth;
        // h rows have h - 1 steps between them; the constant is added once, whatever the row
        // count.
        boardHeight = (h - 1.0f) * kRowStep + 485.4f;
        if (boardWidth <= 0.0f || boardHeight <= 0.0f)
            throw TivraModule::ArgumentOutOfRangeException("Size", "the board has no cells to fit");
        // The banner is measured in pixels; multiplying by the height ratio brings it to the
        // reference units of the other heights.
        const float banner = static_cast<float>(Ads::AdManager::GetBannerHeightInPixel());
        const float hr = CommonFunc::GetScreenHeightRatio();
        const int screenHeight = engine::Screen::height();
        const float widthOverHeight =
            screenHeight > 0 ? static_cast<float>(engine::Screen::width()) / static_cast<float>(screenHeight)
                             : ConstData::SCREEN_DEFAULT_WIDTH / ConstData::SCREEN_DEFAULT_HEIGHT;
        const bool classic = GameData::GameMode() == GAME_MODE::NORMAL;
        const float top = classic ? ConstData::PLAY_TOP_HEIGHT_NORMAL : ConstData::PLAY_TOP_HEIGHT;
        const float bottom = ConstData::PLAY_BOTTOM_HEIGHT;
        const float screenH = ConstData::SCREEN_DEFAULT_HEIGHT;

        // Captures by reference, so boardRatio must have its final value before each call. A
        // missing rect is skipped.
        auto place = [&](engine::RectTransform* rect, engine::Vector2 at) {
            if (rect == nullptr) return;
            rect->SetAnchoredPosition(at);
            rect->SetLocalScale({boardRatio, boardRatio, boardRatio});
        };

        if (isTutorial) {
            boardRatio = 1.0f;
            // Share of the screen's width the board may take: 55% for three columns, 35% for two,
            // 90% otherwise. The smaller of the width and height scales then wins, so the board
            // fits both ways.
            float f = size.x == 3 ? 0.55f : (size.x == 2 ? 0.35f : 0.9f);
            float t = widthOverHeight * screenH * f / boardWidth;
            float u = (screenH - hr * banner - top - bottom) / boardHeight;
            boardRatio = t < u ? t : u;
            // Column 0 sits at the container's origin, so the container moves left by half of w -
            // 1 tiles. With w = 3 that is one scaled tile, which puts the middle column at x = 0.
            place(container.Get(), {boardRatio * kTileWidth * (1.0f - w) * 0.5f, 0.0f});
            place(rotateArea.Get(), {0.0f, -323.6f});
            boardTileRadius = kTileWidth * 0.5f;
            return TivraConstants::Success;
        }

        float avail = (IsBannerActive() ? screenH - hr * banner : screenH) - top - bottom;
        // The board keeps a side margin on every screen, so rounded corners never cut a tile.
        const float screenW = widthOverHeight * screenH;
        // With a screen 1000 wide, classic takes min(900, 936) = 900 and the other modes min(1000,
        // 936) = 936.
        const float fitW = std::min(screenW * (classic ? 0.9f : 1.0f), screenW - 2.0f * kBoardSideMargin);
        float t = fitW / boardWidth;
        float u = avail / boardHeight;
        boardRatio = t < u ? t : u;
        // In this band of aspect ratios, which includes 3:4 screens, classic goes by width alone,
        // so the board may be taller than `avail`.
        if (classic && widthOverHeight >= 0.65f && widthOverHeight <= 0.75f) boardRatio = t;
        // Scaled before y0 is worked out, because the formula compares boardHeight with `avail` in
        // screen reference units.
        boardWidth *= boardRatio;
        boardHeight *= boardRatio;
        boardTileRadius = boardRatio * kTileWidth * 0.5f;
        // Goes down from the screen's top edge past the top bar, half of the spare height and the
        // board, then up two scaled tiles. With `avail` 900 and a board of 700, 100 units stay
        // free above it.
        float y0 = screenH * 0.5f + 2.0f * boardRatio * kTileHeight -
                   (boardHeight + top + (avail - boardHeight) * 0.5f);
        place(container.Get(),
              {boardRatio * kTileWidth * (1.0f - w) * 0.5f, boardRatio * kTileHeight * 0.5f + y0});
        place(rotateArea.Get(), {0.0f, y0 - boardRatio * kTileHeight});
        return TivraConstants::Success;
    };
}

void Board::ReadProperties(const engine::TemplateProperties& properties) {
    Behaviour::ReadProperties(properties);
    // A reference absent from the template leaves the field as it was; CellParent and `place` both
    // cope with an empty one.
    if (auto* p = properties.GetReference<engine::RectTransform>("container")) container = p;
    if (auto* p = properties.GetReference<engine::RectTransform>("rotateArea")) rotateArea = p;
}

}  // namespace Puzzle::View
