#include "screens/ScreensModule.h"

#include "presentation/effects/EffectsModule.h"
#include "screens/PageUtility.h"
#include "screens/PlaySceneHandler.h"

namespace Screens {

void ScreensModule::Install() {
    // The effects register their own art and pooled types, with the UI and particle
    // components they build on.
    EffectsModule::RegisterTypes();
}

void ScreensModule::ResetForTests() {
    PageUtility::ResetForTests();
    PlaySceneHandler::ResetForTests();
}

}  // namespace Screens
