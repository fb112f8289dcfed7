#pragma once
// Start-up hooks by load phase. The engine fixes the order of the phases, not the
// order of hooks inside one phase.
#include <functional>
#include <string>

namespace engine {

enum class LoadPhase {
    SubsystemRegistration = 0,
    AfterAssembliesLoaded,
    BeforeSplashScreen,
    BeforeSceneLoad,
    AfterSceneLoad,
    Count
};

const char* LoadPhaseName(LoadPhase phase);

class Startup {
  public:
    static void Register(LoadPhase phase, std::string name, std::function<void()> hook);
    // Runs every hook of the phase; a hook's failure is logged and the rest still run.
    static void RunPhase(LoadPhase phase);
    static void ClearForTests();
};

// Registers a hook from a static initializer. Modules that use it are linked whole.
struct StartupRegistrar {
    StartupRegistrar(LoadPhase phase, const char* name, void (*hook)()) {
        Startup::Register(phase, name, hook);
    }
};

#define ENGINE_STARTUP_CONCAT2(a, b) a##b
#define ENGINE_STARTUP_CONCAT(a, b) ENGINE_STARTUP_CONCAT2(a, b)
#define ENGINE_STARTUP_HOOK(phase, function)                                              \
    static ::engine::StartupRegistrar ENGINE_STARTUP_CONCAT(startupRegistrar_, __LINE__)( \
        ::engine::LoadPhase::phase, #function, &function)

}  // namespace engine
