// Render assets by name through Resources: textures and sprites from PNG files, sprite
// atlases, materials and fonts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/FileRead.h"
#include "engine/core/Resources.h"
#include "engine/render/FontAsset.h"
#include "engine/render/Material.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/SpriteLibrary.h"
#include "tests/support/FramePump.h"

namespace fs = std::filesystem;
using namespace engine;

namespace {

// Loads assets by name from a folder written afresh for each test and checks what comes out. The
// fixture saves a 4 x 2 PNG, then an atlas and a material that both refer to it, and points
// Resources at the folder; names passed to Load leave out the extension. The font tests read
// DejaVuSans from the system folder and follow glyphs through faces and fallback lists. The sprite
// library is static state shared between tests, so the destructor clears it before removing the
// files.
class RenderAssetTest : public ::testing::Test {
  protected:
    RenderAssetTest() {
        RenderAssets::EnsureRegistered();
        root = fs::path(std::getenv("XDG_DATA_HOME")) / "render-assets";
        fs::create_directories(root / "Sprites");
        Texture2D image(4, 2);
        image.SetPixel32(0, 0, {255, 0, 0, 255});
        // Marks the corner opposite the red one: saving or loading with rows or columns flipped
        // would move it, and the check at (3, 1) would fail.
        image.SetPixel32(3, 1, {0, 0, 255, 255});
        EXPECT_TRUE(image.SavePNG((root / "Sprites" / "sheet.png").string()));
        Write("Sprites/icons.spriteatlas",
              R"({"texture": "Sprites/sheet", "pixelsPerUnit": 2,
                  "sprites": [{"name": "left", "rect": [0, 0, 2, 2]},
                              {"name": "right", "rect": [2, 0, 2, 2], "pivot": [0, 0], "border": [1, 0, 0, 0]}]})");
        Write("Glow.mat", R"({"shader": "Particles/Additive", "colors": {"_TintColor": [1, 0, 0, 1]},
                             "floats": {"_UseClipRect": 1}, "vectors": {"_ClipRect": [-2, -3, 2, 3]},
                             "textures": {"_MainTex": "Sprites/sheet"}})");
        Resources::SetRoot(root);
    }
    ~RenderAssetTest() override {
        // A registered atlas would otherwise outlast its test, and the check that "right" is not
        // found before registering could fail in a later one.
        SpriteLibrary::Clear();
        fs::remove_all(root);
    }
    void Write(const std::string& relative, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is written out
        // before a load. It makes no folders: the parent must exist.
        std::ofstream(root / relative) << text;
    }

    testing_support::FramePump pump;
    fs::path root;
};

TEST_F(RenderAssetTest, SpritesComeFromPngFilesAndShareTheirTexture) {
    auto texture = Resources::Load<Texture2D>("Sprites/sheet");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetPixel32(3, 1), (Color32{0, 0, 255, 255}));
    auto sprite = SpriteLibrary::Find("sheet");  // tries "sheet", then "Sprites/sheet"
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->texture(), texture);
    EXPECT_EQ(sprite->rect().width, 4);
    // A bare PNG carries no sprite settings, so these are the defaults: the whole image, 100
    // pixels a unit and a centred pivot.
    EXPECT_FLOAT_EQ(sprite->pixelsPerUnit(), 100);
    EXPECT_EQ(sprite->normalizedPivot(), (Vector2{0.5f, 0.5f}));
    EXPECT_EQ(SpriteLibrary::Find("missing"), nullptr);
}

TEST_F(RenderAssetTest, AtlasesCutNamedSpritesAndTheLibrarySearchesThem) {
    auto atlas = Resources::Load<SpriteAtlas>("Sprites/icons");
    ASSERT_TRUE(atlas);
    EXPECT_EQ(atlas->spriteCount(), 2);
    auto right = atlas->GetSprite("right");
    ASSERT_TRUE(right);
    EXPECT_EQ(right->rect().x, 2);
    EXPECT_EQ(right->border().x, 1);
    // 2 pixels at 2 pixels a unit is 1 unit, and a pivot at (0, 0) puts the whole sprite right of
    // and above it, so the far corner is (1, 1). A centred pivot would give (0.5, 0.5).
    EXPECT_EQ(right->bounds().max(), (Vector3{1, 1, 0}));
    // Loading an atlas is not enough for the library to search it. This miss must not be
    // remembered, since the same name is found after registering.
    EXPECT_EQ(SpriteLibrary::Find("right"), nullptr) << "not registered yet";
    SpriteLibrary::RegisterAtlas(atlas);
    EXPECT_EQ(SpriteLibrary::Find("right"), right);
}

TEST_F(RenderAssetTest, MaterialsAndFontsLoadByName) {
    auto glow = Resources::Load<Material>("Glow");
    ASSERT_TRUE(glow);
    EXPECT_EQ(glow->shaderName(), "Particles/Additive");
    EXPECT_EQ(glow->GetColor("_TintColor"), Color::red());
    Vector4 clip;
    ASSERT_TRUE(glow->ClipRect(clip));
    EXPECT_EQ(clip, (Vector4{-2, -3, 2, 3}));
    EXPECT_TRUE(glow->mainTexture());
    EXPECT_TRUE(glow->HasProperty("_TintColor"));
    EXPECT_FALSE(glow->HasProperty("_Nothing"));

    auto font = FontAsset::Default();
    ASSERT_TRUE(font) << "DejaVuSans from the assets or the system folder";
    EXPECT_EQ(font->GetName(), "DejaVuSans");
    EXPECT_EQ(font->material()->GetName(), "DejaVuSans Material");
    FontFace* face = font->Face(32);
    ASSERT_NE(face, nullptr);
    const Glyph& a = face->GetGlyph(U'A');
    EXPECT_TRUE(a.provided);
    EXPECT_GT(a.width, 10);
    EXPECT_GT(a.advance, 10);
    EXPECT_EQ(face->GetGlyph(U' ').width, 0);
    EXPECT_EQ(FontAsset::Find("NoSuchFont"), nullptr);
}

// A font file is read through a mapping of the file: its glyphs equal those of the same
// bytes held in memory, and a file that is empty or no font is refused.
TEST_F(RenderAssetTest, AFontFileDrawsAsItsBytesAndBadFilesAreRefused) {
    const std::string dejavu = std::string(FontAsset::kSystemFolder) + "/DejaVuSans.ttf";
    auto bytes = ReadFileBytes(dejavu);
    ASSERT_TRUE(bytes);
    auto fromFile = FontAsset::FromFile(dejavu, "Mapped");
    auto fromBytes = FontAsset::FromBytes("Held", std::move(*bytes));
    ASSERT_TRUE(fromFile);
    ASSERT_TRUE(fromBytes);
    // With the fallbacks off, glyphs can come from nowhere but the two fonts being compared.
    fromFile->SetFallbackFontAssets({});
    fromBytes->SetFallbackFontAssets({});
    FontFace* mapped = fromFile->Face(40);
    FontFace* held = fromBytes->Face(40);
    ASSERT_NE(mapped, nullptr);
    ASSERT_NE(held, nullptr);
    // Both faces get the same characters in the same order, so atlas positions and the finished
    // atlases can be compared as well as the sizes.
    for (char32_t cp : std::u32string(U"Ag@%1")) {
        const Glyph a = mapped->GetGlyph(cp);
        const Glyph b = held->GetGlyph(cp);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.advance, b.advance);
        EXPECT_EQ(a.atlasX, b.atlasX);
        EXPECT_EQ(a.atlasY, b.atlasY);
    }
    EXPECT_EQ(mapped->atlas()->GetPixels32(), held->atlas()->GetPixels32());

    const fs::path empty = root / "empty.ttf";
    const fs::path text = root / "text.ttf";
    // Opening creates the file and closing it at once leaves it at zero length. The three refusals
    // below cover no bytes, bytes that are no font, and no file.
    std::ofstream(empty, std::ios::binary).close();
    std::ofstream(text, std::ios::binary) << "not a font at all";
    EXPECT_EQ(FontAsset::FromFile(empty.string()), nullptr);
    EXPECT_EQ(FontAsset::FromFile(text.string()), nullptr);
    EXPECT_EQ(FontAsset::FromFile((root / "missing.ttf").string()), nullptr);
}

TEST_F(RenderAssetTest, AGlyphAFontLacksIsDrawnFromItsFallbacks) {
    const std::string dejavu = std::string(FontAsset::kSystemFolder) + "/DejaVuSans.ttf";
    auto nanum = FontAsset::Find("NanumGothic");
    ASSERT_TRUE(nanum) << "NanumGothic from the built assets or the system folder";
    EXPECT_TRUE(nanum->fallbackFontAssets().empty());  // the defaults end the chain

    // By default every font falls back to NanumGothic, then its bold face, then the
    // Japanese and Chinese face.
    auto plain = FontAsset::FromFile(dejavu, "Plain");
    ASSERT_TRUE(plain);
    // Stops the test unless there are three entries, since the lines below index them.
    ASSERT_EQ(plain->fallbackFontAssets().size(), 3u);
    EXPECT_EQ(plain->fallbackFontAssets()[0], nanum);
    EXPECT_EQ(plain->fallbackFontAssets()[1]->GetName(), "NanumGothicBold");
    EXPECT_EQ(plain->fallbackFontAssets()[2]->GetName(), "DroidSansFallbackFull");
    EXPECT_TRUE(plain->HasCharacter(U'这'));  // simplified Chinese, in neither DejaVu nor Nanum
    EXPECT_TRUE(plain->HasCharacter(U'ひ'));
    FontFace* face = plain->Face(24);
    ASSERT_NE(face, nullptr);
    const Glyph& hangul = face->GetGlyph(U'한');
    EXPECT_TRUE(hangul.provided);
    EXPECT_GT(hangul.width, 10);
    EXPECT_GT(hangul.top, 10);  // placed on the baseline, not hanging from the top
    EXPECT_NE(face->FontFor(U'한'), face->FontFor(U'A'));
    EXPECT_TRUE(plain->HasCharacter(U'한'));

    // No fallbacks: the missing box. A list set later reaches faces made before it.
    plain->SetFallbackFontAssets({});
    // Asks for a character not drawn before, so a glyph kept from the earlier list cannot answer.
    EXPECT_FALSE(face->GetGlyph(U'글').provided);
    EXPECT_FALSE(plain->HasCharacter(U'글'));
    EXPECT_TRUE(plain->HasCharacter(U'A'));
    auto middle = FontAsset::FromFile(dejavu, "Middle");
    ASSERT_TRUE(middle);
    middle->SetFallbackFontAssets({nanum, nullptr});
    plain->SetFallbackFontAssets({middle});  // through a fallback's own fallback
    // The same face answered false for this character above, so a miss must not outlast a change
    // of list. Plain and Middle are both DejaVu, which lacks the glyph, so it comes from
    // NanumGothic, two steps down the chain.
    EXPECT_TRUE(face->GetGlyph(U'글').provided);
    EXPECT_TRUE(plain->HasCharacter(U'글'));
    EXPECT_FALSE(plain->HasCharacter(U'\U0010FFFF'));
    // 0x110000 is one past the last Unicode code point, so this checks a value out of range rather
    // than a character the fonts lack.
    EXPECT_FALSE(plain->HasCharacter(0x110000));
}

}  // namespace

// A ".fontasset" names a font under its own name drawn from another font's file; one whose
// font is unknown gives nothing.
TEST_F(RenderAssetTest, AFontAssetFileDrawsFromItsNamedFont) {
    fs::create_directories(root / "FontAssets");
    Write("FontAssets/NotoSans-Regular SDF.fontasset", R"({"font": "DejaVuSans"})");
    Write("FontAssets/Nowhere.fontasset", R"({"font": "NoSuchFont"})");
    // The file exists and is well formed, so the empty result comes from the unknown font named
    // inside it.
    EXPECT_FALSE(Resources::Load<FontAsset>("FontAssets/Nowhere"));
    auto regular = Resources::Load<FontAsset>("FontAssets/NotoSans-Regular SDF");
    ASSERT_TRUE(regular);
    // The name comes from the asset's file, space included, while the glyphs come from DejaVuSans.
    EXPECT_EQ(regular->GetName(), "NotoSans-Regular SDF");
    EXPECT_TRUE(regular->HasCharacter(U'A'));
    EXPECT_EQ(FontAsset::FileFor("DejaVuSans")->filename(), "DejaVuSans.ttf");
    EXPECT_FALSE(FontAsset::FileFor("NoSuchFont").has_value());
}
