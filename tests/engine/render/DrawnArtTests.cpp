// The words of drawn art: a line's coverage from a font's plain face, and the distance map
// the outlines and shadows are drawn from.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/DrawnArt.h"
#include "engine/render/FontAsset.h"
#include "engine/render/RenderAssets.h"

using namespace engine;

namespace {

const std::string kDejaVu = std::string(FontAsset::kSystemFolder) + "/DejaVuSans.ttf";

// What SDL_ttf blends for the line with the font file opened as it comes: the look the
// drawn words have always had.
std::vector<float> SdlCoverage(const std::string& text, int pixelSize, int& w, int& h) {
    TTF_Font* font = TTF_OpenFont(kDejaVu.c_str(), pixelSize);
    EXPECT_NE(font, nullptr);
    SDL_Surface* drawn = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    w = rgba->w;
    h = rgba->h;
    std::vector<float> a;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a.push_back(static_cast<const std::uint8_t*>(rgba->pixels)[y * rgba->pitch + x * 4 + 3] / 255.0f);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(drawn);
    TTF_CloseFont(font);
    return a;
}

TEST(DrawnWords, ALineIsCoveredAsSdlTtfDrawsItInThePlainFace) {
    RenderAssets::EnsureRegistered();
    auto font = FontAsset::FromFile(kDejaVu, "Words");
    ASSERT_TRUE(font);
    FontFace* plain = font->PlainFace(48);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(font->PlainFace(48), plain);
    EXPECT_NE(font->Face(48), plain);  // the texts' face is hinted lightly and falls back

    int w = 0, h = 0;
    const std::vector<float> expected = SdlCoverage("MARVELOUS 7", 48, w, h);
    const art::CoverageMask mask = art::TextMask(*plain, "MARVELOUS 7");
    EXPECT_EQ(mask.w, w);
    EXPECT_EQ(mask.h, h);
    EXPECT_EQ(mask.a, expected);
    EXPECT_EQ(mask.at(-1, 0), 0);
    EXPECT_EQ(mask.at(0, mask.h), 0);

    // No fallbacks: a glyph the font lacks stays its own font's box.
    EXPECT_EQ(plain->FontFor(U'한'), plain->font());

    const art::CoverageMask none = art::TextMask(*plain, "");
    EXPECT_EQ(none.w, 0);
    EXPECT_EQ(none.h, 0);
    EXPECT_TRUE(none.a.empty());
}

struct DistanceCase {
    const char* name;
    int w, h;
    std::vector<float> coverage;
    std::vector<float> expected;
};

TEST(DrawnWords, DistanceOutsideCountsChamferStepsFromTheHalfCoveredContour) {
    constexpr float kFar = 1e6f, kDiagonal = 1.4142f;
    const std::vector<DistanceCase> cases = {
        {"steps along a row", 4, 1, {1, 0, 0, 0}, {0, 1, 2, 3}},
        {"the second pass reaches back", 4, 1, {0, 0, 0, 1}, {3, 2, 1, 0}},
        {"a diagonal step",
         3,
         3,
         {0, 0, 0, 0, 1, 0, 0, 0, 0},
         {kDiagonal, 1, kDiagonal, 1, 0, 1, kDiagonal, 1, kDiagonal}},
        {"partial coverage moves the edge", 3, 1, {0.75f, 0.25f, 0}, {0, 0.75f, 2}},
        {"nothing covered is far", 2, 2, {0, 0, 0, 0}, {kFar, kFar, kFar, kFar}},
        {"a size that disagrees is far", 2, 2, {1, 1, 1}, {kFar, kFar, kFar}},
        {"an empty mask", 0, 0, {}, {}},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> d = art::DistanceOutside({c.w, c.h, c.coverage});
        ASSERT_EQ(d.size(), c.expected.size());
        for (std::size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(d[i], c.expected[i], 1e-4f) << "pixel " << i;
    }
}

// A set's sprite is painted when its pixels are first needed, the same pixels as painting it
// at once gives, its prepared art made then too.
TEST(DrawnSprites, ALazySpriteGivesThePixelsOfAnEagerOne) {
    auto paint = [](art::V2 p, float w, float h) {
        art::Layer out;
        out.Fill(art::Star(p, {0, 0}, w * 0.4f, w * 0.18f), art::Rgb(240, 190, 60));
        out.Fill(art::Hexagon(art::Rotate(p, 20), h * 0.2f, 3), {1, 1, 1, 0.5f});
        return out.c;
    };
    int prepared = 0;
    art::SpriteSet set({{"LazyStar", 40, 30, paint, {2, 3, 4, 5}, {0.25f, 0.75f}},
                        {"LazyWord", 20, 20, {}, {}, {0.5f, 0.5f}, [&prepared, paint] {
                             ++prepared;
                             return art::Painter(paint);
                         }}});
    auto lazy = set.Get("LazyStar");
    ASSERT_TRUE(lazy);
    EXPECT_EQ(set.Get("LazyStar"), lazy) << "made once and kept";
    EXPECT_FALSE(lazy->texture()->pixelsResident());
    auto eager = art::PaintSprite("EagerStar", 40, 30, paint, {0.25f, 0.75f}, {2, 3, 4, 5});
    ASSERT_TRUE(eager);
    EXPECT_EQ(lazy->texture()->GetPixels32(), eager->texture()->GetPixels32());
    EXPECT_EQ(lazy->rect().width, eager->rect().width);
    EXPECT_EQ(lazy->pivot().x, eager->pivot().x);
    EXPECT_EQ(lazy->border().w, eager->border().w);
    EXPECT_EQ(lazy->texture()->filterMode(), FilterMode::Bilinear);
    EXPECT_EQ(lazy->GetName(), "LazyStar");

    auto word = set.Get("LazyWord");
    ASSERT_TRUE(word);
    EXPECT_EQ(prepared, 0) << "prepared with its first pixel";
    EXPECT_EQ(word->texture()->GetPixels32(), art::PaintSprite("W", 20, 20, paint)->texture()->GetPixels32());
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(set.Get("Unknown"), nullptr);
}

}  // namespace
