/*
 * Paints four small popup sprites in code: a heap of coins, a crossed-out ads badge, a coin with
 * an "x2" tag and a trophy. Each art function receives a point relative to the sprite's centre, y
 * upwards, and returns its colour. Shapes are signed distances, negative inside, joined with min
 * and cut with max and a negated shape. Layers go on from back to front, so moving a fill changes
 * what is hidden. One shared set ties names and sizes to the art functions, and the public methods
 * forward to it.
 */
#include "screens/popups/small/SmallPopupSprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/render/DrawnArt.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/render/Texture2D.h"

namespace Screens {

namespace {

using engine::Color;

using namespace engine::art;
using Paint = engine::art::Layer;

// Scales the ellipse to a unit circle, then scales the distance back by the smaller radius. The
// zero line is exact but the distance is not: with radii 50 and 20, a point 10 beyond the long end
// gives 0.2 * 20 = 4, while one 4 above the top gives a true 4. Both radii must be non-zero.
float Ellipse(V2 p, V2 centre, float rx, float ry) {
    V2 q{(p.x - centre.x) / rx, (p.y - centre.y) / ry};
    return (Length(q) - 1) * std::min(rx, ry);
}

// The kit's palette, as its art paints it.
const Color kWhite{1, 1, 1, 1};
const Color kTeal = Rgb(13, 191, 173);
const Color kGold = Rgb(235, 175, 63);
const Color kAlert = Rgb(217, 78, 95);
const Color kNavy = Rgb(28, 32, 44);

// The kit's coin: rim, face, embossed star, a glint.
Color CoinAt(V2 p, V2 c, float r) {
    // Starts from an empty layer, so the colour outside the coin is transparent and the caller can
    // lay it over other art with Over.
    Paint out;
    out.Fill(Circle(p, {c.x, c.y - r * 0.10f}, r), Rgb(168, 110, 24));
    out.Fill(Circle(p, c, r), Rgb(246, 196, 82));
    float t = Clamp01((p.y - c.y + r) / (2 * r));
    out.Fill(Circle(p, c, r * 0.80f), Lerp(Rgb(214, 150, 40), Rgb(238, 182, 66), t));
    out.Fill(Star(p, {c.x, c.y - r * 0.05f}, r * 0.50f, r * 0.22f), Rgb(176, 112, 26));
    out.Fill(Star(p, {c.x, c.y + r * 0.02f}, r * 0.50f, r * 0.22f), Rgb(255, 220, 120));
    out.Fill(Circle(p, {c.x - r * 0.42f, c.y + r * 0.45f}, r * 0.13f), {1, 1, 1, 0.7f}, 3);
    return out.c;
}

// A coin lying flat, seen from the front: an edge band under an elliptic face.
Color FlatCoinAt(V2 p, V2 c, float r) {
    Paint out;
    // The face is 0.42 as high as it is wide, and the edge band drops 0.16r below it. The band is
    // a lower ellipse joined to a box that fills the sides between the two ellipses.
    const float ry = r * 0.42f, edge = r * 0.16f;
    out.Fill(
        std::min(Ellipse(p, {c.x, c.y - edge}, r, ry), RoundBox(p, {c.x, c.y - edge / 2}, {r, edge / 2}, 0)),
        Rgb(176, 112, 26));
    out.Fill(Ellipse(p, c, r, ry), Rgb(246, 196, 82));
    out.Fill(Ellipse(p, c, r * 0.78f, ry * 0.72f), Rgb(226, 162, 48));
    return out.c;
}

// At 160 wide s is 80, so each coin in a stack sits 12 above the one below. Stacks are painted
// from the bottom up, letting each face cover part of the coin beneath, and the standing coins
// come last to stay in front.
Color CoinsArt(V2 p, float w, float) {
    const float s = w / 2;
    Paint out;
    out.ShadowOf(Ellipse(p, {0, -s * 0.78f}, s * 0.86f, s * 0.14f), 10, 0.35f);
    Color c = out.c;
    // A heap: two low stacks behind, standing coins in front.
    for (int i = 0; i < 3; ++i)
        c = Over(FlatCoinAt(p, {-s * 0.40f, -s * 0.52f + i * s * 0.15f}, s * 0.36f), c);
    for (int i = 0; i < 4; ++i)
        c = Over(FlatCoinAt(p, {s * 0.38f, -s * 0.52f + i * s * 0.15f}, s * 0.36f), c);
    c = Over(CoinAt(p, {-s * 0.12f, s * 0.02f}, s * 0.40f), c);
    c = Over(CoinAt(p, {s * 0.30f, s * 0.38f}, s * 0.34f), c);
    return c;
}

// Two letters on a rounded badge, crossed by the "no" sign.
Color RemoveAdsArt(V2 p, float w, float) {
    const float s = w / 2;
    Paint out;
    out.ShadowOf(RoundBox(p, {0, -s * 0.06f}, {s * 0.78f, s * 0.56f}, s * 0.20f), 8, 0.4f);
    float badge = RoundBox(p, {0, 0}, {s * 0.78f, s * 0.56f}, s * 0.20f);
    out.Fill(badge, Lerp(Shade(kTeal, 0.85f), Shade(kTeal, 1.1f), Clamp01((p.y + s * 0.56f) / (s * 1.12f))));
    // The badge minus a copy moved 3 down leaves a thin strip along the top edge, which reads as a
    // highlight.
    out.Fill(std::max(badge, -RoundBox(p, {0, -3}, {s * 0.78f, s * 0.56f}, s * 0.20f)), {1, 1, 1, 0.5f});
    const float stroke = s * 0.075f;
    // "A": two legs and a bar.
    float a = std::min({Segment(p, {-s * 0.62f, -s * 0.30f}, {-s * 0.38f, s * 0.30f}, stroke),
                        Segment(p, {-s * 0.38f, s * 0.30f}, {-s * 0.14f, -s * 0.30f}, stroke),
                        Segment(p, {-s * 0.52f, -s * 0.06f}, {-s * 0.24f, -s * 0.06f}, stroke)});
    // "D": a stem and a half ring.
    float d = std::min({Segment(p, {s * 0.08f, -s * 0.30f}, {s * 0.08f, s * 0.30f}, stroke),
                        Segment(p, {s * 0.08f, s * 0.30f}, {s * 0.26f, s * 0.30f}, stroke),
                        Segment(p, {s * 0.08f, -s * 0.30f}, {s * 0.26f, -s * 0.30f}, stroke),
                        Arc(p, {s * 0.26f, 0}, s * 0.30f, stroke, -90, 90)});
    // The D's half ring starts and ends at (0.26s, ±0.30s), exactly where its two short bars stop,
    // so stem, bars and curve form one closed letter. Change one of these numbers and the others
    // must follow.
    out.Fill(std::min(a, d), kWhite);
    // The "no" sign over it.
    float ring = std::fabs(Circle(p, {0, 0}, s * 0.86f)) - s * 0.085f;
    // The ring is the absolute distance to a circle less half the stroke. The bar's ends lie 0.6s
    // * 1.414, about 0.85s, from the centre, close to the ring's middle line at 0.86s, so they
    // merge into it.
    float bar = Segment(p, {-s * 0.60f, s * 0.60f}, {s * 0.60f, -s * 0.60f}, s * 0.085f);
    out.ShadowOf(std::min(ring, bar) + 2, 5, 0.35f);
    out.Fill(std::min(ring, bar), kAlert);
    return out.c;
}

Color DoubleCoinArt(V2 p, float w, float) {
    const float s = w / 2;
    Paint out;
    Color c = CoinAt(p, {-s * 0.14f, s * 0.10f}, s * 0.70f);
    // Makes the finished coin the layer's base, so that the tag's shadow and fills land on top of
    // it.
    out.c = c;
    // The "x2" tag at the lower right.
    float tag = RoundBox(p, {s * 0.44f, -s * 0.52f}, {s * 0.46f, s * 0.30f}, s * 0.30f);
    out.ShadowOf(tag + 2, 6, 0.4f);
    out.Fill(tag, kAlert);
    // The same moved-copy cut as on the badge, here 2 units deep and following the pill's rounded
    // ends.
    out.Fill(std::max(tag, -RoundBox(p, {s * 0.44f, -s * 0.52f - 2}, {s * 0.46f, s * 0.30f}, s * 0.30f)),
             {1, 1, 1, 0.45f});
    const float stroke = s * 0.065f;
    float x = std::min(Segment(p, {s * 0.12f, -s * 0.66f}, {s * 0.32f, -s * 0.40f}, stroke),
                       Segment(p, {s * 0.12f, -s * 0.40f}, {s * 0.32f, -s * 0.66f}, stroke));
    // The arc runs from -40 to 180 degrees. Its lower end falls at about (0.67s, -0.50s), which is
    // where the slanted stroke begins, so the digit has no break.
    float two = std::min({Arc(p, {s * 0.58f, -s * 0.42f}, s * 0.12f, stroke, -40, 180),
                          Segment(p, {s * 0.67f, -s * 0.50f}, {s * 0.46f, -s * 0.68f}, stroke),
                          Segment(p, {s * 0.46f, -s * 0.68f}, {s * 0.72f, -s * 0.68f}, stroke)});
    out.Fill(std::min(x, two), kWhite);
    return out.c;
}

// Bowl, handles, stem and plinth are joined into one metal shape so that a single rim and gradient
// run across them; the foot stays apart because it is painted navy. The plinth ends at -0.62s,
// exactly where the foot begins.
Color TrophyArt(V2 p, float w, float) {
    const float s = w / 2;
    Paint out;
    // The cup: a bowl (box top, round bottom), handles, a stem and a two-step base.
    float bowl = std::min(RoundBox(p, {0, s * 0.44f}, {s * 0.50f, s * 0.30f}, s * 0.06f),
                          Circle(p, {0, s * 0.20f}, s * 0.50f));
    bowl = std::max(bowl, p.y - s * 0.74f);
    // Each arc is centred on the bowl's side wall and bulges outwards, so both of its ends touch
    // the cup.
    float handles = std::min(Arc(p, {-s * 0.50f, s * 0.38f}, s * 0.22f, s * 0.065f, 90, 270),
                             Arc(p, {s * 0.50f, s * 0.38f}, s * 0.22f, s * 0.065f, -90, 90));
    float stem = Polygon(p, {{-s * 0.09f, -s * 0.46f},
                             {s * 0.09f, -s * 0.46f},
                             {s * 0.05f, -s * 0.24f},
                             {-s * 0.05f, -s * 0.24f}});
    stem = std::min(stem, Circle(p, {0, -s * 0.26f}, s * 0.10f));
    float plinth = RoundBox(p, {0, -s * 0.54f}, {s * 0.30f, s * 0.08f}, s * 0.03f);
    float foot = RoundBox(p, {0, -s * 0.74f}, {s * 0.44f, s * 0.12f}, s * 0.05f);
    float metal = std::min({bowl, handles, stem, plinth});
    out.ShadowOf(std::min(metal, foot) + 2, 10, 0.35f);
    out.Fill(metal, Rgb(168, 110, 24));
    // Shrinking the shape by 2.5 leaves the darker fill below showing as an outline. The blend
    // adds a sideways part to the vertical one: at s = 80 the point (40, 0) gives 0.5 + 0.1 = 0.6,
    // so the right side is lighter.
    out.Fill(metal + 2.5f,
             Lerp(Rgb(222, 156, 44), Rgb(255, 214, 110), Clamp01((p.y + s) / (2 * s) + p.x / s * 0.2f)));
    // A light stripe down the bowl's left side.
    out.Fill(std::max(bowl + s * 0.10f, std::fabs(p.x + s * 0.26f) - s * 0.06f), {1, 1, 1, 0.45f}, 3);
    out.Fill(Star(p, {0, s * 0.34f}, s * 0.24f, s * 0.10f), Rgb(255, 236, 160));
    out.Fill(foot, kNavy);
    out.Fill(RoundBox(p, {0, -s * 0.74f}, {s * 0.24f, s * 0.04f}, s * 0.02f), kGold);
    return out.c;
}

// Created on the first call from any of the public methods and deliberately left undeleted, so it
// outlives the other statics. A new sprite needs a row here and its name constant in the class.
engine::art::SpriteSet& Set() {
    static auto* set = new engine::art::SpriteSet({
        {SmallPopupSprites::Coins, 160, 160, CoinsArt},
        {SmallPopupSprites::RemoveAds, 160, 160, RemoveAdsArt},
        {SmallPopupSprites::DoubleCoin, 160, 160, DoubleCoinArt},
        {SmallPopupSprites::Trophy, 160, 160, TrophyArt},
    });
    return *set;
}

}  // namespace

std::vector<std::string> SmallPopupSprites::Names() {
    return Set().Names();
}

std::shared_ptr<engine::Sprite> SmallPopupSprites::Get(const std::string& name) {
    return Set().Get(name);
}

// Registers the whole set at once; Get and Names work on the same set and do not call this.
void SmallPopupSprites::Register() {
    Set().Register();
}

}  // namespace Screens
