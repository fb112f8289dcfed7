#include "flow/tutorial/TutorialSprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "engine/render/SpriteLibrary.h"
#include "engine/render/Texture2D.h"

namespace Flow {

namespace {

// Coverage of a pixel from a signed distance (positive inside), one pixel of soft edge.
float Cover(float d) {
    return std::clamp(d + 0.5f, 0.0f, 1.0f);
}

// Distance inside a rounded rectangle of half size (hx, hy) and corner radius r.
float RoundRect(float x, float y, float hx, float hy, float r) {
    float qx = std::fabs(x) - (hx - r);
    float qy = std::fabs(y) - (hy - r);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f);
    return r - outside;
}

// Distance inside a capsule from (ax, ay) to (bx, by) of radius r.
float Capsule(float x, float y, float ax, float ay, float bx, float by, float r) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float t = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return r - std::hypot(px - dx * t, py - dy * t);
}

std::shared_ptr<engine::Sprite> Draw(const char* name, int w, int h, engine::Vector4 border,
                                     const std::function<engine::Color(float x, float y)>& shade) {
    auto texture = std::make_shared<engine::Texture2D>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) texture->SetPixel(x, y, shade(x + 0.5f - w * 0.5f, y + 0.5f - h * 0.5f));
    texture->Apply();
    auto sprite =
        engine::Sprite::Create(texture, engine::Rect{0, 0, static_cast<float>(w), static_cast<float>(h)},
                               {0.5f, 0.5f}, 100.0f, border);
    if (sprite) sprite->SetName(name);
    return sprite;
}

// The hand: index finger up, three folded fingers and the thumb, white with a navy outline
// and a soft drop shadow, lit from the top left.
std::shared_ptr<engine::Sprite> DrawFinger() {
    const int w = 128, h = 160;
    auto hand = [](float x, float y) {
        float d = Capsule(x, y, -6, 18, -6, 62, 15);            // index finger
        d = std::max(d, RoundRect(x + 2, y + 22, 38, 36, 20));  // palm
        d = std::max(d, Capsule(x, y, 12, 10, 12, 22, 13));     // middle knuckle
        d = std::max(d, Capsule(x, y, 28, 4, 28, 14, 12));      // ring knuckle
        d = std::max(d, Capsule(x, y, -38, -6, -26, 14, 11));   // thumb
        d = std::max(d, RoundRect(x + 2, y + 62, 30, 10, 6));   // cuff
        return d;
    };
    return Draw(TutorialSprites::Finger, w, h, {}, [&](float x, float y) {
        float d = hand(x, y);
        float shadow = Cover(hand(x - 5, y + 6) + 2.0f) * 0.35f;
        if (d < -0.5f) return engine::Color{0.04f, 0.06f, 0.14f, shadow};
        const engine::Color outline{0.10f, 0.13f, 0.27f, 1};
        float light = std::clamp(1.0f - 0.0025f * (x - y + 40), 0.82f, 1.0f);
        engine::Color fill = y < -53 ? engine::Color{0.0f, 0.76f, 0.69f, 1}  // teal cuff
                                     : engine::Color{light, light * 0.97f, light * 0.93f, 1};
        float a = Cover(d);
        engine::Color c = d < 4.0f ? outline : fill;
        float alpha = std::max(a, shadow);
        return engine::Color{c.r, c.g, c.b, alpha};
    });
}

std::shared_ptr<engine::Sprite> DrawPanel() {
    const int size = 96;
    return Draw(TutorialSprites::Panel, size, size, {40, 40, 40, 40}, [=](float x, float y) {
        float d = RoundRect(x, y, size * 0.5f - 1, size * 0.5f - 1, 30);
        // A lighter top lip gives the card a little depth.
        float light = y > 38 - 0.0f && d < 6 ? 1.0f : 0.94f;
        return engine::Color{light, light, light, Cover(d)};
    });
}

std::shared_ptr<engine::Sprite> DrawFrame() {
    const int size = 96;
    return Draw(TutorialSprites::Frame, size, size, {40, 40, 40, 40}, [=](float x, float y) {
        float d = RoundRect(x, y, size * 0.5f - 8, size * 0.5f - 8, 26);
        float ring = Cover(3.0f - std::fabs(d));
        float glow = std::exp(-std::fabs(d) / 4.0f) * 0.55f;
        return engine::Color{1, 1, 1, std::max(ring, glow)};
    });
}

std::map<std::string, std::shared_ptr<engine::Sprite>>& Drawn() {
    static std::map<std::string, std::shared_ptr<engine::Sprite>> drawn;
    return drawn;
}

}  // namespace

void TutorialSprites::Register() {
    auto& drawn = Drawn();
    if (drawn.empty()) {
        drawn[Finger] = DrawFinger();
        drawn[Panel] = DrawPanel();
        drawn[Frame] = DrawFrame();
    }
    for (auto& [name, sprite] : drawn)
        if (sprite) engine::SpriteLibrary::Register(sprite);
}

std::shared_ptr<engine::Sprite> TutorialSprites::Get(const std::string& name) {
    Register();
    auto it = Drawn().find(name);
    return it == Drawn().end() ? nullptr : it->second;
}

}  // namespace Flow
