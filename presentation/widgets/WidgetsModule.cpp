/*
 * Makes the widget components available to templates under fixed names, after the engine's own
 * widgets are installed.
 */
#include "presentation/widgets/WidgetsModule.h"

#include "engine/core/Template.h"
#include "engine/ui/widgets/WidgetsModule.h"
#include "presentation/widgets/ButtonGraphics.h"
#include "presentation/widgets/CenterGridLayoutGroup.h"
#include "presentation/widgets/SelectableEffectShadow.h"

namespace TivraModule {

void SmallWidgetsModule::Install() {
    static bool installed = false;
    if (installed) return;
    // Set before the registrations, so a nested call returns at once. The names below are the keys
    // templates must use, so renaming one breaks them.
    installed = true;
    engine::WidgetsModule::Install();
    engine::TemplateRegistry::RegisterComponent<CenterGridLayoutGroup>("CenterGridLayoutGroup");
    engine::TemplateRegistry::RegisterComponent<SelectableEffectShadow>("SelectableEffectShadow");
    engine::TemplateRegistry::RegisterComponent<ButtonGraphics>("ButtonGraphics");
}

}  // namespace TivraModule
