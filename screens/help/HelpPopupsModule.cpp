/*
 * Registers the help popup components under the names templates use, after installing the modules
 * they build on.
 */
#include "screens/help/HelpPopupsModule.h"

#include "engine/core/Template.h"
#include "flow/help/HelpModule.h"
#include "presentation/popupanim/PopupAnimModule.h"
#include "screens/help/HelpPopups.h"
#include "screens/help/SevenHelpPopupHandler.h"

namespace Screens {

namespace {

template <typename T>
void Register(const char* name) {
    // A name already registered is left alone, which is what lets Install run repeatedly; the
    // first registration of a name stays.
    if (!engine::TemplateRegistry::IsComponentRegistered(name))
        engine::TemplateRegistry::RegisterComponent<T>(name);
}

}  // namespace

void HelpModule::Install() {
    // The Flow qualifier is needed: inside this class a plain HelpModule means
    // Screens::HelpModule, and Install would call itself without end.
    Flow::HelpModule::Install();
    TivraModule::PopupAnimModule::Install();
    Register<HelpPopupHandler>("HelpPopupHandler");
    Register<HelpPopupTabSwiper>("HelpPopupTabSwiper");
    Register<HelpPopupTab>("HelpPopupTab");
    Register<HelpPopupTabButton>("HelpPopupTabButton");
    Register<BombHelpPopupHandler>("BombHelpPopupHandler");
    Register<HammerHelpPopupHandler>("HammerHelpPopupHandler");
    Register<UndoHelpPopupHandler>("UndoHelpPopupHandler");
    Register<WastebasketHelpPopupHandler>("WastebasketHelpPopupHandler");
    Register<SevenHelpPopupHandler>("SevenHelpPopupHandler");
}

}  // namespace Screens
