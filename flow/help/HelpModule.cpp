/*
 * Makes the help page templates loadable by registering the component types they name, after the
 * view modules whose cells they use, and then the drawn sprites.
 */
#include "flow/help/HelpModule.h"

#include "engine/core/Template.h"
#include "flow/help/HelpPage.h"
#include "flow/help/HelpSprites.h"
#include "puzzle/board/MergeAnimationEventHandler.h"
#include "puzzle/view/ViewModule.h"

namespace Flow {

void HelpModule::Install() {
    Puzzle::View::ViewModule::Install();
    Puzzle::View::MergeAnimationEventHandler::Install();
    // An existing registration under this name is kept, whoever made it.
    if (!engine::TemplateRegistry::IsComponentRegistered("Wastebasket"))
        engine::TemplateRegistry::RegisterComponent<Puzzle::View::Wastebasket>("Wastebasket");
    engine::TemplateRegistry::RegisterComponent<BombPage>("BombPage");
    engine::TemplateRegistry::RegisterComponent<HammerPage>("HammerPage");
    engine::TemplateRegistry::RegisterComponent<UndoPage>("UndoPage");
    engine::TemplateRegistry::RegisterComponent<WastebasketPage>("WastebasketPage");
    HelpSprites::Register();
}

}  // namespace Flow
