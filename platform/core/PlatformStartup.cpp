#include "platform/core/PlatformStartup.h"

#include <memory>

#include "engine/core/Startup.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/PlatformPorts.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/core/DebuggerInitializer.h"
#include "platform/core/Module.h"
#include "platform/core/PlatformContext.h"
#include "platform/core/PublisherTransfer.h"
#include "platform/events/ApplicationEventHelper.h"
#include "platform/native/DesktopExt.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "platform/profile/ProfilePlatformServices.h"

namespace TivraPlatform {

void PlatformStartup::SubsystemRegistration() {
    TivraModule::TivraLogger::SetDebuggerInitializer(std::make_shared<DebuggerInitializer>());
    TivraModule::Debugger::SetDebuggerInitializer(std::make_shared<DebuggerInitializer>());
    TivraModule::PlatformServices::Install(std::make_shared<ProfilePlatformServices>());
}

void PlatformStartup::BeforeSceneLoad() {
    ApplicationEventHelper::Initialize();
    PublisherTransfer::Init();
    // The second module context once the attribution manager registers before it.
    Module::AddModuleContext(std::make_shared<PlatformContext>());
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
