#pragma once
// Drives the engine: start-up phases, the first scene, the frame loop until quit.
#include <functional>

#include "engine/runtime/RuntimeOptions.h"

namespace engine {

class Runtime {
  public:
    // Loads the first scene between BeforeSceneLoad and AfterSceneLoad.
    static void SetFirstSceneLoader(std::function<void()> loader);
    // Returns the process exit code.
    static int Run(const RuntimeOptions& options);
};

}  // namespace engine
