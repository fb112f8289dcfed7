/*
 * Switches the developer tools on once the profile carries the cheat flag. RegisterStartupHooks
 * registers the template components at once and defers the profile work to a start-up phase, where
 * it subscribes to the user-level event. OnCompleteSetUserLv then creates the pad, initialises the
 * hot keys and routes the navigation hooks to HotKeyHelper and CheatManager. The two flags in
 * State keep the subscription and the hot-key set-up from being repeated.
 */
#include "tools/devtools/DeveloperTools.h"

#include "engine/core/Startup.h"
#include "engine/core/Template.h"
#include "engine/core/TestResets.h"
#include "navigation/core/DeveloperHooks.h"
#include "platform/profile/Profile.h"
#include "tools/devtools/CheatManager.h"
#include "tools/devtools/CheatPad.h"
#include "tools/devtools/CheatPadElements.h"
#include "tools/devtools/HotKeyHelper.h"
#include "tools/devtools/SolverView.h"
#include "tools/sheets/PlayRecordView.h"

namespace Tools {

namespace {
struct State {
    bool subscribed = false;
    bool hotKeysInitialized = false;
};
State& S() {
    // The static initialiser registers the test reset once, on the first access to the state.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Tools::DeveloperTools", &DeveloperTools::ResetForTests);
    static State state;
    return state;
}
}  // namespace

void DeveloperTools::RegisterTemplateTypes() {
    using engine::TemplateRegistry;
    TemplateRegistry::RegisterComponent<HotKeyView>("HotKeyView");
    TemplateRegistry::RegisterComponent<CheatPadObject>("CheatPadObject");
    TemplateRegistry::RegisterComponent<CheatPadTabView>("CheatPadTabView");
    TemplateRegistry::RegisterComponent<ToggleActivator>("ToggleActivator");
    TemplateRegistry::RegisterComponent<CheatView>("CheatView");
    TemplateRegistry::RegisterComponent<CheatPadButton>("CheatPadButton");
    TemplateRegistry::RegisterComponent<CheatPadInputField>("CheatPadInputField");
    TemplateRegistry::RegisterComponent<CheatPadLabel>("CheatPadLabel");
    TemplateRegistry::RegisterComponent<CheatPadSliderField>("CheatPadSliderField");
    TemplateRegistry::RegisterComponent<CheatPadToggle>("CheatPadToggle");
    TemplateRegistry::RegisterComponent<MultiTouchGestureDetector>("MultiTouchGestureDetector");
    TemplateRegistry::RegisterComponent<RightClickGestureDetector>("RightClickGestureDetector");
    TemplateRegistry::RegisterComponent<PreserveSceneObject>("PreserveSceneObject");
    // The Solver and PlayRecord tabs' views.
    Solver::SolverView::RegisterTemplateTypes();
    TivraModule::GoogleSpreadSheet::PlayRecordView::RegisterTemplateType();
}

void DeveloperTools::RegisterStartupHooks(bool forceEnabled) {
    // Done even when the tools stay off, so the templates' component names are registered before
    // anything instantiates them.
    RegisterTemplateTypes();
    engine::Startup::Register(
        engine::LoadPhase::SubsystemRegistration, "DeveloperTools.Gate", [forceEnabled] {
            using TivraPlatform::Profile;
            // Only in memory: the stored level stays the player's (or the back-end's).
            if (forceEnabled)
                Profile::SetSessionUserLvFlags(Profile::SessionUserLvFlags() | Profile::ENABLE_CHEAT);
            if (S().subscribed) return;
            S().subscribed = true;
            // Never removed: a later level (a QA account) may still switch the tools on.
            Profile::OnCompleteSetUserLv().Add([] { OnCompleteSetUserLv(); });
            // Covers a flag that is already present when this hook runs; the subscription alone
            // would wait for the next user-level event.
            if (Profile::IsEnableCheat()) OnCompleteSetUserLv();
        });
}

// May run many times, once per user-level event. A level without the flag returns early and
// removes nothing that was created before.
void DeveloperTools::OnCompleteSetUserLv() {
    if (!TivraPlatform::Profile::IsEnableCheat()) return;
    CheatPadManager::Instance().CreateCheatPadObject();
    // The pad is requested on every qualifying call, but the rest must run once:
    // HotKeyHelper::Initialize appends the global hot keys each time, so a second call would list
    // and trigger them twice.
    if (S().hotKeysInitialized) return;
    S().hotKeysInitialized = true;
    HotKeyHelper::Initialize();
    // The hooks are matched by position: add and remove key bindings, then add and remove cheat
    // buttons.
    Navlor::DeveloperHooks::Install({
        [](const void* caller) { return HotKeyHelper::AddKeyBindings(caller); },
        [](const void* caller) { return HotKeyHelper::RemoveKeyBindings(caller); },
        [](const void* caller) { return CheatManager::Instance().AddCheatButtons(caller); },
        [](const void* caller) { return CheatManager::Instance().RemoveCheatButtons(caller); },
    });
}

// Either part is enough: a pad without a hot-key view still counts as created, and the reverse.
bool DeveloperTools::IsCreated() {
    return CheatPadManager::Instance().GetCheatPadObject() != nullptr ||
           HotKeyHelper::GetHotKeyView() != nullptr;
}

void DeveloperTools::ResetForTests() {
    S() = State{};
    CheatPadManager::Instance().ResetForTests();
    CheatManager::Instance().ResetForTests();
    HotKeyHelper::ResetForTests();
    Navlor::DeveloperHooks::ResetForTests();
}

}  // namespace Tools
