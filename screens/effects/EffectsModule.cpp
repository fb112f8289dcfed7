#include "screens/effects/EffectsModule.h"

#include "engine/core/Template.h"
#include "engine/ui/UiModule.h"
#include "screens/effects/CountAnimation.h"

namespace Screens {

void EffectsModule::Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    engine::UiModule::Install();
    engine::TemplateRegistry::RegisterComponent<CountAnimation>("CountAnimation");
}

}  // namespace Screens
