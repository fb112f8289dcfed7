#include "screens/ScreensModule.h"

#include "engine/particles/ParticleSystem.h"
#include "engine/ui/UiModule.h"
#include "screens/BandLucky7.h"
#include "screens/Fireworks.h"
#include "screens/PageUtility.h"
#include "screens/PlaySceneHandler.h"
#include "screens/PopCombo.h"
#include "screens/PopScore.h"

namespace Screens {

void ScreensModule::Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The stubs' templates sit on the canvas like the screens they stand for.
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
