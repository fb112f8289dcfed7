/*
 * Registers the navigation's component types and clears its static state for tests. Install comes
 * before any template that uses these types is instantiated, as CreateFromTemplate does for the
 * indicator.
 */
#include "navigation/core/NavigationModule.h"

#include "engine/core/FrameLoop.h"
#include "engine/core/Template.h"
#include "engine/core/TestResets.h"
#include "engine/input/InputModule.h"
#include "engine/ui/UiModule.h"
#include "navigation/core/DefaultAnimation.h"
#include "navigation/core/DeveloperHooks.h"
#include "navigation/core/IndicatorWithMessage.h"
#include "navigation/core/NavigationEvents.h"
#include "navigation/core/PopupHandler.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/PopupParent.h"
#include "navigation/core/ScreenLock.h"

namespace Navlor {

void NavigationModule::Install() {
    static bool installed = false;
    if (installed) return;
    // Set before the calls below, so an Install reached again from within them returns at once.
    // ResetForTests leaves this flag alone: registrations last for the whole process and are not
    // repeated between tests.
    installed = true;
    engine::UiModule::Install();
    engine::InputModule::Install();
    engine::TemplateRegistry::RegisterComponent<IndicatorWithMessage>("IndicatorWithMessage");
    engine::TemplateRegistry::RegisterComponent<Spinner>("Spinner");
    engine::TemplateRegistry::RegisterComponent<CanvasPopupHandler>("CanvasPopupHandler");
    engine::TemplateRegistry::RegisterComponent<PopupParent>("PopupParent");
    engine::TemplateRegistry::RegisterComponent<DefaultAnimation>("DefaultAnimation");
    engine::TestResets::Add("Navlor::NavigationModule", [] { ResetForTests(); });
}

void NavigationModule::ResetForTests() {
    PopupManager::ResetForTests();
    ScreenLock::ResetForTests();
    ScreenMultiLock::ResetForTests();
    IndicatorWithMessage::ResetForTests();
    DeveloperHooks::ResetForTests();
    // The events are static objects that live through all tests, so their subscribers are removed
    // one event at a time. A new event has to be added to this list, or its subscribers leak into
    // the next test.
    for (LifecycleEvent* event :
         {&GameSceneEvent::OnWillEnter, &GameSceneEvent::OnDidEnter, &GameSceneEvent::OnWillLeave,
          &GameSceneEvent::OnDidLeave, &PopupEvent::OnWillEnter, &PopupEvent::OnDidEnter,
          &PopupEvent::OnWillLeave, &PopupEvent::OnDidLeave})
        event->Clear();
}

}  // namespace Navlor
