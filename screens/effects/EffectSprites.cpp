#include "screens/effects/EffectSprites.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Console.h"
#include "engine/render/DrawnArt.h"
#include "engine/render/FontAsset.h"

namespace Screens {

namespace {

using engine::Color;

constexpr const char* kDisplayFont = "Comfortaa-Bold";

using namespace engine::art;

// Coverage of a text line in the display face, rows from the top; empty without a font.
struct Mask {
    int w = 0, h = 0;
    std::vector<float> a;
    float at(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        return a[static_cast<std::size_t>(y * w + x)];
    }
};

// The display face at a size, opened straight from its file (the font assets would load
// their fallback faces too, which the words never need); the asset's face otherwise.
TTF_Font* DisplayFont(int pixelSize) {
    static std::map<int, TTF_Font*>* opened = new std::map<int, TTF_Font*>();
    if (auto it = opened->find(pixelSize); it != opened->end()) return it->second;
    if (TTF_WasInit() == 0 && TTF_Init() != 0) return nullptr;
    const std::string path =
        std::string(engine::FontAsset::kDisplaySystemFolder) + "/" + kDisplayFont + ".ttf";
    TTF_Font* font = TTF_OpenFont(path.c_str(), pixelSize);
    if (font == nullptr) {
        auto asset = engine::FontAsset::Find(kDisplayFont);
        if (!asset) asset = engine::FontAsset::Default();
        engine::FontFace* face = asset ? asset->Face(pixelSize) : nullptr;
        // Owned by the asset's face, which the registry keeps.
        return face != nullptr ? face->FontFor(U'A') : nullptr;
    }
    (*opened)[pixelSize] = font;
    return font;
}

Mask TextMask(const std::string& text, int pixelSize) {
    Mask mask;
    TTF_Font* ttf = DisplayFont(pixelSize);
    if (ttf == nullptr) {
        engine::Console::LogWarning("EffectSprites: no display font; \"" + text +
                                    "\" is drawn without its word");
        return mask;
    }
    SDL_Surface* drawn = TTF_RenderUTF8_Blended(ttf, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (drawn == nullptr) return mask;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(drawn);
    if (rgba == nullptr) return mask;
    mask.w = rgba->w;
    mask.h = rgba->h;
    mask.a.resize(static_cast<std::size_t>(mask.w * mask.h));
    SDL_LockSurface(rgba);
    for (int y = 0; y < mask.h; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch;
        for (int x = 0; x < mask.w; ++x)
            mask.a[static_cast<std::size_t>(y * mask.w + x)] = row[x * 4 + 3] / 255.0f;
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return mask;
}

// Distance in pixels from each pixel to the glyphs (0 inside), by a two-pass chamfer.
std::vector<float> DistanceOutside(const Mask& m) {
    const float inf = 1e6f;
    std::vector<float> d(m.a.size());
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = m.a[i] >= 0.5f ? 0 : inf;
    auto at = [&](int x, int y) -> float& { return d[static_cast<std::size_t>(y * m.w + x)]; };
    const float a = 1.0f, b = 1.4142f;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x) {
            float& v = at(x, y);
            if (x > 0) v = std::min(v, at(x - 1, y) + a);
            if (y > 0) v = std::min(v, at(x, y - 1) + a);
            if (x > 0 && y > 0) v = std::min(v, at(x - 1, y - 1) + b);
            if (x + 1 < m.w && y > 0) v = std::min(v, at(x + 1, y - 1) + b);
        }
    for (int y = m.h - 1; y >= 0; --y)
        for (int x = m.w - 1; x >= 0; --x) {
            float& v = at(x, y);
            if (x + 1 < m.w) v = std::min(v, at(x + 1, y) + a);
            if (y + 1 < m.h) v = std::min(v, at(x, y + 1) + a);
            if (x + 1 < m.w && y + 1 < m.h) v = std::min(v, at(x + 1, y + 1) + b);
            if (x > 0 && y + 1 < m.h) v = std::min(v, at(x - 1, y + 1) + b);
        }
    // Sub-pixel edge from the coverage: half a pixel either side of the 0.5 contour.
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = std::max(0.0f, d[i] - 0.5f + (0.5f - m.a[i]));
    return d;
}

using WordStyle = EffectSprites::WordStyle;

// A pixel of a picture in the words' frame: columns from the left, rows from the top, and
// the pixel's centre.
struct Spot {
    int x, y;
    float fx, fy;
};

Spot SpotOf(V2 p, float w, float h) {
    const float fx = p.x + w / 2, fy = h / 2 - p.y;
    return {static_cast<int>(fx), static_cast<int>(fy), fx, fy};
}

// A line of text in the display face centred on (cx, cy) of a picture: drop shadow,
// outline, gradient fill with a light upper half. Drawn smaller when too wide.
class Word {
  public:
    Word(const std::string& text, int pixelSize, float cx, float cy, float maxWidth, const WordStyle& style)
        : style_(style) {
        m_ = TextMask(text, pixelSize);
        if (m_.w == 0) return;
        if (m_.w + 2 * style.outlineWidth > maxWidth) {
            int smaller = static_cast<int>(pixelSize * maxWidth / (m_.w + 2 * style.outlineWidth));
            m_ = TextMask(text, std::max(8, smaller));
            if (m_.w == 0) return;
        }
        dist_ = DistanceOutside(m_);
        pad_ = static_cast<int>(std::ceil(style.outlineWidth + style.shadowDrop + 2));
        ox_ = static_cast<int>(std::lround(cx - m_.w / 2.0f));
        oy_ = static_cast<int>(std::lround(cy - m_.h / 2.0f));
        // The glyphs' own rows: the ink, for the gradient.
        int inkTop = m_.h, inkBottom = 0;
        for (int y = 0; y < m_.h; ++y)
            for (int x = 0; x < m_.w; ++x)
                if (m_.at(x, y) > 0.5f) {
                    inkTop = std::min(inkTop, y);
                    inkBottom = std::max(inkBottom, y);
                }
        inkTop_ = inkTop;
        inkHeight_ = std::max(1, inkBottom - inkTop);
    }

    // The word over the picture's pixel `below` at column px, row py.
    Color Stamp(Color below, int px, int py) const {
        const int x = px - ox_, y = py - oy_;
        if (m_.w == 0 || x < -pad_ || y < -pad_ || x >= m_.w + pad_ || y >= m_.h + pad_) return below;
        Color out = below;
        const int sy = y - static_cast<int>(style_.shadowDrop);
        const float shadow = Cover(DistAt(x, sy) - style_.outlineWidth, 2.5f);
        out = Over({0, 0, 0, 0.35f * shadow}, out);
        out = Over(WithAlpha(style_.outline, Cover(DistAt(x, y) - style_.outlineWidth, 1.3f)), out);
        const float t = (y - inkTop_) / inkHeight_;
        Color fill = Lerp(style_.top, style_.bottom, t);
        if (t < 0.45f) fill = Lerp(fill, {1, 1, 1, 1}, 0.25f * (1 - t / 0.45f));
        return Over(WithAlpha(fill, m_.at(x, y)), out);
    }

  private:
    float DistAt(int x, int y) const {
        if (x < 0 || y < 0 || x >= m_.w || y >= m_.h) return 1e6f;
        return dist_[static_cast<std::size_t>(y * m_.w + x)];
    }

    WordStyle style_;
    Mask m_;
    std::vector<float> dist_;
    int pad_ = 0, ox_ = 0, oy_ = 0, inkTop_ = 0;
    float inkHeight_ = 1;
};

// A ribbon across a picture `w` wide: a rounded band with darker folded tails at both ends.
Color Ribbon(Spot s, float w, float cy, float halfHeight, Color light, Color dark) {
    const float fx = s.fx, fy = s.fy;
    Color out = Color::clear();
    // Tails: lower, behind, notched at the outer ends.
    const float tailH = halfHeight * 0.8f;
    for (int side = 0; side < 2; ++side) {
        const float tx = side == 0 ? w * 0.09f : w * 0.91f;
        float d = RoundBox({fx, fy}, {tx, cy + halfHeight * 0.45f}, {w * 0.09f, tailH}, 4);
        const float outer = side == 0 ? fx : w - fx;
        const float notch = (tailH - std::fabs(fy - (cy + halfHeight * 0.45f))) * 0.6f - outer;
        d = std::max(d, notch);
        out = Over(WithAlpha(dark, Cover(d, 1.3f)), out);
    }
    // The shadow under the band, then the band with a light top edge.
    const float band = RoundBox({fx, fy}, {w / 2, cy}, {w * 0.4f, halfHeight}, 10);
    out = Over({0, 0, 0, 0.3f * Cover(band - 3, 6)}, out);
    const float t = (fy - (cy - halfHeight)) / (2 * halfHeight);
    Color body = Lerp(light, dark, t * 0.8f);
    if (t < 0.12f) body = Lerp(body, {1, 1, 1, 1}, 0.35f * (1 - t / 0.12f));
    return Over(WithAlpha(body, Cover(band, 1.3f)), out);
}

const WordStyle kGoldWord{Rgb(255, 240, 120), Rgb(255, 150, 30), Rgb(60, 24, 70), 7, 6};

// The band's word on its ribbon, 680 x 190.
Painter BandWord(const std::string& word, Color light, Color dark) {
    auto text = std::make_shared<Word>(word, 96, 680 / 2.0f, 92, 680 * 0.84f, kGoldWord);
    return [=](V2 p, float w, float h) {
        const Spot s = SpotOf(p, w, h);
        return text->Stamp(Ribbon(s, w, 98, 52, light, dark), s.x, s.y);
    };
}

// The count above a small teal "COMBO" ribbon, 280 x 200.
Painter ComboBadge(int shown) {
    auto combo = std::make_shared<Word>("COMBO", 30, 280 / 2.0f, 156, 190,
                                        WordStyle{Rgb(255, 255, 255), Rgb(225, 245, 242), Rgb(6, 90, 84), 3, 2});
    auto count = std::make_shared<Word>(std::to_string(shown), 110, 280 / 2.0f, 70, 280 - 20.0f, kGoldWord);
    return [=](V2 p, float w, float h) {
        const Spot s = SpotOf(p, w, h);
        const float band = RoundBox({s.fx, s.fy}, {w / 2.0f, 158}, {100, 24}, 24);
        Color out = Over({0, 0, 0, 0.3f * Cover(band - 2, 5)}, Color::clear());
        const float t = (s.fy - 134) / 48.0f;
        Color body = Lerp(Rgb(40, 220, 200), Rgb(8, 140, 128), t);
        out = Over(WithAlpha(body, Cover(band, 1.3f)), out);
        return count->Stamp(combo->Stamp(out, s.x, s.y), s.x, s.y);
    };
}

// Four thin rays and a bright core.
Color SparkArt(V2 p, float w, float h) {
    const Spot s = SpotOf(p, w, h);
    const float dx = std::fabs(s.fx - 32) / 32, dy = std::fabs(s.fy - 32) / 32;
    const float ray = std::max(Clamp01(1 - dx) * Clamp01(1 - dy * 9), Clamp01(1 - dy) * Clamp01(1 - dx * 9));
    const float core = Clamp01(1 - std::sqrt(dx * dx + dy * dy) * 3.2f);
    return {1, 1, 1, Clamp01(ray * ray + core)};
}

Color GlowArt(V2 p, float w, float h) {
    const Spot s = SpotOf(p, w, h);
    const float dx = (s.fx - 16) / 16, dy = (s.fy - 16) / 16;
    const float r = Clamp01(1 - std::sqrt(dx * dx + dy * dy));
    return {1, 1, 1, r * r};
}

SpriteRecipe Prepared(std::string name, int w, int h, std::function<Painter()> prepare) {
    return {.name = std::move(name), .w = w, .h = h, .prepare = std::move(prepare)};
}

SpriteSet& Set() {
    static auto* set = [] {
        std::vector<SpriteRecipe> recipes{
            Prepared(EffectSprites::Marvelous, 680, 190,
                     [] { return BandWord("MARVELOUS", Rgb(196, 82, 230), Rgb(104, 36, 150)); }),
            Prepared(EffectSprites::Super, 680, 190,
                     [] { return BandWord("SUPER", Rgb(40, 214, 196), Rgb(6, 112, 120)); }),
            Prepared(EffectSprites::Incredible, 680, 190,
                     [] { return BandWord("INCREDIBLE", Rgb(240, 96, 110), Rgb(150, 30, 60)); }),
            {EffectSprites::Spark, 64, 64, SparkArt},
            {EffectSprites::Glow, 32, 32, GlowArt},
        };
        for (int shown = EffectSprites::kFirstCombo; shown <= EffectSprites::kLastCombo; ++shown)
            recipes.push_back(Prepared(std::to_string(shown) + "c", 280, 200, [shown] { return ComboBadge(shown); }));
        return new SpriteSet(std::move(recipes));
    }();
    return *set;
}

}  // namespace

std::vector<std::string> EffectSprites::Names() {
    return Set().Names();
}

std::shared_ptr<engine::Sprite> EffectSprites::Get(const std::string& name) {
    return Set().Get(name);
}

std::shared_ptr<engine::Sprite> EffectSprites::PaintWordArt(const std::string& name, const std::string& word,
                                                            int width, int height, int pixelSize,
                                                            const WordStyle& style) {
    if (width <= 0 || height <= 0) return nullptr;
    const Word text(word, pixelSize, width / 2.0f, height / 2.0f, width * 0.96f, style);
    return PaintSprite(name, width, height, [&](V2 p, float w, float h) {
        const Spot s = SpotOf(p, w, h);
        return text.Stamp(Color::clear(), s.x, s.y);
    });
}

void EffectSprites::Register() {
    Set().Register();
}

}  // namespace Screens
