#pragma once
// A TrueType font by name, read through SDL2_ttf, and its faces: one per pixel size, each
// with the glyphs drawn so far packed into an atlas texture (white glyphs whose alpha is
// the coverage, so vertex colours tint them). Text is laid out from a face's metrics and
// drawn as one textured quad per glyph. A glyph the font lacks is drawn from the first font
// of its fallback list that has it, into the same atlas, so one text stays one material.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"

typedef struct _TTF_Font TTF_Font;

namespace engine {

struct Glyph {
    bool provided = false;       // false: the font's "missing" box is drawn
    float advance = 0;           // pixels
    int width = 0, height = 0;   // the bitmap, 0 for blank glyphs such as space
    float left = 0;              // bitmap's left edge from the pen
    float top = 0;               // bitmap's top edge above the baseline
    int atlasX = 0, atlasY = 0;  // bitmap's top-left corner in the atlas, rows counted down
};

class FontFace {
  public:
    FontFace(TTF_Font* font, int pixelSize);
    // The fallback fonts at this size, asked in order (owned by their own faces). Glyphs
    // already drawn from the old list are kept; missing ones are asked again.
    void SetFallbacks(std::vector<TTF_Font*> fallbacks);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    int pixelSize() const { return pixelSize_; }
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // below the baseline: negative
    float lineHeight() const { return lineHeight_; }

    // Drawn into the atlas on first use.
    const Glyph& GetGlyph(char32_t codePoint);
    // The font that draws the glyph: this face's, else the first fallback that has it.
    TTF_Font* FontFor(char32_t codePoint) const;
    // This face's own font.
    TTF_Font* font() const { return font_; }
    float Kerning(char32_t left, char32_t right) const;

    // The atlas with every glyph drawn so far (applied when it changed).
    const std::shared_ptr<Texture2D>& atlas();
    int atlasWidth() const { return atlasWidth_; }
    int atlasHeight() const { return atlasHeight_; }
    // Texture coordinates (u0, v0) lower-left and (u1, v1) upper-right of the glyph.
    void GlyphUV(const Glyph& glyph, float& u0, float& v0, float& u1, float& v1) const;

  private:
    bool Place(int w, int h, int& x, int& y);
    void EnsureCoverage();
    void Grow();

    friend class FontAsset;
    TTF_Font* font_;
    std::vector<TTF_Font*> fallbacks_;
    int pixelSize_;
    float ascent_ = 0, descent_ = 0, lineHeight_ = 0;
    std::unordered_map<char32_t, Glyph> glyphs_;
    int atlasWidth_ = 512, atlasHeight_ = 256;
    std::vector<std::uint8_t> coverage_;  // rows top-down
    int shelfX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
    bool dirty_ = true;
    std::shared_ptr<Texture2D> atlas_;
};

class FontAsset : public Object {
  public:
    // nullptr (and an error) when the bytes are not a font.
    static std::shared_ptr<FontAsset> FromBytes(std::string name, std::vector<std::uint8_t> bytes);
    static std::shared_ptr<FontAsset> FromFile(const std::string& path, std::string name = {});

    // A registered font, else "Fonts/<name>" or "<name>" from Resources, else the system's
    // DejaVu folder; nullptr when none has the name.
    static std::shared_ptr<FontAsset> Find(std::string_view name);
    // DejaVuSans: the game's font until its own font assets exist.
    static std::shared_ptr<FontAsset> Default();
    static void Register(std::shared_ptr<FontAsset> font);
    static constexpr const char* kDefaultName = "DejaVuSans";
    static constexpr const char* kSystemFolder = "/usr/share/fonts/truetype/dejavu";
    // Where the Korean fallback faces are installed, when the packaged copies are missing.
    static constexpr const char* kFallbackSystemFolder = "/usr/share/fonts/truetype/nanum";
    static constexpr const char* kDisplaySystemFolder = "/usr/share/fonts/truetype/comfortaa";
    // Where the Japanese and Chinese fallback face is installed, when the packaged copy is missing.
    static constexpr const char* kCjkSystemFolder = "/usr/share/fonts/truetype/droid";
    // The file of a font by name: "Fonts/<name>" or "<name>" from Resources, else the
    // system's folders above; none when no file has the name.
    static std::optional<std::filesystem::path> FileFor(std::string_view name);
    // The fallbacks of every font that sets none: NanumGothic regular and bold (Korean),
    // then DroidSansFallbackFull (Japanese and Chinese).
    static const std::vector<std::string>& DefaultFallbackNames();
    static void SetDefaultFallbackNames(std::vector<std::string> names);

    ~FontAsset() override;
    // Sizes are clamped to 1..512 pixels.
    FontFace* Face(int pixelSize);
    // The font alone at a size, with SDL_ttf's default hinting and no fallbacks: the face
    // drawn art writes its words in (the faces above, for texts, use light hinting and
    // borrow missing glyphs). Sizes are clamped as above.
    FontFace* PlainFace(int pixelSize);
    // The font's shared material ("<name> Material").
    const std::shared_ptr<Material>& material();

    // Fonts asked in order for a glyph this one lacks (and theirs in turn). Until a list
    // is set, the default names are looked up on first use (names not found are skipped);
    // the default fallbacks themselves have none. A set list holds its fonts: it must not
    // lead back to this font.
    const std::vector<std::shared_ptr<FontAsset>>& fallbackFontAssets();
    void SetFallbackFontAssets(std::vector<std::shared_ptr<FontAsset>> fonts);
    // True when this font or one of its fallbacks has the glyph.
    bool HasCharacter(char32_t codePoint);

  private:
    FontAsset() = default;
    // Depth first, each font once, never this one.
    std::vector<FontAsset*> FlatFallbacks();
    void ApplyFallbacks(FontFace& face);
    // The face of the size in `faces`, opened on first use: for texts (light hinting,
    // fallbacks) or plain.
    FontFace* FaceIn(std::map<int, std::unique_ptr<FontFace>>& faces, int pixelSize, bool forTexts);
    std::vector<std::shared_ptr<FontAsset>> fallbacks_;
    bool fallbacksSet_ = false;
    bool resolvingFallbacks_ = false;
    std::vector<std::uint8_t> bytes_;
    // A file read through a read-only mapping instead: a face touches the tables and glyphs
    // it draws, so most of a large font family never becomes resident.
    std::shared_ptr<const void> mapping_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::map<int, std::unique_ptr<FontFace>> faces_;
    std::map<int, std::unique_ptr<FontFace>> plainFaces_;
    std::shared_ptr<Material> material_;
};

}  // namespace engine
