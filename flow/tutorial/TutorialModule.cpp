#include "flow/tutorial/TutorialModule.h"

#include "engine/core/Template.h"
#include "flow/tutorial/BombTutorialManager.h"
#include "flow/tutorial/TutorialManager.h"
#include "flow/tutorial/TutorialSprites.h"
#include "puzzle/block/Block.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"

namespace Flow {

void TutorialModule::RegisterTemplateTypes() {
    // The boards' own board and tray, and the blocks and cells they take from the pool.
    Puzzle::View::Block::RegisterTemplateTypes();
    engine::TemplateRegistry::RegisterComponent<Puzzle::View::Board>("Board");
    engine::TemplateRegistry::RegisterComponent<Puzzle::View::BlockManager>("BlockManager");
    engine::TemplateRegistry::RegisterComponent<TutorialManager>("TutorialManager");
    engine::TemplateRegistry::RegisterComponent<BombTutorialManager>("BombTutorialManager");
    TutorialSprites::Register();
}

}  // namespace Flow
