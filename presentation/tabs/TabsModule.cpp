/*
 * Installs the engine's UI module first and then makes SwipeConflictHandler known to templates by
 * name; a static flag turns repeated calls into no-ops.
 */
#include "presentation/tabs/TabsModule.h"

#include "engine/core/Template.h"
#include "engine/ui/UiModule.h"
#include "presentation/tabs/SwipeConflictHandler.h"

namespace TivraModule {

void TabsModule::Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    engine::UiModule::Install();
    engine::TemplateRegistry::RegisterComponent<SwipeConflictHandler>("SwipeConflictHandler");
}

}  // namespace TivraModule
