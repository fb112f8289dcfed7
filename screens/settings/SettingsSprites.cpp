/*
 * Draws the settings icons from distance formulas and keeps them in one shared sprite set, built
 * on first use and registered by name. Each art function gives the colour at a point p, measured
 * from the icon's centre with y pointing up, and scales all its sizes by s, half the width. A
 * shape is a signed distance, negative inside: min joins shapes, max with a negated shape cuts one
 * out, and fabs(d) - t turns a solid into an outline. Layer.Fill then paints the combined distance
 * in one colour.
 */
#include "screens/settings/SettingsSprites.h"

#include <algorithm>
#include <cmath>

#include "engine/render/DrawnArt.h"

namespace Screens {

namespace {

using engine::Color;
using namespace engine::art;
using Paint = engine::art::Layer;

// Icons are white line art (tinted by their image) unless they carry colours of their own.
const Color kWhite{1, 1, 1, 1};

// Half the line thickness, since an outline reaches this far to both sides of its edge. For a 96
// wide icon s is 48 and the result 4.08, so an outline is about 8.2 wide.
float Stroke(float s) {
    return s * 0.085f;
}

// Two overlapping rounded sheets, the front one outlined.
Color CopyArt(V2 p, float w, float) {
    const float s = w / 2, t = Stroke(s);
    Paint out;
    float back = std::fabs(RoundBox(p, {-s * 0.16f, s * 0.16f}, {s * 0.42f, s * 0.50f}, s * 0.14f)) - t;
    float front = RoundBox(p, {s * 0.18f, -s * 0.18f}, {s * 0.42f, s * 0.50f}, s * 0.14f);
    // Cuts the front sheet, grown by 1.6 t, out of the back outline. At 96 wide the cut reaches
    // 6.5 beyond the front sheet's edge while its own outline reaches 4.1, which leaves a clear
    // gap of about 2.4 between the sheets.
    back = std::max(back, -(front - t * 1.6f));
    out.Fill(back, kWhite);
    out.Fill(std::fabs(front) - t, kWhite);
    out.Fill(std::min(Segment(p, {0, -s * 0.04f}, {s * 0.36f, -s * 0.04f}, t * 0.7f),
                      Segment(p, {0, -s * 0.32f}, {s * 0.36f, -s * 0.32f}, t * 0.7f)),
             kWhite);
    return out.c;
}

Color BellArt(V2 p, float w, float) {
    const float s = w / 2;
    Paint out;
    // The trapezoid's top edge lies at the circle's centre height and is as wide as the circle,
    // 0.46 s to each side, so the curve runs into the sloping sides without a step.
    float dome = std::min(Circle(p, {0, s * 0.18f}, s * 0.46f), Polygon(p, {{-s * 0.62f, -s * 0.46f},
                                                                            {s * 0.62f, -s * 0.46f},
                                                                            {s * 0.46f, s * 0.18f},
                                                                            {-s * 0.46f, s * 0.18f}}));
    float rim = RoundBox(p, {0, -s * 0.50f}, {s * 0.70f, s * 0.08f}, s * 0.06f);
    out.Fill(
        std::min({dome, rim, Circle(p, {0, -s * 0.68f}, s * 0.16f), Circle(p, {0, s * 0.70f}, s * 0.10f)}),
        kWhite);
    return out.c;
}

Color MailArt(V2 p, float w, float) {
    const float s = w / 2, t = Stroke(s);
    Paint out;
    float box = std::fabs(RoundBox(p, {0, 0}, {s * 0.78f, s * 0.54f}, s * 0.12f)) - t;
    // Both strokes end at the same point, just below the centre, so the V of the flap closes
    // without a gap.
    float flap = std::min(Segment(p, {-s * 0.70f, s * 0.44f}, {0, -s * 0.08f}, t),
                          Segment(p, {0, -s * 0.08f}, {s * 0.70f, s * 0.44f}, t));
    out.Fill(std::min(box, flap), kWhite);
    return out.c;
}

Color StarArt(V2 p, float w, float) {
    const float s = w / 2;
    Paint out;
    out.Fill(Star(p, {0, -s * 0.06f}, s * 0.92f, s * 0.46f), kWhite);
    return out.c;
}

Color BookArt(V2 p, float w, float) {
    const float s = w / 2, t = Stroke(s);
    Paint out;
    // The pages stop 0.02 s short of the middle on either side. Their outlines, 0.085 s to each
    // side of the edge, overlap there and read as a single spine.
    float left = std::fabs(RoundBox(p, {-s * 0.40f, 0}, {s * 0.38f, s * 0.56f}, s * 0.08f)) - t;
    float right = std::fabs(RoundBox(p, {s * 0.40f, 0}, {s * 0.38f, s * 0.56f}, s * 0.08f)) - t;
    float lines = std::min({Segment(p, {-s * 0.60f, s * 0.22f}, {-s * 0.22f, s * 0.22f}, t * 0.6f),
                            Segment(p, {-s * 0.60f, -s * 0.04f}, {-s * 0.22f, -s * 0.04f}, t * 0.6f),
                            Segment(p, {s * 0.22f, s * 0.22f}, {s * 0.60f, s * 0.22f}, t * 0.6f),
                            Segment(p, {s * 0.22f, -s * 0.04f}, {s * 0.60f, -s * 0.04f}, t * 0.6f)});
    out.Fill(std::min({left, right, lines}), kWhite);
    return out.c;
}

Color ShieldArt(V2 p, float w, float) {
    const float s = w / 2, t = Stroke(s);
    Paint out;
    // The box and the triangle are joined before the outline is taken. Outlining each one first
    // would draw their inner edges across the middle of the shield.
    float shield = std::min(RoundBox(p, {0, s * 0.30f}, {s * 0.60f, s * 0.42f}, s * 0.10f),
                            Polygon(p, {{0, -s * 0.84f}, {s * 0.60f, s * 0.10f}, {-s * 0.60f, s * 0.10f}}));
    out.Fill(std::fabs(shield) - t, kWhite);
    out.Fill(std::min(Segment(p, {-s * 0.26f, s * 0.04f}, {-s * 0.04f, -s * 0.20f}, t),
                      Segment(p, {-s * 0.04f, -s * 0.20f}, {s * 0.32f, s * 0.30f}, t)),
             kWhite);
    return out.c;
}

Color TrashArt(V2 p, float w, float) {
    const float s = w / 2, t = Stroke(s);
    Paint out;
    float can = std::fabs(Polygon(p, {{-s * 0.40f, -s * 0.74f},
                                      {s * 0.40f, -s * 0.74f},
                                      {s * 0.50f, s * 0.42f},
                                      {-s * 0.50f, s * 0.42f}})) -
                t;
    // The lid's lower edge is at 0.475 s and the can's outline reaches up to 0.505 s, so the two
    // touch. Moving the lid up by more than 0.03 s opens a gap.
    float lid = std::min(RoundBox(p, {0, s * 0.56f}, {s * 0.68f, t}, t),
                         RoundBox(p, {0, s * 0.70f}, {s * 0.20f, s * 0.10f}, s * 0.05f));
    float ribs = std::min({Segment(p, {-s * 0.18f, s * 0.20f}, {-s * 0.16f, -s * 0.52f}, t * 0.7f),
                           Segment(p, {s * 0.18f, s * 0.20f}, {s * 0.16f, -s * 0.52f}, t * 0.7f)});
    out.Fill(std::min({can, lid, ribs}), kWhite);
    return out.c;
}

Color GamePadArt(V2 p, float w, float) {
    const float s = w / 2;
    Paint out;
    float pad = std::min({RoundBox(p, {0, 0}, {s * 0.80f, s * 0.40f}, s * 0.36f),
                          Circle(p, {-s * 0.50f, -s * 0.24f}, s * 0.34f),
                          Circle(p, {s * 0.50f, -s * 0.24f}, s * 0.34f)});
    float cross = std::min(RoundBox(p, {-s * 0.44f, 0}, {s * 0.20f, s * 0.06f}, s * 0.03f),
                           RoundBox(p, {-s * 0.44f, 0}, {s * 0.06f, s * 0.20f}, s * 0.03f));
    float buttons =
        std::min(Circle(p, {s * 0.36f, s * 0.08f}, s * 0.08f), Circle(p, {s * 0.54f, -s * 0.08f}, s * 0.08f));
    // The cross and the buttons are holes, not a second colour: whatever lies behind the image
    // shows through them.
    out.Fill(std::max(pad, -std::min(cross, buttons)), kWhite);
    return out.c;
}

Color TrophyArt(V2 p, float w, float) {
    const float s = w / 2, t = Stroke(s);
    Paint out;
    // The circle would reach up to 0.76 s; the max with p.y - 0.72 s cuts it off there and gives
    // the bowl a flat rim.
    float bowl = std::max(Circle(p, {0, s * 0.30f}, s * 0.46f), p.y - s * 0.72f);
    // The angles pick the outward half of each ring: 90 to 270 degrees is the left half, -90 to 90
    // the right.
    float handles = std::min(Arc(p, {-s * 0.46f, s * 0.42f}, s * 0.20f, t, 90, 270),
                             Arc(p, {s * 0.46f, s * 0.42f}, s * 0.20f, t, -90, 90));
    float stem = RoundBox(p, {0, -s * 0.30f}, {s * 0.08f, s * 0.20f}, s * 0.02f);
    float base = RoundBox(p, {0, -s * 0.62f}, {s * 0.40f, s * 0.12f}, s * 0.05f);
    out.Fill(std::min({bowl, handles, stem, base}), kWhite);
    return out.c;
}

Color PodiumArt(V2 p, float w, float) {
    const float s = w / 2;
    Paint out;
    // All three bars stand on the same line, centre minus half height being -0.70 s for each. A
    // change to a bar's half height needs the same change to its centre, or the bar leaves the
    // ground.
    float bars = std::min({RoundBox(p, {-s * 0.56f, -s * 0.40f}, {s * 0.22f, s * 0.30f}, s * 0.05f),
                           RoundBox(p, {0, -s * 0.22f}, {s * 0.22f, s * 0.48f}, s * 0.05f),
                           RoundBox(p, {s * 0.56f, -s * 0.50f}, {s * 0.22f, s * 0.20f}, s * 0.05f)});
    out.Fill(std::min(bars, Star(p, {0, s * 0.56f}, s * 0.22f, s * 0.10f)), kWhite);
    return out.c;
}

// An arrow rising out of an open tray: the log upload.
Color UploadArt(V2 p, float w, float) {
    const float s = w / 2, t = Stroke(s);
    Paint out;
    float tray = std::min({Segment(p, {-s * 0.66f, -s * 0.24f}, {-s * 0.66f, -s * 0.66f}, t),
                           Segment(p, {-s * 0.66f, -s * 0.66f}, {s * 0.66f, -s * 0.66f}, t),
                           Segment(p, {s * 0.66f, -s * 0.66f}, {s * 0.66f, -s * 0.24f}, t)});
    float shaft = Segment(p, {0, -s * 0.38f}, {0, s * 0.62f}, t);
    float head = std::min(Segment(p, {-s * 0.36f, s * 0.28f}, {0, s * 0.66f}, t),
                          Segment(p, {0, s * 0.66f}, {s * 0.36f, s * 0.28f}, t));
    out.Fill(std::min({tray, shaft, head}), kWhite);
    return out.c;
}

// The warning sign keeps its own colours: a gold triangle with a dark mark.
Color WarningArt(V2 p, float w, float) {
    const float s = w / 2;
    Paint out;
    // Subtracting 0.06 s grows the triangle outward by that amount, 4.8 at a width of 160.
    float tri = Polygon(p, {{-s * 0.86f, -s * 0.66f}, {s * 0.86f, -s * 0.66f}, {0, s * 0.80f}}) - s * 0.06f;
    // Painted from back to front: the shadow, the gold triangle, then the dark mark, as a later
    // layer covers an earlier one.
    out.ShadowOf(tri + 2, 8, 0.35f);
    out.Fill(tri, Rgb(235, 175, 63));
    out.Fill(std::min(Segment(p, {0, s * 0.32f}, {0, -s * 0.20f}, s * 0.08f),
                      Circle(p, {0, -s * 0.44f}, s * 0.09f)),
             Rgb(28, 32, 44));
    return out.c;
}

engine::art::SpriteSet& Set() {
    // Created on the first call and never deleted, so the set stays valid until the process ends,
    // whatever the order of static destruction. A new icon needs a name in the header and a row
    // here with its size and art function.
    static auto* set = new engine::art::SpriteSet({
        {SettingsSprites::Copy, 96, 96, CopyArt},
        {SettingsSprites::Bell, 96, 96, BellArt},
        {SettingsSprites::Mail, 96, 96, MailArt},
        {SettingsSprites::Star, 96, 96, StarArt},
        {SettingsSprites::Book, 96, 96, BookArt},
        {SettingsSprites::Shield, 96, 96, ShieldArt},
        {SettingsSprites::Trash, 96, 96, TrashArt},
        {SettingsSprites::GamePad, 96, 96, GamePadArt},
        {SettingsSprites::Trophy, 96, 96, TrophyArt},
        {SettingsSprites::Podium, 96, 96, PodiumArt},
        {SettingsSprites::Warning, 160, 160, WarningArt},
        {SettingsSprites::Upload, 96, 96, UploadArt},
    });
    return *set;
}

}  // namespace

std::vector<std::string> SettingsSprites::Names() {
    return Set().Names();
}

std::shared_ptr<engine::Sprite> SettingsSprites::Get(const std::string& name) {
    return Set().Get(name);
}

void SettingsSprites::Register() {
    Set().Register();
}

}  // namespace Screens
