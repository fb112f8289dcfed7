/*
 * Draws the help art in code, one pixel function per sprite. Shapes are signed distances, negative
 * inside, in coordinates centred on the image with y pointing up. Each pixel function lays a
 * shadow down first and puts the shaded body over it. One shared SpriteSet ties the names to sizes
 * and functions and serves all the public calls.
 */
#include "flow/help/HelpSprites.h"

#include <algorithm>
#include <cmath>

#include "engine/render/DrawnArt.h"

namespace Flow {

namespace {

using engine::Color;

using namespace engine::art;

// A soft dark shadow under a shape at distance d.
Color SoftShadow(float d, float spread, float strength) {
    // Full strength up to 0.3 of the spread inside the edge, fading to nothing at the spread
    // outside it: with spread 10 the fade runs from -3 to 10.
    return {0.04f, 0.05f, 0.1f, strength * (1 - Smooth(-spread * 0.3f, spread, d))};
}

// --- the finger: a hand with the index finger up, tip at the top centre ---
constexpr int kFingerW = 140, kFingerH = 190;

float HandDistance(V2 p) {
    // The capsule ends at y 70 with radius 17, so the fingertip is at 87. The sprite's pivot uses
    // that number, and the two must change together.
    float finger = Segment(p, {0, 70}, {0, 10}, 17);
    float palm = RoundBox({p.x - 12, p.y + 30}, {44, 40}, 20);
    float thumb = Segment(p, {-34, -6}, {-44, -34}, 13);
    float wrist = RoundBox({p.x - 14, p.y + 72}, {30, 18}, 8);
    // The smallest distance joins the parts into one outline, so no seams are drawn between them.
    return std::min(std::min(finger, palm), std::min(thumb, wrist));
}

Color FingerPixel(V2 p, float, float) {
    const Color skin{1.0f, 0.83f, 0.67f, 1}, skinLit{1.0f, 0.9f, 0.78f, 1};
    const Color line{0.56f, 0.33f, 0.22f, 1}, cuff{0.3f, 0.62f, 0.95f, 1};
    Color out{0, 0, 0, 0};
    // Sampling at an offset point shifts the shadow 6 to the right and 7 down.
    float shadow = HandDistance({p.x - 6, p.y + 7});
    out = Over(SoftShadow(shadow, 10, 0.35f), out);
    float d = HandDistance(p);
    // The margin of 1.5 admits pixels just outside the edge, where Cover fades the body out.
    if (d < 1.5f) {
        float inside = -d;
        Color body = Lerp(skin, skinLit, Clamp01((p.x + 30) / 80.0f) * Clamp01((p.y + 60) / 130.0f));
        // The sleeve's cuff at the wrist.
        if (p.y < -58) body = Lerp(cuff, Color{0.45f, 0.74f, 1.0f, 1}, Clamp01((p.x + 10) / 50.0f));
        // Folds of the curled fingers across the palm, and the nail on the tip.
        float folds = 1;
        // The lowest value wins, so each line darkens its own height. Adding 1 left of x = -8
        // keeps the folds away from the thumb side.
        for (float fy : {-14.0f, -30.0f, -46.0f})
            folds = std::min(folds, Smooth(1.0f, 2.8f, std::fabs(p.y - fy)) + (p.x < -8 ? 1.0f : 0.0f));
        body = Lerp(line, body, 0.35f + 0.65f * Clamp01(folds));
        float nail = RoundBox({p.x, p.y - 70}, {9, 10}, 8);
        if (nail < 0) body = Lerp(body, Color{1, 0.95f, 0.92f, 1}, 0.8f * Cover(nail, 1.4f));
        // The outline colour fills the outer 2.5 units and gives way to the body by 5 units
        // inside.
        body = Lerp(line, body, Smooth(2.5f, 5.0f, inside));
        out = Over(WithAlpha(body, Cover(d, 1.4f)), out);
    }
    return out;
}

// --- the round button, white and shaded so an image colour tints it ---
constexpr int kButtonSize = 220;

Color ButtonPixel(V2 p, float, float h) {
    // A radius of 100 in a 220 pixel image leaves 10 pixels on each side for the edge and shadow.
    float r = 100;
    Color out = SoftShadow(Length({p.x, p.y + 8}) - r, 12, 0.45f);
    float d = Length(p) - r;
    if (d < 1.5f) {
        // Runs from 0 at the bottom to 1 at the top, so the base value rises from 0.84 to 1.
        float t = Clamp01(p.y / h + 0.5f);
        float value = 0.84f + 0.16f * t;
        float rim = Smooth(0, 10, -d);
        value *= 0.8f + 0.2f * rim;
        // A thin highlight just inside the upper edge.
        float hi = (1 - Smooth(7, 12, -d)) * Smooth(3, 6, -d) * Clamp01(p.y / 60.0f);
        // Capped because the highlight is added near the top, where the value may already be close
        // to 1.
        value = std::min(1.0f, value + 0.18f * hi);
        out = Over({value, value, value, Cover(d, 1.4f)}, out);
    }
    return out;
}

constexpr int kIconSize = 160;

float HammerDistance(V2 p) {
    // The point is rotated instead of the shapes, so the parts can be laid out upright; rotation
    // keeps distances unchanged.
    V2 q = Rotate(p, -40);
    float head = RoundBox({q.x, q.y - 34}, {44, 19}, 7);
    float face = RoundBox({q.x - 44, q.y - 34}, {6, 23}, 3);
    float handle = Segment(q, {0, 20}, {0, -62}, 9);
    return std::min(std::min(head, face), handle);
}

Color HammerPixel(V2 p, float, float h) {
    Color shadow{0.05f, 0.08f, 0.15f, 0.28f * Cover(HammerDistance({p.x - 3, p.y + 5}), 6)};
    float d = HammerDistance(p);
    if (d > 1.5f) return shadow;
    float t = Clamp01(p.y / h + 0.5f);
    float v = 0.9f + 0.1f * t;
    return Over({v, v, v, Cover(d, 1.4f)}, shadow);
}

float UndoDistance(V2 p) {
    // A ring open at the upper left, with an arrow head at its upper end pointing left.
    float ring = std::fabs(Length({p.x, p.y + 6}) - 44) - 11;
    float angle = std::atan2(p.y + 6, p.x) * 180.0f / kPi;
    // A large distance counts as far outside, so within the gap only the arrow head can be drawn.
    if (angle > 98 && angle < 170) ring = 1e3f;
    V2 q{p.x + 4, p.y - 38};
    // A triangle with its tip at x -40, y 38. It widens to the right at slope 0.8 and is cut off
    // at x -4, where its half height is 28.8.
    float head = std::max(q.x, std::max(-(q.x + 36), std::fabs(q.y) - (q.x + 36) * 0.8f));
    return std::min(ring, head);
}

Color UndoPixel(V2 p, float, float h) {
    Color shadow{0.05f, 0.08f, 0.15f, 0.28f * Cover(UndoDistance({p.x - 3, p.y + 5}), 6)};
    float d = UndoDistance(p);
    if (d > 1.5f) return shadow;
    float t = Clamp01(p.y / h + 0.5f);
    float v = 0.9f + 0.1f * t;
    return Over({v, v, v, Cover(d, 1.4f)}, shadow);
}

// --- the wastebasket: a tapered bin with ribs, and its lid ---
constexpr int kBinW = 170, kBinH = 190;

float BinDistance(V2 p) {
    // Narrower at the bottom: scale x by the height.
    float taper = 1.0f + 0.16f * Clamp01((p.y + 80) / 160.0f);
    // Dividing x by the taper widens the shape: the half width is 62 at y -80 and about 72 from y
    // 80 upwards.
    return RoundBox({p.x / taper, p.y}, {62, 82}, 16);
}

Color BinPixel(V2 p, float, float) {
    const Color body{0.68f, 0.72f, 0.8f, 1}, lit{0.86f, 0.89f, 0.94f, 1}, dark{0.36f, 0.4f, 0.5f, 1};
    Color out = SoftShadow(BinDistance({p.x - 4, p.y + 8}), 12, 0.4f);
    float d = BinDistance(p);
    if (d < 1.5f) {
        Color c = Lerp(body, lit, Clamp01((p.x + 40) / 90.0f) * 0.6f + Clamp01(p.y / 160.0f) * 0.3f);
        // Three vertical ribs.
        for (float rx : {-30.0f, 0.0f, 30.0f}) {
            // The bin's own taper is used again so the ribs follow its sides: the right rib's
            // centre moves from about 30.5 at its foot to 34 at its top.
            float taper = 1.0f + 0.16f * Clamp01((p.y + 80) / 160.0f);
            float rib = RoundBox({p.x / taper - rx, p.y + 4}, {5, 58}, 5);
            if (rib < 1.5f) c = Lerp(c, dark, 0.55f * Cover(rib, 1.4f));
        }
        c = Lerp(dark, c, Smooth(2, 6, -d));
        out = Over(WithAlpha(c, Cover(d, 1.4f)), out);
    }
    return out;
}

constexpr int kLidW = 200, kLidH = 64;

float LidDistance(V2 p) {
    float lid = RoundBox({p.x, p.y + 10}, {90, 14}, 12);
    float handle = RoundBox({p.x, p.y - 10}, {26, 10}, 8);
    float hole = RoundBox({p.x, p.y - 8}, {14, 3}, 3);
    // Taking the maximum with the negated hole cuts the slot out of the handle before the minimum
    // joins it to the lid.
    return std::min(lid, std::max(handle, -hole));
}

Color LidPixel(V2 p, float, float) {
    const Color body{0.6f, 0.65f, 0.74f, 1}, lit{0.84f, 0.87f, 0.93f, 1}, dark{0.32f, 0.36f, 0.46f, 1};
    Color out = SoftShadow(LidDistance({p.x - 3, p.y + 5}), 8, 0.35f);
    float d = LidDistance(p);
    if (d < 1.5f) {
        Color c = Lerp(body, lit, Clamp01((p.y + 20) / 40.0f));
        c = Lerp(dark, c, Smooth(1.5f, 4.5f, -d));
        out = Over(WithAlpha(c, Cover(d, 1.4f)), out);
    }
    return out;
}

// --- the demo board's card ---
constexpr int kCardW = 620, kCardH = 560;

Color CardPixel(V2 p, float w, float h) {
    // An 18 pixel border stays outside the card for its shadow: 620 by 560 gives half sizes of 292
    // and 262.
    V2 half{w / 2.0f - 18, h / 2.0f - 18};
    Color out = SoftShadow(RoundBox({p.x, p.y + 8}, half, 36), 16, 0.5f);
    float d = RoundBox(p, half, 36);
    if (d < 1.5f) {
        float t = Clamp01(p.y / h + 0.5f);
        float v = 0.92f + 0.08f * t;
        float rim = Smooth(0, 5, -d);
        v *= 0.9f + 0.1f * rim;
        out = Over({v, v, v, Cover(d, 1.4f)}, out);
    }
    return out;
}

SpriteSet& Set() {
    // Built on first use and never deleted, so it stays valid during static destruction. The
    // finger's pivot height is (95 + 87) / 190, about 0.96.
    static auto* set = new SpriteSet({
        // The fingertip (top of the finger capsule) is the pivot, so a press scales about it.
        {HelpSprites::Finger, kFingerW, kFingerH, FingerPixel, {}, {0.5f, (kFingerH / 2.0f + 87) / kFingerH}},
        {HelpSprites::Button, kButtonSize, kButtonSize, ButtonPixel},
        {HelpSprites::Hammer, kIconSize, kIconSize, HammerPixel},
        {HelpSprites::Undo, kIconSize, kIconSize, UndoPixel},
        {HelpSprites::Bin, kBinW, kBinH, BinPixel},
        {HelpSprites::Lid, kLidW, kLidH, LidPixel},
        {HelpSprites::Card, kCardW, kCardH, CardPixel},
    });
    return *set;
}

}  // namespace

std::shared_ptr<engine::Sprite> HelpSprites::Get(const std::string& name) {
    return Set().Get(name);
}

std::vector<std::string> HelpSprites::Names() {
    return Set().Names();
}

void HelpSprites::Register() {
    Set().Register();
}

}  // namespace Flow
