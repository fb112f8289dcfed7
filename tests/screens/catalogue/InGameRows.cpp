// Catalogue rows of the popups over a game: the pause popup with both switches on and with
// effects off, the wait popup for a quit and a reset, the continue popup's free and video
// offers and the out-of-moves notice, each over the classic play page with a few numbers.
#include <gtest/gtest.h>

#include <any>
#include <cstdlib>
#include <memory>
#include <string>

#include "ads/AdManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/input/InputModule.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/facades/RandomBoxManager.h"
#include "flow/facades/UIUX.h"
#include "navigation/core/ScreenLock.h"
#include "navigation/pages/PageManager.h"
#include "platform/configuration/Configuration.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/pool/PoolManager.h"
#include "presentation/pool/PoolSetting.h"
#include "presentation/sound/KVSound.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "puzzle/game/Zentra.h"
#include "puzzle/rules/BoardModel.h"
#include "puzzle/rules/RuleTypes.h"
#include "screens/PlaySceneHandler.h"
#include "screens/kit/ScreenKit.h"
#include "screens/play/PlayModule.h"
#include "screens/popups/ingame/InGamePopupsModule.h"
#include "screens/popups/ingame/InGameTypes.h"
#include "store/Wallet.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/catalogue/PlayPageWorld.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using Puzzle::GAME_MODE;
using Screens::PlaySceneHandler;
using testing_support::ScreenFixture;

// A returning player's classic game: tutorials seen, 1,250 coins, a fixed deal, a few
// numbers on the board.
void EnterGame(ScreenFixture& f) {
    Screens::InGamePopupsModule::Install();
    PreparePlayPageWorld(1250, 45);
    Flow::UIUX::ResetForTests();
    if (auto record = Puzzle::GameData::Record()) {
        record->isSawWastebasketHelpPopup = true;
        record->isSawUndoHelpPopup = true;
        record->isSawHammerHelpPopup = true;
    }
    f.ShowPage(PlaySceneHandler::Name, std::any(GAME_MODE::NORMAL));
    f.pump().Seconds(1.5, 0.1);
    auto* page = dynamic_cast<PlaySceneHandler*>(Navlor::PageManager::CurrentPage());
    auto* zentra = page != nullptr ? page->zentra.Get() : nullptr;
    if (zentra == nullptr || !zentra->board) return;
    Puzzle::BoardModel& model = zentra->board->Model();
    const Puzzle::Tile::TYPE pattern[] = {Puzzle::Tile::TYPE::NO1, Puzzle::Tile::TYPE::NO2};
    int placed = 0;
    for (int cell = 0; cell < model.CellCount(); ++cell) {
        if (model.IsHiddenTile(cell) || cell % 2 == 0) continue;
        model.SetTile(cell, pattern[placed++ % 2]);
    }
    zentra->board->SyncFromModel();
    // The free-coins offer depends on a video being ready; these rows show none.
    if (page->freeCoin) page->freeCoin->SetActive(false);
}

void OpenOverGame(ScreenFixture& f, const std::string& popup, std::any param = {}) {
    f.OpenPopup(popup, std::move(param));
    // The opening animation ends.
    f.pump().Seconds(0.5, 0.1);
}

void Scores() {
    if (auto data = Puzzle::GameData::blockNormalMode) {
        data->currentScore = 1000;
        data->bestScore = 2345;
    }
}

const bool kRowsAdded = [] {
    auto& rows = CatalogueRows();
    rows.push_back({"PausedUXPopup", "on", [](ScreenFixture& f) {
                        EnterGame(f);
                        OpenOverGame(f, "PausedUXPopup");
                    }});
    rows.push_back({"PausedUXPopup", "effectsOff", [](ScreenFixture& f) {
                        EnterGame(f);
                        TivraModule::KVSoundHelper::SetEnableSFX(false);
                        OpenOverGame(f, "PausedUXPopup");
                    }});
    rows.push_back({"PausedUXPopup", "musicOff", [](ScreenFixture& f) {
                        EnterGame(f);
                        TivraModule::KVSoundHelper::SetEnableBGM(false);
                        OpenOverGame(f, "PausedUXPopup");
                    }});
    rows.push_back({"WaitPopup", "quit", [](ScreenFixture& f) {
                        EnterGame(f);
                        Scores();
                        OpenOverGame(f, "WaitPopup", std::any(Screens::PAUSED_UXTEST_CLOSE_TYPE::QUIT));
                    }});
    rows.push_back({"WaitPopup", "reset", [](ScreenFixture& f) {
                        EnterGame(f);
                        Scores();
                        OpenOverGame(f, "WaitPopup", std::any(Screens::PAUSED_UXTEST_CLOSE_TYPE::RESET));
                    }});
    rows.push_back({"ResumePopup", "free", [](ScreenFixture& f) {
                        EnterGame(f);
                        Flow::UIUX::SetFreeContinueUser(true);
                        OpenOverGame(f, "ResumePopup");
                        Flow::UIUX::ResetForTests();
                    }});
    rows.push_back({"ResumePopup", "video", [](ScreenFixture& f) {
                        EnterGame(f);
                        OpenOverGame(f, "ResumePopup");
                    }});
    rows.push_back({"OutOfMovesPopup", "default", [](ScreenFixture& f) {
                        EnterGame(f);
                        // Caught before its two seconds are up.
                        f.OpenPopup("OutOfMovesPopup");
                        f.pump().Seconds(0.3, 0.1);
                    }});
    return true;
}();

// The in-game family: "PausedUXPopup" sliding in over the play page (drawn through the
// main camera), then out.
TEST(ScreenCatalogueTestStrip, PausedUXPopupOpening) {
    ScreenFixture f;
    EnterGame(f);
    for (const auto& failure : PopupOpeningStrip(f, "PausedUXPopup", {}, "PausedUXPopup_opening_strip"))
        ADD_FAILURE() << failure;
}

}  // namespace
