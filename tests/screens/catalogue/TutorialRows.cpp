// Catalogue rows of the tutorial popups over the play page: the classic tutorial in phase 1
// (the finger on its way), in phase 2 (the tap hint) and after a turn to A60 (the move
// hint); the clear popup with and without the reward, its crown landed; the bomb tutorial
// before and after its drop. And the strip of the clear popup's entrance.
#include <gtest/gtest.h>

#include <any>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "ads/AdManager.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/input/InputModule.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/facades/RandomBoxManager.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "platform/configuration/Configuration.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/pool/PoolManager.h"
#include "presentation/pool/PoolSetting.h"
#include "presentation/sound/KVSound.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/block/Block.h"
#include "puzzle/data/DataRoot.h"
#include "puzzle/data/GameData.h"
#include "puzzle/game/Zentra.h"
#include "screens/PlaySceneHandler.h"
#include "screens/kit/ScreenKit.h"
#include "screens/play/PlayModule.h"
#include "screens/tutorial/TutorialPopups.h"
#include "screens/tutorial/TutorialPopupsModule.h"
#include "store/Wallet.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/catalogue/PlayPageWorld.h"
#include "tests/support/ScreenFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace screen_catalogue;
using Puzzle::GAME_MODE;
using Screens::BombTutorialPopupHandler;
using Screens::PlaySceneHandler;
using Screens::TutorialClearPopupHandler;
using Screens::TutorialPopupHandler;
using testing_support::ScreenFixture;

// The play page as a new player's first game has it under the tutorial: no coins, the
// first-time popups marked as queued already, a fixed deal.
void EnterPlayPage(ScreenFixture& f, GAME_MODE mode) {
    Screens::TutorialPopupsModule::Install();
    PreparePlayPageWorld(0, 44);
    if (auto record = Puzzle::GameData::Record()) {
        record->isSawWastebasketHelpPopup = true;
        record->isSawUndoHelpPopup = true;
        record->isSawHammerHelpPopup = true;
    }
    f.ShowPage(PlaySceneHandler::Name, std::any(mode));
    f.pump().Seconds(1.5, 0.1);
}

template <typename T>
T* Open() {
    for (auto* popup : Navlor::PopupManager::GetOpenedPopups())
        if (auto* h = dynamic_cast<T*>(popup)) return h;
    return nullptr;
}

Flow::TutorialManager* OpenClassic(ScreenFixture& f) {
    EnterPlayPage(f, GAME_MODE::NORMAL);
    f.OpenPopup(TutorialPopupHandler::Name);
    auto* h = Open<TutorialPopupHandler>();
    return h != nullptr ? h->tutorialManager.Get() : nullptr;
}

// Phase 2 laid as the drop on cell 1 lays it.
Flow::TutorialManager* ClassicPhaseTwo(ScreenFixture& f) {
    Flow::TutorialManager* tutorial = OpenClassic(f);
    if (tutorial == nullptr) return nullptr;
    tutorial->phase = 2;
    tutorial->NewGameForTutorial();
    f.pump().Seconds(0.3, 0.05);
    return tutorial;
}

Flow::BombTutorialManager* OpenBomb(ScreenFixture& f) {
    EnterPlayPage(f, GAME_MODE::BOMB);
    f.OpenPopup(BombTutorialPopupHandler::Name);
    auto* h = Open<BombTutorialPopupHandler>();
    return h != nullptr ? h->tutorialManager.Get() : nullptr;
}

void OpenClear(ScreenFixture& f, bool isFirst) {
    EnterPlayPage(f, GAME_MODE::NORMAL);
    Navlor::PopupManager::Show(TutorialClearPopupHandler::Name, isFirst);
}

const bool kRowsAdded = [] {
    auto& rows = CatalogueRows();
    rows.push_back({"TutorialPopup", "phase1", [](ScreenFixture& f) {
                        OpenClassic(f);
                        f.pump().Seconds(0.45, 0.05);  // the finger half-way to cell 1
                    }});
    rows.push_back({"TutorialPopup", "phase2", [](ScreenFixture& f) {
                        ClassicPhaseTwo(f);
                        f.pump().Seconds(0.2, 0.05);
                    }});
    rows.push_back({"TutorialPopup", "turnedA60", [](ScreenFixture& f) {
                        Flow::TutorialManager* tutorial = ClassicPhaseTwo(f);
                        if (tutorial == nullptr) return;
                        // Tapped as a player taps it, until it has turned to A60.
                        for (int tap = 0; tap < 6; ++tap) {
                            Puzzle::View::Block* block = tutorial->TrayBlock();
                            if (block == nullptr || block->Rotation() == Puzzle::Block::ROTATION::A60) break;
                            const engine::Vector3 at = block->transform()->position();
                            f.input().TapAt({at.x, at.y});
                            f.pump().Seconds(0.3, 0.05);
                        }
                        f.pump().Seconds(0.45, 0.05);
                    }});
    rows.push_back({"TutorialClearPopup", "reward", [](ScreenFixture& f) {
                        OpenClear(f, true);
                        f.pump().Seconds(1.2, 0.05);
                    }});
    rows.push_back({"TutorialClearPopup", "noReward", [](ScreenFixture& f) {
                        OpenClear(f, false);
                        f.pump().Seconds(1.2, 0.05);
                    }});
    rows.push_back({"BombTutorialPopup", "beforeDrop", [](ScreenFixture& f) {
                        OpenBomb(f);
                        f.pump().Seconds(0.45, 0.05);
                    }});
    rows.push_back({"BombTutorialPopup", "afterDrop", [](ScreenFixture& f) {
                        Flow::BombTutorialManager* tutorial = OpenBomb(f);
                        if (tutorial == nullptr) return;
                        f.pump().Seconds(0.5, 0.05);
                        if (Puzzle::View::Block* block = tutorial->TrayBlock())
                            tutorial->StartPlacement(*block, {Flow::BombTutorialManager::kTargetCell});
                        f.pump().Seconds(2.5, 0.05);
                    }});
    return true;
}();

// The clear popup's entrance: the crown falling onto the ribbon with its bounce, the
// confetti and the reward there from the first frame. In one PNG, compared as a row is.
TEST(ScreenCatalogueTestStrip, TutorialClearPopupEntrance) {
    ScreenFixture f;
    OpenClear(f, true);
    std::vector<std::shared_ptr<engine::Texture2D>> frames;
    double done = 0;
    for (double at : {0.1, 0.35, 0.5, 0.65, 0.8, 1.2}) {
        f.pump().Seconds(at - done, 0.05);
        done = at;
        frames.push_back(f.screen().Capture());
    }
    for (const auto& frame : frames) ASSERT_NE(frame, nullptr);
    const fs::path out = fs::path(OutputDirectory()) / "catalogue";
    ASSERT_TRUE(SaveStrip(frames, (out / "TutorialClearPopup_entrance.png").string(), 480));
    auto strip = LoadPng((out / "TutorialClearPopup_entrance.png").string());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(CompareWithReference(*strip, "TutorialClearPopup_entrance"), "");
}

}  // namespace
