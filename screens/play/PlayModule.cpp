#include "screens/play/PlayModule.h"

#include "engine/core/Template.h"
#include "navigation/pages/PageManager.h"
#include "presentation/legacy/LegacyWidgets.h"
#include "puzzle/block/Block.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/board/MergeAnimationEventHandler.h"
#include "puzzle/game/Zentra.h"
#include "puzzle/view/ViewModule.h"
#include "screens/PlaySceneHandler.h"
#include "screens/ScreensModule.h"
#include "screens/kit/ScreenKit.h"
#include "screens/play/PlaySprites.h"

namespace Screens {

void PlayModule::Install() {
    // Sprites are registered again each time (a test may have cleared the library).
    Kit::ScreenKit::Register();
    PlaySprites::Register();
    // The controller's level-quality call reaches the play page while it is current; set
    // again each time, as a test may have reset the port.
    PlaySceneHandler::SetPort([](bool isWin) {
        auto* page = dynamic_cast<PlaySceneHandler*>(Navlor::PageManager::CurrentPage());
        if (page != nullptr) page->LogLevelQuality(isWin);
    });
    static bool installed = false;
    if (installed) return;
    installed = true;
    ScreensModule::Install();
    Puzzle::View::ViewModule::Install();
    Puzzle::View::MergeAnimationEventHandler::Install();
    Puzzle::View::Block::RegisterTemplateTypes();
    Puzzle::View::Zentra::RegisterTemplateTypes();
    engine::TemplateRegistry::RegisterComponent<Puzzle::View::Board>("Board");
    engine::TemplateRegistry::RegisterComponent<Puzzle::View::BlockManager>("BlockManager");
    TivraModule::LegacyWidgets::RegisterTemplateTypes();
    engine::TemplateRegistry::RegisterComponent<PlaySceneHandler>("PlaySceneHandler");
}

}  // namespace Screens
