#include "engine/render/DrawnArt.h"

#include "engine/render/SpriteLibrary.h"
#include "engine/render/Texture2D.h"

namespace engine::art {

namespace {

float PolygonOf(V2 p, const V2* v, std::size_t n) {
    float d = -1e9f;
    for (std::size_t i = 0; i < n; ++i) {
        V2 a = v[i], b = v[(i + 1) % n];
        V2 e = b - a;
        float len = std::max(Length(e), 1e-6f);
        // Outward normal of a counter-clockwise edge.
        float nd = ((p.x - a.x) * e.y - (p.y - a.y) * e.x) / len;
        d = std::max(d, nd);
    }
    return d;
}

}  // namespace

float Polygon(V2 p, const std::vector<V2>& v) {
    return PolygonOf(p, v.data(), v.size());
}

// The union of the five tip kites.
float Star(V2 p, V2 centre, float outer, float inner) {
    // Called for every pixel of a sprite: no allocation here.
    V2 q = p - centre;
    float best = 1e9f;
    for (int i = 0; i < 5; ++i) {
        float a0 = kPi / 2 + i * 2 * kPi / 5;
        float a1 = a0 + kPi / 5, am = a0 - kPi / 5;
        const V2 o{0, 0}, left{inner * std::cos(am), inner * std::sin(am)},
            tip{outer * std::cos(a0), outer * std::sin(a0)},
            right{inner * std::cos(a1), inner * std::sin(a1)};
        const V2 k1[3] = {o, left, tip};
        const V2 k2[3] = {o, tip, right};
        best = std::min({best, PolygonOf(q, k1, 3), PolygonOf(q, k2, 3)});
    }
    return best;
}

float Arc(V2 p, V2 centre, float r, float halfWidth, float from, float to) {
    V2 q = p - centre;
    float a = std::atan2(q.y, q.x) * 180.0f / kPi;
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
    float r = a - round;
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

std::shared_ptr<Sprite> PaintSprite(const std::string& name, int w, int h, const Painter& paint,
                                    Vector2 pivot, Vector4 border) {
    if (w <= 0 || h <= 0 || !paint) return nullptr;
    auto texture = std::make_shared<Texture2D>(w, h);
    texture->SetFilterMode(FilterMode::Bilinear);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            texture->SetPixel(x, y, paint({x + 0.5f - w / 2.0f, y + 0.5f - h / 2.0f}, float(w), float(h)));
    texture->Apply();
    texture->SetName(name);
    auto sprite = Sprite::Create(texture, Rect{0, 0, float(w), float(h)}, pivot, 100.0f, border);
    if (sprite) sprite->SetName(name);
    return sprite;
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
        auto sprite = PaintSprite(r.name, r.w, r.h, r.prepare ? r.prepare() : r.paint, r.pivot, r.border);
        drawn_[name] = sprite;
        return sprite;
    }
    return nullptr;
}

void SpriteSet::Register() {
    for (const SpriteRecipe& r : recipes_)
        SpriteLibrary::RegisterLazy(r.name, [this, name = r.name] { return Get(name); });
}

}  // namespace engine::art
