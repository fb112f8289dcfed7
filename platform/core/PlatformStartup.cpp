#include "platform/core/PlatformStartup.h"

#include <memory>

#include "engine/core/Startup.h"
#include "foundation/diagnostics/PlatformPorts.h"
#include "platform/core/PublisherTransfer.h"
#include "platform/events/ApplicationEventHelper.h"
#include "platform/native/DesktopExt.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "platform/profile/ProfilePlatformServices.h"

namespace TivraPlatform {

// The loggers' gates and the platform context as a module context are the game's start-up
// registration's to hand over, each once and in its order.
void PlatformStartup::SubsystemRegistration() {
    TivraModule::PlatformServices::Install(std::make_shared<ProfilePlatformServices>());
}

void PlatformStartup::BeforeSceneLoad() {
    ApplicationEventHelper::Initialize();
    PublisherTransfer::Init();
}

void RegisterStartupHooks() {
    // The device of this machine is a Linux desktop; tests install AndroidExt over the fake.
    NativeInterface::SetImplementation(std::make_shared<DesktopExt>());
    NativeInterface::SetProfileUUIDProvider([] { return Profile::UUID(); });
    engine::Startup::Register(engine::LoadPhase::SubsystemRegistration, "TivraPlatform.SubsystemRegistration",
                              &PlatformStartup::SubsystemRegistration);
    engine::Startup::Register(engine::LoadPhase::BeforeSceneLoad, "TivraPlatform.BeforeSceneLoad",
                              &PlatformStartup::BeforeSceneLoad);
}

}  // namespace TivraPlatform
