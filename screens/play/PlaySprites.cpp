/*
 * Paints the play page's icons and tiles from distance shapes and serves them by name. Each
 * painter is given a point, measured from the middle of the tile with y upwards, and returns the
 * colour there. Distances are negative inside a shape, so min joins shapes, max intersects them,
 * and max with a negated distance cuts one out of another. Set() ties names, sizes and painters
 * together in one shared table, and the public methods all go through it.
 */
#include "screens/play/PlaySprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/render/DrawnArt.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/render/Texture2D.h"
#include "engine/render/Vector4.h"

namespace Screens {

namespace {

using engine::Color;

using namespace engine::art;
using Paint = engine::art::Layer;

// A pointy-top hexagon of circumradius r.
float PointyHexagon(V2 p, V2 centre, float r) {
    // The corners start at 90 degrees and go on in steps of 60, so the first lies straight above
    // the centre at distance r.
    std::vector<V2> v;
    for (int i = 0; i < 6; ++i) {
        const float a = kPi / 2 + i * kPi / 3;
        v.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
    }
    return Polygon(p, v);
}

const Color kWhite{1, 1, 1, 1};
const Color kGold = Rgb(235, 175, 63);

Color PauseArt(V2 p, float, float) {
    Paint out;
    // The second pair holds half sizes, so the bars run from -21 to -5 and from 5 to 21, with a
    // gap of 10 between them.
    out.Fill(std::min(RoundBox(p, {-13, 0}, {8, 28}, 5), RoundBox(p, {13, 0}, {8, 28}, 5)), kWhite);
    return out.c;
}

Color WastebasketArt(V2 p, float, float) {
    Paint out;
    // The lid with its handle, then the tapered body with three grooves cut out.
    const float lid = std::min(RoundBox(p, {0, 30}, {34, 5}, 3), RoundBox(p, {0, 39}, {10, 5}, 3));
    // The box gives the rounded corners and the polygon the slanted sides; only what lies in both
    // remains. The body ends at y 22 and the lid starts at 25, which leaves a gap of 3.
    float body =
        std::max(RoundBox(p, {0, -8}, {30, 30}, 6), Polygon(p, {{-28, -40}, {28, -40}, {34, 24}, {-34, 24}}));
    for (float x : {-13.0f, 0.0f, 13.0f}) body = std::max(body, -RoundBox(p, {x, -8}, {2.6f, 19}, 2.6f));
    out.Fill(std::min(lid, body), kWhite);
    return out.c;
}

Color UndoArt(V2 p, float, float) {
    Paint out;
    // Three quarters of a ring ending in an arrow head pointing left at the top.
    const V2 centre{4, -4};
    const float r = 26, half = 7;
    const float a = std::atan2(p.y - centre.y, p.x - centre.x) * 180.0f / kPi;  // -180..180
    // The distance from the circle of radius 26, less 7, gives a band from 19 to 33.
    float ring = std::fabs(Length({p.x - centre.x, p.y - centre.y}) - r) - half;
    // Keep the arc from 90 degrees (top) clockwise round to 180 (left): cut the upper-left quarter.
    if (a > 90.0f && a < 180.0f) ring = 1e3f;
    const float endCap = Circle(p, {centre.x - r, centre.y}, half);
    // The tip is at (-22, 22) and the base runs from (2, 40) to (2, 4), centred on the ring's top
    // at y 22 and overlapping its cut end.
    const float head = Polygon(p, {{centre.x - 2, centre.y + r + 18},
                                   {centre.x - 26, centre.y + r},
                                   {centre.x - 2, centre.y + r - 18}});
    out.Fill(std::min({ring, endCap, head}), kWhite);
    return out.c;
}

Color HammerArt(V2 p, float, float) {
    Paint out;
    // The sample point is turned rather than the shapes, so handle and head can be laid out
    // upright.
    const V2 q = Rotate(p, 40);
    const float handle = RoundBox(q, {0, -10}, {6, 34}, 5);
    const float head = std::min(RoundBox(q, {-4, 28}, {26, 12}, 5), RoundBox(q, {22, 28}, {6, 15}, 3));
    out.Fill(std::min(handle, head), kWhite);
    return out.c;
}

Color BoardSizeArt(V2 p, float, float) {
    Paint out;
    // Seven small cells in a hexagon, the outer ring drawn as outlines.
    out.Fill(PointyHexagon(p, {0, 0}, 13), kWhite);
    for (int i = 0; i < 6; ++i) {
        // The centres lie 26 away, twice the cell radius, in the directions of the middle cell's
        // corners, so the cells meet corner to corner.
        const float a = kPi / 6 + i * kPi / 3;
        const V2 c{26 * std::cos(a), 26 * std::sin(a)};
        out.Fill(std::max(PointyHexagon(p, c, 13), -PointyHexagon(p, c, 8)), kWhite);
    }
    return out.c;
}

Color GiftButtonArt(V2 p, float w, float) {
    Paint out;
    const float r = w / 2 - 6;
    out.ShadowOf(Circle(p, {0, -4}, r), 8, 0.35f);
    out.Fill(Circle(p, {0, -3}, r), Rgb(176, 118, 28));
    // Runs from 0 at the bottom to 1 at the top and scales the gold from 0.88 to 1.08, so the disc
    // is lighter above.
    const float t = Clamp01((p.y + r) / (2 * r));
    Color body{kGold.r * (0.88f + 0.2f * t), kGold.g * (0.88f + 0.2f * t), kGold.b * (0.88f + 0.2f * t), 1};
    body.r = Clamp01(body.r);
    body.g = Clamp01(body.g);
    out.Fill(Circle(p, {0, 0}, r - 2), body);
    // The cut-out disc is smaller and sits 3 lower, which leaves a highlight 5 thick at the top
    // and none at the bottom.
    out.Fill(std::max(Circle(p, {0, 0}, r - 2), -Circle(p, {0, -3}, r - 4)), {1, 1, 1, 0.5f});
    return out.c;
}

Color ItemBgArt(V2 p, float w, float h) {
    Paint out;
    out.Fill(RoundBox(p, {0, 0}, {w / 2 - 1, h / 2 - 1}, 30), kWhite);
    // A light top edge so the tinted tile does not look flat.
    out.Fill(std::max(RoundBox(p, {0, 0}, {w / 2 - 1, h / 2 - 1}, 30),
                      -RoundBox(p, {0, -3}, {w / 2 - 1, h / 2 - 2}, 30)),
             {1, 1, 1, 0.35f});
    return out.c;
}

Color BarArt(V2 p, float w, float h) {
    Paint out;
    out.Fill(RoundBox(p, {0, 0}, {w / 2 - 1, h / 2 - 1}, 26), kWhite);
    return out.c;
}

engine::art::SpriteSet& Set() {
    // Built on the first call and never deleted, so the table outlasts static destruction at exit.
    // The last numbers of ItemBg and Bar cover their round corners: 1 + 30 = 31 fits in 32, and 1
    // + 26 = 27 fits in 28. Change radius and numbers together.
    static auto* set = new engine::art::SpriteSet({
        {PlaySprites::Pause, 96, 96, PauseArt, {}},
        {PlaySprites::Wastebasket, 96, 96, WastebasketArt, {}},
        {PlaySprites::Undo, 96, 96, UndoArt, {}},
        {PlaySprites::Hammer, 96, 96, HammerArt, {}},
        {PlaySprites::BoardSize, 96, 96, BoardSizeArt, {}},
        {PlaySprites::GiftButton, 128, 128, GiftButtonArt, {}},
        {PlaySprites::ItemBg, 96, 96, ItemBgArt, {32, 32, 32, 32}},
        {PlaySprites::Bar, 64, 64, BarArt, {28, 28, 28, 28}},
    });
    return *set;
}

}  // namespace

std::vector<std::string> PlaySprites::Names() {
    return Set().Names();
}

std::shared_ptr<engine::Sprite> PlaySprites::Get(const std::string& name) {
    return Set().Get(name);
}

void PlaySprites::Register() {
    Set().Register();
}

}  // namespace Screens
