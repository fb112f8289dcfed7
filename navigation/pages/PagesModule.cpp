/*
 * Sets up the page and overlay parents as template components after installing the navigation
 * module they build on, and passes test resets on to both managers.
 */
#include "navigation/pages/PagesModule.h"

#include "engine/core/Template.h"
#include "navigation/core/NavigationModule.h"
#include "navigation/pages/OverlayManager.h"
#include "navigation/pages/OverlayParent.h"
#include "navigation/pages/PageManager.h"
#include "navigation/pages/PageParent.h"

namespace Navlor {

void PagesModule::Install() {
    NavigationModule::Install();
    // The check lets Install run more than once without registering the same component name twice.
    if (!engine::TemplateRegistry::IsComponentRegistered("PageParent"))
        engine::TemplateRegistry::RegisterComponent<PageParent>("PageParent");
    if (!engine::TemplateRegistry::IsComponentRegistered("OverlayParent"))
        engine::TemplateRegistry::RegisterComponent<OverlayParent>("OverlayParent");
}

void PagesModule::ResetForTests() {
    PageManager::ResetForTests();
    OverlayManager::ResetForTests();
}

}  // namespace Navlor
