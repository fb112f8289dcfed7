/*
 * Answers which way up the screen is, from an override if one is stored and otherwise from the
 * current Screen size. IsPortrait builds on that same answer, so an override reaches it too. The
 * four autorotation permissions are separate state: they are stored and returned here but do not
 * affect orientation().
 */
#include "engine/render/Display.h"

#include "engine/core/Screen.h"

namespace engine {
namespace {

std::optional<ScreenOrientation>& Set() {
    static std::optional<ScreenOrientation> value;
    return value;
}

struct Autorotation {
    bool portrait = true;
    bool portraitUpsideDown = true;
    bool landscapeLeft = true;
    bool landscapeRight = true;
};

Autorotation& Rotation() {
    static Autorotation value;
    return value;
}

}  // namespace

ScreenOrientation Display::orientation() {
    if (Set()) return *Set();
    // The size is read afresh on each call, so a resize can change the answer while no override is
    // stored. A square 800 by 800 screen counts as portrait, and the size alone never yields
    // PortraitUpsideDown or LandscapeRight.
    return Screen::height() >= Screen::width() ? ScreenOrientation::Portrait
                                               : ScreenOrientation::LandscapeLeft;
}

void Display::SetOrientation(ScreenOrientation orientation) {
    Set() = orientation;
}

void Display::ClearOrientation() {
    Set().reset();
}

bool Display::IsPortrait() {
    ScreenOrientation o = orientation();
    return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}

bool Display::autorotateToPortrait() {
    return Rotation().portrait;
}
bool Display::autorotateToPortraitUpsideDown() {
    return Rotation().portraitUpsideDown;
}
bool Display::autorotateToLandscapeLeft() {
    return Rotation().landscapeLeft;
}
bool Display::autorotateToLandscapeRight() {
    return Rotation().landscapeRight;
}
void Display::SetAutorotateToPortrait(bool allowed) {
    Rotation().portrait = allowed;
}
void Display::SetAutorotateToPortraitUpsideDown(bool allowed) {
    Rotation().portraitUpsideDown = allowed;
}
void Display::SetAutorotateToLandscapeLeft(bool allowed) {
    Rotation().landscapeLeft = allowed;
}
void Display::SetAutorotateToLandscapeRight(bool allowed) {
    Rotation().landscapeRight = allowed;
}
void Display::ResetAutorotation() {
    Rotation() = Autorotation{};
}

}  // namespace engine
