/*
 * Divides the 1280-unit reference height by the device's: a 2560-pixel screen gives 0.5.
 */
#include "puzzle/view/CommonFunc.h"

#include "engine/core/Screen.h"
#include "puzzle/view/ConstData.h"

namespace Puzzle::View {

float CommonFunc::GetScreenHeightRatio() {
    int height = engine::Screen::height();
    if (height <= 0) return 1.0f;
    return ConstData::SCREEN_DEFAULT_HEIGHT / static_cast<float>(height);
}

}  // namespace Puzzle::View
