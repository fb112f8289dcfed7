#pragma once
// The tutorial popups on the play page's fixture: the packaged templates in place of the
// fixture's test popups, and the mouse moves a player makes on a tutorial's board.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "flow/tutorial/BaseTutorialManager.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "puzzle/block/Block.h"
#include "puzzle/block/BlockTile.h"
#include "puzzle/board/Board.h"
#include "puzzle/view/BoardTile.h"
#include "screens/tutorial/TutorialPopups.h"
#include "screens/tutorial/TutorialPopupsModule.h"
#include "tests/screens/play/PlayPageFixture.h"
#include "tests/support/InputDriver.h"

namespace tutorial_test {

// A node's place on the screen, through the camera its canvas is drawn with.
inline engine::Vector2 Flat(const engine::Transform* t) {
    return testing_support::InputDriver::ScreenPositionOf(t);
}

// Registers the packaged template of that name over the fixture's test popup.
inline void UsePackaged(const std::string& name) {
    std::ifstream file(std::string(TIVRA_ASSETS_DIR) + "/Templates/" + name + ".json");
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_FALSE(text.str().empty()) << name;
    ASSERT_NE(engine::TemplateRegistry::RegisterTemplate(name, text.str()), nullptr) << name;
}

inline void UsePackagedTutorialPopups() {
    Screens::TutorialPopupsModule::Install();
    for (const char* name : {Screens::TutorialPopupHandler::Name, Screens::BombTutorialPopupHandler::Name,
                             Screens::TutorialClearPopupHandler::Name})
        UsePackaged(name);
}

template <typename T>
T* OpenHandler() {
    for (auto* popup : Navlor::PopupManager::GetOpenedPopups())
        if (auto* h = dynamic_cast<T*>(popup)) return h;
    return nullptr;
}

inline engine::Vector2 CellPoint(Flow::BaseTutorialManager& tutorial, int cell) {
    Puzzle::View::BoardTile* view = tutorial.board ? tutorial.board->ViewOf(cell) : nullptr;
    return view != nullptr ? Flat(view->transform()) : engine::Vector2{-1, -1};
}

// Frames until the placement, its merges and any popup change have ended.
inline bool SettleTutorial(play_test::PlayPage& play, Flow::BaseTutorialManager& tutorial) {
    engine::Ref<Flow::BaseTutorialManager> ref(&tutorial);
    int quiet = 0;
    for (int i = 0; i < 600 && quiet < 3; ++i) {
        play.fixture.pump().Frame(1.0 / 10.0);
        const bool busy =
            (ref && ref->IsPlacing()) || Navlor::ScreenLock::IsLock() || Navlor::PopupManager::IsChanging();
        quiet = busy ? 0 : quiet + 1;
    }
    return quiet >= 3 && play.Settle();
}

// Presses the block with the mouse and steers its first tile onto `target`, as a finger
// would; the block may be released on the way (the limit line) or taken by the board.
inline void DragBlock(play_test::PlayPage& play, Puzzle::View::Block& block, engine::Vector2 target) {
    engine::Ref<Puzzle::View::Block> ref(&block);
    // A block that slides in takes no touch until it has arrived.
    for (int i = 0; i < 60 && block.isLock; ++i) play.fixture.pump().Frame(1.0 / 30.0);
    auto& input = play.fixture.input();
    input.UseMouse(true);
    auto firstTile = [&ref, &target]() -> engine::Vector2 {
        if (!ref || !ref->isActiveAndEnabled() || ref->Tiles().empty()) return target;
        return Flat(ref->Tiles().at(0)->transform());
    };
    engine::Vector2 finger = Flat(block.transform());
    input.Down(finger);
    for (int i = 1; i <= 6; ++i) {
        engine::Vector2 tile = firstTile();
        finger = {finger.x + (target.x - tile.x) * i / 6.0f, finger.y + (target.y - tile.y) * i / 6.0f};
        input.Move(finger);
    }
    engine::Vector2 tile = firstTile();
    finger = {finger.x + target.x - tile.x, finger.y + target.y - tile.y};
    input.Move(finger);
    input.Up(finger);
}

inline void DragTrayBlockTo(play_test::PlayPage& play, Flow::BaseTutorialManager& tutorial,
                            engine::Vector2 target) {
    Puzzle::View::Block* block = tutorial.TrayBlock();
    ASSERT_NE(block, nullptr);
    DragBlock(play, *block, target);
    SettleTutorial(play, tutorial);
}

inline void TapTrayBlock(play_test::PlayPage& play, Flow::BaseTutorialManager& tutorial) {
    Puzzle::View::Block* block = tutorial.TrayBlock();
    ASSERT_NE(block, nullptr);
    play.fixture.input().UseMouse(true);
    play.fixture.input().TapAt(Flat(block->transform()));
    play.fixture.pump().Seconds(0.5, 1.0 / 30.0);
}

// The classic tutorial solved as a player does: the 1 onto cell 1, the pair turned until the
// move hint shows, then dropped into cells 1 and 2.
inline void SolveClassic(play_test::PlayPage& play, Flow::TutorialManager& tutorial) {
    DragTrayBlockTo(play, tutorial, CellPoint(tutorial, 1));
    ASSERT_EQ(tutorial.phase, 2);
    for (int taps = 0; taps < 6 && tutorial.desc->text() != Flow::TutorialManager::kPhase1Text; ++taps)
        TapTrayBlock(play, tutorial);
    ASSERT_EQ(tutorial.desc->text(), Flow::TutorialManager::kPhase1Text) << "the move hint";
    for (int cell : {1, 2}) {
        if (tutorial.phase != 2) break;
        DragTrayBlockTo(play, tutorial, CellPoint(tutorial, cell));
    }
    ASSERT_EQ(tutorial.phase, 3);
}

}  // namespace tutorial_test
