/*
 * Opens TrueType data through SDL_ttf, hands out one face per pixel size and packs the glyphs each
 * face draws into an atlas that is uploaded when next asked for. A font comes from bytes or a
 * mapped file, and its faces keep reading that memory, so it must outlive them. Find goes from the
 * registry to Resources to the system folders. Face opens a size on first use and gives it the
 * fonts of its flattened fallback list. GetGlyph then draws into a coverage buffer and marks it
 * dirty, and atlas() copies that buffer into the texture.
 */
#include "engine/render/FontAsset.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/core/Console.h"
#include "engine/core/FileRead.h"
#include "engine/core/Resources.h"
#include "engine/render/RenderAssets.h"

namespace engine {
namespace {

// SDL_ttf is started only when it is not yet running, so repeated calls do not raise its init
// count.
bool EnsureTtf() {
    if (TTF_WasInit() > 0) return true;
    if (TTF_Init() != 0) {
        Console::LogError(std::string("FontAsset: SDL_ttf failed to start: ") + TTF_GetError());
        return false;
    }
    return true;
}

// The map is allocated once and never deleted, so fonts still registered at exit are not torn down
// during static destruction. The transparent comparator lets Find search by string_view without
// building a string.
std::map<std::string, std::shared_ptr<FontAsset>, std::less<>>& Registry() {
    static auto* registry = new std::map<std::string, std::shared_ptr<FontAsset>, std::less<>>();
    return *registry;
}

// The whole file mapped read-only, unmapped with its last owner; nullptr when it cannot be.
std::shared_ptr<const void> MapFile(const std::string& path, std::size_t& size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    void* base = MAP_FAILED;
    // Mapping a length of 0 fails, and SDL_RWFromConstMem takes its size as an int, hence both
    // bounds. The mapping stays valid after the descriptor is closed.
    if (::fstat(fd, &info) == 0 && info.st_size > 0 && info.st_size <= INT32_MAX)
        base = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (base == MAP_FAILED) return nullptr;
    size = static_cast<std::size_t>(info.st_size);
    const std::size_t length = size;
    // The deleter keeps its own copy of the length, because munmap needs it and the pointer does
    // not carry it.
    return std::shared_ptr<const void>(base,
                                       [length](const void* p) { ::munmap(const_cast<void*>(p), length); });
}

// Tests the data by opening it at an arbitrary size and closing it again. The 1 passed to
// TTF_OpenFontRW hands over the RWops, which SDL_ttf then closes even when opening fails.
bool IsFont(const std::string& name, const void* data, std::size_t size) {
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    TTF_Font* probe = rw != nullptr ? TTF_OpenFontRW(rw, 1, 12) : nullptr;
    if (probe == nullptr) {
        Console::LogError(fmt::format("FontAsset '{}': not a font: {}", name, TTF_GetError()));
        return false;
    }
    TTF_CloseFont(probe);
    return true;
}

// Empty texels kept between glyphs and along the atlas border, so filtered sampling at a glyph's
// edge does not pick up its neighbour.
constexpr int kPadding = 1;

std::vector<std::string>& DefaultFallbacks() {
    static auto* names = new std::vector<std::string>{"NanumGothic", "NanumGothicBold", "DroidSansFallbackFull"};
    return *names;
}

// The first folder holding "<name>.ttf" wins. The error_code overload makes an unreadable folder
// count as "not there" instead of throwing.
std::optional<std::filesystem::path> SystemFile(std::string_view name) {
    for (const char* folder : {FontAsset::kSystemFolder, FontAsset::kFallbackSystemFolder,
                               FontAsset::kDisplaySystemFolder, FontAsset::kCjkSystemFolder}) {
        std::filesystem::path system = std::filesystem::path(folder) / (std::string(name) + ".ttf");
        std::error_code ec;
        if (std::filesystem::is_regular_file(system, ec)) return system;
    }
    return std::nullopt;
}

// Code points past the end of Unicode are refused before SDL_ttf is asked.
bool Provides(TTF_Font* font, char32_t cp) {
    return font != nullptr && cp <= 0x10FFFF && TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp)) != 0;
}

}  // namespace

// Takes ownership of the font, which the destructor closes. It must not be null, since its metrics
// are read here.
FontFace::FontFace(TTF_Font* font, int pixelSize) : font_(font), pixelSize_(pixelSize) {
    ascent_ = static_cast<float>(TTF_FontAscent(font_));
    descent_ = static_cast<float>(TTF_FontDescent(font_));
    lineHeight_ = static_cast<float>(TTF_FontLineSkip(font_));
}

void FontFace::EnsureCoverage() {
    // Made on first use: a face opened only to lend its font as a fallback never draws.
    const std::size_t size = static_cast<std::size_t>(atlasWidth_) * static_cast<std::size_t>(atlasHeight_);
    if (coverage_.size() != size) coverage_.resize(size, 0);
}

void FontFace::SetFallbacks(std::vector<TTF_Font*> fallbacks) {
    fallbacks_ = std::move(fallbacks);
    // Only glyphs no font had are forgotten, so the next GetGlyph asks the new list for them.
    // References to those entries become invalid, and the atlas space their boxes took is not
    // reused.
    std::erase_if(glyphs_, [](const auto& entry) { return !entry.second.provided; });
}

// When no font has the glyph, this face's own font is returned, and it draws its "missing" box. A
// caller that needs to know must check Provides on the result.
TTF_Font* FontFace::FontFor(char32_t cp) const {
    if (Provides(font_, cp)) return font_;
    for (TTF_Font* fallback : fallbacks_)
        if (Provides(fallback, cp)) return fallback;
    return font_;
}

FontFace::~FontFace() {
    if (font_ != nullptr) TTF_CloseFont(font_);
}

// Shelf packing: glyphs go left to right, and a new shelf starts below the tallest glyph of the
// current one. In a fresh atlas a 10x12 glyph lands at (1, 1) and the next at x = 1 + 10 + 1 = 12.
// If that shelf fills with nothing taller, the next starts at y = 1 + 12 + 1 = 14. The caller must
// write the pixels itself.
bool FontFace::Place(int w, int h, int& x, int& y) {
    EnsureCoverage();
    // A glyph too wide for an empty shelf is turned down before the shelf position changes.
    if (w + 2 * kPadding > atlasWidth_) return false;
    if (shelfX_ + w + kPadding > atlasWidth_) {
        shelfY_ += shelfHeight_ + kPadding;
        shelfX_ = kPadding;
        shelfHeight_ = 0;
    }
    // The height doubles from 256 until the glyph fits. At 4096 it stops, and the glyph gets no
    // place.
    while (shelfY_ + h + kPadding > atlasHeight_) {
        if (atlasHeight_ >= 4096) return false;
        Grow();
    }
    x = shelfX_;
    y = shelfY_;
    shelfX_ += w + kPadding;
    shelfHeight_ = std::max(shelfHeight_, h);
    return true;
}

void FontFace::Grow() {
    // Rows are kept top-down, so new rows go below and placed glyphs keep their spot.
    atlasHeight_ *= 2;
    // The width is unchanged, so resizing only appends zeroed rows and existing offsets stay
    // right. The texture's height no longer matches, which makes atlas() build a new one.
    coverage_.resize(static_cast<std::size_t>(atlasWidth_) * static_cast<std::size_t>(atlasHeight_), 0);
    dirty_ = true;
}

// Each code point is drawn at most once while its entry is kept. Blank glyphs and ones that found
// no place are stored too, with width and height 0, so they are not tried again. The returned
// reference survives later insertions, since unordered_map does not move its elements, but
// SetFallbacks may erase the entry.
const Glyph& FontFace::GetGlyph(char32_t cp) {
    if (auto it = glyphs_.find(cp); it != glyphs_.end()) return it->second;
    Glyph g;
    TTF_Font* font = FontFor(cp);
    g.provided = Provides(font, cp);
    // A fallback's bitmap starts on that font's own ascent line.
    const float ascent = font == font_ ? ascent_ : static_cast<float>(TTF_FontAscent(font));
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    // If the metrics cannot be read, the advance and minx stay 0.
    if (cp <= 0x10FFFF &&
        TTF_GlyphMetrics32(font, static_cast<Uint32>(cp), &minx, &maxx, &miny, &maxy, &advance) == 0)
        g.advance = static_cast<float>(advance);
    // Space and tab get an advance but no bitmap, and so take no atlas space.
    SDL_Surface* bitmap =
        cp <= 0x10FFFF && cp != U' ' && cp != U'\t'
            ? TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(cp), SDL_Color{255, 255, 255, 255})
            : nullptr;
    if (bitmap != nullptr) {
        // ARGB8888 is defined on the 32-bit pixel value, so alpha is its top byte whatever the
        // endianness.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(bitmap, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(bitmap);
        if (argb != nullptr) {
            // The bounds start inverted. A bitmap with no covered pixel leaves x1 at -1, below x0,
            // and the check before Place skips it.
            int x0 = argb->w, x1 = -1, y0 = argb->h, y1 = -1;
            auto alphaAt = [argb](int x, int y) {
                const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                                  static_cast<std::size_t>(y) * argb->pitch);
                return static_cast<std::uint8_t>(row[x] >> 24);
            };
            for (int y = 0; y < argb->h; ++y) {
                for (int x = 0; x < argb->w; ++x) {
                    if (alphaAt(x, y) == 0) continue;
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
            }
            int ax = 0, ay = 0;
            // Only the box of covered pixels is stored. Coverage in columns 2 to 8 gives a width
            // of 8 - 2 + 1 = 7.
            if (x1 >= x0 && y1 >= y0 && Place(x1 - x0 + 1, y1 - y0 + 1, ax, ay)) {
                g.width = x1 - x0 + 1;
                g.height = y1 - y0 + 1;
                // The rendered surface starts at the pen (or at a glyph's negative left
                // bearing) and its first row lies on the ascent line.
                g.left = static_cast<float>(x0 + std::min(0, minx));
                // Surface rows count down from the ascent line. With an ascent of 15 and the first
                // covered row at 4, the top lies 11 pixels above the baseline.
                g.top = ascent - static_cast<float>(y0);
                g.atlasX = ax;
                g.atlasY = ay;
                for (int y = 0; y < g.height; ++y) {
                    for (int x = 0; x < g.width; ++x) {
                        // The buffer is indexed afresh here because Place may have created or
                        // enlarged it.
                        coverage_[static_cast<std::size_t>(ay + y) * static_cast<std::size_t>(atlasWidth_) +
                                  static_cast<std::size_t>(ax + x)] = alphaAt(x0 + x, y0 + y);
                    }
                }
                dirty_ = true;
            }
            SDL_FreeSurface(argb);
        }
    }
    return glyphs_.emplace(cp, g).first->second;
}

// The pair is looked up in this face's own font, not in its fallbacks.
float FontFace::Kerning(char32_t left, char32_t right) const {
    if (left > 0x10FFFF || right > 0x10FFFF) return 0;
    return static_cast<float>(
        TTF_GetFontKerningSizeGlyphs32(font_, static_cast<Uint32>(left), static_cast<Uint32>(right)));
}

// Glyphs drawn since the last call reach the texture only here, so fetch the atlas after the
// GetGlyph calls of a text.
const std::shared_ptr<Texture2D>& FontFace::atlas() {
    if (!atlas_ || dirty_) {
        EnsureCoverage();
        // A texture of the right size is refilled in place. After Grow a new object replaces it,
        // and a pointer kept from before still shows the smaller atlas.
        if (!atlas_ || atlas_->width() != atlasWidth_ || atlas_->height() != atlasHeight_) {
            atlas_ = std::make_shared<Texture2D>(atlasWidth_, atlasHeight_, TextureFormat::RGBA32, false);
            atlas_->SetName(fmt::format("Font Atlas {}", pixelSize_));
        }
        Color32* out = atlas_->data();
        for (int y = 0; y < atlasHeight_; ++y) {
            const std::uint8_t* row =
                &coverage_[static_cast<std::size_t>(y) * static_cast<std::size_t>(atlasWidth_)];
            // Coverage rows run top-down and texture rows bottom-up, so at height 256 coverage row
            // 0 goes to texture row 255.
            Color32* dst =
                out + static_cast<std::size_t>(atlasHeight_ - 1 - y) * static_cast<std::size_t>(atlasWidth_);
            for (int x = 0; x < atlasWidth_; ++x) dst[x] = Color32{255, 255, 255, row[x]};
        }
        atlas_->Apply();
        dirty_ = false;
    }
    return atlas_;
}

// The result depends on the current atlas height, so coordinates taken before a Grow no longer fit
// and must be asked for again. At 512x256, a glyph at atlasY 1 and 12 high gets v1 = 1 - 1/256 =
// 0.996 and v0 = 1 - 13/256 = 0.949.
void FontFace::GlyphUV(const Glyph& g, float& u0, float& v0, float& u1, float& v1) const {
    float w = static_cast<float>(atlasWidth_), h = static_cast<float>(atlasHeight_);
    u0 = static_cast<float>(g.atlasX) / w;
    u1 = static_cast<float>(g.atlasX + g.width) / w;
    v1 = 1.0f - static_cast<float>(g.atlasY) / h;
    v0 = 1.0f - static_cast<float>(g.atlasY + g.height) / h;
}

std::shared_ptr<FontAsset> FontAsset::FromBytes(std::string name, std::vector<std::uint8_t> bytes) {
    if (!EnsureTtf()) return nullptr;
    if (bytes.empty()) {
        Console::LogError(fmt::format("FontAsset '{}': no bytes", name));
        return nullptr;
    }
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX) || !IsFont(name, bytes.data(), bytes.size()))
        return nullptr;
    std::shared_ptr<FontAsset> font(new FontAsset());
    // The bytes are moved in first and data_ is taken from their final home. bytes_ must not be
    // changed afterwards, since faces read through that pointer.
    font->bytes_ = std::move(bytes);
    font->data_ = font->bytes_.data();
    font->size_ = font->bytes_.size();
    font->SetName(std::move(name));
    return font;
}

// Without a name the file's stem is used, so "a/Foo.ttf" becomes "Foo". A file that maps but is
// not a font fails at once; only one that cannot be mapped is read into memory instead.
std::shared_ptr<FontAsset> FontAsset::FromFile(const std::string& path, std::string name) {
    if (name.empty()) name = std::filesystem::path(path).stem().string();
    if (!EnsureTtf()) return nullptr;
    std::size_t size = 0;
    if (auto mapping = MapFile(path, size)) {
        if (!IsFont(name, mapping.get(), size)) return nullptr;
        std::shared_ptr<FontAsset> font(new FontAsset());
        font->data_ = static_cast<const std::uint8_t*>(mapping.get());
        font->size_ = size;
        font->mapping_ = std::move(mapping);
        font->SetName(std::move(name));
        return font;
    }
    auto bytes = ReadFileBytes(path);
    if (!bytes) {
        Console::LogError(fmt::format("FontAsset: cannot read '{}'", path));
        return nullptr;
    }
    return FromBytes(std::move(name), std::move(*bytes));
}

FontAsset::~FontAsset() {
    // The faces read from the bytes or the mapping.
    faces_.clear();
    plainFaces_.clear();
}

// A font registered earlier under the same name is replaced, and null is ignored.
void FontAsset::Register(std::shared_ptr<FontAsset> font) {
    if (font) Registry()[font->GetName()] = std::move(font);
}

std::shared_ptr<FontAsset> FontAsset::Find(std::string_view name) {
    RenderAssets::EnsureRegistered();
    if (name.empty()) return nullptr;
    // A registered font wins over a file of the same name.
    if (auto it = Registry().find(name); it != Registry().end()) return it->second;
    std::string inFolder = "Fonts/" + std::string(name);
    for (const std::string& path : {inFolder, std::string(name)}) {
        // Texts ask for their font every frame: a font loaded before is not looked for on
        // the disk again.
        if (auto loaded = Resources::FindLoaded<FontAsset>(path)) return loaded;
        if (Resources::FindFile(typeid(FontAsset), path)) {
            if (auto font = Resources::Load<FontAsset>(path)) return font;
        }
    }
    if (auto system = SystemFile(name)) {
        if (auto font = FromFile(system->string(), std::string(name))) {
            // Registering makes the next Find stop at the registry instead of opening the file
            // again. A name found nowhere is not remembered and is searched for on each call.
            Register(font);
            return font;
        }
    }
    return nullptr;
}

std::optional<std::filesystem::path> FontAsset::FileFor(std::string_view name) {
    RenderAssets::EnsureRegistered();
    if (name.empty()) return std::nullopt;
    for (const std::string& path : {"Fonts/" + std::string(name), std::string(name)}) {
        // A ".fontasset" file is passed over, and the search goes on to the next path and then the
        // system folders.
        if (auto file = Resources::FindFile(typeid(FontAsset), path); file && file->extension() != ".fontasset")
            return file;
    }
    return SystemFile(name);
}

std::shared_ptr<FontAsset> FontAsset::Default() {
    return Find(kDefaultName);
}

FontFace* FontAsset::Face(int pixelSize) {
    return FaceIn(faces_, pixelSize, true);
}

FontFace* FontAsset::PlainFace(int pixelSize) {
    return FaceIn(plainFaces_, pixelSize, false);
}

// Returns null when the size cannot be opened. The failure is not stored, so the next call tries
// and logs again.
FontFace* FontAsset::FaceIn(std::map<int, std::unique_ptr<FontFace>>& faces, int pixelSize, bool forTexts) {
    // Clamped before the lookup, so sizes 600 and 512 share one face.
    pixelSize = std::clamp(pixelSize, 1, 512);
    if (auto it = faces.find(pixelSize); it != faces.end()) return it->second.get();
    SDL_RWops* rw = SDL_RWFromConstMem(data_, static_cast<int>(size_));
    TTF_Font* font = rw != nullptr ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (font == nullptr) {
        Console::LogError(
            fmt::format("FontAsset '{}': size {} failed: {}", GetName(), pixelSize, TTF_GetError()));
        return nullptr;
    }
    if (forTexts) TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    // Kept before the fallbacks are opened, so a fallback that falls back here finds it.
    FontFace* face = (faces[pixelSize] = std::make_unique<FontFace>(font, pixelSize)).get();
    if (forTexts) ApplyFallbacks(*face);
    return face;
}

// Made on first use and named after the font at that moment.
const std::shared_ptr<Material>& FontAsset::material() {
    if (!material_) {
        material_ = std::make_shared<Material>("GUI/Text Shader");
        material_->SetName(GetName() + " Material");
    }
    return material_;
}

const std::vector<std::string>& FontAsset::DefaultFallbackNames() {
    return DefaultFallbacks();
}

// Fonts whose fallback list is already resolved or set keep it; the new names count for those
// resolved later.
void FontAsset::SetDefaultFallbackNames(std::vector<std::string> names) {
    DefaultFallbacks() = std::move(names);
}

const std::vector<std::shared_ptr<FontAsset>>& FontAsset::fallbackFontAssets() {
    // Find can load fonts, and one of them may ask for this list again. The flag makes such a
    // nested call return the list as it stands instead of recursing.
    if (!fallbacksSet_ && !resolvingFallbacks_) {
        resolvingFallbacks_ = true;
        std::vector<std::shared_ptr<FontAsset>> found;
        // The default fallbacks end the chain: one falling back to another would make a
        // cycle of owners that is never freed.
        const auto& names = DefaultFallbacks();
        if (std::find(names.begin(), names.end(), GetName()) == names.end()) {
            for (const std::string& name : names)
                if (auto font = Find(name)) found.push_back(std::move(font));
        }
        resolvingFallbacks_ = false;
        fallbacks_ = std::move(found);
        fallbacksSet_ = true;
    }
    return fallbacks_;
}

void FontAsset::SetFallbackFontAssets(std::vector<std::shared_ptr<FontAsset>> fonts) {
    std::erase_if(fonts, [](const auto& font) { return font == nullptr; });
    fallbacks_ = std::move(fonts);
    fallbacksSet_ = true;
    // Only the faces for texts are given the new list; plain faces have no fallbacks.
    for (auto& [size, face] : faces_) ApplyFallbacks(*face);
}

// If this font falls back to B and C, and B to C and D, the order is B, C, D: C is reached through
// B first and skipped the second time. Starting the visited list with this font ends any loop that
// leads back here.
std::vector<FontAsset*> FontAsset::FlatFallbacks() {
    std::vector<FontAsset*> out;
    std::vector<FontAsset*> visited{this};
    std::function<void(FontAsset&)> walk = [&](FontAsset& font) {
        for (const auto& fallback : font.fallbackFontAssets()) {
            if (std::find(visited.begin(), visited.end(), fallback.get()) != visited.end()) continue;
            visited.push_back(fallback.get());
            out.push_back(fallback.get());
            walk(*fallback);
        }
    };
    walk(*this);
    return out;
}

void FontAsset::ApplyFallbacks(FontFace& face) {
    std::vector<TTF_Font*> fonts;
    for (FontAsset* fallback : FlatFallbacks()) {
        // Each fallback is opened at the same pixel size, so borrowed glyphs match the text around
        // them. One that fails to open is left out. The raw pointers stay valid only while the
        // fallback font and its face live.
        if (FontFace* other = fallback->Face(face.pixelSize())) fonts.push_back(other->font_);
    }
    face.SetFallbacks(std::move(fonts));
}

// Which glyphs a font has does not depend on the size, so any size serves. The face is opened if
// needed and stays cached. The second check is needed because FontFor returns the face's own font
// when none has the glyph.
bool FontAsset::HasCharacter(char32_t codePoint) {
    FontFace* face = Face(16);
    return face != nullptr && Provides(face->FontFor(codePoint), codePoint);
}

}  // namespace engine
