/*
 * Registers the effect components with the template registry by name, after installing the UI
 * module they are set up alongside.
 */
#include "screens/effects/EffectsModule.h"

#include "engine/core/Template.h"
#include "engine/ui/UiModule.h"
#include "screens/effects/AnimateRocking.h"
#include "screens/effects/AnimateScaleUpAndDown.h"
#include "screens/effects/ButtonScaleUp.h"
#include "screens/effects/CountAnimation.h"
#include "screens/effects/HexaPuddingAnimation.h"
#include "screens/effects/Shining.h"

namespace Screens {

void EffectsModule::Install() {
    static bool installed = false;
    if (installed) return;
    // Set before the work starts, so a repeated or nested call returns at once and nothing is
    // registered twice.
    installed = true;
    engine::UiModule::Install();
    // The string is the registry key, separate from the C++ type name; renaming the class does not
    // change it.
    engine::TemplateRegistry::RegisterComponent<CountAnimation>("CountAnimation");
    engine::TemplateRegistry::RegisterComponent<AnimateRocking>("AnimateRocking");
    engine::TemplateRegistry::RegisterComponent<Shining>("Shining");
    engine::TemplateRegistry::RegisterComponent<AnimateScaleUpAndDown>("AnimateScaleUpAndDown");
    engine::TemplateRegistry::RegisterComponent<HexaPuddingAnimation>("HexaPuddingAnimation");
    engine::TemplateRegistry::RegisterComponent<ButtonScaleUp>("ButtonScaleUp");
}

}  // namespace Screens
