#pragma once
// Art drawn in code: signed-distance shapes (negative inside), antialiased coverage,
// straight-alpha compositing, words' coverage and distance maps, and a sprite painted pixel
// by pixel from a function. Every module that draws its sprites instead of shipping images
// uses these, so the edges and blends look the same everywhere.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Sprite.h"
#include "engine/render/Vector4.h"

namespace engine {
class FontFace;
}

namespace engine::art {

constexpr float kPi = 3.14159265f;

// A point in pixels from the texture's centre, y up.
struct V2 {
    float x, y;
};

inline V2 operator-(V2 a, V2 b) {
    return {a.x - b.x, a.y - b.y};
}

inline float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

inline float Smooth(float e0, float e1, float x) {
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

inline float Length(V2 p) {
    return std::sqrt(p.x * p.x + p.y * p.y);
}

// A fixed turn, its cosine and sine taken once: art that turns a shape by the same angle at
// every pixel makes one.
struct Turn {
    float c = 1, s = 0;
    Turn() = default;
    explicit Turn(float degrees) {
        float a = degrees * kPi / 180.0f;
        c = std::cos(a);
        s = std::sin(a);
    }
    V2 operator()(V2 p) const { return {p.x * c - p.y * s, p.x * s + p.y * c}; }
};

inline V2 Rotate(V2 p, float degrees) {
    return Turn(degrees)(p);
}

// --- Signed distances -----------------------------------------------------------------------

inline float Circle(V2 p, V2 centre, float r) {
    return Length(p - centre) - r;
}

// A box of half size `half` round the origin, corners rounded by `round`.
inline float RoundBox(V2 p, V2 half, float round) {
    V2 q{std::fabs(p.x) - half.x + round, std::fabs(p.y) - half.y + round};
    V2 outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return Length(outside) + std::min(std::max(q.x, q.y), 0.0f) - round;
}

inline float RoundBox(V2 p, V2 centre, V2 half, float round) {
    return RoundBox(p - centre, half, round);
}

// Distance to the segment a-b, less `halfWidth` (a capsule).
inline float Segment(V2 p, V2 a, V2 b, float halfWidth = 0) {
    V2 pa = p - a, ba = b - a;
    float h = Clamp01((pa.x * ba.x + pa.y * ba.y) / std::max(ba.x * ba.x + ba.y * ba.y, 1e-6f));
    return Length({pa.x - ba.x * h, pa.y - ba.y * h}) - halfWidth;
}

inline float Ring(V2 p, V2 centre, float r, float halfWidth) {
    return std::fabs(Length(p - centre) - r) - halfWidth;
}

// A convex polygon given counter-clockwise.
float Polygon(V2 p, const std::vector<V2>& v);
// A five-pointed star, a point up.
float Star(V2 p, V2 centre, float outer, float inner);
// An arc of a ring from `from` to `to` degrees (counter-clockwise from +x), round ends.
float Arc(V2 p, V2 centre, float r, float halfWidth, float from, float to);
// A pointy-top hexagon of apothem `a` (vertical sides at x = ±a), corners rounded by `round`.
float Hexagon(V2 p, float a, float round);

// --- Colour -----------------------------------------------------------------------------------

// Coverage of a shape at signed distance d with an edge `soft` pixels wide.
inline float Cover(float d, float soft) {
    return Clamp01(0.5f - d / soft);
}

// `top` over `bottom`, straight alpha.
inline Color Over(Color top, Color bottom) {
    float a = top.a + bottom.a * (1 - top.a);
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](float t, float b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
    return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

inline Color Rgb(int r, int g, int b, float a = 1) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
}

inline Color WithAlpha(Color c, float a) {
    return {c.r, c.g, c.b, c.a * a};
}

// Lighter above 1, darker below; alpha kept.
inline Color Shade(Color c, float f) {
    return {Clamp01(c.r * f), Clamp01(c.g * f), Clamp01(c.b * f), c.a};
}

inline Color Lerp(Color a, Color b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// One pixel built up in layers: shapes filled over what lies below.
struct Layer {
    Color c{0, 0, 0, 0};
    Layer& Fill(float d, Color color, float soft = 1.3f) {
        c = Over(WithAlpha(color, Cover(d, soft)), c);
        return *this;
    }
    // A blurred drop shadow of a shape.
    Layer& ShadowOf(float d, float blur, float alpha) {
        float t = Clamp01(0.5f - d / blur);
        c = Over({0, 0, 0, alpha * t * t}, c);
        return *this;
    }
};

// --- Words ----------------------------------------------------------------------------------

// How much of each pixel a picture covers, 0..1, in rows from the top (a line of text).
struct CoverageMask {
    int w = 0, h = 0;
    std::vector<float> a;  // w * h values
    // 0 outside the mask.
    float at(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        return a[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
    }
};

// One line of UTF-8 text in the face's own font, blended as SDL_ttf draws it; empty for an
// empty text or a line that cannot be drawn.
CoverageMask TextMask(FontFace& face, const std::string& text);

// Distance in pixels from each pixel to the covered ones (0 where the coverage is at least
// a half), by a two-pass chamfer, with a sub-pixel edge taken from the coverage; a million
// and more where nothing is covered.
std::vector<float> DistanceOutside(const CoverageMask& mask);

// --- Sprites ----------------------------------------------------------------------------------

// Colour of the pixel whose centre is at `p`, for a texture `w` x `h` pixels.
using Painter = std::function<Color(V2 p, float w, float h)>;

// A bilinear texture of the painter's pixels, named `name`, as a sprite of the whole
// texture; null for an empty size or no painter, and (with the engine's error) when the
// sprite cannot be made.
std::shared_ptr<Sprite> PaintSprite(const std::string& name, int w, int h, const Painter& paint,
                                    Vector2 pivot = {0.5f, 0.5f}, Vector4 border = {});

// One drawn sprite: its name, size in pixels, painter, nine-slice border and pivot.
struct SpriteRecipe {
    std::string name;
    int w = 0, h = 0;
    Painter paint{};
    Vector4 border{};
    Vector2 pivot{0.5f, 0.5f};
    // Art that needs work before its first pixel (a word's mask): made when the sprite is
    // first drawn, the painter it returns is used instead of `paint`.
    std::function<Painter()> prepare{};
};

// The recipe's sprite with its pixels painted when first needed (drawn or read), not now;
// null for an empty size or no painter.
std::shared_ptr<Sprite> LazySprite(const SpriteRecipe& recipe);

// A module's drawn sprites: each made the first time it is asked for and kept, its pixels
// painted the first time they are drawn or read.
class SpriteSet {
  public:
    explicit SpriteSet(std::vector<SpriteRecipe> recipes) : recipes_(std::move(recipes)) {}
    std::vector<std::string> Names() const;
    // Null for a name the set does not draw.
    std::shared_ptr<Sprite> Get(const std::string& name);
    // Puts every sprite in the engine's sprite library, again after a test cleared it.
    void Register();

  private:
    std::vector<SpriteRecipe> recipes_;
    std::map<std::string, std::shared_ptr<Sprite>> drawn_;
};

}  // namespace engine::art
