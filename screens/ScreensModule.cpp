#include "screens/ScreensModule.h"

#include "engine/particles/ParticleSystem.h"
#include "engine/ui/UiModule.h"
#include "screens/BandLucky7.h"
#include "screens/Fireworks.h"
#include "screens/PageUtility.h"
#include "screens/PlaySceneHandler.h"
#include "screens/PopCombo.h"
#include "screens/PopScore.h"
#include "screens/effects/EffectsModule.h"

namespace Screens {

void ScreensModule::Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The effects register their own art and pooled types; the names the puzzle takes are
    // kept here too.
    EffectsModule::RegisterTypes();
    engine::UiModule::Install();
    engine::ParticleSystem::Install();
    TivraModule::Recycler::EnsureRegistered();
    TivraModule::Recycler::RegisterTemplateType<PopScore>("PopScore");
    TivraModule::Recycler::RegisterTemplateType<PopCombo>("PopCombo");
    TivraModule::Recycler::RegisterTemplateType<BandLucky7>("BandLucky7");
    TivraModule::Recycler::RegisterTemplateType<Fireworks>("Fireworks");
}

void ScreensModule::ResetForTests() {
    PageUtility::ResetForTests();
    PlaySceneHandler::ResetForTests();
}

}  // namespace Screens
