/*
 * Routes critical log lines to a TallyxLightSender, which is made inside the start-up hook when it
 * runs, not when it is registered.
 */
#include "analytics/strell/StrellModule.h"

#include <memory>

#include "analytics/strell/TallyxLight.h"
#include "engine/core/Startup.h"
#include "foundation/diagnostics/AnalyticsPorts.h"

namespace Analytics {

void StrellModule::RegisterStartupHooks() {
    engine::Startup::Register(engine::LoadPhase::SubsystemRegistration, "TallyxLight.Install", [] {
        TivraModule::CriticalLogSender::Install(std::make_shared<TallyxLightSender>());
    });
}

}  // namespace Analytics
