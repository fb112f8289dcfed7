/*
 * Ties the input classes to the engine's template registry, frame loop and test resets, from one
 * function that does its work on the first call.
 */
#include "engine/input/InputModule.h"

#include "engine/core/FrameLoop.h"
#include "engine/core/Template.h"
#include "engine/core/TestResets.h"
#include "engine/input/EventSystem.h"
#include "engine/input/EventSystemHost.h"
#include "engine/input/Input.h"
#include "engine/input/Physics.h"
#include "engine/input/PhysicsRaycaster.h"

namespace engine {

void InputModule::Install() {
    static bool installed = false;
    if (installed) return;
    // Set before the registrations, so a call made from inside one of them returns at once instead
    // of registering twice.
    installed = true;
    TemplateRegistry::RegisterComponent<PhysicsRaycaster>("PhysicsRaycaster");
    TemplateRegistry::RegisterComponent<BoxCollider>("BoxCollider");
    TemplateRegistry::RegisterComponent<EventSystemHost>("EventSystem");
    FrameLoop::AddSystemHook(
        FramePhase::Input, [] { Input::BeginFrame(); }, -100);
    FrameLoop::AddSystemHook(
        FramePhase::Input, [] { EventSystem::Process(); }, 100);
    TestResets::Add("engine::InputModule", [] {
        Input::ResetForTests();
        EventSystem::ResetForTests();
    });
}

}  // namespace engine
