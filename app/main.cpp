// The game executable: a real window when a display is there, else (or with
// --headless) the same game without one.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "analytics/AnalyticsModule.h"
#include "analytics/strell/StrellModule.h"
#include "app/BackendOrigin.h"
#include "backend/ControlCenter.h"
#include "backend/QuibelHelper.h"
#include "backend/VarnokHelper.h"
#include "backend/mirrane/MirraneConfig.h"
#include "backend/mirrane/MirraneHelper.h"
#include "backend/quibel/QuibelConfig.h"
#include "backend/remoteconfig/RemoteConfigSettings.h"
#include "backend/varnok/VarnokConfig.h"
#include "consent/ConsentModule.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Startup.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/runtime/Runtime.h"
#include "engine/runtime/ScriptRunner.h"
#include "flow/facades/Director.h"
#include "flow/help/HelpModule.h"
#include "flow/logging/LoggingModule.h"
#include "flow/progression/ProgressionModule.h"
#include "flow/randombox/RandomBoxTimer.h"
#include "flow/tutorial/TutorialModule.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/network/Encryptor.h"
#include "foundation/storage/SimpleJsonConverter.h"
#include "foundation/util/RuntimeGeneratedInitializer.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/core/PopupManager.h"
#include "navigation/pages/PageManager.h"
#include "navigation/pages/PagesModule.h"
#include "navigation/periphery/PeripheryModule.h"
#include "platform/core/PlatformStartup.h"
#include "platform/desktop/DesktopAlertDialog.h"
#include "platform/native/DesktopExt.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "presentation/effects/EffectsModule.h"
#include "presentation/legacy/LegacyWidgets.h"
#include "presentation/localization/LocalizationComponents.h"
#include "presentation/poolrecord/PoolRecordManager.h"
#include "presentation/popupanim/PopupAnimModule.h"
#include "presentation/safearea/SafeAreaModule.h"
#include "presentation/scroll/ScrollModule.h"
#include "presentation/tabs/TabsModule.h"
#include "presentation/texteffects/TextEffectsModule.h"
#include "presentation/widgets/WidgetsModule.h"
#include "screens/BootScenes.h"
#include "screens/RuntimeGeneratedInitializer.h"
#include "screens/attendance/AttendanceModule.h"
#include "screens/help/HelpPopupsModule.h"
#include "screens/kit/ScreenKit.h"
#include "screens/main/MainModule.h"
#include "screens/missions/MissionsModule.h"
#include "screens/play/PlayModule.h"
#include "screens/popups/ingame/InGamePopupsModule.h"
#include "screens/popups/result/ResultPopupsModule.h"
#include "screens/popups/small/SmallPopupsModule.h"
#include "screens/settings/SettingsPopupsModule.h"
#include "screens/store/StoreModule.h"
#include "screens/tutorial/TutorialPopupsModule.h"
#include "sdk/ump/UserMessagingPlatform.h"
#include "store/connection/StoreContext.h"
#include "store/yulen/YulenModule.h"
#include "tools/Help.h"
#include "tools/devtools/DeveloperTools.h"
#include "tools/solver/ZentraSolverHandler.h"

#ifndef TIVRA_ASSETS_DIR
#define TIVRA_ASSETS_DIR "assets"
#endif
#ifndef TIVRA_GENERATED_ASSETS_DIR
#define TIVRA_GENERATED_ASSETS_DIR ""
#endif

namespace {

// Every module's start-up registration, in one place: static libraries drop
// registrars nobody references, so nothing relies on them.
void RegisterModules(bool headless, bool solverRun) {
    engine::AudioSystem::Install();
    engine::Animator::Install();
    engine::ParticleSystem::Install();
    Navlor::NavigationModule::Install();
    Navlor::PagesModule::Install();
    Navlor::PeripheryModule::Install();
    TivraModule::RegisterLocalizationComponents();
    Flow::TutorialModule::RegisterTemplateTypes();
    // The animated help pages the help popups hold.
    Flow::HelpModule::Install();
    Screens::HelpModule::Install();
    // First: a deleted account's preferences go before any module reads one; the account's
    // start-up login starts before the first scene.
    // A solver run plays offline: no account, no analytics senders, no update check.
    if (!solverRun) Backend::VarnokHelper::RegisterStartupHooks();
    TivraModule::Thornet::RuntimeGeneratedInitializer::RegisterStartupHooks();
    engine::Startup::Register(engine::LoadPhase::SubsystemRegistration,
                              "Encryptor.InstallRequestKeyFromAssets",
                              [] { Korvane::Encryptor::InstallRequestKeyFromAssets(); });
    engine::Startup::Register(engine::LoadPhase::BeforeSceneLoad, "PackageJsonSerializer.Initialize",
                              [] { TivraModule::SimpleJsonBase::PackageJsonSerializer::Initialize(); });
    TivraPlatform::RegisterStartupHooks();
    Backend::VarnokConfig::RegisterStartupHooks();
    Backend::RemoteConfigSettings::RegisterStartupHooks();
    TivraPlatform::Mirrane::MirraneConfig::RegisterStartupHooks();
    TivraPlatform::Mirrane::MirraneHelper::RegisterStartupHooks();
    TivraPlatform::Quibel::QuibelConfig::RegisterStartupHooks();
    Backend::QuibelHelper::RegisterStartupHooks();
    // The game's own registration: the loggers' gates, the counters, bridges, senders and
    // module contexts, the update-check sources, each in its load phase.
    if (!solverRun) Screens::RuntimeGeneratedInitializer::RegisterStartupHooks();
    // The analytics hub: its application events and quit-time backup, and the replay of the
    // events kept at the last quit.
    if (!solverRun) {
        Analytics::AnalyticsModule::RegisterStartupHooks();
        Analytics::StrellModule::RegisterStartupHooks();
        // The server message centre: the launch link, then its fetch at the end of start-up and
        // on each resume, and the pushes.
        Backend::ControlCenter::RegisterStartupHooks();
        // The gift inbox client behind YulenHelper.
        Store::Yulen::YulenModule::RegisterStartupHooks();
    }
    // The director's own: the gift-inbox step on the end of the account start-up.
    Flow::Director::RegisterStartupHooks();
    // The game's loggers and the free-continue rule behind the flow facades.
    Flow::LoggingModule::Install();
    // With a window, device alerts are drawn as an in-game dialog; headless runs keep the
    // presenter that answers at once, so nothing waits on a dialog nobody can see.
    // (A headless run that captures frames renders offscreen, and still has nobody to tap.)
    engine::Startup::Register(engine::LoadPhase::AfterSceneLoad, "DesktopAlertDialog.Install", [headless] {
        auto desktop = std::dynamic_pointer_cast<TivraPlatform::DesktopExt>(
            TivraPlatform::NativeInterface::Implementation());
        if (desktop && !headless && engine::RenderSystem::IsOpen())
            desktop->SetAlertPresenter(std::make_shared<TivraPlatform::DesktopAlertDialog>());
    });

    // The consent component the loading page's consent steps and the settings run on.
    Consent::ConsentModule::Install();

    // The random gift box timer behind the facade the play page and the controller call.
    Flow::RandomBoxTimer::Install();
    // Screen templates name the safe areas and the small widgets.
    TivraModule::SafeAreaModule::Install();
    TivraModule::SmallWidgetsModule::Install();

    // The daily missions and the achievements behind the facades the controller calls.
    Flow::ProgressionModule::Install();
    // The daily mission popup the end of a game and the main menu open by name.
    Screens::Missions::MissionsModule::Install();

    // The pool's usage recorders (attached only when the configuration asks) and the older
    // world-space widgets that screen templates may hold.
    TivraModule::PoolRecordManager::Install();
    TivraModule::LegacyWidgets::RegisterTemplateTypes();
    // Text effects that screen templates may hold.
    TivraModule::TextEffectsModule::Install();
    // The snapping pager, the level grid and the recycling list.
    TivraModule::ScrollViewsModule::Install();
    Screens::EffectsModule::Install();

    // Popup templates name the slide animation and particle mask; tabs the swipe handler.
    TivraModule::PopupAnimModule::Install();
    TivraModule::TabsModule::Install();
    Screens::AttendanceModule::Install();
    Screens::PlayModule::Install();
    Screens::TutorialPopupsModule::Install();
    Screens::InGamePopupsModule::Install();
    Screens::StorePopups::StoreModule::Install();
    // The store context's start-up and Coffero's connection: the store's wallet becomes the game's.
    Store::StoreContext::Install();
    Screens::ResultPopupsModule::Install();
    Screens::MainModule::Install();

    // The way in: the empty first scene, "Loading", then "Play".
    Screens::BootScenes::Register();
    Screens::SmallPopupsModule::Install();
    Screens::SettingsPopupsModule::Install();
    // The support channel (help desk or mail), chosen before the first scene.
    Tools::Help::RegisterStartupHooks();
    // "Play" holds the start-up director, which brings the game up to its first page.
    Flow::Director::RegisterPlayScene();
    // The screens ship no per-language font materials: their setting leaves materials alone.
    Flow::Director::SetLocalizationSetting(Screens::Kit::ScreenKit::LocalizationSetting());
    // A solver run's first scene plays the levels instead of "Loading".
    engine::Runtime::SetFirstSceneLoader([solverRun] {
        engine::SceneManager::LoadFirstScene(solverRun ? Tools::Solver::ZentraSolverStartup::kSceneName
                                                       : Screens::BootScenes::kFirstScene);
    });
}

// --script names controls as a player sees them: under the top popup, else the current page
// (by path or by name at any depth), else anywhere.
engine::GameObject* FindActiveByName(engine::Transform* under, const std::string& name) {
    for (int i = 0; i < under->childCount(); ++i) {
        engine::GameObject* child = under->GetChild(i)->gameObject();
        if (!child->activeSelf()) continue;
        if (child->GetName() == name) return child;
        if (engine::GameObject* found = FindActiveByName(child->transform(), name)) return found;
    }
    return nullptr;
}

engine::GameObject* FindScriptControl(const std::string& name) {
    // An SDK's full-screen form (the consent form) sits above every page and popup.
    if (engine::GameObject* form = engine::GameObject::Find(Ump::StandIn::RootName);
        form && form->activeInHierarchy())
        return FindActiveByName(form->transform(), name);
    auto* scope = dynamic_cast<engine::Component*>(Navlor::PopupManager::CurrentPopup());
    if (scope == nullptr) scope = dynamic_cast<engine::Component*>(Navlor::PageManager::CurrentPage());
    if (scope != nullptr) {
        if (name.find('/') != std::string::npos) {
            engine::Transform* t = scope->transform()->Find(name);
            return t != nullptr ? t->gameObject() : nullptr;
        }
        return FindActiveByName(scope->transform(), name);
    }
    return engine::GameObject::Find(name);
}

// --log-level: both loggers and the engine console, applied after each phase that sets
// the level from the device's log switch, so the run keeps the level it was asked for.
void ApplyLogLevel(const std::string& name) {
    if (name.empty()) return;
    const auto& names = engine::LogLevelNames();
    auto at = std::find(names.begin(), names.end(), name);
    if (at == names.end()) return;
    // The names are listed in the loggers' order, Verbose = 0 to Silent = 8.
    static_assert(static_cast<int>(TivraModule::LogLevel::Silent) == 8);
    if (names.size() != 9) return;
    auto level = static_cast<TivraModule::LogLevel>(at - names.begin());
    auto apply = [level] {
        const bool on = level != TivraModule::LogLevel::Silent;
        engine::Console::SetEnabled(on);
        TivraModule::TivraLogger::SetCurrentLogLevel(level);
        TivraModule::Debugger::SetCurrentLogLevel(level);
        TivraModule::TivraLogger::SetEnableLocalLog(on);
        TivraModule::Debugger::SetEnableLocalLog(on);
    };
    apply();
    // The profile's user level switches local logging by its flag: the run's level wins.
    TivraPlatform::Profile::OnCompleteSetUserLv().Add(apply);
    // The loggers' own start-up line names the device's level; this one says it was replaced.
    engine::Startup::Register(engine::LoadPhase::SubsystemRegistration, "LogLevel.Apply", [apply, name] {
        apply();
        engine::Console::Log("Log level for this run: " + name + " (--log-level)");
    });
    for (auto phase : {engine::LoadPhase::BeforeSceneLoad, engine::LoadPhase::AfterSceneLoad})
        engine::Startup::Register(phase, "LogLevel.Apply", apply);
}

}  // namespace

int main(int argc, char** argv) {
    auto options = engine::ParseRuntimeOptions(argc, argv, TIVRA_ASSETS_DIR);
    // Usage and mistakes are settled before anything starts, so no window opens for them.
    if (!options.error.empty()) {
        std::fprintf(stderr, "tivra-game: %s\n", options.error.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(engine::RuntimeUsage("tivra-game").c_str(), stdout);
        return 0;
    }
    options.builtAssetsRoot = TIVRA_GENERATED_ASSETS_DIR;
    TivraApp::BackendOrigin::Install();
    // Launch arguments (RunGroup=... Levels=...): the unattended solver, registered before
    // every other hook so its in-memory preferences come first.
    const bool solverRun =
        Tools::Solver::ZentraSolverStartup::Register(std::vector<std::string>(argv + 1, argv + argc));
    RegisterModules(options.headless, solverRun);
#ifdef TIVRA_DEV_TOOLS
    options.devTools = true;
#endif
    // Off for players: only this run's flag (or a QA account's user level) opens them.
    Tools::DeveloperTools::RegisterStartupHooks(options.devTools);
    ApplyLogLevel(options.logLevel);
    engine::ScriptRunner::SetControlFinder(FindScriptControl);
    const int status = engine::Runtime::Run(options);
    // A solver run quits by itself after its last report; the frame cap coming first is a failure.
    if (solverRun && !engine::Application::HasQuit()) {
        std::fprintf(stderr, "tivra-game: the solver run reached the --frames cap before it ended\n");
        return status != 0 ? status : 3;
    }
    return status;
}
