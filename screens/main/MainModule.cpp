/*
 * Prepares everything the main menu's templates refer to: kit and menu sprites on every call,
 * then, on the first call only, the animation and effects modules and the page and popup
 * components.
 */
#include "screens/main/MainModule.h"

#include "engine/anim/Animator.h"
#include "engine/core/Template.h"
#include "presentation/effects/EffectsModule.h"
#include "screens/kit/ScreenKit.h"
#include "screens/main/LockedPopupHandlers.h"
#include "screens/main/MainSceneHandler.h"
#include "screens/main/MainSprites.h"

namespace Screens {

void MainModule::Install() {
    // Sprites are registered again each time (a test may have cleared the library).
    Kit::ScreenKit::Register();
    MainSprites::Register();
    // Sprite registration has to stay above this check, or later calls would return before
    // reaching it. Everything below it runs once per process.
    static bool installed = false;
    if (installed) return;
    installed = true;
    engine::Animator::Install();
    EffectsModule::Install();
    engine::TemplateRegistry::RegisterComponent<MainSceneHandler>("MainSceneHandler");
    engine::TemplateRegistry::RegisterComponent<Block3LockedPopupHandler>("Block3LockedPopupHandler");
    engine::TemplateRegistry::RegisterComponent<BombRotateLockedPopupHandler>("BombRotateLockedPopupHandler");
    engine::TemplateRegistry::RegisterComponent<BoardSizePopupHandler>("BoardSizePopupHandler");
}

}  // namespace Screens
