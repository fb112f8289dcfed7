#include "flow/help/HelpSprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/render/DrawnArt.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/render/Texture2D.h"

namespace Flow {

namespace {

using engine::Color;

using namespace engine::art;

float Capsule(V2 p, V2 a, V2 b, float radius) {
    return Segment(p, a, b, radius);
}

float Cover(float d, float soft = 1.4f) {
    return engine::art::Cover(d, soft);
}

// A soft dark shadow under a shape at distance d.
Color Shade(float d, float spread, float strength) {
    return {0.04f, 0.05f, 0.1f, strength * (1 - Smooth(-spread * 0.3f, spread, d))};
}

using IntPainter = std::function<Color(V2 p, int w, int h)>;

std::shared_ptr<engine::Sprite> Paint(const char* name, int w, int h, engine::Vector2 pivot,
                                      const IntPainter& paint) {
    return PaintSprite(
        name, w, h, [&](V2 p, float, float) { return paint(p, w, h); }, pivot);
}

// --- the finger: a hand with the index finger up, tip at the top centre ---
constexpr int kFingerW = 140, kFingerH = 190;

float HandDistance(V2 p) {
    float finger = Capsule(p, {0, 70}, {0, 10}, 17);
    float palm = RoundBox({p.x - 12, p.y + 30}, {44, 40}, 20);
    float thumb = Capsule(p, {-34, -6}, {-44, -34}, 13);
    float wrist = RoundBox({p.x - 14, p.y + 72}, {30, 18}, 8);
    return std::min(std::min(finger, palm), std::min(thumb, wrist));
}

Color FingerPixel(V2 p, int, int) {
    const Color skin{1.0f, 0.83f, 0.67f, 1}, skinLit{1.0f, 0.9f, 0.78f, 1};
    const Color line{0.56f, 0.33f, 0.22f, 1}, cuff{0.3f, 0.62f, 0.95f, 1};
    Color out{0, 0, 0, 0};
    float shadow = HandDistance({p.x - 6, p.y + 7});
    out = Over(Shade(shadow, 10, 0.35f), out);
    float d = HandDistance(p);
    if (d < 1.5f) {
        float inside = -d;
        Color body = Lerp(skin, skinLit, Clamp01((p.x + 30) / 80.0f) * Clamp01((p.y + 60) / 130.0f));
        // The sleeve's cuff at the wrist.
        if (p.y < -58) body = Lerp(cuff, Color{0.45f, 0.74f, 1.0f, 1}, Clamp01((p.x + 10) / 50.0f));
        // Folds of the curled fingers across the palm, and the nail on the tip.
        float folds = 1;
        for (float fy : {-14.0f, -30.0f, -46.0f})
            folds = std::min(folds, Smooth(1.0f, 2.8f, std::fabs(p.y - fy)) + (p.x < -8 ? 1.0f : 0.0f));
        body = Lerp(line, body, 0.35f + 0.65f * Clamp01(folds));
        float nail = RoundBox({p.x, p.y - 70}, {9, 10}, 8);
        if (nail < 0) body = Lerp(body, Color{1, 0.95f, 0.92f, 1}, 0.8f * Cover(nail));
        body = Lerp(line, body, Smooth(2.5f, 5.0f, inside));
        out = Over(WithAlpha(body, Cover(d)), out);
    }
    return out;
}

// --- the round button, white and shaded so an image colour tints it ---
constexpr int kButtonSize = 220;

Color ButtonPixel(V2 p, int, int h) {
    float r = 100;
    Color out = Shade(Length({p.x, p.y + 8}) - r, 12, 0.45f);
    float d = Length(p) - r;
    if (d < 1.5f) {
        float t = Clamp01(p.y / h + 0.5f);
        float value = 0.84f + 0.16f * t;
        float rim = Smooth(0, 10, -d);
        value *= 0.8f + 0.2f * rim;
        // A thin highlight just inside the upper edge.
        float hi = (1 - Smooth(7, 12, -d)) * Smooth(3, 6, -d) * Clamp01(p.y / 60.0f);
        value = std::min(1.0f, value + 0.18f * hi);
        out = Over({value, value, value, Cover(d)}, out);
    }
    return out;
}

constexpr int kIconSize = 160;

float HammerDistance(V2 p) {
    V2 q = Rotate(p, -40);
    float head = RoundBox({q.x, q.y - 34}, {44, 19}, 7);
    float face = RoundBox({q.x - 44, q.y - 34}, {6, 23}, 3);
    float handle = Capsule(q, {0, 20}, {0, -62}, 9);
    return std::min(std::min(head, face), handle);
}

Color HammerPixel(V2 p, int, int h) {
    Color shadow{0.05f, 0.08f, 0.15f, 0.28f * Cover(HammerDistance({p.x - 3, p.y + 5}), 6)};
    float d = HammerDistance(p);
    if (d > 1.5f) return shadow;
    float t = Clamp01(p.y / h + 0.5f);
    float v = 0.9f + 0.1f * t;
    return Over({v, v, v, Cover(d)}, shadow);
}

float UndoDistance(V2 p) {
    // A ring open at the upper left, with an arrow head at its upper end pointing left.
    float ring = std::fabs(Length({p.x, p.y + 6}) - 44) - 11;
    float angle = std::atan2(p.y + 6, p.x) * 180.0f / 3.14159265f;
    if (angle > 98 && angle < 170) ring = 1e3f;
    V2 q{p.x + 4, p.y - 38};
    float head = std::max(q.x, std::max(-(q.x + 36), std::fabs(q.y) - (q.x + 36) * 0.8f));
    return std::min(ring, head);
}

Color UndoPixel(V2 p, int, int h) {
    Color shadow{0.05f, 0.08f, 0.15f, 0.28f * Cover(UndoDistance({p.x - 3, p.y + 5}), 6)};
    float d = UndoDistance(p);
    if (d > 1.5f) return shadow;
    float t = Clamp01(p.y / h + 0.5f);
    float v = 0.9f + 0.1f * t;
    return Over({v, v, v, Cover(d)}, shadow);
}

// --- the wastebasket: a tapered bin with ribs, and its lid ---
constexpr int kBinW = 170, kBinH = 190;

float BinDistance(V2 p) {
    // Narrower at the bottom: scale x by the height.
    float taper = 1.0f + 0.16f * Clamp01((p.y + 80) / 160.0f);
    return RoundBox({p.x / taper, p.y}, {62, 82}, 16);
}

Color BinPixel(V2 p, int, int) {
    const Color body{0.68f, 0.72f, 0.8f, 1}, lit{0.86f, 0.89f, 0.94f, 1}, dark{0.36f, 0.4f, 0.5f, 1};
    Color out = Shade(BinDistance({p.x - 4, p.y + 8}), 12, 0.4f);
    float d = BinDistance(p);
    if (d < 1.5f) {
        Color c = Lerp(body, lit, Clamp01((p.x + 40) / 90.0f) * 0.6f + Clamp01(p.y / 160.0f) * 0.3f);
        // Three vertical ribs.
        for (float rx : {-30.0f, 0.0f, 30.0f}) {
            float taper = 1.0f + 0.16f * Clamp01((p.y + 80) / 160.0f);
            float rib = RoundBox({p.x / taper - rx, p.y + 4}, {5, 58}, 5);
            if (rib < 1.5f) c = Lerp(c, dark, 0.55f * Cover(rib));
        }
        c = Lerp(dark, c, Smooth(2, 6, -d));
        out = Over(WithAlpha(c, Cover(d)), out);
    }
    return out;
}

constexpr int kLidW = 200, kLidH = 64;

float LidDistance(V2 p) {
    float lid = RoundBox({p.x, p.y + 10}, {90, 14}, 12);
    float handle = RoundBox({p.x, p.y - 10}, {26, 10}, 8);
    float hole = RoundBox({p.x, p.y - 8}, {14, 3}, 3);
    return std::min(lid, std::max(handle, -hole));
}

Color LidPixel(V2 p, int, int) {
    const Color body{0.6f, 0.65f, 0.74f, 1}, lit{0.84f, 0.87f, 0.93f, 1}, dark{0.32f, 0.36f, 0.46f, 1};
    Color out = Shade(LidDistance({p.x - 3, p.y + 5}), 8, 0.35f);
    float d = LidDistance(p);
    if (d < 1.5f) {
        Color c = Lerp(body, lit, Clamp01((p.y + 20) / 40.0f));
        c = Lerp(dark, c, Smooth(1.5f, 4.5f, -d));
        out = Over(WithAlpha(c, Cover(d)), out);
    }
    return out;
}

// --- the demo board's card ---
constexpr int kCardW = 620, kCardH = 560;

Color CardPixel(V2 p, int w, int h) {
    V2 half{w / 2.0f - 18, h / 2.0f - 18};
    Color out = Shade(RoundBox({p.x, p.y + 8}, half, 36), 16, 0.5f);
    float d = RoundBox(p, half, 36);
    if (d < 1.5f) {
        float t = Clamp01(p.y / h + 0.5f);
        float v = 0.92f + 0.08f * t;
        float rim = Smooth(0, 5, -d);
        v *= 0.9f + 0.1f * rim;
        out = Over({v, v, v, Cover(d)}, out);
    }
    return out;
}

struct Entry {
    const char* name;
    int w, h;
    engine::Vector2 pivot;
    IntPainter paint;
};

const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = {
        // The fingertip (top of the finger capsule) is the pivot, so a press scales about it.
        {HelpSprites::Finger, kFingerW, kFingerH, {0.5f, (kFingerH / 2.0f + 87) / kFingerH}, FingerPixel},
        {HelpSprites::Button, kButtonSize, kButtonSize, {0.5f, 0.5f}, ButtonPixel},
        {HelpSprites::Hammer, kIconSize, kIconSize, {0.5f, 0.5f}, HammerPixel},
        {HelpSprites::Undo, kIconSize, kIconSize, {0.5f, 0.5f}, UndoPixel},
        {HelpSprites::Bin, kBinW, kBinH, {0.5f, 0.5f}, BinPixel},
        {HelpSprites::Lid, kLidW, kLidH, {0.5f, 0.5f}, LidPixel},
        {HelpSprites::Card, kCardW, kCardH, {0.5f, 0.5f}, CardPixel},
    };
    return entries;
}

std::map<std::string, std::shared_ptr<engine::Sprite>>& Drawn() {
    static std::map<std::string, std::shared_ptr<engine::Sprite>> drawn;
    return drawn;
}

}  // namespace

std::shared_ptr<engine::Sprite> HelpSprites::Get(const std::string& name) {
    auto& drawn = Drawn();
    if (auto it = drawn.find(name); it != drawn.end()) return it->second;
    for (const Entry& e : Entries()) {
        if (name != e.name) continue;
        auto sprite = Paint(e.name, e.w, e.h, e.pivot, e.paint);
        drawn[name] = sprite;
        return sprite;
    }
    return nullptr;
}

std::vector<std::string> HelpSprites::Names() {
    std::vector<std::string> names;
    for (const Entry& e : Entries()) names.emplace_back(e.name);
    return names;
}

void HelpSprites::Register() {
    for (const Entry& e : Entries())
        engine::SpriteLibrary::RegisterLazy(e.name, [name = std::string(e.name)] { return Get(name); });
}

}  // namespace Flow
