// Catalogue rows of the developer tools over the main menu: the cheat pad open on its first
// tab, and the hot-key list.
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/input/InputModule.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Toggle.h"
#include "flow/facades/Director.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/ScreenLock.h"
#include "platform/configuration/Configuration.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "platform/profile/Profile.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/pool/PoolManager.h"
#include "presentation/sound/KVSound.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "screens/kit/ScreenKit.h"
#include "screens/main/MainModule.h"
#include "screens/main/MainSceneHandler.h"
#include "store/StoreUpdateChecker.h"
#include "store/Wallet.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/support/ScreenFixture.h"
#include "tools/devtools/CheatPad.h"
#include "tools/devtools/DeveloperTools.h"
#include "tools/devtools/HotKeyHelper.h"

namespace {

using namespace screen_catalogue;
using testing_support::ScreenFixture;

// The tools outlive scenes: they go, and the loggers' switches come back, with the row's
// page parent, so the next row starts without them.
class DevToolsRowCleanup : public engine::Behaviour {
  public:
    bool debuggerLocal = true;
    bool loggerLocal = true;

  protected:
    void OnDestroy() override {
        Tools::DeveloperTools::ResetForTests();
        for (auto* manager : engine::FindObjectsOfType<TivraModule::PoolManager>(true))
            engine::DestroyImmediate(manager->gameObject());
        TivraPlatform::Profile::ResetForTests();
        TivraModule::Debugger::SetEnableLocalLog(debuggerLocal);
        TivraModule::TivraLogger::SetEnableLocalLog(loggerLocal);
    }
};

// The menu as its own rows show it, then the tools as a QA account's level creates them.
void MenuWithTools(ScreenFixture& f) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::AudioSystem::Install();
    engine::AudioSystem::Initialize();
    TivraModule::ConfigurationSystem::Configuration::ResetForTests();
    TivraModule::KVSound::ResetForTests();
    TivraModule::KVSoundHelper::ResetForTests();
    Navlor::ScreenLock::ResetForTests();
    engine::InputModule::Install();
    Screens::MainModule::Install();
    const auto language = TivraModule::LocalizationHelper::GetLanguage();
    TivraModule::LocalizationHelper::ResetForTests();
    TivraModule::LocalizationHelper::Initialize(Screens::Kit::ScreenKit::LocalizationSetting());
    TivraModule::LocalizationHelper::ChangeLanguage(language);
    TivraPlatform::JsonFileSystem::SetFileSystem(std::make_shared<TivraPlatform::ResourceFileSystem>());
    auto root = std::make_shared<Data::Root>();
    root->gameData = std::make_shared<Data::GameData>();
    root->gameData->key = "SaveData";
    Puzzle::Root::SetStaticInstance(root);
    Puzzle::GameData::ResetForTests();
    Store::StoreUpdateChecker::ResetForTests();
    Flow::Director::pushMessages.reset();
    Store::Wallet::ResetForTests();
    const std::string now = TivraModule::DateTime::Now().ToString("MM/dd/yyyy HH:mm:ss");
    engine::PlayerPrefs::SetString("REWARD_START", now);
    engine::PlayerPrefs::SetString("REWARD_TIME", now);
    f.ShowPage(Screens::MainSceneHandler::Name);
    f.pump().Seconds(2.0, 0.1);

    if (engine::FindObjectsOfType<TivraModule::PoolManager>().empty())
        engine::GameObject::Create("PoolManager")->AddComponent<TivraModule::PoolManager>();
    auto* cleanup = f.pageParent()->AddComponent<DevToolsRowCleanup>();
    cleanup->debuggerLocal = TivraModule::Debugger::EnableLocalLog();
    cleanup->loggerLocal = TivraModule::TivraLogger::EnableLocalLog();
    Tools::DeveloperTools::ResetForTests();
    Tools::DeveloperTools::RegisterTemplateTypes();
    TivraPlatform::Profile::SetUserLv(TivraPlatform::Profile::DEFAULT_USER_LV |
                                      TivraPlatform::Profile::LOG_LOCAL |
                                      TivraPlatform::Profile::ENABLE_CHEAT);
    Tools::DeveloperTools::OnCompleteSetUserLv();
}

void PadOpen(ScreenFixture& f) {
    MenuWithTools(f);
    auto& manager = Tools::CheatPadManager::Instance();
    manager.OpenCheatPad();
    f.pump().Frames(3, 0.1);
    if (Tools::CheatPadObject* pad = manager.GetCheatPadObject()) SetReachableScope(pad->canvas());
}

// The pad on the tab of that title.
void PadOnTab(ScreenFixture& f, const std::string& title) {
    PadOpen(f);
    Tools::CheatPadObject* pad = Tools::CheatPadManager::Instance().GetCheatPadObject();
    if (pad == nullptr) return;
    for (const auto& info : pad->cheatViewInfos()) {
        if (info.tab && info.tab->titleText() && info.tab->titleText()->text() == title && info.tab->toggle())
            info.tab->toggle()->SetIsOn(true);
    }
    f.pump().Frames(3, 0.1);
}

// The pad on its PlayRecord tab: the tab-name field and the start and stop buttons.
void PadPlayRecord(ScreenFixture& f) {
    PadOnTab(f, "PlayRecord");
}

// The pad on its Solver tab as a tester fills it in: the sheet name over its parts, the run's
// options, the time scale, and the start and stop buttons.
void PadSolver(ScreenFixture& f) {
    engine::PlayerPrefs::SetString("Solver.CustomLabel", "smoke");
    engine::PlayerPrefs::SetString("Solver.OperatorName", "qa");
    engine::PlayerPrefs::SetString("Solver.Levels", "1-30");
    PadOnTab(f, "Solver");
}

void HotKeyList(ScreenFixture& f) {
    MenuWithTools(f);
    Tools::HotKeyView* view = Tools::HotKeyHelper::GetHotKeyView();
    if (view == nullptr) return;
    view->ShowAsync();
    f.pump().Frames(5, 0.1);
    SetReachableScope(view->gameObject());
}

const bool kRowsAdded = [] {
    auto& rows = CatalogueRows();
    rows.push_back({"CheatPadObject", "open", PadOpen});
    rows.push_back({"CheatPadObject", "play_record", PadPlayRecord});
    rows.push_back({"CheatPadObject", "solver", PadSolver});
    rows.push_back({"HotKeyView", "list", HotKeyList});
    return true;
}();

}  // namespace
