#pragma once
// The settings popup, the game-service popup and its sign-out warning: their components,
// the templates of the same names, their drawn icons, and the start-up check that finishes
// an account deletion.
namespace Screens {

class SettingsPopupsModule {
  public:
    // Idempotent for the components and the start-up hook; the sprites are registered again
    // every call (a test may have cleared the sprite library).
    static void Install();
};

}  // namespace Screens
