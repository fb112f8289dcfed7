/*
 * Checks the texture helpers by writing known pixels and reading the results back. Solid textures
 * show where a source lands in a merged grid, and textures that carry coordinates show which
 * source pixel was sampled. The remaining tests cover colour packing, opacity, dummy textures, the
 * screen size and cropping to visible pixels. Failed calls are held to two rules: the target keeps
 * its pixels, and a merge leaves one warning.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/Screen.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/graphics/KVToolTexture.h"
#include "foundation/graphics/TextureExtension.h"
#include "tests/foundation/collections/LogCapture.h"

using engine::Color32;
using engine::Texture2D;
using TivraModule::TivraConstants;
namespace KV = KVCommon::KVTool;

namespace {

std::shared_ptr<Texture2D> Filled(int w, int h, Color32 c) {
    auto t = std::make_shared<Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->SetPixel32(x, y, c);
    return t;
}

// Each pixel names its own coordinates.
std::shared_ptr<Texture2D> Coordinates(int w, int h) {
    // Red holds x and green holds y, so a merged pixel tells which source pixel it was read from.
    auto t = std::make_shared<Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t->SetPixel32(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255});
    return t;
}

const Color32 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kClear{0, 0, 0, 0};

}  // namespace

class KVToolTextureTest : public LogCaptureTest {};

TEST_F(KVToolTextureTest, MergesTexturesIntoAGridFromTheTopRow) {
    Texture2D target(4, 4);
    // The list fills cells left to right, starting with the top row. As y = 0 is the bottom row of
    // pixels, the first texture covers y 2 to 3 and the third starts at (0,0).
    KV::TextureList four{Filled(2, 2, kRed), Filled(2, 2, kGreen), Filled(2, 2, kBlue), Filled(2, 2, kWhite)};
    ASSERT_EQ(KV::MergeTextures(&target, &four, 2, 2), TivraConstants::Success);
    EXPECT_EQ(target.GetPixel32(0, 3), kRed);
    EXPECT_EQ(target.GetPixel32(1, 2), kRed);
    EXPECT_EQ(target.GetPixel32(3, 3), kGreen);
    EXPECT_EQ(target.GetPixel32(0, 0), kBlue);
    EXPECT_EQ(target.GetPixel32(3, 1), kWhite);

    // Nearest neighbour: a 4 x 4 source in a 2 x 2 cell keeps every other pixel.
    KV::TextureList big{Coordinates(4, 4)};
    Texture2D cell(2, 2);
    ASSERT_EQ(KV::MergeTextures(&cell, &big, 1, 1), TivraConstants::Success);
    EXPECT_EQ(cell.GetPixel32(0, 0), (Color32{0, 0, 0, 255}));
    // The step is source size over cell size, 4 / 2 = 2, so cell pixel (1,0) reads source pixel
    // (2,0).
    EXPECT_EQ(cell.GetPixel32(1, 0), (Color32{2, 0, 0, 255}));
    EXPECT_EQ(cell.GetPixel32(0, 1), (Color32{0, 2, 0, 255}));
    EXPECT_EQ(cell.GetPixel32(1, 1), (Color32{2, 2, 0, 255}));
    // The same rule stretches a source smaller than its cell: the one pixel fills all four.
    KV::TextureList tiny{Filled(1, 1, kGreen)};
    ASSERT_EQ(KV::MergeTextures(&cell, &tiny, 1, 1), TivraConstants::Success);
    EXPECT_EQ(cell.GetPixels32(), std::vector<Color32>(4, kGreen));
}

TEST_F(KVToolTextureTest, LeavesUncoveredPixelsClear) {
    Texture2D target(4, 4);
    // White beforehand, so a clear pixel afterwards must have been written by the merge.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) target.SetPixel32(x, y, kWhite);
    KV::TextureList two{Filled(2, 2, kRed), Filled(2, 2, kGreen)};
    ASSERT_EQ(KV::MergeTextures(&target, &two, 2, 2), TivraConstants::Success);
    EXPECT_EQ(target.GetPixel32(0, 3), kRed);
    EXPECT_EQ(target.GetPixel32(3, 2), kGreen);
    // Two textures fill the top row only; the two cells without a texture are cleared, not left
    // white.
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(target.GetPixel32(x, 0), kClear);
        EXPECT_EQ(target.GetPixel32(x, 1), kClear);
    }
    // Cell width is a whole-number division, 5 / 2 = 2. Column 4 belongs to no cell and ends up
    // clear.
    Texture2D wide(5, 2);
    KV::TextureList pair{Filled(1, 1, kRed), Filled(1, 1, kBlue)};
    ASSERT_EQ(KV::MergeTextures(&wide, &pair, 2, 1), TivraConstants::Success);
    EXPECT_EQ(wide.GetPixel32(1, 0), kRed);
    EXPECT_EQ(wide.GetPixel32(3, 1), kBlue);
    EXPECT_EQ(wide.GetPixel32(4, 0), kClear) << "cells are 2 pixels wide";
    EXPECT_EQ(wide.GetPixel32(4, 1), kClear);
}

TEST_F(KVToolTextureTest, FailsWithoutTouchingTheDestination) {
    Texture2D target(2, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) target.SetPixel32(x, y, kWhite);
    KV::TextureList five(5, Filled(1, 1, kRed));
    KV::TextureList withNull{Filled(1, 1, kRed), nullptr};
    KV::TextureList one{Filled(1, 1, kRed)};
    struct Case {
        const char* name;
        std::int32_t result;
    };
    // The calls run while this array is built, all on the same target, so the single pixel check
    // after the loop covers every case.
    const Case cases[] = {
        {"more textures than cells", KV::MergeTextures(&target, &five, 2, 2)},
        {"a missing texture", KV::MergeTextures(&target, &withNull, 2, 2)},
        {"no columns", KV::MergeTextures(&target, &one, 0, 2)},
        {"no rows", KV::MergeTextures(&target, &one, 1, 0)},
        {"negative columns", KV::MergeTextures(&target, &one, -1, 1)},
        {"no destination", KV::MergeTextures(nullptr, &one, 1, 1)},
        {"no list", KV::MergeTextures(&target, nullptr, 1, 1)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, TivraConstants::Fail) << c.name;
    EXPECT_EQ(target.GetPixels32(), std::vector<Color32>(4, kWhite));
    EXPECT_EQ(Warnings().size(), std::size(cases));
}

TEST_F(KVToolTextureTest, PacksColoursAsArgbAndMakesTexturesOpaque) {
    // The packed order is alpha, red, green, blue from the highest byte down, while Color32 lists
    // alpha last: 0x01020304 becomes {2, 3, 4, 1}.
    Color32 c = KV::UIntToColor(0x01020304u);
    EXPECT_EQ(c, (Color32{2, 3, 4, 1}));
    EXPECT_EQ(KV::ColorToUInt(c), 0x01020304u);
    EXPECT_EQ(KV::ColorToUInt({0xAB, 0xCD, 0xEF, 0x12}), 0x12ABCDEFu);

    Texture2D t(2, 1);
    t.SetPixel32(0, 0, {10, 20, 30, 0});
    ASSERT_EQ(KV::ConvertToNonTransparent(&t), TivraConstants::Success);
    // Only alpha changes, from 0 to 255; the colour channels keep their values.
    EXPECT_EQ(t.GetPixel32(0, 0), (Color32{10, 20, 30, 255}));
    EXPECT_EQ(KV::ConvertToNonTransparent(nullptr), TivraConstants::Fail);

    // The colour is given in floats from 0 to 1, so 1 becomes 255 in the stored pixels. A size of
    // 0 gives null instead of a texture.
    auto dummy = KV::CreateDummyTexture(3, 2, {1, 0, 0, 1});
    ASSERT_TRUE(dummy);
    EXPECT_EQ(dummy->GetPixels32(), std::vector<Color32>(6, kRed));
    EXPECT_EQ(KV::CreateDummyTexture(0, 2, {1, 0, 0, 1}), nullptr);
    engine::Screen::SetSize(640, 960);
    EXPECT_EQ(KV::GetScreenPixelSize(), (engine::Vector2{640, 960}));
    // The screen size is shared state, so it is reset before other tests can read it.
    engine::Screen::ResetForTests();
    EXPECT_EQ(TivraModule::Core::KVTool::ColorToUInt(c), 0x01020304u);
}

TEST_F(KVToolTextureTest, TrimCropsToTheVisiblePixels) {
    Texture2D t(8, 6);
    t.SetPixel32(2, 1, kRed);
    t.SetPixel32(5, 3, kBlue);
    t.SetPixel32(3, 2, {0, 255, 0, 0});  // invisible: alpha 0
    ASSERT_EQ(TivraModule::Utility::TextureExtension::Trim(&t), TivraConstants::Success);
    // The visible pixels span x 2 to 5 and y 1 to 3, which makes 5 - 2 + 1 = 4 by 3. The box's
    // lower left corner becomes the new origin, so (5,3) moves to (3,2).
    EXPECT_EQ(t.width(), 4);
    EXPECT_EQ(t.height(), 3);
    EXPECT_EQ(t.GetPixel32(0, 0), kRed);
    EXPECT_EQ(t.GetPixel32(3, 2), kBlue);
    EXPECT_EQ(t.format(), engine::TextureFormat::RGBA32);

    Texture2D blank(3, 3);
    EXPECT_EQ(TivraModule::Utility::TextureExtension::Trim(&blank), TivraConstants::Fail);
    // With nothing visible there is no box to crop to, so the texture keeps its size.
    EXPECT_EQ(blank.width(), 3);
    EXPECT_EQ(TivraModule::Utility::TextureExtension::Trim(nullptr), TivraConstants::Fail);
}
