// The game executable: a real window when a display is there, else (or with
// --headless) the same game without one.
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Startup.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/runtime/Runtime.h"
#include "flow/randombox/RandomBoxTimer.h"
#include "foundation/network/Encryptor.h"
#include "foundation/storage/SimpleJsonConverter.h"
#include "foundation/util/RuntimeGeneratedInitializer.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/pages/PagesModule.h"
#include "navigation/periphery/PeripheryModule.h"
#include "platform/core/PlatformStartup.h"
#include "platform/desktop/DesktopAlertDialog.h"
#include "platform/native/DesktopExt.h"
#include "platform/native/NativeInterface.h"
#include "presentation/legacy/LegacyWidgets.h"
#include "presentation/poolrecord/PoolRecordManager.h"

#ifndef TIVRA_ASSETS_DIR
#define TIVRA_ASSETS_DIR "assets"
#endif
#ifndef TIVRA_GENERATED_ASSETS_DIR
#define TIVRA_GENERATED_ASSETS_DIR ""
#endif

namespace {

// Every module's start-up registration, in one place: static libraries drop
// registrars nobody references, so nothing relies on them.
void RegisterModules() {
    engine::AudioSystem::Install();
    engine::Animator::Install();
    engine::ParticleSystem::Install();
    Navlor::NavigationModule::Install();
    Navlor::PagesModule::Install();
    Navlor::PeripheryModule::Install();
    TivraModule::Thornet::RuntimeGeneratedInitializer::RegisterStartupHooks();
    engine::Startup::Register(engine::LoadPhase::SubsystemRegistration,
                              "Encryptor.InstallRequestKeyFromAssets",
                              [] { Korvane::Encryptor::InstallRequestKeyFromAssets(); });
    engine::Startup::Register(engine::LoadPhase::BeforeSceneLoad, "PackageJsonSerializer.Initialize",
                              [] { TivraModule::SimpleJsonBase::PackageJsonSerializer::Initialize(); });
    TivraPlatform::RegisterStartupHooks();
    // With a window, device alerts are drawn as an in-game dialog; headless runs keep the
    // presenter that answers at once, so nothing waits on a dialog nobody can see.
    engine::Startup::Register(engine::LoadPhase::AfterSceneLoad, "DesktopAlertDialog.Install", [] {
        auto desktop = std::dynamic_pointer_cast<TivraPlatform::DesktopExt>(
            TivraPlatform::NativeInterface::Implementation());
        if (desktop && engine::RenderSystem::IsOpen())
            desktop->SetAlertPresenter(std::make_shared<TivraPlatform::DesktopAlertDialog>());
    });

    // The random gift box timer behind the facade the play page and the controller call.
    Flow::RandomBoxTimer::Install();
    // The pool's usage recorders (attached only when the configuration asks) and the older
    // world-space widgets that screen templates may hold.
    TivraModule::PoolRecordManager::Install();
    TivraModule::LegacyWidgets::RegisterTemplateTypes();
}

}  // namespace

int main(int argc, char** argv) {
    auto options = engine::ParseRuntimeOptions(argc, argv, TIVRA_ASSETS_DIR);
    options.builtAssetsRoot = TIVRA_GENERATED_ASSETS_DIR;
    RegisterModules();
    return engine::Runtime::Run(options);
}
