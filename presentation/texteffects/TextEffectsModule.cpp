/*
 * Makes the three text effects creatable by name from templates, after installing the widgets
 * module. The flag is set before any of the calls, so a nested or repeated Install returns at
 * once.
 */
#include "presentation/texteffects/TextEffectsModule.h"

#include "engine/core/Template.h"
#include "engine/ui/widgets/WidgetsModule.h"
#include "presentation/texteffects/ArchText.h"
#include "presentation/texteffects/TextSplitter.h"
#include "presentation/texteffects/WaveText.h"

namespace TivraModule {

void TextEffectsModule::Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    engine::WidgetsModule::Install();
    engine::TemplateRegistry::RegisterComponent<ArchText>("ArchText");
    engine::TemplateRegistry::RegisterComponent<WaveText>("WaveText");
    engine::TemplateRegistry::RegisterComponent<TextSplitter>("TextSplitter");
}

}  // namespace TivraModule
