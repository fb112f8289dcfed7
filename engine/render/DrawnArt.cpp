/*
 * Computes signed distances for shapes and distance maps for masks, and turns painter functions
 * into sprites. A painter is called once per pixel with the pixel's centre, and its colour is
 * stored as a Color32. PaintSprite runs the painter at once, while LazySprite hands the texture a
 * callback that runs it later. SpriteSet puts lazy sprites behind names and keeps each one it
 * makes, so the library and direct callers share the same object. Star keeps its edges per thread
 * between calls.
 */
#include "engine/render/DrawnArt.h"

#include "engine/render/SpriteLibrary.h"
#include "engine/render/Texture2D.h"

namespace engine::art {

namespace {

// One edge of a convex polygon, measured once: a shape drawn per pixel keeps its edges.
struct Edge {
    V2 a, e;
    float len;
};

// The floor on the length keeps the division in EdgesDistance finite when two vertices coincide.
Edge EdgeOf(V2 a, V2 b) {
    V2 e = b - a;
    return {a, e, std::max(Length(e), 1e-6f)};
}

// The largest distance to an edge line decides, so a point is inside only when it is behind every
// edge. For the edge (0,0) to (10,0) and the point (5,3), nd is (5 * 0 - 3 * 10) / 10 = -3, which
// is inside. Beyond a corner the result is smaller than the true distance: 3 and 4 pixels past two
// square sides gives 4, not 5.
float EdgesDistance(V2 p, const Edge* edges, std::size_t n) {
    float d = -1e9f;
    for (std::size_t i = 0; i < n; ++i) {
        const Edge& g = edges[i];
        // Outward normal of a counter-clockwise edge.
        float nd = ((p.x - g.a.x) * g.e.y - (p.y - g.a.y) * g.e.x) / g.len;
        d = std::max(d, nd);
    }
    return d;
}

float PolygonOf(V2 p, const V2* v, std::size_t n) {
    float d = -1e9f;
    for (std::size_t i = 0; i < n; ++i) {
        Edge g = EdgeOf(v[i], v[(i + 1) % n]);
        d = std::max(d, EdgesDistance(p, &g, 1));
    }
    return d;
}

// The star's ten kites (two per point) for one size, kept while the size repeats: a sprite
// asks for the same star at every pixel.
struct StarKites {
    float outer = -1, inner = -1;
    Edge edges[10][3];
};

const StarKites& KitesOf(float outer, float inner) {
    // The angles' sines and cosines, the same for every star.
    struct Angles {
        float c0[5], s0[5], c1[5], s1[5], cm[5], sm[5];
    };
    static const Angles angles = [] {
        Angles t{};
        for (int i = 0; i < 5; ++i) {
            float a0 = kPi / 2 + i * 2 * kPi / 5;
            float a1 = a0 + kPi / 5, am = a0 - kPi / 5;
            t.c0[i] = std::cos(a0);
            t.s0[i] = std::sin(a0);
            t.c1[i] = std::cos(a1);
            t.s1[i] = std::sin(a1);
            t.cm[i] = std::cos(am);
            t.sm[i] = std::sin(am);
        }
        return t;
    }();
    // One star is remembered per thread, so threads do not overwrite each other's edges. The
    // starting sizes of -1 match no real star, which forces the first build. The returned
    // reference shows the new star once this thread asks for another size, and alternating between
    // two sizes rebuilds the edges each time.
    thread_local StarKites kites;
    if (kites.outer == outer && kites.inner == inner) return kites;
    for (int i = 0; i < 5; ++i) {
        // The first tip is at 90 degrees, with its neighbouring inner corners at 54 and 126. Both
        // triangles list their corners counter-clockwise, as the outward normals in EdgesDistance
        // require.
        const V2 o{0, 0}, left{inner * angles.cm[i], inner * angles.sm[i]},
            tip{outer * angles.c0[i], outer * angles.s0[i]}, right{inner * angles.c1[i], inner * angles.s1[i]};
        const V2 k1[3] = {o, left, tip};
        const V2 k2[3] = {o, tip, right};
        for (int j = 0; j < 3; ++j) {
            kites.edges[2 * i][j] = EdgeOf(k1[j], k1[(j + 1) % 3]);
            kites.edges[2 * i + 1][j] = EdgeOf(k2[j], k2[(j + 1) % 3]);
        }
    }
    kites.outer = outer;
    kites.inner = inner;
    return kites;
}

}  // namespace

float Polygon(V2 p, const std::vector<V2>& v) {
    return PolygonOf(p, v.data(), v.size());
}

// The union of the five tip kites.
float Star(V2 p, V2 centre, float outer, float inner) {
    // Called for every pixel of a sprite: no allocation here.
    V2 q = p - centre;
    const StarKites& kites = KitesOf(outer, inner);
    float best = 1e9f;
    for (const auto& kite : kites.edges) best = std::min(best, EdgesDistance(q, kite, 3));
    return best;
}

float Arc(V2 p, V2 centre, float r, float halfWidth, float from, float to) {
    V2 q = p - centre;
    float a = std::atan2(q.y, q.x) * 180.0f / kPi;
    // Angles are measured counter-clockwise from the start and wrapped into 0 to 360, so an arc
    // may cross zero. From 300 to 60 the sweep is 480 mod 360 = 120, and a point at -10 degrees
    // lies 410 mod 360 = 50 along it, so it is inside. The sweep must stay below 360, because a
    // full turn wraps to 0; Ring draws the whole circle.
    auto inside = [&](float deg) {
        float t = std::fmod(deg - from + 720.0f, 360.0f);
        return t <= std::fmod(to - from + 720.0f, 360.0f);
    };
    if (inside(a)) return std::fabs(Length(q) - r) - halfWidth;
    auto end = [&](float deg) {
        float rad = deg * kPi / 180.0f;
        return Length(q - V2{r * std::cos(rad), r * std::sin(rad)}) - halfWidth;
    };
    return std::min(end(from), end(to));
}

float Hexagon(V2 p, float a, float round) {
    // Rotated a quarter turn, the flat-top form with its edges at y = ±r.
    float px = std::fabs(p.y), py = std::fabs(p.x);
    const float kx = -0.866025404f, ky = 0.5f, kz = 0.577350269f;
    // The hexagon is shrunk by the rounding and grown back at the end, so its flat sides stay at
    // the apothem. With a = 10 and round = 2, the point (10, 0) lies 2 outside the inner side at
    // 8, and 2 - 2 = 0 puts it on the outline.
    float r = a - round;
    // Only points beyond the mirror line give a negative dot and are reflected, so a single edge
    // remains to be measured.
    float dot = std::min(kx * px + ky * py, 0.0f);
    px -= 2.0f * dot * kx;
    py -= 2.0f * dot * ky;
    float cx = std::clamp(px, -kz * r, kz * r);
    V2 q{px - cx, py - r};
    float d = Length(q) * (q.y < 0 ? -1.0f : 1.0f);
    return d - round;
}

std::vector<float> DistanceOutside(const CoverageMask& m) {
    const float inf = 1e6f;
    if (m.w <= 0 || m.h <= 0 || m.a.size() != static_cast<std::size_t>(m.w) * static_cast<std::size_t>(m.h))
        return std::vector<float>(m.a.size(), inf);
    std::vector<float> d(m.a.size());
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = m.a[i] >= 0.5f ? 0 : inf;
    auto at = [&](int x, int y) -> float& {
        return d[static_cast<std::size_t>(y) * static_cast<std::size_t>(m.w) + static_cast<std::size_t>(x)];
    };
    const float a = 1.0f, b = 1.4142f;
    // This pass reads only neighbours it has already visited, above and to the left, and the next
    // one mirrors it, so distances spread in all directions without a queue.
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

namespace {

void Fill(std::span<Color32> pixels, int w, int h, const Painter& paint) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
                Color32::FromColor(paint({x + 0.5f - w / 2.0f, y + 0.5f - h / 2.0f}, float(w), float(h)));
}

std::shared_ptr<Sprite> SpriteOf(const std::string& name, std::shared_ptr<Texture2D> texture, Vector2 pivot,
                                 Vector4 border) {
    texture->SetFilterMode(FilterMode::Bilinear);
    texture->Apply();
    texture->SetName(name);
    // The size is read before the texture pointer is moved into the sprite, after which it is
    // empty.
    const float w = float(texture->width()), h = float(texture->height());
    auto sprite = Sprite::Create(std::move(texture), Rect{0, 0, w, h}, pivot, 100.0f, border);
    if (sprite) sprite->SetName(name);
    return sprite;
}

}  // namespace

std::shared_ptr<Sprite> PaintSprite(const std::string& name, int w, int h, const Painter& paint,
                                    Vector2 pivot, Vector4 border) {
    if (w <= 0 || h <= 0 || !paint) return nullptr;
    auto texture = std::make_shared<Texture2D>(w, h);
    Fill({texture->data(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h)}, w, h, paint);
    return SpriteOf(name, std::move(texture), pivot, border);
}

std::shared_ptr<Sprite> LazySprite(const SpriteRecipe& recipe) {
    if (recipe.w <= 0 || recipe.h <= 0 || (!recipe.paint && !recipe.prepare)) return nullptr;
    auto texture = std::make_shared<Texture2D>(recipe.w, recipe.h);
    // The prepared art (a word's mask) is made again with the pixels rather than kept.
    texture->SetPixelSource([paint = recipe.paint, prepare = recipe.prepare](std::span<Color32> pixels, int w,
                                                                             int h) {
        // A prepare function takes precedence over paint. If it returns an empty painter, the
        // pixels are left as they were passed in.
        const Painter painter = prepare ? prepare() : paint;
        if (painter) Fill(pixels, w, h, painter);
    });
    return SpriteOf(recipe.name, std::move(texture), recipe.pivot, recipe.border);
}

std::vector<std::string> SpriteSet::Names() const {
    std::vector<std::string> names;
    for (const SpriteRecipe& r : recipes_) names.push_back(r.name);
    return names;
}

std::shared_ptr<Sprite> SpriteSet::Get(const std::string& name) {
    if (auto it = drawn_.find(name); it != drawn_.end()) return it->second;
    for (const SpriteRecipe& r : recipes_) {
        if (r.name != name) continue;
        auto sprite = LazySprite(r);
        // A null result is kept too, so a recipe that cannot be made is not tried again. When
        // names repeat, the first recipe wins.
        drawn_[name] = sprite;
        return sprite;
    }
    return nullptr;
}

void SpriteSet::Register() {
    // The callback holds a plain pointer to this set, so the set must stay alive and in place for
    // as long as the library may call it.
    for (const SpriteRecipe& r : recipes_)
        SpriteLibrary::RegisterLazy(r.name, [this, name = r.name] { return Get(name); });
}

}  // namespace engine::art
