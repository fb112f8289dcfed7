/*
 * Adds two animation components to the template registry on top of the navigation core's, which is
 * asked to install on every call, while a static flag keeps these two from being registered twice.
 */
#include "navigation/periphery/PeripheryModule.h"

#include "engine/core/Template.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/periphery/ScaleAnimation.h"
#include "navigation/periphery/SlideAnimation.h"

namespace Navlor {

void PeripheryModule::Install() {
    static bool installed = false;
    NavigationModule::Install();
    if (installed) return;
    installed = true;
    engine::TemplateRegistry::RegisterComponent<ScaleAnimation>("ScaleAnimation");
    engine::TemplateRegistry::RegisterComponent<SlideAnimation>("SlideAnimation");
}

}  // namespace Navlor
