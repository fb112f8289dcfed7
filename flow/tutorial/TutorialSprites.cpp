#include "flow/tutorial/TutorialSprites.h"

#include <algorithm>
#include <cmath>

#include "engine/render/DrawnArt.h"

namespace Flow {

namespace {

using engine::Color;

using namespace engine::art;

// The hand: index finger up, three folded fingers and the thumb.
float HandDistance(V2 p) {
    float d = Segment(p, {-6, 18}, {-6, 62}, 15);                  // index finger
    d = std::min(d, RoundBox({p.x + 2, p.y + 22}, {38, 36}, 20));  // palm
    d = std::min(d, Segment(p, {12, 10}, {12, 22}, 13));           // middle knuckle
    d = std::min(d, Segment(p, {28, 4}, {28, 14}, 12));            // ring knuckle
    d = std::min(d, Segment(p, {-38, -6}, {-26, 14}, 11));         // thumb
    d = std::min(d, RoundBox({p.x + 2, p.y + 62}, {30, 10}, 6));   // cuff
    return d;
}

// White with a navy outline and a soft drop shadow, lit from the top left.
Color FingerArt(V2 p, float, float) {
    float d = HandDistance(p);
    float shadow = Cover(HandDistance({p.x - 5, p.y + 6}) - 2.0f, 1) * 0.35f;
    if (d > 0.5f) return {0.04f, 0.06f, 0.14f, shadow};
    const Color outline{0.10f, 0.13f, 0.27f, 1};
    float light = std::clamp(1.0f - 0.0025f * (p.x - p.y + 40), 0.82f, 1.0f);
    Color fill = p.y < -53 ? Color{0.0f, 0.76f, 0.69f, 1}  // teal cuff
                           : Color{light, light * 0.97f, light * 0.93f, 1};
    Color c = d > -4.0f ? outline : fill;
    return {c.r, c.g, c.b, std::max(Cover(d, 1), shadow)};
}

Color PanelArt(V2 p, float w, float h) {
    float d = RoundBox(p, {w * 0.5f - 1, h * 0.5f - 1}, 30);
    // A lighter top lip gives the card a little depth.
    float light = p.y > 38 && d > -6 ? 1.0f : 0.94f;
    return {light, light, light, Cover(d, 1)};
}

Color FrameArt(V2 p, float w, float h) {
    float d = RoundBox(p, {w * 0.5f - 8, h * 0.5f - 8}, 26);
    float ring = Cover(std::fabs(d) - 3.0f, 1);
    float glow = std::exp(-std::fabs(d) / 4.0f) * 0.55f;
    return {1, 1, 1, std::max(ring, glow)};
}

SpriteSet& Set() {
    static auto* set = new SpriteSet({
        {TutorialSprites::Finger, 128, 160, FingerArt},
        {TutorialSprites::Panel, 96, 96, PanelArt, {40, 40, 40, 40}},
        {TutorialSprites::Frame, 96, 96, FrameArt, {40, 40, 40, 40}},
    });
    return *set;
}

}  // namespace

std::vector<std::string> TutorialSprites::Names() {
    return Set().Names();
}

std::shared_ptr<engine::Sprite> TutorialSprites::Get(const std::string& name) {
    return Set().Get(name);
}

void TutorialSprites::Register() {
    Set().Register();
}

}  // namespace Flow
