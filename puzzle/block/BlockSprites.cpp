#include "puzzle/block/BlockSprites.h"

#include <algorithm>
#include <cmath>

#include "engine/render/DrawnArt.h"

namespace Puzzle::View {

namespace {

using engine::Color;

using namespace engine::art;

Color HexArt(V2 p, float, float h) {
    // Sharp corners, a soft edge; as tall as the texture less a pixel and a half.
    const float r = h * 0.5f - 1.5f;
    float d = Hexagon(p, r * 0.8660254f, 0);
    // A slightly lighter rim and a touch of shade towards the bottom give the tile depth.
    float rim = d > -7.0f ? 1.0f : 0.92f;
    float light = std::clamp(rim - 0.06f * (-p.y / r), 0.0f, 1.0f);
    return {light, light, light, Cover(d, 1)};
}

Color IndicatorArt(V2 p, float, float) {
    const float radius = 126.0f, half = 7.5f;
    float angle = std::atan2(p.y, p.x);  // -pi..pi, counter-clockwise from +x
    float a = 0.0f;
    // Two arcs, each ending in an arrowhead pointing clockwise.
    for (int k = 0; k < 2; ++k) {
        float start = k * kPi;  // arc from start down to start - 0.75 pi, clockwise
        float rel = std::remainder(start - angle, 2.0f * kPi);  // 0 at the tail, grows clockwise
        if (rel < 0) rel += 2.0f * kPi;
        const float arcLen = 0.62f * kPi;
        if (rel <= arcLen) a = std::max(a, Cover(Ring(p, {0, 0}, radius, half), 1));
        // The head: a triangle beyond the arc's end, pointing along the turn.
        const float headLen = 0.2f * kPi;
        if (rel > arcLen && rel <= arcLen + headLen) {
            float t = (rel - arcLen) / headLen;  // 0 at the base, 1 at the tip
            float width = (1.0f - t) * 24.0f;
            a = std::max(a, Cover(Ring(p, {0, 0}, radius, width), 1));
        }
    }
    return {1, 1, 1, a};
}

Color SevenArt(V2 p, float, float) {
    // A five-pointed star: the radius swings between inner and outer with the angle.
    float angle = std::atan2(p.y, p.x) - kPi * 0.5f;
    float wave = std::fabs(std::remainder(angle, 2.0f * kPi / 5.0f)) / (kPi / 5.0f);  // 0 at a point
    float edge = 20.0f + 26.0f * (1.0f - wave);
    return {1, 1, 1, Cover(Length(p) - edge, 1)};
}

SpriteSet& Set() {
    static auto* set = new SpriteSet({
        {BlockSprites::Hex, 126, 146, HexArt},
        {BlockSprites::Indicator, 300, 300, IndicatorArt},
        {BlockSprites::Seven, 96, 96, SevenArt},
    });
    return *set;
}

}  // namespace

std::vector<std::string> BlockSprites::Names() {
    return Set().Names();
}

std::shared_ptr<engine::Sprite> BlockSprites::Get(const std::string& name) {
    return Set().Get(name);
}

void BlockSprites::Register() {
    Set().Register();
}

}  // namespace Puzzle::View
