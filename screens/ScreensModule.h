#pragma once
// Puts the play-screen effects the puzzle calls into the template registry as pool
// recyclers ("PopScore", "PopCombo", "BandLucky7", "Fireworks"), with the UI and particle
// components they build on. Safe to call any number of times.
namespace Screens {

class ScreensModule {
  public:
    static void Install();
    // The page-change and level-quality ports back to their silent defaults.
    static void ResetForTests();
};

}  // namespace Screens
