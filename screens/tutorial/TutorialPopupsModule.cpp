/*
 * Registers the three tutorial popup handlers as template components, after the screen kit and the
 * tutorial module have registered their own parts.
 */
#include "screens/tutorial/TutorialPopupsModule.h"

#include "engine/core/Template.h"
#include "flow/tutorial/TutorialModule.h"
#include "screens/kit/ScreenKit.h"
#include "screens/tutorial/TutorialPopups.h"

namespace Screens {

namespace {

// A name already in the registry is left alone, which lets Install run again without registering
// twice.
template <typename T>
void Register(const char* name) {
    if (!engine::TemplateRegistry::IsComponentRegistered(name))
        engine::TemplateRegistry::RegisterComponent<T>(name);
}

}  // namespace

void TutorialPopupsModule::Install() {
    // Both re-register their sprites, which a test may have cleared.
    Kit::ScreenKit::Register();
    Flow::TutorialModule::RegisterTemplateTypes();
    Register<TutorialPopupHandler>("TutorialPopupHandler");
    Register<BombTutorialPopupHandler>("BombTutorialPopupHandler");
    Register<TutorialClearPopupHandler>("TutorialClearPopupHandler");
}

}  // namespace Screens
