#include "puzzle/block/BlockSprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/render/SpriteLibrary.h"
#include "engine/render/Texture2D.h"

namespace Puzzle::View {

namespace {

constexpr float kPi = 3.14159265358979f;

// Coverage of a pixel from a signed distance (positive inside), one pixel of soft edge.
float Cover(float d) {
    return std::clamp(d + 0.5f, 0.0f, 1.0f);
}

// Distance inside a pointy-top hexagon of circumradius r centred at the origin.
float HexDistance(float x, float y, float r) {
    const float apothem = r * 0.8660254f;
    float px = std::fabs(x), py = std::fabs(y);
    return std::min(apothem - px, apothem - (px * 0.5f + py * 0.8660254f));
}

std::shared_ptr<engine::Sprite> Draw(const char* name, int w, int h,
                                     const std::function<engine::Color(float x, float y)>& shade) {
    auto texture = std::make_shared<engine::Texture2D>(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            texture->SetPixel(x, y, shade(x + 0.5f - w * 0.5f, y + 0.5f - h * 0.5f));
        }
    }
    texture->Apply();
    auto sprite = engine::Sprite::Create(texture);
    if (sprite) sprite->SetName(name);
    return sprite;
}

std::shared_ptr<engine::Sprite> DrawHex() {
    const int w = 126, h = 146;
    const float r = h * 0.5f - 1.5f;
    return Draw(BlockSprites::Hex, w, h, [r](float x, float y) {
        float d = HexDistance(x, y, r);
        // A slightly lighter rim and a touch of shade towards the bottom give the tile depth.
        float rim = d < 7.0f ? 1.0f : 0.92f;
        float light = std::clamp(rim - 0.06f * (-y / r), 0.0f, 1.0f);
        return engine::Color{light, light, light, Cover(d)};
    });
}

std::shared_ptr<engine::Sprite> DrawIndicator() {
    const int size = 300;
    const float radius = 126.0f, half = 7.5f;
    return Draw(BlockSprites::Indicator, size, size, [=](float x, float y) {
        float dist = std::sqrt(x * x + y * y);
        float angle = std::atan2(y, x);  // -pi..pi, counter-clockwise from +x
        float a = 0.0f;
        // Two arcs, each ending in an arrowhead pointing clockwise.
        for (int k = 0; k < 2; ++k) {
            float start = k * kPi;  // arc from start down to start - 0.75 pi, clockwise
            float rel = std::remainder(start - angle, 2.0f * kPi);  // 0 at the tail, grows clockwise
            if (rel < 0) rel += 2.0f * kPi;
            const float arcLen = 0.62f * kPi;
            if (rel <= arcLen) a = std::max(a, Cover(half - std::fabs(dist - radius)));
            // The head: a triangle beyond the arc's end, pointing along the turn.
            const float headLen = 0.2f * kPi;
            if (rel > arcLen && rel <= arcLen + headLen) {
                float t = (rel - arcLen) / headLen;  // 0 at the base, 1 at the tip
                float width = (1.0f - t) * 24.0f;
                a = std::max(a, Cover(width - std::fabs(dist - radius)));
            }
        }
        return engine::Color{1, 1, 1, a};
    });
}

std::shared_ptr<engine::Sprite> DrawSeven() {
    const int size = 96;
    return Draw(BlockSprites::Seven, size, size, [](float x, float y) {
        // A five-pointed star: the radius swings between inner and outer with the angle.
        float dist = std::sqrt(x * x + y * y);
        float angle = std::atan2(y, x) - kPi * 0.5f;
        float wave = std::fabs(std::remainder(angle, 2.0f * kPi / 5.0f)) / (kPi / 5.0f);  // 0 at a point
        float edge = 20.0f + 26.0f * (1.0f - wave);
        return engine::Color{1, 1, 1, Cover(edge - dist)};
    });
}

std::map<std::string, std::shared_ptr<engine::Sprite>>& Drawn() {
    static std::map<std::string, std::shared_ptr<engine::Sprite>> sprites;
    return sprites;
}

}  // namespace

void BlockSprites::Register() {
    auto& sprites = Drawn();
    if (sprites.empty()) {
        sprites[Hex] = DrawHex();
        sprites[Indicator] = DrawIndicator();
        sprites[Seven] = DrawSeven();
    }
    for (const auto& [name, sprite] : sprites) {
        if (sprite) engine::SpriteLibrary::Register(sprite);
    }
}

std::shared_ptr<engine::Sprite> BlockSprites::Get(const std::string& name) {
    Register();
    auto it = Drawn().find(name);
    return it != Drawn().end() ? it->second : nullptr;
}

}  // namespace Puzzle::View
