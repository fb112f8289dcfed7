#pragma once
// Screen states of the kit that both its own tests and the screen catalogue show: the four
// text sets the game passes to "CommonPopup" and the sheet of every shared widget.
#include <vector>

#include "engine/core/GameObject.h"
#include "screens/CommonPopupTexts.h"

namespace kit_test {

struct TextSet {
    const char* id;
    Screens::CommonPopupTexts texts;
};
const std::vector<TextSet>& CommonTextSets();

// Every shared widget in its states on the backdrop, on a canvas of its own; with `frame`,
// instead the popup frame holding every drawn icon. Needs the kit registered.
engine::GameObject* ShowKitSheet(bool frame);

}  // namespace kit_test
