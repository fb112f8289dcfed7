#include "engine/render/Display.h"

#include "engine/core/Screen.h"

namespace engine {
namespace {

std::optional<ScreenOrientation>& Set() {
    static std::optional<ScreenOrientation> value;
    return value;
}

}  // namespace

ScreenOrientation Display::orientation() {
    if (Set()) return *Set();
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

}  // namespace engine
