/*
 * Two sprites are painted in code: each painter takes a point p and the sprite's size and layers
 * shapes from back to front into one colour. Set() ties each painter to its name and pixel size,
 * and the public methods only forward to that one set. A new sprite therefore needs a painter and
 * a row in Set(), nothing more.
 */
#include "screens/missions/MissionSprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/render/DrawnArt.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/render/Texture2D.h"
#include "engine/render/Vector4.h"

namespace Screens::Missions {

namespace {

using engine::Color;

using namespace engine::art;
using Paint = engine::art::Layer;

const Color kWhite{1, 1, 1, 1};
const Color kTeal{13 / 255.0f, 191 / 255.0f, 173 / 255.0f, 1};

// A round wall clock: white face on a teal rim, two hands at ten past ten.
Color ClockArt(V2 p, float w, float) {
    const float r = w / 2 - 6;
    Paint out;
    out.ShadowOf(Circle(p, {0, -3}, r), 6, 0.4f);
    out.Fill(Circle(p, {0, 0}, r), kTeal);
    float t = Clamp01((p.y + r) / (2 * r));
    out.Fill(Circle(p, {0, 0}, r * 0.78f), Lerp({0.86f, 0.88f, 0.92f, 1}, kWhite, t));
    // Steps of 3 out of 12 give 0, 90, 180 and 270 degrees, so only the four quarter hours get a
    // dot. Sine for x and cosine for y start the circle at the top.
    for (int i = 0; i < 12; i += 3) {
        float a = i * 3.14159265f / 6;
        V2 at{std::sin(a) * r * 0.62f, std::cos(a) * r * 0.62f};
        out.Fill(Circle(p, at, r * 0.06f), {0.17f, 0.19f, 0.25f, 1});
    }
    const Color hand{0.17f, 0.19f, 0.25f, 1};
    out.Fill(Segment(p, {0, 0}, {-r * 0.34f, r * 0.20f}, r * 0.07f), hand);
    out.Fill(Segment(p, {0, 0}, {r * 0.30f, r * 0.42f}, r * 0.055f), hand);
    out.Fill(Circle(p, {0, 0}, r * 0.09f), kTeal);
    return out.c;
}

// The kit's pill button in white: dark lip, vertical light, glossy band, light top edge.
Color ButtonTintArt(V2 p, float w, float h) {
    // With h = 112 the radius is 49: the body spans -44 to 54 and the lip, 10 lower, -54 to 44,
    // both inside the sprite's ±56.
    const float lip = 10, r = (h - lip) / 2 - 2;
    V2 half{w / 2 - 2, r};
    V2 body{0, lip / 2};
    Paint out;
    out.ShadowOf(RoundBox(p, {0, lip / 2 - 4}, half, r), 6, 0.30f);
    out.Fill(RoundBox(p, {0, lip / 2 - lip}, half, r), {0.62f, 0.62f, 0.62f, 1});
    float t = Clamp01((p.y - body.y + r) / (2 * r));
    out.Fill(RoundBox(p, body, half, r), Lerp({0.9f, 0.9f, 0.9f, 1}, kWhite, t));
    float band = RoundBox(p, {0, body.y + r * 0.42f}, {half.x - 14, r * 0.40f}, r * 0.40f);
    out.Fill(band, {1, 1, 1, 0.16f}, 3.0f);
    // The larger of the two distances keeps what is inside the body but outside its copy moved 3
    // down, which leaves a thin crescent along the top.
    float edge = std::max(RoundBox(p, body, half, r), -RoundBox(p, {0, body.y - 3}, half, r));
    out.Fill(edge, {1, 1, 1, 0.55f});
    return out.c;
}

engine::art::SpriteSet& Set() {
    static auto* set = new engine::art::SpriteSet({
        {MissionSprites::Clock, 96, 96, ClockArt, {}},
        {MissionSprites::ButtonTint, 144, 112, ButtonTintArt, {52, 52, 52, 50}},
    });
    return *set;
}

}  // namespace

std::vector<std::string> MissionSprites::Names() {
    return Set().Names();
}

std::shared_ptr<engine::Sprite> MissionSprites::Get(const std::string& name) {
    return Set().Get(name);
}

void MissionSprites::Register() {
    Set().Register();
}

}  // namespace Screens::Missions
