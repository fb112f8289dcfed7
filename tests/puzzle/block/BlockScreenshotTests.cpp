// Blocks drawn offscreen from the packaged templates: a held two-tile block with its rotate
// indicator and drop shadows, a seven and a plain one-tile block.
#include <gtest/gtest.h>

#include "engine/ui/Image.h"
#include "tests/puzzle/block/BlockTestSupport.h"

namespace block_test {
namespace {

using BlockScreenshotTest = BlockTest;

TEST_F(BlockScreenshotTest, HeldBlockIndicatorAndTilesRenderCleanly) {
    auto* background = engine::GameObject::Create("Background", tray->transform());
    auto* rect = background->AddComponent<engine::RectTransform>();
    rect->SetSizeDelta({720, 1280});
    rect->SetAsFirstSibling();
    background->AddComponent<engine::Image>()->SetColor({0.16f, 0.17f, 0.22f, 1});

    Block* held = MakeBlock({TYPE::NO4, TYPE::NO2}, true, {0, -100});
    Block* seven = MakeBlock({TYPE::S}, false, {-220, -420});
    Block* three = MakeBlock({TYPE::NO3}, false, {220, -420});
    ASSERT_TRUE(held && seven && three);
    held->ActiveTilesDropShadow(true);
    screen.Seconds(0.5);
    EXPECT_FALSE(screen.CapturePng("puzzle_blocks.png").empty());

    // The 4 tile (left of the held block's centre) in its blue; the 3 in its red.
    engine::Color32 four = screen.Pixel(360 - 70, 540 + 30);
    EXPECT_NEAR(four.b, 222 * 0.93, 12);  // the hexagon's face is shaded a little
    EXPECT_LT(four.r, 60);
    engine::Color32 red = screen.Pixel(360 + 220 - 30, 220 + 30);
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.g, 100);
    // Under the held block its shadow darkens the background below the hexagon's edge.
    engine::Color32 shadow = screen.Pixel(360 - 70, 540 - 86);
    EXPECT_LT(shadow.b, 56);
}

}  // namespace
}  // namespace block_test
