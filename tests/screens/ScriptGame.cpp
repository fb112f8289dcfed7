// The game's runtime with the script fixture screen as its only scene, for the script
// driver's tests (the same command line as the game).
#include <cstdio>

#include "engine/runtime/Runtime.h"
#include "tests/screens/ScriptFixtureScreen.h"

#ifndef TIVRA_ASSETS_DIR
#define TIVRA_ASSETS_DIR "assets"
#endif

int main(int argc, char** argv) {
    auto options = engine::ParseRuntimeOptions(argc, argv, TIVRA_ASSETS_DIR);
    if (!options.error.empty()) {
        std::fprintf(stderr, "screens_script_game: %s\n", options.error.c_str());
        return 2;
    }
    engine::Runtime::SetFirstSceneLoader([] { script_fixture::BuildScreen(); });
    return engine::Runtime::Run(options);
}
