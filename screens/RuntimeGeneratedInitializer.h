#pragma once
// The game's start-up registration: which implementations this build hands to each module,
// one static method per load phase. The steps inside each method keep a fixed order and run
// unguarded: each registry reports its own refusals.
namespace Screens {

class RuntimeGeneratedInitializer {
  public:
    // A gate of its own in each of the two loggers.
    static void SubsystemRegistration();
    // The 23 action-event counters and their config reader, the UMP consent, the
    // duplicate-login resolver, the Facebook then the Google login bridge.
    static void AfterAssembliesLoaded();
    static void BeforeSplashScreen();
    // The analytics senders (AppsFlyer, Strell, Firebase), then the module contexts
    // AppsFlyerManager, PlatformContext, AdManager, CofferoInstance.
    static void BeforeSceneLoad();
    // The app-update checker's three sources.
    static void AfterSceneLoad();

    // Registers the five as the engine's load-phase hooks; later calls do nothing.
    static void RegisterStartupHooks();
};

}  // namespace Screens
