/*
 * Paints the kit's art as functions of position: a painter takes a point measured from the
 * sprite's centre, with y pointing up, plus the sprite's size, and returns the colour there.
 * Shapes are distances that are negative inside, so std::min joins two, std::max with a negated
 * one cuts it away, and adding a constant shrinks the outline. Most painters stack shapes on a
 * Paint from back to front, so the order of the calls decides what covers what. Set() holds the
 * one table that ties names to sizes, painters and borders, and the public methods all go through
 * it.
 */
#include "screens/kit/KitSprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/render/DrawnArt.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/render/Texture2D.h"
#include "engine/render/Vector4.h"

namespace Screens::Kit {

namespace {

using engine::Color;

using namespace engine::art;

// The qualified call matters: a bare Cover in here would find this function first and recurse
// without end.
float Cover(float d, float soft = 1.3f) {
    return engine::art::Cover(d, soft);
}

using Paint = engine::art::Layer;

const Color kWhite{1, 1, 1, 1};
// Shared by the teal button, the ribbon, the video icon's triangle, the confetti, the logo and the
// busy ring, so a change here shows in all of them.
const Color kTeal = Rgb(13, 191, 173);
const Color kGold = Rgb(235, 175, 63);
const Color kAlert = Rgb(217, 78, 95);
const Color kDark = Rgb(58, 64, 84);
const Color kNavy = Rgb(28, 32, 44);
const Color kCaption = Rgb(126, 139, 194);

// --- Sliced shapes -----------------------------------------------------------------------

Color PanelArt(V2 p, float w, float h) {
    // The box stops 1 short of the sprite's edge to leave room for the soft outline. Corner radius
    // 34 plus that 1 makes 35, which the 40-wide borders in Set() cover, so slicing never
    // stretches a corner.
    float d = RoundBox(p, {0, 0}, {w / 2 - 1, h / 2 - 1}, 34);
    // A faint light along the top edge keeps a tinted panel from looking flat.
    float top = Clamp01((p.y - (h / 2 - 10)) / 8.0f);
    // At 96 tall, top is 0 up to y = 38 and reaches 1 at y = 46, so only the last few rows turn
    // pure white.
    Color body = Lerp({0.94f, 0.94f, 0.96f, 1}, kWhite, top);
    return Paint{}.Fill(d, body).c;
}

// The inner shadow comes from a second, smaller box pushed down by 5. At the top it starts 10
// below the outer edge, while at the bottom the two edges meet, so the shade is deepest along the
// top.
Color SunkenArt(V2 p, float w, float h) {
    float d = RoundBox(p, {0, 0}, {w / 2 - 1, h / 2 - 1}, 28);
    float inner = RoundBox(p, {0, -5}, {w / 2 - 5, h / 2 - 6}, 26);
    // Runs from 0 at 5 inside the inner box to 1 at 5 outside it. The outer top edge, 10 outside,
    // is fully grey; the bottom edge, at distance 0, is half shaded.
    float shade = Clamp01(0.5f + inner / 10.0f);
    Color body = Lerp(kWhite, {0.72f, 0.72f, 0.76f, 1}, shade);
    return Paint{}.Fill(d, body).c;
}

// The corner radius equals the half height, which makes both ends half circles. At 48 tall it is
// 23, matching the borders of 24 and 23 in Set().
Color PillArt(V2 p, float w, float h) {
    return Paint{}.Fill(RoundBox(p, {0, 0}, {w / 2 - 1, h / 2 - 1}, h / 2 - 1), kWhite).c;
}

// A pill button: the dark lip under it, the body with a vertical light, a light top edge.
Color ButtonArt(V2 p, float w, float h, Color base) {
    // The lip's 10 is taken off the height before the radius is found, so body and lip both fit.
    // At 112 tall r is 49: the body, centred at y = 5, spans -44 to 54 and the lip, centred at -5,
    // spans -54 to 44.
    const float lip = 10, r = (h - lip) / 2 - 2;
    V2 half{w / 2 - 2, r};
    V2 bodyCentre{0, lip / 2};
    Paint out;
    out.ShadowOf(RoundBox(p, {0, lip / 2 - 4}, half, r), 6, 0.30f);
    // The lip is a full copy of the body, 10 lower; the body painted next hides all but its lower
    // rim.
    out.Fill(RoundBox(p, {0, lip / 2 - lip}, half, r), Shade(base, 0.62f));
    // 0 at the body's bottom and 1 at its top, so the light follows the body and not the whole
    // sprite.
    float t = Clamp01((p.y - bodyCentre.y + r) / (2 * r));
    out.Fill(RoundBox(p, bodyCentre, half, r), Lerp(Shade(base, 0.9f), Shade(base, 1.12f), t));
    // The glossy band along the top.
    float band = RoundBox(p, {0, bodyCentre.y + r * 0.42f}, {half.x - 14, r * 0.40f}, r * 0.40f);
    out.Fill(band, {1, 1, 1, 0.16f}, 3.0f);
    // The body minus itself moved 3 down leaves a crescent, 3 thick at the top and thinning out
    // towards the sides.
    float edge = std::max(RoundBox(p, bodyCentre, half, r), -RoundBox(p, {0, bodyCentre.y - 3}, half, r));
    out.Fill(edge, {1, 1, 1, 0.55f});
    return out.c;
}

// Both tails must be painted before the band's shadow, so that the shadow falls on them and they
// look folded behind.
Color RibbonArt(V2 p, float w, float h) {
    // Folded tails behind, the band in front.
    Paint out;
    float tailH = h * 0.36f;
    for (float side : {-1.0f, 1.0f}) {
        // Each tail runs from 2 to 46 inside the sprite's edge, while the band starts 34 inside
        // it. The 12 of overlap keeps a gap from opening between them.
        float x0 = side * (w / 2 - 2), x1 = side * (w / 2 - 46);
        std::vector<V2> tail =
            side < 0
                ? std::vector<V2>{{x0, -tailH - 8},
                                  {x1, -tailH - 8},
                                  {x1, tailH - 8},
                                  {x0, tailH - 8},
                                  {x0 + 18, -8}}
                : std::vector<V2>{
                      {x1, -tailH - 8}, {x0, -tailH - 8}, {x0 - 18, -8}, {x0, tailH - 8}, {x1, tailH - 8}};
        // The notch is concave, so the tail is a box minus a triangle.
        float box = RoundBox(p, {(x0 + x1) / 2, -8}, {std::fabs(x0 - x1) / 2, tailH}, 3);
        // The triangle's base lies 2 beyond the tail's outer edge so that no sliver survives
        // there, and its tip reaches 20 inwards at the tail's middle height, y = -8. Points run
        // counterclockwise on both sides, so the right list is not the left one with signs
        // flipped.
        std::vector<V2> notch =
            side < 0 ? std::vector<V2>{{x0 - 2, -tailH - 10}, {x0 + 20, -8}, {x0 - 2, tailH - 6}}
                     : std::vector<V2>{{x0 + 2, -tailH - 10}, {x0 + 2, tailH - 6}, {x0 - 20, -8}};
        float d = std::max(box, -Polygon(p, notch));
        out.Fill(d, Shade(kTeal, 0.62f));
    }
    float band = RoundBox(p, {0, 4}, {w / 2 - 34, h * 0.36f}, 8);
    // Cast from a band 4 lower than the real one, so the shadow shows mainly below it.
    out.ShadowOf(RoundBox(p, {0, 0}, {w / 2 - 34, h * 0.36f}, 8), 6, 0.35f);
    float t = Clamp01((p.y + h * 0.36f) / (h * 0.72f));
    out.Fill(band, Lerp(Shade(kTeal, 0.88f), Shade(kTeal, 1.1f), t));
    // The cut is the same band 3 lower, which leaves a light rim along the top.
    float edge = std::max(band, -RoundBox(p, {0, 1}, {w / 2 - 34, h * 0.36f}, 8));
    out.Fill(edge, {1, 1, 1, 0.45f});
    return out.c;
}

Color ProgressFillArt(V2 p, float w, float h) {
    float r = h / 2 - 1;
    Paint out;
    out.Fill(RoundBox(p, {0, 0}, {w / 2 - 1, r}, r), kWhite);
    out.Fill(RoundBox(p, {0, r * 0.45f}, {w / 2 - r * 0.7f, r * 0.28f}, r * 0.28f), {1, 1, 1, 0.0f});
    // Darker lower half: it reads as a tube once tinted.
    float t = Clamp01((r - p.y) / (2 * r));
    // t grows from 0 at the top to 1 at the bottom. Multiplying by the alpha painted so far keeps
    // the shade inside the pill; without it, grey would spill into the transparent corners.
    out.c = Over({0.8f, 0.8f, 0.85f, 0.35f * t * out.c.a}, out.c);
    out.Fill(RoundBox(p, {0, r * 0.45f}, {w / 2 - r * 0.8f, r * 0.22f}, r * 0.22f), {1, 1, 1, 0.45f}, 2.0f);
    return out.c;
}

Color BackdropArt(V2 p, float, float h) {
    // 0 at the bottom edge and 1 at the top. The width is ignored because the gradient is vertical
    // and the glow has a fixed spread.
    float t = Clamp01(0.5f + p.y / h);
    Color c = Lerp(Rgb(24, 28, 40), Rgb(36, 41, 56), t);
    // A soft light high up.
    float glow = std::exp(
        -((p.x * p.x) / (2 * 40.0f * 40.0f) + (p.y - h * 0.28f) * (p.y - h * 0.28f) / (2 * 70.0f * 70.0f)));
    // The glow peaks 0.28 of the height above the middle, about 72 up in the 256-tall sprite. At
    // 40 to either side it has dropped to exp(-0.5), about 0.61 of its peak.
    return Over({0.30f, 0.36f, 0.52f, 0.22f * glow}, c);
}

// --- Icons ---------------------------------------------------------------------------------

Color ToggleKnobArt(V2 p, float w, float) {
    // The margin of 6 leaves room for the shadow, which is cast from a circle 3 lower.
    float r = w / 2 - 6;
    Paint out;
    out.ShadowOf(Circle(p, {0, -3}, r), 6, 0.45f);
    float t = Clamp01((p.y + r) / (2 * r));
    out.Fill(Circle(p, {0, 0}, r), Lerp({0.88f, 0.89f, 0.92f, 1}, kWhite, t));
    return out.c;
}

Color CloseArt(V2 p, float w, float) {
    float r = w / 2 - 6;
    Paint out;
    out.ShadowOf(Circle(p, {0, -4}, r), 6, 0.4f);
    // Same circle as the face but 4 lower, so it shows as a dark lip under it. At 96 wide r is 42
    // and the lip ends at -46, still inside the sprite's -48.
    out.Fill(Circle(p, {0, -4}, r), Shade(kAlert, 0.6f));
    float t = Clamp01((p.y + r) / (2 * r));
    out.Fill(Circle(p, {0, 0}, r), Lerp(Shade(kAlert, 0.92f), Shade(kAlert, 1.12f), t));
    out.Fill(Ring(p, {0, 0}, r - 1.5f, 1.2f), {1, 1, 1, 0.35f});
    float s = r * 0.38f;
    // Two crossing strokes through the centre, joined into one shape before painting.
    float x = std::min(Segment(p, {-s, -s}, {s, s}, r * 0.12f), Segment(p, {-s, s}, {s, -s}, r * 0.12f));
    out.Fill(x, kWhite);
    return out.c;
}

Color CheckArt(V2 p, float w, float) {
    float s = w / 2;
    // The short and the long stroke share the point (-0.15s, -0.42s); move it in both or the tick
    // breaks apart.
    float d = std::min(Segment(p, {-s * 0.55f, 0}, {-s * 0.15f, -s * 0.42f}, s * 0.13f),
                       Segment(p, {-s * 0.15f, -s * 0.42f}, {s * 0.6f, s * 0.45f}, s * 0.13f));
    return Paint{}.Fill(d, kWhite).c;
}

Color LockArt(V2 p, float w, float) {
    float s = w / 2;
    float shackle = Arc(p, {0, s * 0.12f}, s * 0.36f, s * 0.09f, 0, 180);
    // The legs carry on from the ends of the half-circle arc and stop at -0.1s. The body's top is
    // at 0.08s, so they end hidden inside it, and changing either height must keep that overlap.
    float legs = std::min(Segment(p, {-s * 0.36f, s * 0.12f}, {-s * 0.36f, -s * 0.1f}, s * 0.09f),
                          Segment(p, {s * 0.36f, s * 0.12f}, {s * 0.36f, -s * 0.1f}, s * 0.09f));
    float body = RoundBox(p, {0, -s * 0.36f}, {s * 0.58f, s * 0.44f}, s * 0.14f);
    float hole = std::min(Circle(p, {0, -s * 0.30f}, s * 0.11f),
                          Segment(p, {0, -s * 0.3f}, {0, -s * 0.55f}, s * 0.05f));
    Paint out;
    out.Fill(std::min(shackle, legs), kWhite);
    // The keyhole is cut out and not painted, so what lies behind the icon shows through it in any
    // tint.
    out.Fill(std::max(body, -hole), kWhite);
    return out.c;
}

Color NewRibbonArt(V2 p, float w, float h) {
    Paint out;
    // With the corner radius equal to the half height, the banner has round ends. It sits 3 above
    // the shape that casts its shadow.
    float band = RoundBox(p, {0, 3}, {w / 2 - 4, h / 2 - 8}, h / 2 - 8);
    out.ShadowOf(RoundBox(p, {0, 0}, {w / 2 - 4, h / 2 - 8}, h / 2 - 8), 5, 0.4f);
    float t = Clamp01((p.y + h / 2) / h);
    out.Fill(band, Lerp(Shade(kAlert, 0.72f), Shade(kAlert, 0.92f), t));  // deep enough for white
    out.Fill(std::max(band, -RoundBox(p, {0, 1}, {w / 2 - 4, h / 2 - 8}, h / 2 - 8)), {1, 1, 1, 0.5f});
    return out.c;
}

// Centre and radius are parameters so that the single coin and the stack share one drawing. The
// details scale with r, and the darker disc shifted down by 0.1r gives the coin its thickness.
Color CoinAt(V2 p, V2 c, float r) {
    Paint out;
    out.Fill(Circle(p, {c.x, c.y - r * 0.10f}, r), Rgb(168, 110, 24));
    out.Fill(Circle(p, c, r), Rgb(246, 196, 82));
    float t = Clamp01((p.y - c.y + r) / (2 * r));
    out.Fill(Circle(p, c, r * 0.80f), Lerp(Rgb(214, 150, 40), Rgb(238, 182, 66), t));
    // The embossed star: a dark cut below, a light face above.
    out.Fill(Star(p, {c.x, c.y - r * 0.05f}, r * 0.50f, r * 0.22f), Rgb(176, 112, 26));
    // The light face sits 0.07r above the dark star, which leaves a dark sliver under its edges
    // and makes it look raised.
    out.Fill(Star(p, {c.x, c.y + r * 0.02f}, r * 0.50f, r * 0.22f), Rgb(255, 220, 120));
    float shine = Circle(p, {c.x - r * 0.42f, c.y + r * 0.45f}, r * 0.13f);
    out.Fill(shine, {1, 1, 1, 0.7f}, 3);
    return out.c;
}

Color CoinArt(V2 p, float w, float) {
    // Raised by 2 to balance the rim underneath: at 96 wide r is 43, the top is at 45 and the
    // rim's bottom at about -45.3.
    return CoinAt(p, {0, 2}, w / 2 - 5);
}

Color CoinStackArt(V2 p, float w, float) {
    float r = w * 0.26f;
    Color out{0, 0, 0, 0};
    // Two coins below, then the upper one last so that it overlaps both. The outer edges lie 1.75r
    // from the centre, about 58 of the 64 available at 128 wide.
    for (V2 c : std::vector<V2>{{-r * 0.75f, -r * 0.55f}, {r * 0.75f, -r * 0.55f}, {0, r * 0.55f}})
        out = Over(CoinAt(p, c, r), out);
    return out;
}

Color VideoArt(V2 p, float w, float) {
    float s = w / 2;
    float body = RoundBox(p, {-s * 0.14f, 0}, {s * 0.52f, s * 0.40f}, s * 0.12f);
    float lens = Polygon(
        p,
        {{s * 0.40f, -s * 0.05f}, {s * 0.86f, -s * 0.34f}, {s * 0.86f, s * 0.34f}, {s * 0.40f, s * 0.05f}});
    // The triangle's centroid is near -0.17s, close to the body's centre at -0.14s, so it looks
    // centred although its tip reaches further right.
    float play = Polygon(p, {{-s * 0.30f, -s * 0.20f}, {s * 0.10f, 0}, {-s * 0.30f, s * 0.20f}});
    Paint out;
    out.Fill(std::min(body, lens), kWhite);
    out.Fill(play, kTeal);
    return out.c;
}

Color QuestionArt(V2 p, float w, float) {
    float s = w / 2;
    Paint out;
    out.Fill(Circle(p, {0, 0}, s - 4), kWhite);
    // Angles are in degrees, counterclockwise from the right: the hook starts at the bottom,
    // passes the right side and the top, and ends a little below the left.
    float hook = Arc(p, {0, s * 0.22f}, s * 0.30f, s * 0.11f, -90, 200);
    // Begins at -0.08s, exactly where the arc starts (0.22s - 0.30s), so hook and stem read as one
    // stroke.
    float stem = Segment(p, {0, -s * 0.08f}, {0, -s * 0.22f}, s * 0.11f);
    float dot = Circle(p, {0, -s * 0.52f}, s * 0.12f);
    out.Fill(std::min({hook, stem, dot}), Rgb(43, 48, 63));
    return out.c;
}

// s is half the sprite's width. The box ends at -0.32s and the cone begins at -0.40s; the overlap
// lets the join leave no seam.
float SpeakerShape(V2 p, float s) {
    float box = RoundBox(p, {-s * 0.48f, 0}, {s * 0.16f, s * 0.22f}, s * 0.05f);
    float cone = Polygon(p, {{-s * 0.40f, -s * 0.22f},
                             {-s * 0.02f, -s * 0.58f},
                             {-s * 0.02f, s * 0.58f},
                             {-s * 0.40f, s * 0.22f}});
    return std::min(box, cone);
}

Color SpeakerArt(V2 p, float w, bool on) {
    float s = w / 2;
    Paint out;
    float shape = SpeakerShape(p, s);
    if (on) {
        // Two sound waves around a point near the cone's mouth, joined to the speaker so that a
        // single fill paints everything.
        shape = std::min({shape, Arc(p, {-s * 0.05f, 0}, s * 0.30f, s * 0.07f, -45, 45),
                          Arc(p, {-s * 0.05f, 0}, s * 0.56f, s * 0.07f, -48, 48)});
        out.Fill(shape, kWhite);
    } else {
        out.Fill(shape, kWhite);
        // The cross takes the space the waves would fill, and having its own fill lets it be red
        // beside the white speaker.
        float cross = std::min(Segment(p, {s * 0.20f, -s * 0.22f}, {s * 0.62f, s * 0.22f}, s * 0.08f),
                               Segment(p, {s * 0.20f, s * 0.22f}, {s * 0.62f, -s * 0.22f}, s * 0.08f));
        out.Fill(cross, kAlert);
    }
    return out.c;
}

Color NoteArt(V2 p, float w, bool on) {
    float s = w / 2;
    float heads = std::min(Circle(Rotate(p - V2{-s * 0.34f, -s * 0.42f}, 20), {0, 0}, s * 0.19f),
                           Circle(Rotate(p - V2{s * 0.40f, -s * 0.28f}, 20), {0, 0}, s * 0.19f));
    // Each stem stands 0.16s right of its head's centre, just inside the head's radius of 0.19s,
    // so the two touch.
    float stems = std::min(Segment(p, {-s * 0.18f, -s * 0.42f}, {-s * 0.18f, s * 0.50f}, s * 0.06f),
                           Segment(p, {s * 0.56f, -s * 0.28f}, {s * 0.56f, s * 0.64f}, s * 0.06f));
    // The beam slants by the 0.14s that separates the two heads in height, and the stems' upper
    // ends fall inside it.
    float beam = Polygon(
        p,
        {{-s * 0.24f, s * 0.36f}, {s * 0.62f, s * 0.50f}, {s * 0.62f, s * 0.70f}, {-s * 0.24f, s * 0.56f}});
    Paint out;
    out.Fill(std::min({heads, stems, beam}), kWhite);
    if (!on) out.Fill(Segment(p, {-s * 0.7f, -s * 0.7f}, {s * 0.7f, s * 0.7f}, s * 0.08f), kAlert);
    return out.c;
}

Color GearArt(V2 p, float w, float) {
    float s = w / 2;
    float r = Length(p);
    float a = std::atan2(p.y, p.x);
    // Eight teeth: the outline swells where the cosine peaks.
    float teeth = std::clamp(std::cos(a * 8) * 2.2f, -1.0f, 1.0f) * 0.5f + 0.5f;
    // The rim's radius moves between 0.62s in a valley and 0.82s on a tooth.
    float outline = r - (s * 0.62f + s * 0.2f * teeth);
    // The second term is positive within 0.24s of the centre, which opens the axle hole.
    float d = std::max(outline, s * 0.24f - r);
    return Paint{}.Fill(d, kWhite, 1.6f).c;
}

Color CartArt(V2 p, float w, float) {
    float s = w / 2;
    float basket = Polygon(
        p,
        {{-s * 0.48f, -s * 0.18f}, {s * 0.50f, -s * 0.18f}, {s * 0.68f, s * 0.36f}, {-s * 0.62f, s * 0.36f}});
    // Starts at the basket's upper left corner, so it has to move along with that corner.
    float handle = Segment(p, {-s * 0.62f, s * 0.36f}, {-s * 0.78f, s * 0.62f}, s * 0.07f);
    float bar = Segment(p, {-s * 0.50f, -s * 0.18f}, {s * 0.50f, -s * 0.36f}, s * 0.06f);
    float wheels = std::min(Circle(p, {-s * 0.30f, -s * 0.58f}, s * 0.12f),
                            Circle(p, {s * 0.40f, -s * 0.58f}, s * 0.12f));
    return Paint{}.Fill(std::min({basket, handle, bar, wheels}), kWhite).c;
}

Color CrownArt(V2 p, float w, float) {
    float s = w / 2;
    Paint out;
    float body = Polygon(p, {{-s * 0.70f, -s * 0.40f},
                             {s * 0.70f, -s * 0.40f},
                             {s * 0.80f, s * 0.36f},
                             {s * 0.35f, 0},
                             {0, s * 0.52f},
                             {-s * 0.35f, 0},
                             {-s * 0.80f, s * 0.36f}});
    // The crown outline is not convex: build it from a band and three spikes.
    float band = RoundBox(p, {0, -s * 0.30f}, {s * 0.70f, s * 0.16f}, s * 0.05f);
    // Each spike is a convex triangle. Their bases at -0.2s lie inside the band, which spans
    // -0.46s to -0.14s, so the pieces merge without a gap.
    float spikes =
        std::min({Polygon(p, {{-s * 0.72f, -s * 0.2f}, {-s * 0.10f, -s * 0.2f}, {-s * 0.80f, s * 0.40f}}),
                  Polygon(p, {{-s * 0.40f, -s * 0.2f}, {s * 0.40f, -s * 0.2f}, {0, s * 0.56f}}),
                  Polygon(p, {{s * 0.10f, -s * 0.2f}, {s * 0.72f, -s * 0.2f}, {s * 0.80f, s * 0.40f}})});
    (void)body;
    float crown = std::min(band, spikes);
    out.Fill(crown + 0, Rgb(176, 112, 26));
    // Adding 3 pulls the outline inwards, so the darker crown painted before it stays visible as a
    // border 3 wide.
    out.Fill(std::min(band, spikes) + 3.0f, Lerp(Rgb(246, 196, 82), kGold, Clamp01(-p.y / s + 0.5f)));
    // The balls sit 0.02s above the spikes' tips, at 0.56s in the middle and 0.40s at the sides.
    for (float x : {-0.8f, 0.0f, 0.8f})
        out.Fill(Circle(p, {s * x, s * (x == 0 ? 0.58f : 0.42f)}, s * 0.09f), Rgb(255, 226, 140));
    out.Fill(Circle(p, {0, -s * 0.30f}, s * 0.08f), kAlert);
    return out.c;
}

Color ConfettiArt(V2 p, float w, float) {
    float s = w / 2;
    struct Bit {
        V2 at;
        Turn turn;
        Color color;
    };
    // Positions are fractions of the half width. Being static, the table and its turns are built
    // once and not for every point painted.
    static const Bit bits[] = {{{-0.55f, 0.50f}, Turn(20), kTeal},   {{0.30f, 0.62f}, Turn(-35), kGold},
                               {{0.62f, 0.05f}, Turn(60), kAlert},   {{-0.20f, 0.05f}, Turn(-15), kCaption},
                               {{-0.62f, -0.42f}, Turn(45), kGold},  {{0.20f, -0.50f}, Turn(10), kTeal},
                               {{0.55f, -0.60f}, Turn(-60), kWhite}, {{-0.05f, 0.40f}, Turn(80), kWhite}};
    Paint out;
    for (const Bit& b : bits) {
        // Move to the bit's centre first, then turn: in the other order the bit would swing around
        // the sprite's centre.
        V2 q = b.turn(p - V2{b.at.x * s, b.at.y * s});
        out.Fill(RoundBox(q, {0, 0}, {s * 0.10f, s * 0.05f}, s * 0.02f), b.color);
    }
    return out.c;
}

Color StarBurstArt(V2 p, float w, float) {
    float s = w / 2;
    float r = Length(p) / s;
    float a = std::atan2(p.y, p.x);
    // The absolute cosine of six times the angle peaks 12 times around the circle, and the sixth
    // power narrows the peaks: halfway to a gap, 0.71 falls to about 0.13.
    float rays = std::pow(std::fabs(std::cos(a * 6)), 6.0f);
    float glow = std::exp(-r * r * 3.0f);
    // The clamp works at both ends: near the centre glow and rays can add up to more than 1, and
    // in the corners, where r exceeds 1, the ray term turns negative.
    Color c{1.0f, 0.93f, 0.70f, Clamp01(glow * 0.8f + rays * (1 - r) * 0.6f)};
    return Over(WithAlpha(Rgb(255, 236, 170), Cover(Star(p, {0, 0}, s * 0.38f, s * 0.16f))), c);
}

Color FingerArt(V2 p, float w, float) {
    float s = w / 2;
    Paint out;
    float finger = Segment(p, {-s * 0.05f, s * 0.15f}, {-s * 0.05f, s * 0.72f}, s * 0.15f);
    float fist = RoundBox(p, {s * 0.10f, -s * 0.30f}, {s * 0.42f, s * 0.40f}, s * 0.22f);
    float thumb = Segment(p, {-s * 0.30f, -s * 0.10f}, {-s * 0.48f, s * 0.10f}, s * 0.12f);
    float hand = std::min({finger, fist, thumb});
    out.ShadowOf(hand + 2, 6, 0.35f);
    // Subtracting 3 grows the hand, so this dark copy shows as an outline around the skin fill
    // that follows. The shadow uses hand + 2, slightly smaller than the hand.
    out.Fill(hand - 3, Rgb(43, 48, 63));
    out.Fill(hand, Rgb(255, 224, 200));
    out.Fill(std::min(Segment(p, {s * 0.12f, -s * 0.05f}, {s * 0.12f, -s * 0.30f}, s * 0.02f),
                      Segment(p, {s * 0.32f, -s * 0.05f}, {s * 0.32f, -s * 0.30f}, s * 0.02f)),
             Rgb(220, 170, 150));
    return out.c;
}

Color GiftArt(V2 p, float w, bool open) {
    float s = w / 2;
    Paint out;
    float box = RoundBox(p, {0, -s * 0.30f}, {s * 0.60f, s * 0.48f}, s * 0.06f);
    out.ShadowOf(box + 2, 8, 0.35f);
    out.Fill(box, kAlert);
    out.Fill(RoundBox(p, {0, -s * 0.30f}, {s * 0.11f, s * 0.48f}, 1), kGold);
    // The closed lid spans 0.06s to 0.38s and so overlaps the box, whose top is at 0.18s. The open
    // one is lifted, moved left and tilted.
    V2 lidAt = open ? V2{-s * 0.12f, s * 0.52f} : V2{0, s * 0.22f};
    // The lid, its ribbon and the bow are all measured in q, so they move and tilt as one piece.
    V2 q = open ? Rotate(p - lidAt, 18) : p - lidAt;
    if (open) {
        float glow = std::exp(-(p.x * p.x + (p.y - s * 0.2f) * (p.y - s * 0.2f)) / (2 * s * 0.3f * s * 0.3f));
        // Painted after the box and before the lid, so the light seems to rise from the opening
        // and pass behind the lid.
        out.c = Over({1, 0.92f, 0.6f, glow * 0.8f}, out.c);
    }
    float lid = RoundBox(q, {0, 0}, {s * 0.70f, s * 0.16f}, s * 0.05f);
    out.Fill(lid, Shade(kAlert, 1.1f));
    // The strip is taller than the lid, and the std::max trims it to the lid's outline.
    out.Fill(std::max(lid, RoundBox(q, {0, 0}, {s * 0.11f, s * 0.2f}, 1)), kGold);
    float bow =
        std::min(Circle(q, {-s * 0.18f, s * 0.28f}, s * 0.15f), Circle(q, {s * 0.18f, s * 0.28f}, s * 0.15f));
    out.Fill(std::max(bow, -std::min(Circle(q, {-s * 0.18f, s * 0.28f}, s * 0.06f),
                                     Circle(q, {s * 0.18f, s * 0.28f}, s * 0.06f))),
             kGold);
    return out.c;
}

Color DustArt(V2 p, float w, float) {
    float s = w / 2;
    float d = std::min({Circle(p, {-s * 0.30f, -s * 0.10f}, s * 0.36f),
                        Circle(p, {s * 0.28f, -s * 0.05f}, s * 0.40f), Circle(p, {0, s * 0.30f}, s * 0.34f)});
    Color c = Lerp({0.82f, 0.84f, 0.90f, 1}, kWhite, Clamp01(p.y / s + 0.5f));
    // A softness of 6 in place of the usual 1.3 blurs the edge of the three joined puffs, and the
    // alpha stays at 0.9 or below.
    return WithAlpha(c, Cover(d, 6.0f) * 0.9f);
}

float HexShape(V2 p, V2 centre, float r) {
    // The absolute values fold the hexagon into one quarter, so testing one upright side and one
    // slanted side covers all six.
    V2 q{std::fabs(p.x - centre.x), std::fabs(p.y - centre.y)};
    // Pointy-top hexagon of circumradius r.
    float apothem = r * 0.866f;
    // The farther side decides. At the top tip q is (0, r), which gives 0.866r - 0.866r = 0,
    // exactly on the outline.
    return std::max(q.x - apothem, (q.x * 0.5f + q.y * 0.866f) - apothem);
}

Color LogoArt(V2 p, float w, float) {
    float s = w / 2;
    Paint out;
    struct Tile {
        V2 at;
        Color color;
        int digit;
    };
    // Not static like the confetti's table, because the positions depend on s and would be frozen
    // at the first call's size.
    const Tile tiles[] = {{{-s * 0.40f, -s * 0.24f}, kTeal, 0},
                          {{s * 0.40f, -s * 0.24f}, kGold, 1},
                          {{0, s * 0.44f}, kAlert, 2}};
    for (const Tile& t : tiles) {
        float r = s * 0.44f;
        // The 3 widens the gaps: at 192 wide the lower centres are 76.8 apart and two half widths
        // take 73.2, so the gap grows from about 4 to about 10.
        float d = HexShape(p, t.at, r) + 3.0f;
        out.ShadowOf(HexShape(p, {t.at.x, t.at.y - 6}, r), 8, 0.45f);
        out.Fill(HexShape(p, {t.at.x, t.at.y - 6}, r) + 3.0f, Shade(t.color, 0.62f));
        float g = Clamp01((p.y - t.at.y + r) / (2 * r));
        out.Fill(d, Lerp(Shade(t.color, 0.92f), Shade(t.color, 1.15f), g));
        out.Fill(std::max(d, -(HexShape(p, {t.at.x, t.at.y - 3}, r) + 3.0f)), {1, 1, 1, 0.5f});
        out.Fill(HexShape(p, t.at, r * 0.42f) + 2.0f, {1, 1, 1, 0.9f});
    }
    return out.c;
}

Color RingArt(V2 p, float w, float) {
    float s = w / 2;
    Paint out;
    out.Fill(Ring(p, {0, 0}, s * 0.78f, s * 0.10f), {1, 1, 1, 0.16f});
    // A tail that fades out behind the head.
    float a = std::atan2(p.y, p.x) * 180.0f / kPi;
    // The head is at the top, where a is 90. Adding 360 keeps the value positive, since fmod keeps
    // its argument's sign: at a = 180, 90 - 180 + 360 gives 270.
    float along = std::fmod(90.0f - a + 360.0f, 360.0f);  // 0 at the head, growing backwards
    // The tail is gone after three quarters of a turn; on the right, at along = 90, the fade is
    // still about 0.67.
    float fade = along < 270 ? 1 - along / 270.0f : 0.0f;
    out.Fill(Ring(p, {0, 0}, s * 0.78f, s * 0.10f), WithAlpha(kTeal, fade));
    // The disc covers the hard edge where the tail begins at full strength.
    out.Fill(Circle(p, {0, s * 0.78f}, s * 0.12f), Lerp(kTeal, kWhite, 0.3f));
    return out.c;
}

Color DiscArt(V2 p, float w, float) {
    return Paint{}.Fill(Circle(p, {0, 0}, w / 2 - 2), kWhite).c;
}

// Built on the first call and kept for the whole run: it is never deleted, so its use during
// shutdown does not depend on destruction order. A row gives name, width, height, painter and
// slicing borders. Borders must enclose the rounded corners; the buttons' 52 covers a radius of 49
// plus a margin of 2.
engine::art::SpriteSet& Set() {
    static auto* set = new engine::art::SpriteSet({
        {KitSprites::Panel, 96, 96, PanelArt, {40, 40, 40, 40}},
        {KitSprites::Sunken, 80, 80, SunkenArt, {32, 32, 32, 32}},
        {KitSprites::Pill, 64, 48, PillArt, {24, 23, 24, 23}},
        {KitSprites::ButtonTeal,
         144,
         112,
         [](V2 p, float w, float h) { return ButtonArt(p, w, h, kTeal); },
         {52, 52, 52, 50}},
        {KitSprites::ButtonDark,
         144,
         112,
         [](V2 p, float w, float h) { return ButtonArt(p, w, h, kDark); },
         {52, 52, 52, 50}},
        {KitSprites::ButtonGold,
         144,
         112,
         [](V2 p, float w, float h) { return ButtonArt(p, w, h, kGold); },
         {52, 52, 52, 50}},
        {KitSprites::Ribbon, 256, 112, RibbonArt, {96, 40, 96, 40}},
        {KitSprites::ProgressFill, 64, 40, ProgressFillArt, {20, 19, 20, 19}},
        {KitSprites::Backdrop, 64, 256, BackdropArt, {}},
        {KitSprites::ToggleKnob, 72, 72, ToggleKnobArt, {}},
        {KitSprites::Close, 96, 96, CloseArt, {}},
        {KitSprites::Check, 96, 96, CheckArt, {}},
        {KitSprites::Lock, 96, 96, LockArt, {}},
        {KitSprites::NewRibbon, 120, 56, NewRibbonArt, {}},
        {KitSprites::Coin, 96, 96, CoinArt, {}},
        {KitSprites::CoinStack, 128, 128, CoinStackArt, {}},
        {KitSprites::Video, 96, 96, VideoArt, {}},
        {KitSprites::Question, 96, 96, QuestionArt, {}},
        {KitSprites::SpeakerOn, 96, 96, [](V2 p, float w, float) { return SpeakerArt(p, w, true); }, {}},
        {KitSprites::SpeakerOff, 96, 96, [](V2 p, float w, float) { return SpeakerArt(p, w, false); }, {}},
        {KitSprites::NoteOn, 96, 96, [](V2 p, float w, float) { return NoteArt(p, w, true); }, {}},
        {KitSprites::NoteOff, 96, 96, [](V2 p, float w, float) { return NoteArt(p, w, false); }, {}},
        {KitSprites::Gear, 96, 96, GearArt, {}},
        {KitSprites::Cart, 96, 96, CartArt, {}},
        {KitSprites::Crown, 96, 96, CrownArt, {}},
        {KitSprites::Confetti, 128, 128, ConfettiArt, {}},
        {KitSprites::StarBurst, 160, 160, StarBurstArt, {}},
        {KitSprites::Finger, 112, 112, FingerArt, {}},
        {KitSprites::GiftClosed, 128, 128, [](V2 p, float w, float) { return GiftArt(p, w, false); }, {}},
        {KitSprites::GiftOpen, 128, 128, [](V2 p, float w, float) { return GiftArt(p, w, true); }, {}},
        {KitSprites::Dust, 96, 96, DustArt, {}},
        {KitSprites::Logo, 192, 192, LogoArt, {}},
        {KitSprites::Ring, 128, 128, RingArt, {}},
        {KitSprites::Disc, 64, 64, DiscArt, {}},
    });
    return *set;
}

}  // namespace

std::vector<std::string> KitSprites::Names() {
    return Set().Names();
}

std::shared_ptr<engine::Sprite> KitSprites::Get(const std::string& name) {
    return Set().Get(name);
}

// Goes to the same set each time, so a repeated call does not build the table again.
void KitSprites::Register() {
    Set().Register();
}

}  // namespace Screens::Kit
