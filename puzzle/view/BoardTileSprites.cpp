/*
 * Draws the board cell's sprites from formulas instead of image files. Each painter takes a point
 * measured from the sprite's centre, with y upwards, and returns that point's colour and opacity.
 * Most of them build a distance that is negative inside the shape, turn it into soft-edged
 * coverage and shade by depth from the edge. Set() ties names to sizes and painters, and the
 * public functions at the end only forward to that one shared table.
 */
#include "puzzle/view/BoardTileSprites.h"

#include <algorithm>
#include <cmath>

#include "engine/render/DrawnArt.h"

namespace Puzzle::View {

namespace {

using engine::Color;

using namespace engine::art;

// Wraps any h into 0..1 first, so negative angles are fine. For h = 0 the raw channels are 1, 0,
// 0, which soften to 1, 0.25, 0.25.
Color Hue(float h) {
    h = h - std::floor(h);
    float r = Clamp01(std::fabs(h * 6 - 3) - 1);
    float g = Clamp01(2 - std::fabs(h * 6 - 2));
    float b = Clamp01(2 - std::fabs(h * 6 - 4));
    // Softened towards white: a pastel ring reads better on the white seven.
    auto soft = [](float c) { return 0.25f + 0.75f * c; };
    return {soft(r), soft(g), soft(b), 1};
}

// The hexagon textures: 240 wide, as tall as a pointy-top hexagon of that width.
constexpr int kHexW = 240;
// 240 * 2 / sqrt(3) is about 277.1. Change it together with kHexW, or the hexagon no longer fits
// its texture.
constexpr int kHexH = 277;
// Centre to flat side, 118 here; the two units left over give the soft edge room inside the
// texture.
constexpr float kApothem = kHexW / 2.0f - 2.0f;
constexpr float kRound = 14.0f;

Color HexTile(V2 p, float, float h) {
    float d = Hexagon(p, kApothem, kRound);
    float cover = Cover(d, 1.6f);
    if (cover <= 0) return {1, 1, 1, 0};
    // Lit from above: lighter at the top, a darker rim all round, a thin highlight inside
    // the upper edge.
    float t = Clamp01(p.y / h + 0.5f);
    float fill = 0.88f + 0.12f * t;
    float inside = -d;
    float rim = Smooth(0.0f, 9.0f, inside);
    float value = fill * (0.78f + 0.22f * rim);
    // Peaks 9 units inside the edge and is gone by 13. The last factor is 0 in the lower half and
    // full from a quarter of the height above the centre.
    float highlight =
        (1 - Smooth(9.0f, 13.0f, inside)) * Smooth(6.0f, 9.0f, inside) * Clamp01(p.y / (h * 0.25f));
    value = std::min(1.0f, value + 0.10f * highlight);
    return {value, value, value, cover};
}

Color HexSlot(V2 p, float, float h) {
    float d = Hexagon(p, kApothem, kRound);
    float cover = Cover(d, 1.6f);
    if (cover <= 0) return {1, 1, 1, 0};
    // An inset well: shaded under its upper edge, a faint lip at the bottom.
    float inside = -d;
    float t = Clamp01(p.y / h + 0.5f);
    float depth = 1 - Smooth(0.0f, 16.0f, inside) * 1.0f;
    // On the edge depth is 1, so the very top gets 1 - 0.22 = 0.78; from 16 units inwards depth is
    // 0 and the slot is plain white.
    float value = 1.0f - 0.22f * depth * t + 0.10f * depth * (1 - t);
    value = std::clamp(value, 0.0f, 1.0f);
    return {value, value, value, cover};
}

Color HexShadow(V2 p, float, float) {
    float d = Hexagon(p, kApothem - 4.0f, kRound);
    float cover = Cover(d, 1.6f);
    if (cover <= 0) return {1, 1, 1, 0};
    float inside = -d;
    // 1 in the outer 6 units, 0 from 8 units in, so the border is brighter and more opaque than
    // the middle.
    float rim = 1 - Smooth(6.0f, 8.0f, inside);
    float alpha = 0.70f + 0.30f * rim;
    float value = 0.82f + 0.18f * rim;
    return {value, value, value, cover * alpha};
}

Color SevenRing(V2 p, float, float) {
    float d = Hexagon(p, kApothem, kRound);
    // A band inside the edge whose colour turns with the angle.
    float band = std::max(-d - 24.0f, 9.0f - -d);
    float cover = Cover(band, 1.6f);
    if (cover <= 0) return {1, 1, 1, 0};
    // Runs from -0.25 to 0.75 with red at the bottom. Both ends wrap to the same hue, so no seam
    // shows on the left, where atan2 jumps.
    float angle = std::atan2(p.y, p.x) / 6.2831853f + 0.25f;
    Color c = Hue(angle);
    c.a = cover;
    return c;
}

Color PadBar(V2 p, float w, float h) {
    // The corner radius equals the half height, 12 for the 96 by 28 pad, which rounds the ends
    // fully.
    float d = RoundBox(p, {w / 2.0f - 2, h / 2.0f - 2}, h / 2.0f - 2);
    float cover = Cover(d, 1.4f);
    float value = 0.9f + 0.1f * Clamp01(p.y / h + 0.5f);
    return {value, value, value, cover};
}

Color AimRing(V2 p, float w, float) {
    float r = Length(p);
    float radius = w * 0.36f;
    float ring = std::fabs(r - radius) - 7.0f;
    float ticks = 1e9f;
    for (V2 dir : {V2{1, 0}, V2{-1, 0}, V2{0, 1}, V2{0, -1}}) {
        V2 a{dir.x * w * 0.24f, dir.y * w * 0.24f}, b{dir.x * w * 0.47f, dir.y * w * 0.47f};
        ticks = std::min(ticks, Segment(p, a, b) - 6.0f);
    }
    float dot = r - 9.0f;
    // The smallest distance joins ring, ticks and dot into one shape, so the outline, 3 units
    // wider, runs round the whole and not round each part.
    float core = std::min({ring, ticks, dot});
    Color outline{0.22f, 0.04f, 0.05f, Cover(core - 3.0f, 1.6f) * 0.85f};
    Color red{0.98f, 0.26f, 0.24f, Cover(core, 1.4f)};
    return Over(red, outline);
}

// Painted back to front: fuse, spark, cap, body. The order matters, because the body has to hide
// the inner part of the cap.
Color BombDisc(V2 p, float w, float h) {
    // Body a little down and left, so the fuse and spark fit at the upper right.
    V2 centre{-w * 0.06f, -h * 0.07f};
    const float body = w * 0.34f;
    V2 q{p.x - centre.x, p.y - centre.y};
    float r = Length(q);
    Color out{0, 0, 0, 0};

    // Fuse: a bent line from the cap to the spark.
    const float k = 0.70710678f;
    V2 cap{centre.x + body * k, centre.y + body * k};
    V2 ctrl{cap.x + w * 0.14f, cap.y + w * 0.02f}, end{cap.x + w * 0.12f, cap.y + w * 0.17f};
    float fuse = 1e9f;
    V2 prev = cap;
    // Sixteen straight pieces approximate the quadratic curve from cap through ctrl to end; the
    // nearest piece gives the distance.
    for (int i = 1; i <= 16; ++i) {
        float t = i / 16.0f, u = 1 - t;
        V2 pt{u * u * cap.x + 2 * u * t * ctrl.x + t * t * end.x,
              u * u * cap.y + 2 * u * t * ctrl.y + t * t * end.y};
        fuse = std::min(fuse, Segment(p, prev, pt));
        prev = pt;
    }
    out = Over({0.80f, 0.64f, 0.42f, Cover(fuse - 3.5f, 1.4f)}, out);

    // Spark: a glow with a four-pointed star.
    V2 s{p.x - end.x, p.y - end.y};
    float sr = Length(s);
    float glow = std::exp(-(sr * sr) / (2 * 9.0f * 9.0f));
    out = Over({1.0f, 0.62f, 0.15f, glow * 0.9f}, out);
    // Two thin diamonds, one upright and one flat, joined by the minimum. At w = 200 each arm
    // reaches 18 units from the spark's centre.
    float star =
        std::min(std::fabs(s.x) * 4 + std::fabs(s.y), std::fabs(s.y) * 4 + std::fabs(s.x)) - w * 0.09f;
    out = Over({1.0f, 0.93f, 0.55f, Cover(star, 1.6f)}, out);

    // Cap on the body where the fuse starts.
    V2 c{p.x - cap.x, p.y - cap.y};
    // Turns the point by 45 degrees, so the box's first axis points outwards from the body through
    // the cap.
    V2 rc{(c.x + c.y) * k, (c.y - c.x) * k};
    float capBox = RoundBox(rc, {w * 0.06f, w * 0.07f}, 4.0f);
    out = Over({0.36f, 0.38f, 0.45f, Cover(capBox, 1.4f)}, out);

    // Body: dark, with a soft highlight at the upper left and a lighter rim.
    float bodyCover = Cover(r - body, 1.6f);
    if (bodyCover > 0) {
        V2 hl{q.x + body * 0.38f, q.y - body * 0.40f};
        float spot = std::exp(-(hl.x * hl.x + hl.y * hl.y) / (2 * (body * 0.28f) * (body * 0.28f)));
        float rim = 1 - Smooth(0.0f, 6.0f, body - r);
        float v = 0.15f + 0.22f * spot + 0.10f * rim;
        Color bodyColor{v, v * 1.04f, v * 1.18f, bodyCover};
        // The light face the countdown is written on.
        float face = Cover(r - body * 0.66f, 1.4f);
        // Flat 0.97 in the upper half, darkening slightly below the centre.
        float fv = 0.97f - 0.07f * Clamp01(-q.y / body);
        bodyColor = Over({fv, fv * 0.98f, fv * 0.93f, face}, bodyColor);
        out = Over(bodyColor, out);
    }
    return out;
}

Color WarningRing(V2 p, float w, float) {
    float r = Length(p);
    float radius = w * 0.43f;
    float d = std::fabs(r - radius);
    float core = Cover(d - 5.0f, 1.6f);
    float glow = std::exp(-(d * d) / (2 * 7.0f * 7.0f));
    // Taking the larger value instead of the sum keeps the core's opacity within 1 while the glow
    // fades out on both sides of the ring.
    Color c{1.0f, 0.30f, 0.18f, std::max(core, glow * 0.45f)};
    float white = Cover(d - 1.5f, 1.4f) * 0.6f;
    return Over({1.0f, 0.85f, 0.75f, white}, c);
}

Color MarkerDot(V2 p, float w, float) {
    float r = Length(p);
    float radius = w / 2.0f - 3.0f;
    float cover = Cover(r - radius, 1.4f);
    // Full inside and zero at the border, so it is the outer 4 units that drop to 0.86.
    float rim = Cover(r - (radius - 4.0f), 1.4f);
    float v = 0.86f + 0.14f * rim;
    Color shadow{0, 0, 0, Cover(r - radius - 2.0f, 2.5f) * 0.35f};
    return Over({v, v, v, cover}, shadow);
}

Color SoftGlow(V2 p, float w, float) {
    float t = Clamp01(1 - Length(p) / (w / 2.0f));
    // Smooth falloff without a visible edge: 1 at the centre, 0.5 halfway out, 0 at the radius and
    // beyond.
    return {1, 1, 1, t * t * (3 - 2 * t)};
}

// Built on the first call and never deleted, so it stays usable while other statics are destroyed
// at exit. The hexagon painters take their outline from kApothem, and many widths elsewhere are
// fixed units, so a new size in a row does not simply scale the drawing.
SpriteSet& Set() {
    static auto* set = new SpriteSet({
        {BoardTileSprites::Hex, kHexW, kHexH, HexTile},
        {BoardTileSprites::Slot, kHexW, kHexH, HexSlot},
        {BoardTileSprites::Shadow, kHexW, kHexH, HexShadow},
        {BoardTileSprites::SevenRing, kHexW, kHexH, SevenRing},
        {BoardTileSprites::Pad, 96, 28, PadBar},
        {BoardTileSprites::Aim, 240, 240, AimRing},
        {BoardTileSprites::Bomb, 200, 200, BombDisc},
        {BoardTileSprites::Warning, 256, 256, WarningRing},
        {BoardTileSprites::Dot, 64, 64, MarkerDot},
        {BoardTileSprites::Glow, 128, 128, SoftGlow},
    });
    return *set;
}

}  // namespace

std::shared_ptr<engine::Sprite> BoardTileSprites::Get(const std::string& name) {
    return Set().Get(name);
}

std::vector<std::string> BoardTileSprites::Names() {
    return Set().Names();
}

void BoardTileSprites::Register() {
    Set().Register();
}

}  // namespace Puzzle::View
