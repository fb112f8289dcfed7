#include "screens/BootScenes.h"

#include <fmt/format.h>

#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "consent/KVConsentHelper.h"
#include "engine/core/Culture.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"
#include "engine/core/Template.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/ui/UiModule.h"
#include "engine/ui/widgets/WidgetsModule.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/AwaitableGuard.h"
#include "navigation/core/ScreenLock.h"
#include "screens/kit/ScreenKit.h"

namespace Screens {

using TivraModule::GuardStyle;
using TivraModule::TivraLogger;

namespace {

// A consent step's status is not read: a failed step has ended and unlocked, and the
// loading goes on either way.
template <typename F>
engine::Task<void> AwaitStatus(F begin) {
    co_await begin();
}

template <typename F>
engine::Task<void> GuardedStep(const char* name, F begin) {
    return TivraModule::GuardAsync(GuardStyle::Game, name,
                                   [begin]() -> engine::Task<void> { return AwaitStatus(begin); });
}

}  // namespace

void EmptyScene::Start() {
    TivraModule::GuardRun(GuardStyle::Game, "EmptyScene.Start",
                          [] { engine::SceneManager::LoadScene(BootScenes::kLoadingScene); });
}

void LoadingHandler::Start() {
    engine::Forget(RunLoadingSequence());
}

engine::Task<void> LoadingHandler::RunLoadingSequence() {
    TivraModule::GuardRun(GuardStyle::Game, "LoadingHandler.LogLoadStart", [] {
        const std::string seconds = engine::Culture::FormatDecimal(engine::Time::realtimeSinceStartup());
        Analytics::AnalyticsHelper::LogEvent("LoadCompleteTime", std::vector<std::string>{seconds, "IN"});
    });
    TivraModule::GuardRun(GuardStyle::Game, "LoadingHandler.CheckAgeSignals", [] { CheckAgeSignals(); });
    co_await GuardedStep("KVConsentHelper.BeginAsyncWithSystemAlert",
                         [] { return Consent::KVConsentHelper::BeginAsyncWithSystemAlert(); });
    co_await GuardedStep("KVConsentHelper.BeginCmpAsync",
                         [] { return Consent::KVConsentHelper::BeginCmpAsync(); });
    // Read now: an answer that comes later no longer spares the user the question.
    const bool supervised = TivraModule::GuardRun(GuardStyle::Game, "Controllers.IsSupervised",
                                                  [] { return Consent::Controllers::IsSupervised(); });
    if (!supervised)
        co_await GuardedStep("KVConsentHelper.BeginATTAsync",
                             [] { return Consent::KVConsentHelper::BeginATTAsync(); });
    TivraModule::GuardRun(GuardStyle::Game, "LoadingHandler.DoneAction", [] { DoneAction(); });
}

void LoadingHandler::CheckAgeSignals() {
    Consent::Controllers::Init();
    Consent::Controllers::SetTargetLocales({"BR"});
    Consent::Controllers::SetListener(std::make_shared<IOSAgeSignalReceiver>());
    Consent::Controllers::CheckAge(kAgeThreshold);
}

void LoadingHandler::DoneAction() {
    engine::SceneManager::LoadSceneAsync(BootScenes::kPlayScene);
    Navlor::ScreenLock::Lock(true, kLoadingMessage);
    TivraLogger::Log("LoadingHandler.DoneAction: loading Play behind the loading lock");
}

void IOSAgeSignalReceiver::OnVerified() {
    TivraLogger::Log("연령 확인 완료 (성인/적합)");
}

void IOSAgeSignalReceiver::OnSupervised(int ageLower, int ageUpper,
                                        Consent::AndroidAgeSignalStatus androidStatus,
                                        Consent::IOSAgeDeclaration iosDeclaration) {
    TivraLogger::Log(
        fmt::format("미성년/감독대상: ageLower={0}, ageUpper={1}, androidStatus={2}, iosDeclaration={3}",
                    ageLower, ageUpper, Consent::EnumName(androidStatus), Consent::EnumName(iosDeclaration)));
}

void IOSAgeSignalReceiver::OnUnknown(Consent::AgeSignalUnknownReason reason) {
    TivraLogger::Log(fmt::format("연령 확인 불가 : {0}", Consent::EnumName(reason)));
}

void IOSAgeSignalReceiver::OnError(const std::string& errorMessage) {
    TivraLogger::Log("연령 에러: " + errorMessage);
}

void BootScenes::Register() {
    // The loading screen and the busy indicator are drawn with the kit.
    Kit::ScreenKit::Register();
    // One line per boot scene, so a run's log shows how far start-up went.
    // The scenes' events are emptied by the test resets: the watcher goes with them.
    static bool watching = false;
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Screens::BootScenes watcher", [] { watching = false; });
    if (!watching) {
        watching = true;
        engine::SceneManager::sceneLoaded().Add([](engine::Scene& scene, engine::LoadSceneMode) {
            // Whoever built the scene, it has a main camera once loaded.
            EnsureMainCamera();
            const std::string& name = scene.name();
            if (name == kFirstScene || name == kLoadingScene || name == kPlayScene)
                TivraLogger::Log("Scene loaded: " + name);
        });
    }
    engine::SceneManager::RegisterScene(kFirstScene, [](engine::Scene&) {
        engine::GameObject::Create("EmptyScene")->AddComponent<EmptyScene>();
    });
    engine::SceneManager::RegisterScene(kLoadingScene, [](engine::Scene&) {
        ShowLoadingScreen();
        engine::GameObject::Create("LoadingHandler")->AddComponent<LoadingHandler>();
    });
    // Until the director takes "Play" over, it keeps the loading screen under the lock.
    if (!engine::SceneManager::IsSceneRegistered(kPlayScene))
        engine::SceneManager::RegisterScene(kPlayScene, [](engine::Scene&) { ShowLoadingScreen(); });
}

engine::Camera* BootScenes::EnsureMainCamera() {
    return TivraModule::GuardRun(GuardStyle::Game, "BootScenes.EnsureMainCamera", []() -> engine::Camera* {
        engine::Camera* camera = engine::Camera::main();
        if (camera == nullptr) {
            engine::GameObject* eye = engine::GameObject::Create(kMainCameraName);
            eye->SetTag("MainCamera");
            camera = eye->AddComponent<engine::Camera>();
        }
        FitMainCamera(camera);
        return camera;
    });
}

void BootScenes::FitMainCamera(engine::Camera* camera) {
    if (camera == nullptr) return;
    // One world unit to the pixel, the screen's corner at the origin, a canvas's plane
    // distance in front: a canvas drawn through it lies where it would over the screen.
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(h * 0.5f);
    camera->transform()->SetPosition({w * 0.5f, h * 0.5f, -kCanvasPlaneDistance});
}

engine::GameObject* BootScenes::ShowLoadingScreen() {
    return TivraModule::GuardRun(GuardStyle::Game, "BootScenes.ShowLoadingScreen", [] {
        engine::UiModule::Install();
        engine::WidgetsModule::Install();
        // Plain text on the game's colour: the localization starts only in "Play".
        engine::GameObject* screen = engine::Instantiate(kLoadingScreenTemplate);
        if (screen != nullptr)
            screen->SetName(kLoadingScreenTemplate);
        else
            TivraLogger::LogError("BootScenes: the loading screen template is missing");
        return screen;
    });
}

}  // namespace Screens
