/*
 * Makes three scroll components available to templates by name, after the widgets module is
 * installed; a static flag turns later calls into no-ops.
 */
#include "presentation/scroll/ScrollModule.h"

#include "engine/core/Template.h"
#include "engine/ui/widgets/WidgetsModule.h"
#include "presentation/scroll/HorizontalScrollSnap.h"
#include "presentation/scroll/ScrollLevelGrid.h"
#include "presentation/scroll/VerticalAutoContent.h"

namespace TivraModule {

void ScrollViewsModule::Install() {
    static bool installed = false;
    if (installed) return;
    // Set before the work starts, so a nested call to Install returns at once.
    installed = true;
    engine::WidgetsModule::Install();
    engine::TemplateRegistry::RegisterComponent<HorizontalScrollSnap>("HorizontalScrollSnap");
    engine::TemplateRegistry::RegisterComponent<ScrollLevelGrid>("ScrollLevelGrid");
    engine::TemplateRegistry::RegisterComponent<VerticalAutoContent>("VerticalAutoContent");
}

}  // namespace TivraModule
