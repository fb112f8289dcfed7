/*
 * Installing makes the popup's two component types known to the template registry by name, on top
 * of the effects module, and registers its sprites.
 */
#include "screens/missions/MissionsModule.h"

#include "engine/core/Template.h"
#include "presentation/effects/EffectsModule.h"
#include "screens/missions/DailyMissionPopupHandler.h"
#include "screens/missions/MissionSprites.h"

namespace Screens::Missions {

void MissionsModule::Install() {
    // The balance counts with the effects' count animation.
    EffectsModule::Install();
    // The check leaves an earlier registration of the name in place, so calling Install again does
    // not register the type twice.
    if (!engine::TemplateRegistry::IsComponentRegistered("DailyMissionSlot"))
        engine::TemplateRegistry::RegisterComponent<DailyMissionSlot>("DailyMissionSlot");
    if (!engine::TemplateRegistry::IsComponentRegistered("DailyMissionPopupHandler"))
        engine::TemplateRegistry::RegisterComponent<DailyMissionPopupHandler>("DailyMissionPopupHandler");
    MissionSprites::Register();
}

}  // namespace Screens::Missions
