// A board of packaged cells drawn offscreen at 1080 x 1920: numbers 1 to 7, a seven, bombs,
// joined pads, a placement shadow and the hammer aim.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RectTransform.h"
#include "puzzle/view/BoardTile.h"
#include "puzzle/view/ConstData.h"
#include "tests/puzzle/view/PackagedCell.h"
#include "tests/support/ScreenDriver.h"

namespace {

using engine::GameObject;
using engine::RectTransform;
using Puzzle::View::BoardTile;
using Puzzle::View::ConstData;
using DIR = BoardTile::DIR;
using TYPE = BoardTile::TYPE;

struct Place {
    int row, col;
    TYPE type;
    int bomb = -1;
};

// Rows of 3, 4, 5, 4 and 3 cells, as the classic board lies.
engine::Vector2 CellAt(int row, int col) {
    static const int counts[] = {3, 4, 5, 4, 3};
    float x = (col - (counts[row] - 1) / 2.0f) * ConstData::TILE_WIDTH;
    float y = (2 - row) * ConstData::TILE_HEIGHT * 0.75f;
    return {x, y};
}

// Reference units to screen pixels (y from the bottom) at 1080 x 1920.
engine::Vector2 ToScreen(engine::Vector2 p) {
    return {540 + p.x * 1.5f, 960 + p.y * 1.5f};
}

void ExpectNear(engine::Color32 got, int r, int g, int b, int tolerance, const char* what) {
    EXPECT_LE(std::abs(got.r - r), tolerance) << what << " r " << int(got.r);
    EXPECT_LE(std::abs(got.g - g), tolerance) << what << " g " << int(got.g);
    EXPECT_LE(std::abs(got.b - b), tolerance) << what << " b " << int(got.b);
}

// The scene: a background, and cells of each kind with a joined pair, a placement shadow
// and the hammer aim, half a second in (the aim's blink at its brightest).
std::vector<BoardTile*> BuildBoardScene(testing_support::ScreenDriver& screen) {
    puzzle_view_testing::InstallPackagedCell();
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    auto* scaler = canvas->AddComponent<engine::CanvasScaler>();
    scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({ConstData::SCREEN_DEFAULT_WIDTH, ConstData::SCREEN_DEFAULT_HEIGHT});
    GameObject* background = GameObject::Create("Background", canvas->transform());
    auto* backRect = background->AddComponent<RectTransform>();
    backRect->SetAnchors({0, 0}, {1, 1});
    backRect->SetSizeDelta({0, 0});
    background->AddComponent<engine::Image>()->SetColor({0.11f, 0.12f, 0.17f, 1});
    GameObject* board = GameObject::Create("Board", canvas->transform());
    board->AddComponent<RectTransform>()->SetSizeDelta({720, 720});

    const std::vector<Place> places = {
        {0, 0, TYPE::NO1},    {0, 1, TYPE::NO2},   {0, 2, TYPE::NO3},   {1, 0, TYPE::NO4},
        {1, 1, TYPE::NO5},    {1, 2, TYPE::NO6},   {1, 3, TYPE::EMPTY}, {2, 0, TYPE::NO2},
        {2, 1, TYPE::NO2},    {2, 2, TYPE::S},     {2, 3, TYPE::NO4},   {2, 4, TYPE::NO1},
        {3, 0, TYPE::NO3, 5}, {3, 1, TYPE::NO1},   {3, 2, TYPE::EMPTY}, {3, 3, TYPE::NO6, 2},
        {4, 0, TYPE::NO5},    {4, 1, TYPE::EMPTY}, {4, 2, TYPE::NO4},
    };
    std::vector<BoardTile*> cells;
    for (const Place& p : places) {
        BoardTile* cell = puzzle_view_testing::TakeCell(board->transform());
        EXPECT_NE(cell, nullptr);
        if (cell == nullptr) return {};
        cell->GetComponent<RectTransform>()->SetAnchoredPosition(CellAt(p.row, p.col));
        cell->SetTile(p.type, false);
        if (p.bomb >= 0) cell->SetBombNotAnimate(p.bomb, true);
        cells.push_back(cell);
    }
    // The two 2s side by side are joined; a 3 is dragged over the empty cell; the hammer
    // aims at the 4 on the bottom row.
    cells[7]->SetPadActive(DIR::L, true);
    cells[8]->SetPadActive(DIR::R, true);
    cells[6]->ShowShadow(cells[2]);
    cells[18]->BlinkBlock(true);
    screen.Seconds(0.5);  // the aim's blink at its brightest
    return cells;
}

TEST(BoardScreenshotTest, BoardOfPackagedCellsRendersCleanly) {
    testing_support::ScreenDriver screen(1080, 1920);
    std::vector<BoardTile*> cells = BuildBoardScene(screen);
    ASSERT_EQ(cells.size(), 19u);
    EXPECT_FALSE(screen.CapturePng("puzzle_board_cells.png").empty());
    auto pixel = [&](engine::Vector2 at) { return screen.Pixel(int(at.x), int(at.y)); };
    // A numbered cell in its colour under the light shading (0.94 at the middle height),
    // away from its digit.
    engine::Vector2 four = ToScreen(CellAt(1, 0));
    ExpectNear(pixel({four.x - 70, four.y}), 29, 158, 208, 14, "the 4");
    // The seven is white around its own mark.
    engine::Vector2 seven = ToScreen(CellAt(2, 2));
    ExpectNear(pixel({seven.x + 55, seven.y + 50}), 240, 240, 240, 18, "the seven");
    // The pad between the joined 2s is in the 2's colour, in the gap between the cells.
    engine::Vector2 gap = ToScreen({(CellAt(2, 0).x + CellAt(2, 1).x) / 2, CellAt(2, 0).y});
    ExpectNear(pixel(gap), 242, 120, 43, 30, "the pad");
    // The shadowed empty cell is tinted towards the 3, lighter than a plain empty one.
    engine::Color32 shadowed = pixel(ToScreen(CellAt(1, 3)));
    engine::Color32 plain = pixel(ToScreen(CellAt(4, 1)));
    EXPECT_GT(shadowed.r, plain.r + 30);
    EXPECT_EQ(cells[15]->bombCountTxT->text(), "02");
    EXPECT_EQ(cells[15]->bombCountTxT->color().r, 1.0f);
    puzzle_view_testing::RemovePool();
}

// Runs one frame and reads all of it back.
std::vector<engine::Color32> NextWholeFrame(testing_support::ScreenDriver& screen,
                                            engine::RenderDevice& device) {
    screen.Frame(0.0);
    std::vector<engine::Color32> pixels;
    device.ReadPixels({0, 0, device.width(), device.height()}, pixels);
    return pixels;
}

// The board scene copied from its canvas's texture is, pixel for pixel, the scene drawn
// without the copy.
TEST(BoardScreenshotTest, TheCachedCanvasDrawsTheUncachedPicture) {
    testing_support::ScreenDriver screen(1080, 1920);
    ASSERT_EQ(BuildBoardScene(screen).size(), 19u);
    engine::RenderDevice* device = engine::RenderSystem::device();
    ASSERT_NE(device, nullptr);
    auto capture = [&] { return NextWholeFrame(screen, *device); };
    capture();
    capture();
    std::uint64_t copies = device->layerCopies();
    std::uint64_t batches = device->layerBatchesDrawn();
    const std::vector<engine::Color32> cached = capture();
    EXPECT_EQ(device->layerCopies(), copies + 1) << "the still board is copied";
    EXPECT_EQ(device->layerBatchesDrawn(), batches) << "and nothing of it drawn";
    device->SetLayerCaching(false);
    const std::vector<engine::Color32> drawn = capture();
    device->SetLayerCaching(true);
    ASSERT_EQ(cached.size(), 1080u * 1920u);
    EXPECT_TRUE(cached == drawn);
    puzzle_view_testing::RemovePool();
}

// Drawn in bands (software renderers cut to stripes of rows, on threads), the board scene
// is, pixel for pixel, the scene one renderer draws: drawn whole, and copied from its
// canvas's texture.
TEST(BoardScreenshotTest, BandsDrawTheOneRendererPicture) {
    testing_support::ScreenDriver screen(1080, 1920);
    ASSERT_EQ(BuildBoardScene(screen).size(), 19u);
    engine::RenderDevice* device = engine::RenderSystem::device();
    ASSERT_NE(device, nullptr);
    auto capture = [&] { return NextWholeFrame(screen, *device); };
    // Drawn whole, then into the canvas's texture, then copied from it.
    auto frames = [&](std::uint64_t& copies) {
        std::vector<std::vector<engine::Color32>> out;
        out.push_back(capture());
        capture();
        copies = device->layerCopies();
        out.push_back(capture());
        copies = device->layerCopies() - copies;
        return out;
    };
    std::uint64_t copies = 0, bandedCopies = 0;
    device->SetBands(1);
    const auto one = frames(copies);
    device->SetBands(6);
    const int bands = device->bands();
    const auto banded = frames(bandedCopies);
    device->SetBands(engine::RenderDevice::defaultBands());
    puzzle_view_testing::RemovePool();
    if (bands < 2) GTEST_SKIP() << "one core";
    ASSERT_EQ(one[0].size(), 1080u * 1920u);
    EXPECT_EQ(copies, 1u);
    EXPECT_EQ(bandedCopies, 1u);
    EXPECT_TRUE(banded[0] == one[0]) << "drawn whole";
    EXPECT_TRUE(banded[1] == one[1]) << "copied";
    EXPECT_TRUE(one[1] == one[0]);
}

// OpenGL's driver modules keep some allocations to the end; once unloaded, the leak check
// cannot name them. Pinned, they stay loaded and are suppressed by name like the other
// system libraries.
void PinLoadedLibraries() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// Every render path this machine starts draws the scene as the software reference does
// (within the screenshot tolerance), so a faster path never changes the picture.
TEST(BoardScreenshotTest, EachRenderPathDrawsTheSoftwareReference) {
    testing_support::ScreenDriver screen(1080, 1920);
    ASSERT_EQ(BuildBoardScene(screen).size(), 19u);
    auto capture = [] {
        std::vector<engine::Color32> pixels;
        engine::RenderDevice* device = engine::RenderSystem::device();
        if (device != nullptr) device->ReadPixels({0, 0, device->width(), device->height()}, pixels);
        return pixels;
    };
    screen.Frame(0.0);
    const std::vector<engine::Color32> reference = capture();
    ASSERT_EQ(reference.size(), 1080u * 1920u);
    std::vector<std::string> tried;
    for (engine::RenderPath path : {engine::RenderPath::OpenGL, engine::RenderPath::Auto}) {
        if (!engine::RenderSystem::OpenOffscreen(1080, 1920, path)) continue;
        PinLoadedLibraries();
        const std::string name = engine::RenderSystem::device()->name();
        screen.Frame(0.0);
        const std::vector<engine::Color32> drawn = capture();
        ASSERT_EQ(drawn.size(), reference.size()) << name;
        std::size_t off = 0;
        double total = 0;
        for (std::size_t i = 0; i < drawn.size(); ++i) {
            int d = std::max({std::abs(drawn[i].r - reference[i].r), std::abs(drawn[i].g - reference[i].g),
                              std::abs(drawn[i].b - reference[i].b)});
            total += d;
            if (d > 30) ++off;
        }
        // Edges are sampled a little differently by each rasteriser: a thin seam of pixels
        // may differ, the picture may not.
        EXPECT_LT(static_cast<double>(off) / static_cast<double>(drawn.size()), 0.01) << name;
        EXPECT_LT(total / static_cast<double>(drawn.size()), 3.0) << name;
        tried.push_back(name);
    }
    engine::RenderSystem::OpenOffscreen(1080, 1920);  // back to the reference path
    puzzle_view_testing::RemovePool();
    if (tried.empty()) GTEST_SKIP() << "no other render path starts here";
}

}  // namespace
