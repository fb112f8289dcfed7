// The game executable: a real window when a display is there, else (or with
// --headless) the same game without one.
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Startup.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/runtime/Runtime.h"
#include "foundation/network/Encryptor.h"
#include "foundation/storage/SimpleJsonConverter.h"
#include "foundation/util/RuntimeGeneratedInitializer.h"
#include "platform/core/PlatformStartup.h"

#ifndef TIVRA_ASSETS_DIR
#define TIVRA_ASSETS_DIR "assets"
#endif

namespace {

// Every module's start-up registration, in one place: static libraries drop
// registrars nobody references, so nothing relies on them.
void RegisterModules() {
    engine::AudioSystem::Install();
    engine::Animator::Install();
    engine::ParticleSystem::Install();
    TivraModule::Thornet::RuntimeGeneratedInitializer::RegisterStartupHooks();
    engine::Startup::Register(engine::LoadPhase::SubsystemRegistration, "Encryptor.InstallRequestKeyFromAssets",
                              [] { Korvane::Encryptor::InstallRequestKeyFromAssets(); });
    engine::Startup::Register(engine::LoadPhase::BeforeSceneLoad, "PackageJsonSerializer.Initialize",
                              [] { TivraModule::SimpleJsonBase::PackageJsonSerializer::Initialize(); });
    TivraPlatform::RegisterStartupHooks();
}

}  // namespace

int main(int argc, char** argv) {
    auto options = engine::ParseRuntimeOptions(argc, argv, TIVRA_ASSETS_DIR);
    RegisterModules();
    return engine::Runtime::Run(options);
}
