#include "presentation/effects/EffectSprites.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/core/Console.h"
#include "engine/render/DrawnArt.h"
#include "engine/render/FontAsset.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/render/Texture2D.h"

namespace Screens {

namespace {

using engine::Color;

constexpr const char* kDisplayFont = "Comfortaa-Bold";

using engine::art::Clamp01;
using engine::art::Lerp;
using engine::art::Over;
using engine::art::Rgb;

Color WithAlpha(Color c, float a) {
    c.a *= Clamp01(a);
    return c;
}

float Cover(float d, float soft = 1.3f) {
    return engine::art::Cover(d, soft);
}

// Signed distance to a rounded box centred at (cx, cy), negative inside.
float RoundBox(float x, float y, float cx, float cy, float hw, float hh, float r) {
    return engine::art::RoundBox({x, y}, {cx, cy}, {hw, hh}, r);
}

// A picture being painted, rows from the top.
struct Canvas {
    int w, h;
    std::vector<Color> px;
    Canvas(int width, int height)
        : w(width), h(height), px(static_cast<std::size_t>(width * height), Color::clear()) {}
    Color& at(int x, int y) { return px[static_cast<std::size_t>(y * w + x)]; }
};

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

struct WordStyle {
    Color top, bottom;  // the letters' fill, top to bottom
    Color outline;
    float outlineWidth;
    float shadowDrop;
};

// Paints the text centred on (cx, cy) of the canvas: drop shadow, outline, gradient
// fill with a light upper half.
void PaintWord(Canvas& c, const std::string& text, int pixelSize, float cx, float cy, float maxWidth,
               const WordStyle& style) {
    Mask m = TextMask(text, pixelSize);
    if (m.w == 0) return;
    // Too wide: draw smaller.
    if (m.w + 2 * style.outlineWidth > maxWidth) {
        int smaller = static_cast<int>(pixelSize * maxWidth / (m.w + 2 * style.outlineWidth));
        m = TextMask(text, std::max(8, smaller));
        if (m.w == 0) return;
    }
    std::vector<float> dist = DistanceOutside(m);
    const int pad = static_cast<int>(std::ceil(style.outlineWidth + style.shadowDrop + 2));
    const int ox = static_cast<int>(std::lround(cx - m.w / 2.0f));
    const int oy = static_cast<int>(std::lround(cy - m.h / 2.0f));
    // The glyphs' own rows: the ink, for the gradient.
    int inkTop = m.h, inkBottom = 0;
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            if (m.at(x, y) > 0.5f) {
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
    const float inkHeight = std::max(1, inkBottom - inkTop);
    auto distAt = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= m.w || y >= m.h) return 1e6f;
        return dist[static_cast<std::size_t>(y * m.w + x)];
    };
    for (int y = -pad; y < m.h + pad; ++y) {
        for (int x = -pad; x < m.w + pad; ++x) {
            const int px = ox + x, py = oy + y;
            if (px < 0 || py < 0 || px >= c.w || py >= c.h) continue;
            Color out = c.at(px, py);
            const int sy = y - static_cast<int>(style.shadowDrop);
            const float shadow = Cover(distAt(x, sy) - style.outlineWidth, 2.5f);
            out = Over({0, 0, 0, 0.35f * shadow}, out);
            out = Over(WithAlpha(style.outline, Cover(distAt(x, y) - style.outlineWidth)), out);
            const float t = (y - inkTop) / inkHeight;
            Color fill = Lerp(style.top, style.bottom, t);
            if (t < 0.45f) fill = Lerp(fill, {1, 1, 1, 1}, 0.25f * (1 - t / 0.45f));
            out = Over(WithAlpha(fill, m.at(x, y)), out);
            c.at(px, py) = out;
        }
    }
}

// A ribbon across the picture: a rounded band with darker folded tails at both ends.
void PaintRibbon(Canvas& c, float cy, float halfHeight, Color light, Color dark) {
    const float w = static_cast<float>(c.w);
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            Color out = c.at(x, y);
            // Tails: lower, behind, notched at the outer ends.
            const float tailH = halfHeight * 0.8f;
            for (int side = 0; side < 2; ++side) {
                const float tx = side == 0 ? w * 0.09f : w * 0.91f;
                float d = RoundBox(fx, fy, tx, cy + halfHeight * 0.45f, w * 0.09f, tailH, 4);
                const float outer = side == 0 ? fx : w - fx;
                const float notch = (tailH - std::fabs(fy - (cy + halfHeight * 0.45f))) * 0.6f - outer;
                d = std::max(d, notch);
                out = Over(WithAlpha(dark, Cover(d)), out);
            }
            // The shadow under the band, then the band with a light top edge.
            const float band = RoundBox(fx, fy, w / 2, cy, w * 0.4f, halfHeight, 10);
            out = Over({0, 0, 0, 0.3f * Cover(band - 3, 6)}, out);
            const float t = (fy - (cy - halfHeight)) / (2 * halfHeight);
            Color body = Lerp(light, dark, t * 0.8f);
            if (t < 0.12f) body = Lerp(body, {1, 1, 1, 1}, 0.35f * (1 - t / 0.12f));
            out = Over(WithAlpha(body, Cover(band)), out);
            c.at(x, y) = out;
        }
    }
}

const WordStyle kGoldWord{Rgb(255, 240, 120), Rgb(255, 150, 30), Rgb(60, 24, 70), 7, 6};

std::shared_ptr<engine::Sprite> Finish(const std::string& name, Canvas& c) {
    auto texture = std::make_shared<engine::Texture2D>(c.w, c.h);
    texture->SetFilterMode(engine::FilterMode::Bilinear);
    // Textures count rows from the bottom.
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) texture->SetPixel(x, c.h - 1 - y, c.at(x, y));
    texture->Apply();
    texture->SetName(name);
    auto sprite =
        engine::Sprite::Create(texture, engine::Rect{0, 0, float(c.w), float(c.h)}, {0.5f, 0.5f}, 100.0f);
    if (sprite) sprite->SetName(name);
    return sprite;
}

std::shared_ptr<engine::Sprite> BandWord(const std::string& name, const std::string& word, Color light,
                                         Color dark) {
    Canvas c(680, 190);
    PaintRibbon(c, 98, 52, light, dark);
    PaintWord(c, word, 96, c.w / 2.0f, 92, c.w * 0.84f, kGoldWord);
    return Finish(name, c);
}

std::shared_ptr<engine::Sprite> ComboBadge(const std::string& name, int shown) {
    Canvas c(280, 200);
    // The count above a small teal "COMBO" ribbon.
    for (int y = 0; y < c.h; ++y) {
        for (int x = 0; x < c.w; ++x) {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const float band = RoundBox(fx, fy, c.w / 2.0f, 158, 100, 24, 24);
            Color out = Over({0, 0, 0, 0.3f * Cover(band - 2, 5)}, c.at(x, y));
            const float t = (fy - 134) / 48.0f;
            Color body = Lerp(Rgb(40, 220, 200), Rgb(8, 140, 128), t);
            out = Over(WithAlpha(body, Cover(band)), out);
            c.at(x, y) = out;
        }
    }
    PaintWord(c, "COMBO", 30, c.w / 2.0f, 156, 190,
              {Rgb(255, 255, 255), Rgb(225, 245, 242), Rgb(6, 90, 84), 3, 2});
    PaintWord(c, std::to_string(shown), 110, c.w / 2.0f, 70, c.w - 20.0f, kGoldWord);
    return Finish(name, c);
}

std::shared_ptr<engine::Sprite> SparkArt(const std::string& name) {
    Canvas c(64, 64);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const float dx = std::fabs(x + 0.5f - 32) / 32, dy = std::fabs(y + 0.5f - 32) / 32;
            // Four thin rays and a bright core.
            const float ray =
                std::max(Clamp01(1 - dx) * Clamp01(1 - dy * 9), Clamp01(1 - dy) * Clamp01(1 - dx * 9));
            const float core = Clamp01(1 - std::sqrt(dx * dx + dy * dy) * 3.2f);
            c.at(x, y) = {1, 1, 1, Clamp01(ray * ray + core)};
        }
    return Finish(name, c);
}

std::shared_ptr<engine::Sprite> GlowArt(const std::string& name) {
    Canvas c(32, 32);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            const float dx = (x + 0.5f - 16) / 16, dy = (y + 0.5f - 16) / 16;
            const float r = Clamp01(1 - std::sqrt(dx * dx + dy * dy));
            c.at(x, y) = {1, 1, 1, r * r};
        }
    return Finish(name, c);
}

using Painter = std::function<std::shared_ptr<engine::Sprite>(const std::string&)>;

const std::vector<std::pair<std::string, Painter>>& Entries() {
    static const auto* entries = [] {
        auto* list = new std::vector<std::pair<std::string, Painter>>{
            {EffectSprites::Marvelous,
             [](const std::string& n) {
                 return BandWord(n, "MARVELOUS", Rgb(196, 82, 230), Rgb(104, 36, 150));
             }},
            {EffectSprites::Super,
             [](const std::string& n) { return BandWord(n, "SUPER", Rgb(40, 214, 196), Rgb(6, 112, 120)); }},
            {EffectSprites::Incredible,
             [](const std::string& n) {
                 return BandWord(n, "INCREDIBLE", Rgb(240, 96, 110), Rgb(150, 30, 60));
             }},
            {EffectSprites::Spark, SparkArt},
            {EffectSprites::Glow, GlowArt},
        };
        for (int shown = EffectSprites::kFirstCombo; shown <= EffectSprites::kLastCombo; ++shown)
            list->push_back({std::to_string(shown) + "c",
                             [shown](const std::string& n) { return ComboBadge(n, shown); }});
        return list;
    }();
    return *entries;
}

std::map<std::string, std::shared_ptr<engine::Sprite>>& Drawn() {
    static auto* drawn = new std::map<std::string, std::shared_ptr<engine::Sprite>>();
    return *drawn;
}

}  // namespace

std::vector<std::string> EffectSprites::Names() {
    std::vector<std::string> names;
    for (const auto& e : Entries()) names.push_back(e.first);
    return names;
}

std::shared_ptr<engine::Sprite> EffectSprites::Get(const std::string& name) {
    if (auto it = Drawn().find(name); it != Drawn().end()) return it->second;
    for (const auto& [entryName, paint] : Entries()) {
        if (entryName != name) continue;
        auto sprite = paint(entryName);
        Drawn()[name] = sprite;
        return sprite;
    }
    return nullptr;
}

std::shared_ptr<engine::Sprite> EffectSprites::PaintWordArt(const std::string& name, const std::string& word,
                                                            int width, int height, int pixelSize,
                                                            const WordStyle& style) {
    if (width <= 0 || height <= 0) return nullptr;
    Canvas c(width, height);
    PaintWord(c, word, pixelSize, width / 2.0f, height / 2.0f, width * 0.96f,
              {style.top, style.bottom, style.outline, style.outlineWidth, style.shadowDrop});
    return Finish(name, c);
}

void EffectSprites::Register() {
    for (const auto& e : Entries())
        engine::SpriteLibrary::RegisterLazy(e.first, [name = std::string(e.first)] { return Get(name); });
}

}  // namespace Screens
