/*
 * Registers the attendance popup's components with the template registry, once per process however
 * often it is called.
 */
#include "screens/attendance/AttendanceModule.h"

#include "engine/core/Template.h"
#include "presentation/popupanim/PopupAnimModule.h"
#include "screens/attendance/DailyReward.h"
#include "screens/attendance/DailyRewardPopupHandler.h"

namespace Screens {

void AttendanceModule::Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Runs ahead of the three registrations, so the popup animation module is installed before any
    // attendance component is known.
    TivraModule::PopupAnimModule::Install();
    engine::TemplateRegistry::RegisterComponent<DailyRewardPopupHandler>("DailyRewardPopupHandler");
    engine::TemplateRegistry::RegisterComponent<DailyReward>("DailyReward");
    engine::TemplateRegistry::RegisterComponent<AttendanceBurst>("AttendanceBurst");
}

}  // namespace Screens
