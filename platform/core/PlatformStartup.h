#pragma once
// The platform's start-up hooks, registered explicitly (the game calls RegisterStartupHooks
// once before the engine runs, so nothing depends on static registrars being linked).
namespace TivraPlatform {

class PlatformStartup {
  public:
    // Subsystem registration: the profile as the foundation's platform services.
    static void SubsystemRegistration();
    // Before the first scene: the persistent application-event object and the
    // publisher-transfer check.
    static void BeforeSceneLoad();
};

// Registers both with the engine's start-up phases. Call once.
void RegisterStartupHooks();

}  // namespace TivraPlatform
