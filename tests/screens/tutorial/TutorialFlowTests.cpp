// A new player's first games through the game's boot scenes, the mouse and the back key:
// the classic tutorial solved before the attendance popup, and the bomb tutorials of a
// first bomb game, one of them left by the back key.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "flow/facades/Director.h"
#include "navigation/core/PopupManager.h"
#include "navigation/pages/PageManager.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/GameData.h"
#include "puzzle/game/Zentra.h"
#include "screens/attendance/AttendanceModule.h"
#include "screens/attendance/DailyRewardPopupHandler.h"
#include "screens/kit/ScreenKit.h"
#include "screens/main/MainModule.h"
#include "screens/main/MainSceneHandler.h"
#include "screens/popups/result/ClearPopupHandler.h"
#include "screens/popups/result/ResultPopupsModule.h"
#include "store/StoreUpdateChecker.h"
#include "tests/screens/tutorial/TutorialPopupSupport.h"
#include "tests/support/ScreenFixture.h"

namespace tutorial_test {
namespace {

using Puzzle::GAME_MODE;
using Screens::BombTutorialPopupHandler;
using Screens::DailyRewardPopupHandler;
using Screens::PlaySceneHandler;
using Screens::TutorialClearPopupHandler;
using Screens::TutorialPopupHandler;

class TutorialFlowTest : public ::testing::Test {
  protected:
    TutorialFlowTest() {
        UsePackagedTutorialPopups();
        Screens::AttendanceModule::Install();
        UsePackaged(DailyRewardPopupHandler::Name);
    }

    // Frames until the popup of that name is on top (its opening finished).
    bool WaitForTop(const std::string& name, int frames = 200) {
        for (int i = 0; i < frames; ++i) {
            auto open = play.fixture.OpenPopups();
            if (!open.empty() && open.back() == name && !Navlor::PopupManager::IsChanging()) return true;
            play.fixture.pump().Frame(0.1);
        }
        return false;
    }

    // The attendance popup's gift opens; then its confirm button.
    void CollectAttendance() {
        ASSERT_TRUE(WaitForTop(DailyRewardPopupHandler::Name));
        auto* h = OpenHandler<DailyRewardPopupHandler>();
        ASSERT_NE(h, nullptr);
        // The button takes the tap once it is shown and the popup has slid in.
        for (int i = 0; i < 200 && !(h->confirmButton && h->confirmButton->activeInHierarchy() &&
                                     !Navlor::PopupManager::IsChanging());
             ++i)
            play.fixture.pump().Frame(1.0 / 10.0);
        engine::Vector2 point;
        ASSERT_TRUE(testing_support::InputDriver::ScreenPointOf(h->confirmButton.Get(), point));
        play.fixture.input().TapAt(point);
        ASSERT_TRUE(play.Settle());
    }

    // The page's board as numbers, hidden cells as empty.
    std::vector<Puzzle::Tile::TYPE> PageCells() {
        std::vector<Puzzle::Tile::TYPE> out;
        const auto& model = play.zentra()->board->Model();
        for (int cell = 0; cell < model.CellCount(); ++cell)
            out.push_back(model.IsHiddenTile(cell) ? Puzzle::Tile::TYPE::EMPTY : model.Type(cell));
        return out;
    }

    // One drop of the page's own tray with the mouse, in the offered block's orientation.
    bool PageTurn() {
        Puzzle::View::Zentra* zentra = play.zentra();
        Puzzle::View::BlockManager* tray = zentra->blockManager.Get();
        const std::int32_t moves = zentra->CurrentMoveCount();
        for (const auto& placement : zentra->LegalPlacements()) {
            const auto& offers = tray->GetOfferedBlocks();
            if (placement.block < 0 || placement.block >= static_cast<std::int32_t>(offers.size())) continue;
            const Puzzle::OfferedBlock& offer = offers[static_cast<std::size_t>(placement.block)];
            if (placement.rotation != offer.rotation) continue;
            Puzzle::View::Block* block = tray->BlockById(offer.Id);
            if (block == nullptr) continue;
            DragBlock(play, *block, Flat(zentra->board->GetTileByIndex(placement.cells.at(0))->transform()));
            play.Settle(600, 1.0 / 3.0);
            if (zentra->CurrentMoveCount() != moves) return true;
        }
        return false;
    }

    play_test::PlayPage play{180, 320};
};

TEST_F(TutorialFlowTest, AFreshInstallSolvesTheClassicTutorialThenCollectsTheAttendanceReward) {
    ASSERT_TRUE(play.fixture.Boot(PlaySceneHandler::Name, 600, std::any(GAME_MODE::NORMAL)));
    ASSERT_TRUE(WaitForTop(TutorialPopupHandler::Name));
    EXPECT_EQ(play.fixture.OpenPopups(), std::vector<std::string>{TutorialPopupHandler::Name})
        << "the attendance popup waits behind it";
    EXPECT_EQ(play.Coins(), 0);
    auto* h = OpenHandler<TutorialPopupHandler>();
    ASSERT_NE(h, nullptr);
    Flow::TutorialManager& tutorial = *h->tutorialManager;
    EXPECT_TRUE(tutorial.isFirst);

    // The page's own tray lies under the dim: a drag there moves nothing.
    Puzzle::View::Zentra* zentra = play.zentra();
    ASSERT_NE(zentra, nullptr);
    const auto before = PageCells();
    auto placements = zentra->LegalPlacements();
    ASSERT_FALSE(placements.empty());
    Puzzle::View::Block* pageBlock = zentra->blockManager->BlockById(
        zentra->blockManager->GetOfferedBlocks().at(static_cast<std::size_t>(placements[0].block)).Id);
    ASSERT_NE(pageBlock, nullptr);
    const engine::Vector3 slot = pageBlock->transform()->position();
    DragBlock(play, *pageBlock, Flat(zentra->board->GetTileByIndex(placements[0].cells.at(0))->transform()));
    ASSERT_TRUE(play.Settle());
    EXPECT_EQ(pageBlock->transform()->position(), slot);
    EXPECT_EQ(PageCells(), before);
    EXPECT_EQ(zentra->CurrentMoveCount(), 0);
    EXPECT_EQ(tutorial.phase, 1);
    // Nor does a tap on the page's buttons: the hammer stays off and no popup opens.
    for (const char* button : {"NormalModeUI/Bar/HammerButton", "NormalModeUI/Bar/TrashButton"}) {
        engine::Vector2 at;
        ASSERT_TRUE(testing_support::InputDriver::ScreenPointOf(play.Find(button), at)) << button;
        play.fixture.input().TapAt(at);
        ASSERT_TRUE(play.Settle());
        EXPECT_EQ(zentra->item_mode, Puzzle::ITEM_MODE::NONE) << button;
        EXPECT_EQ(play.fixture.OpenPopups(), std::vector<std::string>{TutorialPopupHandler::Name}) << button;
    }

    SolveClassic(play, tutorial);
    ASSERT_TRUE(WaitForTop(TutorialClearPopupHandler::Name));
    auto* clear = OpenHandler<TutorialClearPopupHandler>();
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->reward->activeInHierarchy());
    EXPECT_EQ(play.Coins(), 300);
    engine::Vector2 point;
    ASSERT_TRUE(testing_support::InputDriver::ScreenPointOf(
        Screens::Kit::ScreenKit::FindDescendant(clear->gameObject(), "PlayButton"), point));
    play.fixture.input().TapAt(point);

    // Both close, then the queued attendance popup opens over the page and pays day one.
    ASSERT_TRUE(WaitForTop(DailyRewardPopupHandler::Name));
    EXPECT_EQ(play.fixture.OpenPopups(), std::vector<std::string>{DailyRewardPopupHandler::Name});
    CollectAttendance();
    EXPECT_TRUE(play.fixture.OpenPopups().empty());
    EXPECT_EQ(play.Coins(), 350);
    EXPECT_EQ(Puzzle::GameData::BlockNormalMode()->tutorialCount, 1);

    // The classic game underneath takes the mouse now.
    EXPECT_TRUE(PageTurn());
    EXPECT_EQ(zentra->CurrentMoveCount(), 1);
}

TEST_F(TutorialFlowTest, AFirstBombGameOpensBothTutorialsAndTheNextOneNeither) {
    play.Record()->isUnLockBomb = true;
    std::vector<std::string> seen;
    auto watch = [&] {
        for (const std::string& name : play.fixture.OpenPopups())
            if (std::find(seen.begin(), seen.end(), name) == seen.end()) seen.push_back(name);
    };
    ASSERT_TRUE(play.Enter(GAME_MODE::BOMB));
    ASSERT_TRUE(WaitForTop(TutorialPopupHandler::Name));
    watch();

    // The classic tutorial left by the back key: nothing paid or counted.
    play.fixture.input().PressBack();
    ASSERT_TRUE(WaitForTop(BombTutorialPopupHandler::Name));
    watch();
    EXPECT_EQ(play.Coins(), 0);
    EXPECT_EQ(Puzzle::GameData::BlockNormalMode()->tutorialCount, 0);

    auto* bomb = OpenHandler<BombTutorialPopupHandler>();
    ASSERT_NE(bomb, nullptr);
    Flow::BombTutorialManager& tutorial = *bomb->tutorialManager;
    DragTrayBlockTo(play, tutorial, CellPoint(tutorial, Flow::BombTutorialManager::kTargetCell));
    ASSERT_TRUE(bomb->closeTap->activeSelf());
    EXPECT_EQ(engine::PlayerPrefs::GetInt(PlaySceneHandler::FIRST_BOMBROTATION, 0), 0);
    engine::Vector2 point;
    ASSERT_TRUE(testing_support::InputDriver::ScreenPointOf(bomb->closeTap.Get(), point));
    play.fixture.input().TapAt(point);
    ASSERT_TRUE(WaitForTop(DailyRewardPopupHandler::Name));
    watch();
    EXPECT_EQ(engine::PlayerPrefs::GetInt(PlaySceneHandler::FIRST_BOMBROTATION, 0), 1);
    EXPECT_EQ(Puzzle::GameData::BlockBombMode()->tutorialCount, 1);
    CollectAttendance();
    EXPECT_EQ(seen, (std::vector<std::string>{TutorialPopupHandler::Name, BombTutorialPopupHandler::Name,
                                              DailyRewardPopupHandler::Name}));

    ASSERT_TRUE(play.Leave());
    ASSERT_TRUE(play.Enter(GAME_MODE::BOMB));
    play.fixture.pump().Seconds(1.0, 0.1);
    EXPECT_TRUE(play.fixture.OpenPopups().empty());
}

// After the tutorial, "MAIN" from the first game's result leaves for the main menu page (a
// test page here), and the flag the director's first-page choice reads is set.
TEST_F(TutorialFlowTest, AfterTheTutorialHomeFromTheFirstResultReachesTheMainMenu) {
    // The packaged result popup and main menu; the menu's own popups stay test popups.
    Screens::ResultPopupsModule::Install();
    Screens::MainModule::Install();
    UsePackaged(Screens::ClearPopupHandler::Name);
    UsePackaged(Screens::MainSceneHandler::Name);
    for (const char* name : {"StoreUpdatePopup", "PushNotiPopup", "EscapeAlertPopup"})
        testing_support::RegisterTestPopup(name);
    Store::StoreUpdateChecker::ResetForTests();
    Flow::Director::pushMessages.reset();
    // The rate popup may be due after the games of earlier tests in this process.
    testing_support::TestPopup::SetDefault("RatePopup", true);
    ASSERT_TRUE(play.fixture.Boot(PlaySceneHandler::Name, 600, std::any(GAME_MODE::NORMAL)));
    ASSERT_TRUE(WaitForTop(TutorialPopupHandler::Name));
    auto* h = OpenHandler<TutorialPopupHandler>();
    ASSERT_NE(h, nullptr);
    SolveClassic(play, *h->tutorialManager);
    ASSERT_TRUE(WaitForTop(TutorialClearPopupHandler::Name));
    play.fixture.input().PressBack();
    CollectAttendance();
    ASSERT_TRUE(PageTurn());
    // Turns until the game has a score, so the menu's best shows it.
    for (int turn = 0; turn < 20 && play.zentra()->CurrentScore() == 0; ++turn) ASSERT_TRUE(PageTurn());
    const std::int32_t score = play.zentra()->CurrentScore();
    ASSERT_GT(score, 0);

    play.zentra()->ProcessEndGame();
    ASSERT_TRUE(WaitForTop(Screens::ClearPopupHandler::Name));
    play.fixture.UseMouse(true);
    ASSERT_TRUE(play.fixture.Tap("HomeButton"));
    for (int i = 0; i < 300 && play.fixture.CurrentPage() != "MainScene"; ++i) play.fixture.pump().Frame(0.1);
    ASSERT_EQ(play.fixture.CurrentPage(), "MainScene");
    auto* menu = dynamic_cast<Screens::MainSceneHandler*>(Navlor::PageManager::CurrentPage());
    ASSERT_NE(menu, nullptr) << "the real main menu";
    ASSERT_TRUE(play.Settle());
    engine::GameObject* best = Screens::Kit::ScreenKit::FindDescendant(menu->gameObject(), "ClassicBest");
    ASSERT_NE(best, nullptr);
    ASSERT_NE(best->GetComponent<engine::Text>(), nullptr);
    EXPECT_EQ(best->GetComponent<engine::Text>()->text(), std::to_string(score)) << "the first game's best";
    const auto open = play.fixture.OpenPopups();
    EXPECT_TRUE(std::find(open.begin(), open.end(), Screens::ClearPopupHandler::Name) == open.end());
    EXPECT_EQ(engine::PlayerPrefs::GetInt(PlaySceneHandler::IsFirstTutorialKey, 0), 1);
}

// The play page's close callback marks the bomb tutorial as seen however it was left.
TEST_F(TutorialFlowTest, TheBombTutorialLeftByTheBackKeyIsNotShownAgain) {
    engine::PlayerPrefs::SetInt(PlaySceneHandler::IsFirstTutorialKey, 1);
    play.Record()->isUnLockBomb = true;
    ASSERT_TRUE(play.Enter(GAME_MODE::BOMB));
    ASSERT_TRUE(WaitForTop(BombTutorialPopupHandler::Name));
    play.fixture.input().PressBack();
    ASSERT_TRUE(WaitForTop(DailyRewardPopupHandler::Name));
    EXPECT_EQ(engine::PlayerPrefs::GetInt(PlaySceneHandler::FIRST_BOMBROTATION, 0), 1);
    EXPECT_EQ(Puzzle::GameData::BlockBombMode()->tutorialCount, 0);
}

}  // namespace
}  // namespace tutorial_test
