// A game start with only the settings module: "seed" and "seed-kept" write preferences at the
// first scene (with and without "ACCOUNT_DELETED"), "run" reports which of them are still
// there when the first scene loads. The account-deletion tests start it as its own process.
#include <array>
#include <iostream>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Resources.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/RuntimeOptions.h"
#include "screens/settings/SettingPopupHandler.h"
#include "screens/settings/SettingsPopupsModule.h"

namespace {

constexpr std::array<const char*, 4> kKeys = {Screens::SettingPopupHandler::AccountDeletedKey,
                                              "Sound.enableBGM", "IsFirstTutorial", "COFFERO_STAGE_NAME_KEY"};

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "run";
    // The kit reads its templates as the module installs, before the runtime starts.
    engine::Resources::SetRoot(TIVRA_ASSETS_DIR);
    Screens::SettingsPopupsModule::Install();
    engine::Runtime::SetFirstSceneLoader([mode] {
        if (mode == "seed" || mode == "seed-kept") {
            if (mode == "seed")
                engine::PlayerPrefs::SetInt(Screens::SettingPopupHandler::AccountDeletedKey, 1);
            engine::PlayerPrefs::SetInt("Sound.enableBGM", 0);
            engine::PlayerPrefs::SetInt("IsFirstTutorial", 0);
            engine::PlayerPrefs::SetString("COFFERO_STAGE_NAME_KEY", "classic");
            engine::PlayerPrefs::Save();
        }
        for (const char* key : kKeys)
            std::cout << key << "=" << (engine::PlayerPrefs::HasKey(key) ? "kept" : "gone") << "\n";
        std::cout << "ready" << std::endl;
        engine::Application::Quit();
    });
    std::string program = argv[0], headless = "--headless", frames = "--frames", count = "2";
    char* args[] = {program.data(), headless.data(), frames.data(), count.data()};
    const engine::RuntimeOptions options = engine::ParseRuntimeOptions(4, args, TIVRA_ASSETS_DIR);
    return engine::Runtime::Run(options);
}
