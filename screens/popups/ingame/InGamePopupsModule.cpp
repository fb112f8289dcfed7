/*
 * Registers the handlers of the four in-game popups, so that templates can create them by name;
 * Install must run before such a template is built.
 */
#include "screens/popups/ingame/InGamePopupsModule.h"

#include "engine/core/Template.h"
#include "screens/kit/ScreenKit.h"
#include "screens/popups/ingame/OutOfMovesPopupHandler.h"
#include "screens/popups/ingame/PausedUXPopupHandler.h"
#include "screens/popups/ingame/ResumePopupHandler.h"
#include "screens/popups/ingame/WaitPopupHandler.h"

namespace Screens {

void InGamePopupsModule::Install() {
    // The kit's art again each time (a test may have cleared the sprite library).
    Kit::ScreenKit::Register();
    static bool installed = false;
    // Only the component registration is limited to the first call. The names are what templates
    // refer to, so renaming a class must leave these strings matching the templates.
    if (installed) return;
    installed = true;
    engine::TemplateRegistry::RegisterComponent<PausedUXPopupHandler>("PausedUXPopupHandler");
    engine::TemplateRegistry::RegisterComponent<WaitPopupHandler>("WaitPopupHandler");
    engine::TemplateRegistry::RegisterComponent<ResumePopupHandler>("ResumePopupHandler");
    engine::TemplateRegistry::RegisterComponent<OutOfMovesPopupHandler>("OutOfMovesPopupHandler");
}

}  // namespace Screens
