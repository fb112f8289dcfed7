/*
 * Makes two components available to templates by name after installing the interface module, with
 * a static flag that turns repeated calls into no-ops.
 */
#include "presentation/popupanim/PopupAnimModule.h"

#include "engine/core/Template.h"
#include "engine/ui/UiModule.h"
#include "presentation/popupanim/ParticleMask.h"
#include "presentation/popupanim/PopupAnimationUi.h"

namespace TivraModule {

void PopupAnimModule::Install() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    engine::UiModule::Install();
    engine::TemplateRegistry::RegisterComponent<PopupAnimationUi>("PopupAnimationUi");
    engine::TemplateRegistry::RegisterComponent<ParticleMask>("ParticleMask");
}

}  // namespace TivraModule
