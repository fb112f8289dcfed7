// Catalogue rows of the play page "PlayScene": classic fresh, the three-block layout of
// the three-block and bomb modes with numbers (and bombs) on the board, hammer mode with the
// gift box in, the cropped board capture, a turn's "+N" and combo pop-ups, the lucky-seven
// band and the coin blink.
#include <any>
#include <cstdlib>
#include <memory>

#include "ads/AdManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/input/InputModule.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteLibrary.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "flow/facades/RandomBoxManager.h"
#include "navigation/core/ScreenLock.h"
#include "navigation/pages/PageManager.h"
#include "platform/configuration/Configuration.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "presentation/effects/BandLucky7.h"
#include "presentation/effects/PopCombo.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/pool/Pool.h"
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
#include "puzzle/view/BoardTile.h"
#include "screens/PlaySceneHandler.h"
#include "screens/kit/ScreenKit.h"
#include "screens/play/PlayModule.h"
#include "store/Wallet.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/catalogue/PlayPageWorld.h"
#include "tests/support/ScreenFixture.h"

namespace {

using namespace screen_catalogue;
using Puzzle::GAME_MODE;
using Screens::PlaySceneHandler;
using testing_support::ScreenFixture;

// The page's world as a returning player has it: tutorials and help seen, 1,250 coins, a
// fixed deal.
void Prepare() {
    PreparePlayPageWorld(1250, 44);
}

PlaySceneHandler* Page() {
    return dynamic_cast<PlaySceneHandler*>(Navlor::PageManager::CurrentPage());
}

// Numbers put straight into the board (no turn runs): every other playable cell.
void Fill() {
    auto* zentra = Page() != nullptr ? Page()->zentra.Get() : nullptr;
    if (zentra == nullptr || !zentra->board) return;
    Puzzle::BoardModel& model = zentra->board->Model();
    const Puzzle::Tile::TYPE pattern[] = {Puzzle::Tile::TYPE::NO1, Puzzle::Tile::TYPE::NO2};
    int placed = 0;
    for (int cell = 0; cell < model.CellCount(); ++cell) {
        if (model.IsHiddenTile(cell) || cell % 2 == 0) continue;
        model.SetTile(cell, pattern[placed++ % 2]);
    }
    zentra->board->SyncFromModel();
    Puzzle::View::Zentra::OnUpdateHammerButton.Raise(true);
}

// Bombs with their countdowns on some of the numbered cells.
void PlaceBombs() {
    auto* zentra = Page() != nullptr ? Page()->zentra.Get() : nullptr;
    if (zentra == nullptr || !zentra->board) return;
    Puzzle::BoardModel& model = zentra->board->Model();
    int placed = 0;
    for (int cell = 0; cell < model.CellCount() && placed < 3; ++cell) {
        // Fill numbers the odd cells: a bomb only sits on a numbered cell.
        if (model.IsHiddenTile(cell) || cell % 2 == 0 || cell % 3 != 0) continue;
        model.SetBomb(cell, 5 - placed, true);
        ++placed;
    }
    zentra->board->SyncFromModel();
}

void Enter(ScreenFixture& f, GAME_MODE mode, bool seenHelp) {
    Prepare();
    if (auto record = Puzzle::GameData::Record()) {
        record->isSawWastebasketHelpPopup = seenHelp;
        record->isSawUndoHelpPopup = seenHelp;
        record->isSawHammerHelpPopup = seenHelp;
    }
    f.ShowPage(PlaySceneHandler::Name, std::any(mode));
    // The labels' counts end (1.3 s for the coins).
    f.pump().Seconds(1.5, 0.1);
}

const bool kRowsAdded = [] {
    auto& rows = CatalogueRows();
    // Fresh classic game: help marks on every item, covers over undo and the hammer.
    rows.push_back({"PlayScene", "normal", [](ScreenFixture& f) { Enter(f, GAME_MODE::NORMAL, false); }});
    rows.push_back({"PlayScene", "block3", [](ScreenFixture& f) {
                        Enter(f, GAME_MODE::BLOCK3, true);
                        Fill();
                    }});
    rows.push_back({"PlayScene", "bomb", [](ScreenFixture& f) {
                        Enter(f, GAME_MODE::BOMB, true);
                        Fill();
                        PlaceBombs();
                        // The bombs' own entrance ends.
                        f.pump().Seconds(1.0, 0.1);
                    }});
    rows.push_back({"PlayScene", "hammer", [](ScreenFixture& f) {
                        Enter(f, GAME_MODE::NORMAL, true);
                        Fill();
                        PlaySceneHandler* page = Page();
                        if (page == nullptr) return;
                        page->OnClickHammer();
                        // The gift box slid in.
                        if (page->randomBox) {
                            page->randomBox->SetActive(true);
                            if (auto* rect =
                                    dynamic_cast<engine::RectTransform*>(page->randomBox->transform()))
                                rect->SetAnchoredPosition({56, -192});
                        }
                    }});
    rows.push_back(
        {"PlayScene", "capture", [](ScreenFixture& f) {
             Enter(f, GAME_MODE::NORMAL, true);
             Fill();
             f.pump().Frame();
             // The board as the share image sees it, shown on a plain page.
             std::shared_ptr<engine::Texture2D> image;
             auto* owner = engine::GameObject::Create("CaptureReceiver");
             Flow::MessageManager::Subscribe(
                 Flow::MessageKey::MakeShareImage, engine::Ref<engine::Object>(owner),
                 [&image](const std::any& p) {
                     if (auto* t = std::any_cast<std::shared_ptr<engine::Texture2D>>(&p)) image = *t;
                 });
             Flow::MessageManager::Send(Flow::MessageKey::CaptureScene);
             f.pump().Frames(3);
             Navlor::ScreenLock::Unlock();
             engine::DestroyImmediate(owner);
             testing_support::RegisterTestPage(
                 "CaptureSheet",
                 R"([{"name": "Background", "transform": {"type": "RectTransform", "anchorMin": [0, 0],
                                  "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                                 "components": [{"type": "Image", "properties": {"color": [0.16, 0.18, 0.24, 1],
                                                 "raycastTarget": false}}]},
                                {"name": "Shot", "transform": {"type": "RectTransform", "sizeDelta": [900, 900]},
                                 "components": [{"type": "Image", "properties": {"raycastTarget": false,
                                                 "preserveAspect": true}}]}])");
             f.ShowPage("CaptureSheet");
             if (!image) return;
             auto sprite = engine::Sprite::Create(image);
             if (auto* page = dynamic_cast<engine::Component*>(Navlor::PageManager::CurrentPage()))
                 if (engine::Transform* shot = page->transform()->Find("Shot"))
                     if (auto* img = shot->gameObject()->GetComponent<engine::Image>())
                         img->SetSprite(sprite);
         }});
    rows.back().drawsEveryFrame = true;  // the board capture reads a drawn frame
    // Mid-turn: the controller's "+N" for a merge of threes and the combo badge, caught
    // while both are shown.
    rows.push_back({"PlayScene", "turn", [](ScreenFixture& f) {
                        Enter(f, GAME_MODE::NORMAL, true);
                        Fill();
                        PlaySceneHandler* page = Page();
                        if (page == nullptr || !page->zentra) return;
                        page->zentra->UpdateScore(30, Puzzle::Tile::TYPE::NO3);
                        // The badge as the merge's combo shows it, from the same pool and in the same place.
                        if (auto* combo = TivraModule::Pool::GetItem<Screens::PopCombo>(
                                "PopCombo", page->zentra->targetPopupCombo.Get())) {
                            combo->transform()->SetLocalScale({1, 1, 1});
                            if (auto* rect = dynamic_cast<engine::RectTransform*>(combo->transform()))
                                rect->SetAnchoredPosition({0, 0});
                            combo->Do(0, 2, [] {});
                        }
                        f.pump().Seconds(0.4, 0.05);
                    }});
    // The lucky-seven band, open with its word.
    rows.push_back({"PlayScene", "lucky7", [](ScreenFixture& f) {
                        Enter(f, GAME_MODE::NORMAL, true);
                        Fill();
                        PlaySceneHandler* page = Page();
                        if (page == nullptr || !page->zentra || !page->zentra->bandLucky7) return;
                        Screens::BandLucky7* band = page->zentra->bandLucky7.Get();
                        band->gameObject()->SetActive(true);
                        band->Do(0, [] {});
                        f.pump().Seconds(0.7, 0.05);
                    }});
    // Coins earned: the count runs and the label blinks; caught at the end of the second
    // leg, where the label is back to opaque.
    rows.push_back({"PlayScene", "coinblink", [](ScreenFixture& f) {
                        Enter(f, GAME_MODE::NORMAL, true);
                        PlaySceneHandler* page = Page();
                        if (page == nullptr) return;
                        Store::Wallet::Gain(Store::Wallet::Coin, 40, "catalogue");
                        page->OnUpdateCoin(true, true, true);
                        f.pump().Seconds(2 * PlaySceneHandler::CoinBlinkSeconds, 0.05);
                    }});
    return true;
}();

}  // namespace
