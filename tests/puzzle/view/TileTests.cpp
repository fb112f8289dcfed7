// The tile look: which parts a value shows and in which colour.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"
#include "puzzle/view/CommonFunc.h"
#include "puzzle/view/ConstData.h"
#include "puzzle/view/Tile.h"
#include "tests/support/CapturingConsole.h"
#include "tests/support/FramePump.h"

namespace {

using engine::GameObject;
using Puzzle::View::ConstData;
using TYPE = Puzzle::View::Tile::TYPE;

// Tests here drive a tile assembled by hand: each part is a child object assigned to the public
// field that SetTile works through. The tests then read back active flags, text, colour and scale,
// so no packaged template is needed.
class TileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        GameObject* go = GameObject::Create("Tile");
        go->AddComponent<engine::RectTransform>();
        tile_ = go->AddComponent<Puzzle::View::Tile>();
        tile_->tileImg = Child<engine::Image>("tileImg");
        tile_->bg = Child<engine::Image>("bg");
        tile_->numberText = Child<engine::Text>("numberText");
        tile_->tile7 = GameObject::Create("tile7", go->transform());
    }
    template <typename T>
    T* Child(const char* name) {
        // Parts are parented to tile_, so the tile has to exist before the first call.
        GameObject* child = GameObject::Create(name, tile_->transform());
        child->AddComponent<engine::RectTransform>();
        return child->AddComponent<T>();
    }
    bool ImageShown() const { return tile_->tileImg->gameObject()->activeSelf(); }
    bool BgShown() const { return tile_->bg->gameObject()->activeSelf(); }
    bool SevenShown() const { return tile_->tile7->activeSelf(); }

    testing_support::FramePump pump_;
    testing_support::CapturingConsole console_;
    Puzzle::View::Tile* tile_ = nullptr;
};

void ExpectColor(engine::Color got, engine::Color want) {
    EXPECT_NEAR(got.r, want.r, 1e-6);
    EXPECT_NEAR(got.g, want.g, 1e-6);
    EXPECT_NEAR(got.b, want.b, 1e-6);
    EXPECT_NEAR(got.a, want.a, 1e-6);
}

TEST_F(TileTest, NumbersShowTheirDigitAndColour) {
    const engine::Color want[] = {{0.51f, 0.24f, 0.60f, 1}, {0.95f, 0.47f, 0.17f, 1},
                                  {0.93f, 0.30f, 0.37f, 1}, {0.12f, 0.66f, 0.87f, 1},
                                  {0.00f, 0.75f, 0.69f, 1}, {0.95f, 0.77f, 0.18f, 1}};
    for (int n = 1; n <= 6; ++n) {
        // The cast relies on TYPE giving the digits their own values. For n = 3 the tile reports
        // 3, shows "3" and takes want[2], since the array starts at zero.
        tile_->SetTile(static_cast<TYPE>(n), false);
        EXPECT_EQ(tile_->Number(), n);
        EXPECT_TRUE(ImageShown());
        EXPECT_FALSE(SevenShown());
        EXPECT_EQ(tile_->numberText->text(), std::to_string(n));
        EXPECT_TRUE(tile_->numberText->gameObject()->activeSelf());
        ExpectColor(tile_->tileImg->color(), want[n - 1]);
        // Passing false as the second argument sets the scale to 1.11; the effect test below
        // passes true and finds its own scale untouched.
        EXPECT_FLOAT_EQ(tile_->transform()->localScale().x, 1.11f);
    }
}

TEST_F(TileTest, SevenEmptyAndHidden) {
    tile_->SetTile(TYPE::S, false);
    EXPECT_TRUE(ImageShown());
    EXPECT_TRUE(SevenShown());
    EXPECT_EQ(tile_->numberText->text(), "");
    ExpectColor(tile_->tileImg->color(), engine::Color::white());

    // Order matters here: the white checked after this call is the colour the seven left behind,
    // not one that EMPTY sets.
    tile_->SetTile(TYPE::EMPTY, false);
    EXPECT_FALSE(ImageShown());
    EXPECT_FALSE(SevenShown());
    EXPECT_EQ(tile_->numberText->text(), "");
    EXPECT_TRUE(BgShown());
    ExpectColor(tile_->tileImg->color(), engine::Color::white());  // EMPTY keeps the colour

    // EMPTY left the background on, so this step shows that HIDDEN switches it off as well.
    tile_->SetTile(TYPE::HIDDEN, false);
    EXPECT_FALSE(ImageShown());
    EXPECT_FALSE(BgShown());
}

TEST_F(TileTest, EffectUseKeepsTheScaleAndOutOfRangeKeepsTheColour) {
    // 0.5 is far from the normal 1.11, so a reset of the scale would be noticed.
    tile_->transform()->SetLocalScale({0.5f, 0.5f, 0.5f});
    tile_->SetTile(TYPE::NO2, true);
    EXPECT_FLOAT_EQ(tile_->transform()->localScale().x, 0.5f);
    // This is the colour NO2 has just set; a lookup that fails must leave it in place.
    engine::Color before = tile_->tileImg->color();
    tile_->SetTile(TYPE::MAX, false);  // no colour entry for 8
    ExpectColor(tile_->tileImg->color(), before);
    engine::Color out{};
    EXPECT_FALSE(ConstData::ColorOf(0, out));
    EXPECT_FALSE(ConstData::ColorOf(8, out));
}

TEST_F(TileTest, AlphaKeepsTheColour) {
    // NO3 starts with alpha 1, so the check below sees red, green and blue unchanged and only
    // alpha moved to 0.5.
    tile_->SetTile(TYPE::NO3, false);
    tile_->SetTileAlpha(0.5f);
    ExpectColor(tile_->tileImg->color(), {0.93f, 0.30f, 0.37f, 0.5f});
}

TEST(CommonFuncTest, ScreenHeightRatio) {
    engine::Screen::SetSize(1080, 1920);
    // The ratio is 1280 divided by the screen height: 1920 gives about 0.667 and 1280 gives
    // exactly 1.
    EXPECT_FLOAT_EQ(Puzzle::View::CommonFunc::GetScreenHeightRatio(), 1280.0f / 1920.0f);
    engine::Screen::SetSize(720, 1280);
    EXPECT_FLOAT_EQ(Puzzle::View::CommonFunc::GetScreenHeightRatio(), 1.0f);
}

}  // namespace
