#pragma once
// The daily mission popup's components and drawn art, known to templates by name.
namespace Screens::Missions {

class MissionsModule {
  public:
    // Idempotent; the sprites are registered again on every call, so a test that cleared
    // the sprite library gets them back.
    static void Install();
};

}  // namespace Screens::Missions
