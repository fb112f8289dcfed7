#pragma once
// Every flow facade the puzzle calls, and one reset of them all for tests.
#include "flow/facades/AchievementHandler.h"
#include "flow/facades/ActionEventLogger.h"
#include "flow/facades/ClearInfoLogHelper.h"
#include "flow/facades/DailyMissionHandler.h"
#include "flow/facades/Director.h"
#include "flow/facades/EconomyLog.h"
#include "flow/facades/RandomBoxManager.h"
#include "flow/facades/UIUX.h"
#include "presentation/messages/MessageManager.h"

namespace Flow {

inline void ResetFacadesForTests() {
    AchievementHandler::ResetForTests();
    ActionEventLogger::ResetForTests();
    ClearInfoLogHelper::ResetForTests();
    DailyMissionHandler::ResetForTests();
    Director::ResetForTests();
    EconomyLog::ResetForTests();
    RandomBoxManager::ResetForTests();
    UIUX::ResetForTests();
    MessageManager::ResetForTests();
}

}  // namespace Flow
