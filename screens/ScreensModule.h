#pragma once
// Puts the play-screen effects (presentation/effects) into the template registry and the
// pool ("PopScore", "PopCombo", "BandLucky7", "Fireworks" among them), with the UI and
// particle components they build on. Safe to call any number of times.
namespace Screens {

class ScreensModule {
  public:
    static void Install();
    // The page-change and level-quality ports back to their silent defaults.
    static void ResetForTests();
};

}  // namespace Screens
