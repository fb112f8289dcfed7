/*
 * Connects the logging and free-continue facades to their concrete implementations. Install only
 * queues the work with the startup registry, and InstallNow carries it out, giving each facade
 * either a forwarding lambda or a newly created service as its port.
 */
#include "flow/logging/LoggingModule.h"

#include <memory>
#include <string>

#include "analytics/ActionEventManager.h"
#include "engine/core/Startup.h"
#include "flow/facades/ActionEventLogger.h"
#include "flow/facades/ClearInfoLogHelper.h"
#include "flow/facades/EconomyLog.h"
#include "flow/facades/UIUX.h"
#include "flow/logging/ClearInfoLogService.h"
#include "flow/logging/EconomyLogService.h"
#include "flow/logging/FreeContinueRule.h"
#include "foundation/diagnostics/OperationGuard.h"

namespace Flow {

void LoggingModule::Install() {
    engine::Startup::Register(engine::LoadPhase::BeforeSceneLoad, "Flow.LoggingModule.InstallNow",
                              [] { InstallNow(); });
}

void LoggingModule::InstallNow() {
    EconomyLog::SetPort([](LOG_FROM from, const std::string& item, std::int32_t quantity) {
        EconomyLogService::SendEconomyLog(from, item, quantity);
    });
    // Each event string is its own counter key and goes up by exactly 1 per call, inside a guard
    // that carries the operation's name.
    ActionEventLogger::SetPort([](const std::string& eventString) {
        TivraModule::GuardRun(TivraModule::GuardStyle::Game, "SendAEOEventLog",
                              [&] { Analytics::ActionEventManager::AddValue(eventString, 1); });
    });
    ClearInfoLogHelper::SetPort(std::make_shared<ClearInfoLogService>());
    UIUX::SetPort(std::make_shared<FreeContinueRule>());
}

}  // namespace Flow
