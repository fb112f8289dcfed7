// The game executable: a real window when a display is there, else (or with
// --headless) the same game without one.
#include "engine/runtime/Runtime.h"
#include "platform/core/PlatformStartup.h"

#ifndef TIVRA_ASSETS_DIR
#define TIVRA_ASSETS_DIR "assets"
#endif

int main(int argc, char** argv) {
    auto options = engine::ParseRuntimeOptions(argc, argv, TIVRA_ASSETS_DIR);
    TivraPlatform::RegisterStartupHooks();
    return engine::Runtime::Run(options);
}
