/*
 * Paints coin piles and a coin chest in code: each art function takes a point and returns its
 * colour there. Set() pairs these functions with sprite names and 128 by 128 sizes on first use,
 * and Names, Get and Register all go to that one set. The origin is the middle of the picture, y
 * points up, and shapes are sized as shares of the half width, so they scale with w. Later layers
 * cover earlier ones, so drawing order decides what looks nearer.
 */
#include "screens/store/StoreSprites.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/DrawnArt.h"

namespace Screens::StorePopups {

namespace {

using engine::Color;
using namespace engine::art;
using Paint = engine::art::Layer;

// The kit's coin: dark rim below, gold face, embossed star, a shine.
Color CoinAt(V2 p, V2 c, float r) {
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

// A coin seen edge-on in a stack: a flat gold band with a dark lower edge.
Color StackCoinAt(V2 p, V2 c, float r) {
    const float h = r * 0.26f;
    Paint out;
    out.Fill(RoundBox(p, {c.x, c.y - h * 0.25f}, {r, h}, h), Rgb(168, 110, 24));
    out.Fill(RoundBox(p, c, {r, h * 0.8f}, h * 0.8f), Rgb(238, 182, 66));
    out.Fill(RoundBox(p, {c.x, c.y + h * 0.25f}, {r * 0.86f, h * 0.25f}, h * 0.25f), Rgb(255, 220, 120));
    return out.c;
}

// Stacks of flat coins behind, standing coins in front; more of both as the pack grows.
Color PileArt(V2 p, float w, int size) {
    const float s = w / 2;
    const float r = s * 0.30f;
    Color out{0, 0, 0, 0};
    Paint shadow;
    shadow.ShadowOf(RoundBox(p, {0, -s * 0.72f}, {s * (0.35f + 0.1f * size), s * 0.08f}, s * 0.08f), 8,
                    0.35f);
    out = shadow.c;
    // Stacks: (x, coins high).
    std::vector<std::pair<float, int>> stacks;
    // A higher size adds stacks and raises them: size 1 has none, size 2 has one of 3 coins, size
    // 5 has stacks of 6, 5 and 8.
    if (size >= 2) stacks.push_back({-s * 0.46f, size + 1});
    if (size >= 3) stacks.push_back({s * 0.46f, size});
    if (size >= 4) stacks.push_back({0, size + 3});
    for (auto [x, high] : stacks) {
        // Coins go bottom up in steps of 0.34 r, less than a coin's drawn height, so each partly
        // covers the one below.
        for (int i = 0; i < high; ++i) out = Over(StackCoinAt(p, {x, -s * 0.70f + i * r * 0.34f}, r), out);
    }
    std::vector<V2> standing{{0, -s * 0.28f}};
    // Replaces the single middle coin; size 5 then puts a third coin over these two.
    if (size >= 3) standing = {{-s * 0.30f, -s * 0.36f}, {s * 0.32f, -s * 0.40f}};
    if (size >= 5) standing.push_back({0, -s * 0.24f});
    for (V2 c : standing) out = Over(CoinAt(p, c, r * 1.1f), out);
    return out;
}

// A wooden chest brimming with coins.
Color BundleArt(V2 p, float w, float) {
    const float s = w / 2;
    const float r = s * 0.22f;
    Paint out;
    out.ShadowOf(RoundBox(p, {0, -s * 0.74f}, {s * 0.78f, s * 0.08f}, s * 0.08f), 8, 0.35f);
    Color c = out.c;
    for (V2 at : std::vector<V2>{{-s * 0.40f, s * 0.02f},
                                 {s * 0.40f, s * 0.02f},
                                 {-s * 0.12f, s * 0.16f},
                                 {s * 0.18f, s * 0.12f},
                                 {0, s * 0.30f}})
        c = Over(CoinAt(p, at, r), c);
    Paint box;
    // The chest starts from the coins already painted, so its front hides their lower parts: the
    // lowest coins reach down to -0.20 s, while the chest's top edge is at -0.04 s.
    box.c = c;
    const float body = RoundBox(p, {0, -s * 0.38f}, {s * 0.74f, s * 0.34f}, s * 0.08f);
    box.Fill(body, Rgb(122, 70, 38));
    float t = Clamp01((p.y + s * 0.72f) / (s * 0.68f));
    box.Fill(RoundBox(p, {0, -s * 0.38f}, {s * 0.68f, s * 0.28f}, s * 0.06f),
             Lerp(Rgb(150, 88, 46), Rgb(184, 112, 60), t));
    // Two gold bands and a lock plate.
    for (float x : {-s * 0.44f, s * 0.44f})
        box.Fill(RoundBox(p, {x, -s * 0.38f}, {s * 0.07f, s * 0.34f}, s * 0.02f), Rgb(238, 182, 66));
    box.Fill(RoundBox(p, {0, -s * 0.16f}, {s * 0.12f, s * 0.12f}, s * 0.03f), Rgb(246, 196, 82));
    box.Fill(Circle(p, {0, -s * 0.17f}, s * 0.035f), Rgb(122, 70, 38));
    return box.c;
}

engine::art::SpriteSet& Set() {
    // Built once and never deleted, so it stays usable while other statics are torn down at exit.
    // Each lambda copies size, because the loop variable is gone when the art is drawn.
    static auto* set = [] {
        std::vector<engine::art::SpriteRecipe> recipes;
        for (int size = 1; size <= 5; ++size)
            recipes.push_back({StoreSprites::CoinPile(size),
                               128,
                               128,
                               [size](V2 p, float w, float) { return PileArt(p, w, size); },
                               {}});
        recipes.push_back({StoreSprites::Bundle, 128, 128, BundleArt, {}});
        return new engine::art::SpriteSet(std::move(recipes));
    }();
    return *set;
}

}  // namespace

std::string StoreSprites::CoinPile(int size) {
    // Clamped, so 0 gives Coins1 and 9 gives Coins5. The recipes take their names from here too,
    // which keeps both in step.
    return "Store/Coins" + std::to_string(std::clamp(size, 1, 5));
}

std::vector<std::string> StoreSprites::Names() {
    return Set().Names();
}

std::shared_ptr<engine::Sprite> StoreSprites::Get(const std::string& name) {
    return Set().Get(name);
}

void StoreSprites::Register() {
    Set().Register();
}

}  // namespace Screens::StorePopups
