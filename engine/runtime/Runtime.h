#pragma once
// Drives the engine: start-up phases, the first scene, the frame loop until quit.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

struct RuntimeOptions {
    bool headless = false;
    int frames = -1;                // stop after this many frames; -1 runs until quit
    std::filesystem::path capture;  // "--capture PNG": the last frame is saved there on exit
    std::filesystem::path assetsRoot;
    std::filesystem::path builtAssetsRoot;  // assets made at build time (may be empty)
    std::string renderer = "auto";
    std::vector<std::string> args;
};

// Parses the game's own command line ("--headless", "--frames N", "--capture PNG"); the
// rest stays in args. Headless runs draw nothing (no renderer is opened).
RuntimeOptions ParseRuntimeOptions(int argc, char** argv, std::filesystem::path defaultAssets);

class Runtime {
  public:
    // Loads the first scene between BeforeSceneLoad and AfterSceneLoad.
    static void SetFirstSceneLoader(std::function<void()> loader);
    // Returns the process exit code.
    static int Run(const RuntimeOptions& options);
};

}  // namespace engine
