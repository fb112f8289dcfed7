/*
 * Hands the engine's start-up registry the analytics work to run, giving each callback a load
 * phase and a name; the work itself is done by the classes the callbacks call.
 */
#include "analytics/AnalyticsModule.h"

#include "analytics/ActionEventManager.h"
#include "analytics/AnalyticsHelper.h"
#include "analytics/commonlog/PerformanceLoggers.h"
#include "analytics/firebase/CrashlyticsInitializer.h"
#include "analytics/firebase/FirebaseInitializer.h"
#include "analytics/hub/BackupHandler.h"
#include "engine/core/Startup.h"

namespace Analytics {

void AnalyticsModule::RegisterStartupHooks() {
    FirebaseInitializer::RegisterStartupHooks();
    CrashlyticsInitializer::RegisterStartupHooks();
    engine::Startup::Register(engine::LoadPhase::BeforeSceneLoad, "AnalyticsHelper.BindEvents",
                              [] { AnalyticsHelper::BindEvents(); });
    engine::Startup::Register(engine::LoadPhase::BeforeSceneLoad, "ActionEventManager.BeforeSceneLoad",
                              [] { ActionEventManager::BeforeSceneLoad(); });
    engine::Startup::Register(engine::LoadPhase::AfterSceneLoad, "BackupHandler.SendBackupLogs",
                              [] { BackupHandler::SendBackupLogs(); });
    // The order of these calls is not the order of the phases: this entry belongs to
    // BeforeSplashScreen yet stands after entries for scene load, so it is the phase argument that
    // tells when a callback is due.
    engine::Startup::Register(engine::LoadPhase::BeforeSplashScreen, "BootTimeLogger.RegisterEvent",
                              [] { BootTimeLogger::RegisterEvent(); });
    engine::Startup::Register(engine::LoadPhase::AfterSceneLoad, "PerformanceInfoLogger.Initialize",
                              [] { PerformanceInfoLogger::Initialize(); });
}

}  // namespace Analytics
