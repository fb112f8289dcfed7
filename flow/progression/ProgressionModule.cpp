/*
 * Gives the daily-mission and achievement facades their concrete services: Install queues
 * InstallNow with the startup registry, and InstallNow creates one new instance of each and sets
 * it as that facade's port.
 */
#include "flow/progression/ProgressionModule.h"

#include <memory>

#include "engine/core/Startup.h"
#include "flow/facades/AchievementHandler.h"
#include "flow/facades/DailyMissionHandler.h"
#include "flow/progression/AchievementService.h"
#include "flow/progression/DailyMissionService.h"

namespace Flow {

void ProgressionModule::Install() {
    engine::Startup::Register(engine::LoadPhase::BeforeSceneLoad, "Flow.ProgressionModule.InstallNow",
                              [] { InstallNow(); });
}

void ProgressionModule::InstallNow() {
    DailyMissionHandler::SetMissionPort(std::make_shared<DailyMissionService>());
    AchievementHandler::SetPort(std::make_shared<AchievementService>());
}

}  // namespace Flow
