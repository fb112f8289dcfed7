// The play page in each mode and board size at the reference size and the tablet size: the
// board keeps 48 pixels of the 1080-wide reference on each side, and every rotation ring
// stays on screen (inside its third of the width in the three-block modes). Each case saves
// its frame and a thumbnail to the output folder's "play-page" (scripts/play-page-shots.sh
// puts them on one sheet).
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "engine/ui/RectTransform.h"
#include "navigation/pages/PageManager.h"
#include "puzzle/block/Block.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/GameData.h"
#include "puzzle/game/Zentra.h"
#include "puzzle/rules/BoardModel.h"
#include "puzzle/rules/RuleTypes.h"
#include "puzzle/view/BoardTile.h"
#include "screens/PlaySceneHandler.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/catalogue/PlayPageWorld.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using Puzzle::GAME_MODE;
using Screens::PlaySceneHandler;
using testing_support::ScreenFixture;

struct PlayLayout {
    GAME_MODE mode;
    int boardSize;
    ScreenSize screen;
    std::string Name() const {
        const char* m = mode == GAME_MODE::NORMAL ? "classic" : mode == GAME_MODE::BLOCK3 ? "block3" : "bomb";
        return std::string(m) + "_" + std::to_string(boardSize) + "_" + screen.Label();
    }
};

std::vector<PlayLayout> Layouts() {
    std::vector<PlayLayout> out;
    for (const ScreenSize& screen : {ScreenSize{1080, 1920}, ScreenSize{1536, 2048}})
        for (GAME_MODE mode : {GAME_MODE::NORMAL, GAME_MODE::BLOCK3, GAME_MODE::BOMB})
            for (int size : {3, 4, 5}) out.push_back({mode, size, screen});
    return out;
}

PlaySceneHandler* Page() {
    return dynamic_cast<PlaySceneHandler*>(Navlor::PageManager::CurrentPage());
}

class PlayPageLayoutTest : public ::testing::TestWithParam<PlayLayout> {};

TEST_P(PlayPageLayoutTest, TheBoardKeepsItsMarginsAndEveryRingStaysInItsSlot) {
    const PlayLayout& c = GetParam();
    ScreenFixture f(c.screen.width, c.screen.height);
    PreparePlayPageWorld(1250, 44);
    f.ShowPage(PlaySceneHandler::Name, std::any(c.mode));
    f.pump().Seconds(1.5, 0.1);
    PlaySceneHandler* page = Page();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->zentra && page->zentra->board);
    // The size popup's answer, as the page takes it.
    page->zentra->BOARD_SIZE = {c.boardSize, c.boardSize};
    page->InitGame();
    page->zentra->NewGame(false);
    // Every other cell numbered, so the shot reads like a game.
    Puzzle::BoardModel& model = page->zentra->board->Model();
    int placed = 0;
    for (int cell = 0; cell < model.CellCount(); ++cell)
        if (!model.IsHiddenTile(cell) && cell % 2 == 1)
            model.SetTile(cell, placed++ % 2 == 0 ? Puzzle::Tile::TYPE::NO1 : Puzzle::Tile::TYPE::NO2);
    page->zentra->board->SyncFromModel();
    f.pump().Seconds(1.0, 0.1);

    // 48 pixels of the 1080 x 1920 reference, scaled as the canvas scales.
    const float scale = std::min(c.screen.width / 1080.0f, c.screen.height / 1920.0f);
    const float margin = 48.0f * scale - 1.0f;
    auto shot = f.screen().Capture();
    ASSERT_NE(shot, nullptr);
    float left = 1e9f, right = -1e9f;
    const auto& tiles = page->zentra->board->Tiles();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        const auto& tile = tiles[i];
        if (!tile || !tile->bg || !tile->gameObject()->activeInHierarchy()) continue;
        if (static_cast<int>(i) < model.CellCount() && model.IsHiddenTile(static_cast<int>(i))) continue;
        const engine::Rect r = ScreenRectOf(tile->bg->rectTransform());
        left = std::min(left, r.xMin());
        right = std::max(right, r.xMax());
    }
    ASSERT_LT(left, right) << "no board cell drawn";
    EXPECT_GE(left, margin) << c.Name();
    EXPECT_LE(right, c.screen.width - margin) << c.Name();

    const bool slots = c.mode != GAME_MODE::NORMAL;
    const auto* tray = page->zentra->blockManager.Get();
    ASSERT_NE(tray, nullptr);
    for (const auto& block : tray->blocks) {
        if (!block || !block->Indicator || !block->Indicator->gameObject()->activeInHierarchy()) continue;
        if (block->Indicator->localScale().x <= 0.0f) continue;  // no ring on this piece
        // Measured unturned: the ring spins, and a turned square's box is wider than the ring.
        block->Indicator->SetLocalRotation(engine::Quaternion::identity());
        const engine::Rect ring = ScreenRectOf(block->Indicator.Get());
        EXPECT_GE(ring.xMin(), 0.0f) << c.Name();
        EXPECT_LE(ring.xMax(), static_cast<float>(c.screen.width)) << c.Name();
        if (!slots) continue;
        const float third = c.screen.width / 3.0f;
        const float centre = (ring.xMin() + ring.xMax()) / 2.0f;
        const float slotLeft = std::floor(centre / third) * third;
        EXPECT_GE(ring.xMin(), slotLeft - 1.0f) << c.Name() << ": a ring crosses into the slot on its left";
        EXPECT_LE(ring.xMax(), slotLeft + third + 1.0f) << c.Name() << ": a ring crosses into the slot on its right";
    }

    const std::string folder = OutputDirectory() + "/play-page";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(SaveStrip({shot}, folder + "/" + c.Name() + ".png", c.screen.height));
    EXPECT_TRUE(SaveStrip({shot}, folder + "/" + c.Name() + "_thumb.png", 480));
}

INSTANTIATE_TEST_SUITE_P(Modes, PlayPageLayoutTest, ::testing::ValuesIn(Layouts()),
                         [](const ::testing::TestParamInfo<PlayLayout>& info) { return info.param.Name(); });

}  // namespace
