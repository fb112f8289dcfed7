#pragma once
// Conversions between the 720 x 1280 reference screen and the device screen.
namespace Puzzle::View {

class CommonFunc {
  public:
    // Reference units per device pixel; 1 when the screen reports no height.
    static float GetScreenHeightRatio();
};

}  // namespace Puzzle::View
