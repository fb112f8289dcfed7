/*
 * Draws the result popups' sprites in code instead of loading pictures. Each art function takes a
 * point measured from the sprite's centre, y upwards, and returns the colour there. Shapes are
 * signed distances, negative inside: min joins two shapes, and max with a negated shape cuts one
 * out of another. Fills go from back to front, so their order decides what covers what. The word
 * pictures are painted on demand from a table and cached, the icons belong to a sprite set, and
 * Get looks a name up in the table before it asks the set.
 */
#include "screens/popups/result/ResultSprites.h"

#include <cmath>
#include <map>

#include "engine/render/DrawnArt.h"
#include "engine/render/SpriteLibrary.h"
#include "presentation/effects/EffectSprites.h"

namespace Screens {

namespace {

using engine::Color;

using namespace engine::art;
using Paint = engine::art::Layer;

const Color kWhite{1, 1, 1, 1};
const Color kTeal = Rgb(13, 191, 173);
const Color kGold = Rgb(235, 175, 63);

// One row of the word table. The row's position is its index in MessageNames, which callers pick
// messages by, so a new row belongs at the end and the existing ones must keep their order.
struct Message {
    const char* name;
    const char* word;
    Color top, bottom, outline;
};

// Ordinary results in the kit's teal and gold, the record in gold on purple, the bomb's
// ending in hot red.
const Message kMessages[] = {
    {"Result/MessageGreat", "GREAT!", Rgb(150, 255, 236), Rgb(10, 170, 152), Rgb(8, 52, 60)},
    {"Result/MessageWellDone", "WELL DONE!", Rgb(150, 255, 236), Rgb(10, 170, 152), Rgb(8, 52, 60)},
    {"Result/MessageAwesome", "AWESOME!", Rgb(255, 240, 120), Rgb(255, 150, 30), Rgb(60, 24, 70)},
    {"Result/MessageNiceGame", "NICE GAME!", Rgb(255, 240, 120), Rgb(255, 150, 30), Rgb(60, 24, 70)},
    {"Result/MessageNewBest", "NEW BEST!", Rgb(255, 246, 150), Rgb(255, 170, 20), Rgb(92, 30, 120)},
    {"Result/MessageBoom", "BOOM!", Rgb(255, 214, 120), Rgb(232, 60, 50), Rgb(70, 14, 24)},
};

// Three dots joined by two lines, as the Android share sign.
Color ShareAndroidArt(V2 p, float w, float) {
    // Half the width is the unit of all the proportions, so the sign scales with the sprite. At 96
    // wide s is 48: the upper dot sits at about (20, 25) with a radius of about 10.6.
    const float s = w / 2;
    const V2 a{s * 0.42f, s * 0.52f}, b{-s * 0.45f, 0}, c{s * 0.42f, -s * 0.52f};
    Paint out;
    const float lines = std::min(Segment(p, a, b, s * 0.07f), Segment(p, b, c, s * 0.07f));
    const float dots = std::min({Circle(p, a, s * 0.22f), Circle(p, b, s * 0.22f), Circle(p, c, s * 0.22f)});
    out.Fill(std::min(lines, dots), kWhite);
    return out.c;
}

// An open tray with an arrow leaving it, as the iOS share sign.
Color ShareIosArt(V2 p, float w, float) {
    const float s = w / 2;
    Paint out;
    const float hw = s * 0.065f;
    float tray = std::min({Segment(p, {-s * 0.5f, s * 0.1f}, {-s * 0.5f, -s * 0.75f}, hw),
                           Segment(p, {-s * 0.5f, -s * 0.75f}, {s * 0.5f, -s * 0.75f}, hw),
                           Segment(p, {s * 0.5f, -s * 0.75f}, {s * 0.5f, s * 0.1f}, hw)});
    // The tray's top corners are open where the arrow leaves.
    tray = std::max(tray, -RoundBox(p, {0, s * 0.25f}, {s * 0.3f, s * 0.25f}, 0));
    const float arrow = std::min({Segment(p, {0, -s * 0.3f}, {0, s * 0.8f}, hw),
                                  Segment(p, {0, s * 0.82f}, {-s * 0.28f, s * 0.52f}, hw),
                                  Segment(p, {0, s * 0.82f}, {s * 0.28f, s * 0.52f}, hw)});
    out.Fill(std::min(tray, arrow), kWhite);
    return out.c;
}

// A house: a roof over a body with a door.
Color HomeArt(V2 p, float w, float) {
    const float s = w / 2;
    Paint out;
    // The roof's base lies at 0.05s and the body's top at 0.09s, an overlap that leaves no seam
    // between them.
    const float roof = Polygon(p, {{-s * 0.8f, s * 0.05f}, {s * 0.8f, s * 0.05f}, {0, s * 0.8f}});
    const float body = RoundBox(p, {0, -s * 0.33f}, {s * 0.55f, s * 0.42f}, s * 0.06f);
    // The door reaches from -0.24s down to -0.76s, just past the body's lower edge at -0.75s, so
    // no sill is left under its middle.
    const float door = RoundBox(p, {0, -s * 0.5f}, {s * 0.15f, s * 0.26f}, s * 0.05f);
    out.Fill(std::max(std::min(roof, body), -door), kWhite);
    return out.c;
}

// Paper strips and dots in the palette, strewn from a fixed list, thinning towards the middle
// where the message sits.
Color ConfettiArt(V2 p, float w, float h) {
    // x and y run from -1 to 1 across the inset area, angle is in degrees, length scales the strip
    // and colour indexes the colours array below, so it must stay within 0 to 4. A dot ignores
    // angle and length.
    struct Piece {
        float x, y, angle, length;
        int colour;
        bool dot;
    };
    static const Piece kPieces[] = {
        {-0.86f, 0.70f, 20, 1.0f, 0, false},   {-0.62f, 0.34f, -35, 0.8f, 1, false},
        {-0.40f, 0.82f, 60, 0.9f, 2, false},   {-0.18f, 0.58f, -10, 0.7f, 3, true},
        {0.10f, 0.88f, 35, 1.0f, 1, false},    {0.34f, 0.62f, -55, 0.8f, 4, false},
        {0.58f, 0.84f, 15, 0.9f, 0, false},    {0.82f, 0.52f, -25, 1.0f, 2, false},
        {-0.92f, 0.10f, 70, 0.8f, 4, false},   {0.92f, 0.02f, -65, 0.9f, 1, false},
        {-0.78f, -0.36f, 40, 1.0f, 3, false},  {0.76f, -0.40f, -30, 0.8f, 0, false},
        {-0.52f, -0.70f, -15, 0.9f, 1, false}, {0.50f, -0.74f, 50, 1.0f, 2, false},
        {-0.24f, -0.90f, 25, 0.7f, 0, true},   {0.20f, -0.86f, -45, 0.8f, 4, false},
        {-0.68f, 0.02f, 0, 0.6f, 2, true},     {0.66f, 0.20f, 0, 0.6f, 3, true},
        {0.00f, -0.64f, 80, 0.7f, 3, false},   {-0.96f, -0.80f, 10, 0.8f, 2, false},
        {0.96f, -0.88f, -10, 0.8f, 4, false},
    };
    const Color colours[] = {kTeal, kGold, Rgb(217, 78, 95), kWhite, Rgb(150, 96, 220)};
    // Sizes follow the shorter side: at 640 by 420 a unit is 21.
    const float unit = std::min(w, h) * 0.05f;
    Paint out;
    for (const Piece& piece : kPieces) {
        // The inset of two units keeps turned strips inside the picture. At 640 by 420 the
        // half-size shrinks from (320, 210) to (278, 168), so the first piece lands near (-239,
        // 118); the longest strip reaches about 29 from its centre, less than the inset of 42.
        const V2 at{piece.x * (w / 2 - 2 * unit), piece.y * (h / 2 - 2 * unit)};
        const Color colour = colours[piece.colour];
        if (piece.dot) {
            out.Fill(Circle(p, at, unit * 0.55f), colour);
            continue;
        }
        // Turning the point backwards into the strip's own frame gives the same picture as turning
        // the strip, and lets an upright box do the measuring.
        const V2 local = Rotate(p - at, -piece.angle);
        const float strip = RoundBox(local, {unit * 1.3f * piece.length, unit * 0.45f}, unit * 0.15f);
        // The underside of the curled paper is a shade darker.
        out.Fill(strip, local.y < 0 ? Shade(colour, 0.82f) : colour);
    }
    return out.c;
}

// Four layers: a shadow, a dark star set slightly lower that shows as a rim, the face, and a faint
// white star as the shine. The face's blend t runs from 0 at the bottom edge to 1 at the top, so
// the upper points are the lightest.
Color StarArt(V2 p, float w, float) {
    const float s = w / 2;
    Paint out;
    out.ShadowOf(Star(p, {0, -s * 0.06f}, s * 0.92f, s * 0.42f), 6, 0.35f);
    out.Fill(Star(p, {0, -s * 0.04f}, s * 0.9f, s * 0.41f), Rgb(196, 122, 20));
    const float t = Clamp01((p.y + s) / (2 * s));
    out.Fill(Star(p, {0, 0}, s * 0.86f, s * 0.39f), Lerp(Rgb(240, 158, 30), Rgb(255, 222, 96), t));
    out.Fill(Star(p, {0, s * 0.05f}, s * 0.46f, s * 0.21f), {1, 1, 1, 0.22f}, 4);
    return out.c;
}

Color SupportArt(V2 p, float w, float) {
    const float s = w / 2;
    Paint out;
    // The tail's upper edge at -0.4s lies inside the body, which ends at -0.5s, so the two join
    // without a gap.
    const float bubble =
        std::min(RoundBox(p, {0, s * 0.12f}, {s * 0.86f, s * 0.62f}, s * 0.3f),
                 Polygon(p, {{-s * 0.5f, -s * 0.4f}, {-s * 0.55f, -s * 0.9f}, {-s * 0.1f, -s * 0.4f}}));
    // Adding to a distance shrinks the shape: the shadow is cast from an outline 2 units inside
    // the bubble's.
    out.ShadowOf(bubble + 2, 6, 0.35f);
    const float t = Clamp01((p.y + s) / (2 * s));
    out.Fill(bubble, Lerp(Shade(kTeal, 0.8f), Shade(kTeal, 1.15f), t));
    // A heart: two discs over a turned square.
    const V2 h{p.x, p.y - s * 0.12f};
    // The discs sit 0.17s either side of the middle with a radius of 0.2s, so they overlap there
    // and the heart has no slit.
    const float heart =
        std::min({Circle(h, {-s * 0.17f, s * 0.1f}, s * 0.2f), Circle(h, {s * 0.17f, s * 0.1f}, s * 0.2f),
                  RoundBox(Rotate(V2{h.x, h.y + s * 0.06f}, 45), {s * 0.2f, s * 0.2f}, s * 0.03f)});
    out.Fill(heart, kWhite);
    return out.c;
}

// Built on first use and never deleted, so the set remains valid while other statics are destroyed
// at exit. Each row gives a name, a width, a height and the art function.
engine::art::SpriteSet& Icons() {
    static auto* set = new engine::art::SpriteSet({
        {ResultSprites::ShareAndroid, 96, 96, ShareAndroidArt},
        {ResultSprites::ShareIos, 96, 96, ShareIosArt},
        {ResultSprites::Home, 96, 96, HomeArt},
        {ResultSprites::Confetti, 640, 420, ConfettiArt},
        {ResultSprites::Star, 160, 160, StarArt},
        {ResultSprites::Support, 200, 200, SupportArt},
    });
    return *set;
}

// The cache of painted words by sprite name, filled by Get. It has no lock, so calls from several
// threads would need one.
std::map<std::string, std::shared_ptr<engine::Sprite>>& Words() {
    static auto* words = new std::map<std::string, std::shared_ptr<engine::Sprite>>();
    return *words;
}

}  // namespace

const std::vector<std::string>& ResultSprites::MessageNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Message& m : kMessages) out.push_back(m.name);
        return out;
    }();
    return names;
}

// The message words come first, in table order, followed by the icons.
std::vector<std::string> ResultSprites::Names() {
    std::vector<std::string> names = MessageNames();
    for (const auto& name : Icons().Names()) names.push_back(name);
    return names;
}

std::shared_ptr<engine::Sprite> ResultSprites::Get(const std::string& name) {
    for (const Message& m : kMessages) {
        if (name != m.name) continue;
        // Indexing creates an empty slot for a new name, and the reference lets the painted sprite
        // be stored straight into it. If painting yields null, the slot stays empty and the next
        // call tries again.
        auto& drawn = Words()[name];
        if (!drawn)
            drawn =
                EffectSprites::PaintWordArt(name, m.word, 720, 200, 118, {m.top, m.bottom, m.outline, 8, 7});
        return drawn;
    }
    return Icons().Get(name);
}

void ResultSprites::Register() {
    // Going through Get paints each word at most once when painting succeeds; later calls register
    // the cached sprites, and a null one is skipped.
    for (const auto& name : MessageNames())
        if (auto sprite = Get(name)) engine::SpriteLibrary::Register(sprite);
    Icons().Register();
}

}  // namespace Screens
