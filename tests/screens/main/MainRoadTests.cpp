// The game from the main menu: through the game's boot scenes to "MainScene", Play, a whole
// classic game with the mouse, the result, Home, and the back key. Also the attendance
// popup and the three-block unlock as a returning player meets them on the menu.
//
// The end of the game goes through the packaged continue, out-of-moves and result popups,
// answered with the mouse through their own buttons. The fixture's test popups stand in only
// for the daily missions (their own tests play them) and the board size, whose test answer
// gives the size-2 board that keeps the game short.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <array>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/SceneManager.h"
#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "puzzle/block/Block.h"
#include "puzzle/block/BlockTile.h"
#include "puzzle/board/BlockManager.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/GameData.h"
#include "puzzle/view/BoardTile.h"
#include "screens/BootScenes.h"
#include "screens/attendance/AttendanceModule.h"
#include "screens/attendance/DailyRewardPopupHandler.h"
#include "screens/main/LockedPopupHandlers.h"
#include "screens/popups/ingame/InGamePopupsModule.h"
#include "screens/popups/result/ClearPopupHandler.h"
#include "screens/popups/result/ResultPopupsModule.h"
#include "tests/screens/main/MainMenuFixture.h"
#include "tests/support/InputDriver.h"

namespace main_test {

namespace {

using testing_support::TestPopup;
using TivraModule::TimeSpan;

// Popups of the road played by the shared test popup.
const char* const kRoadTestPopups[] = {"DailyMissionPopup", "BoardSizePopup"};
// The packaged popups at the end of a game.
const char* const kRoadPackagedPopups[] = {"OutOfMovesPopup", "ResumePopup", "ClearPopup", "RatePopup",
                                           "SendFeedbackPopup"};

// A node's place on the screen, through the camera its canvas is drawn with.
engine::Vector2 Flat(const engine::Transform* t) {
    return testing_support::InputDriver::ScreenPositionOf(t);
}

// One mouse drop of an offered block in its own orientation onto a place it fits; a drop
// that needs a turned block goes through the controller. False when nothing fits.
bool Turn(MainMenu& menu) {
    Puzzle::View::Zentra* zentra = menu.play.zentra();
    Puzzle::View::BlockManager* tray = zentra->blockManager.Get();
    testing_support::InputDriver& input = menu.fixture.input();
    for (const auto& placement : zentra->LegalPlacements()) {
        const auto& offers = tray->GetOfferedBlocks();
        if (placement.block < 0 || placement.block >= static_cast<std::int32_t>(offers.size())) continue;
        const Puzzle::OfferedBlock& offer = offers[static_cast<std::size_t>(placement.block)];
        if (placement.rotation != offer.rotation) continue;
        Puzzle::View::Block* block = tray->BlockById(offer.Id);
        if (block == nullptr) continue;
        const std::int32_t moves = zentra->CurrentMoveCount();
        const engine::Vector2 target =
            Flat(zentra->board->GetTileByIndex(placement.cells.at(0))->transform());
        engine::Vector2 finger = Flat(block->transform());
        input.Down(finger);
        menu.fixture.pump().Frame();
        for (int i = 1; i <= 6; ++i) {
            const engine::Vector2 tile = Flat(block->Tiles().at(0)->transform());
            finger = {finger.x + (target.x - tile.x) * i / 6.0f, finger.y + (target.y - tile.y) * i / 6.0f};
            input.Move(finger);
            menu.fixture.pump().Frame();
            if (!block->isActiveAndEnabled()) break;
        }
        const engine::Vector2 tile = Flat(block->Tiles().at(0)->transform());
        finger = {finger.x + target.x - tile.x, finger.y + target.y - tile.y};
        input.Move(finger);
        menu.fixture.pump().Frame();
        input.Up(finger);
        menu.fixture.pump().Frame();
        menu.Settle(600, 1.0 / 3.0);
        if (zentra->CurrentMoveCount() != moves || zentra->IsGameEnded()) return true;
    }
    auto placements = zentra->LegalPlacements();
    if (placements.empty()) return false;
    zentra->PlaceOfferedBlock(placements[0].block, placements[0].cells);
    menu.Settle(600, 1.0 / 3.0);
    return true;
}

// The end of a game as its players answer: the missions closed, a rating given when it is
// asked for (from the third game of a session in one process).
void AnswerEndOfGame() {
    TestPopup::SetDefault("DailyMissionPopup", std::any());
}

// The continue offer declined and the out-of-moves notice closed through their close
// buttons, the rate popup answered by its rate button; the name of the popup answered, or
// "" when none of them is on top.
std::string AnswerTopPopup(MainMenu& menu) {
    const auto open = menu.fixture.OpenPopups();
    if (open.empty()) return "";
    const std::string top = open.back();
    const char* control = top == "ResumePopup" || top == "OutOfMovesPopup" ? "CloseButton"
                          : top == "RatePopup"                             ? "RateButton"
                                                                           : nullptr;
    if (control == nullptr) return "";
    EXPECT_TRUE(menu.fixture.Tap(control)) << top << " " << control;
    menu.Settle();
    return top;
}

Screens::ClearPopupHandler* OpenResult() {
    for (auto* handler : engine::FindObjectsOfType<Screens::ClearPopupHandler>(true))
        if (handler->gameObject()->activeInHierarchy()) return handler;
    return nullptr;
}

// The result popup is open with the game's score and the best before it; once its counts
// have run, Home through its button.
void FinishAtTheResult(MainMenu& menu, std::int32_t score, std::int32_t bestBefore) {
    ASSERT_EQ(menu.fixture.OpenPopups(), std::vector<std::string>{"ClearPopup"});
    Screens::ClearPopupHandler* result = OpenResult();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->currentScore, score);
    EXPECT_EQ(result->bestScore, bestBefore);
    menu.fixture.pump().Seconds(2.0, 0.1);
    ASSERT_NE(result->currentScoreText.Get(), nullptr);
    EXPECT_EQ(result->currentScoreText->text(), std::to_string(score));
    ASSERT_TRUE(menu.fixture.Tap("HomeButton"));
}

// Page changes load their page first; frames until it is current.
bool WaitForPage(MainMenu& menu, const std::string& page) {
    for (int i = 0; i < 100 && menu.fixture.CurrentPage() != page; ++i) menu.Settle();
    return menu.fixture.CurrentPage() == page;
}

bool WaitForPopup(MainMenu& menu, const std::string& popup) {
    const std::vector<std::string> want{popup};
    for (int i = 0; i < 50 && menu.fixture.OpenPopups() != want; ++i) menu.Settle();
    return menu.fixture.OpenPopups() == want;
}

}  // namespace

TEST(MainRoad, FromTheMenuThroughAWholeGameToTheResultAndBackThenQuit) {
    MainMenu menu(180, 320);
    for (const char* name : kRoadTestPopups) testing_support::RegisterTestPopup(name);
    Screens::InGamePopupsModule::Install();
    Screens::ResultPopupsModule::Install();
    for (const char* name : kRoadPackagedPopups) MainMenu::UsePackaged(name);
    MainMenu::UsePackaged("EscapeAlertPopup");
    menu.play.MarkAllSeen();  // past the tutorial
    engine::PlayerPrefs::SetString("REWARD_START",
                                   Noon().Add(TimeSpan::FromHours(-50)).ToString("MM/dd/yyyy HH:mm:ss"));
    engine::PlayerPrefs::SetString("REWARD_TIME",
                                   Noon().Add(TimeSpan::FromHours(-2)).ToString("MM/dd/yyyy HH:mm:ss"));
    AnswerEndOfGame();

    ASSERT_TRUE(menu.fixture.Boot(MainSceneHandler::Name));
    ASSERT_TRUE(menu.Settle());
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), Screens::BootScenes::kPlayScene);
    ASSERT_EQ(menu.fixture.CurrentPage(), MainSceneHandler::Name);
    EXPECT_EQ(menu.TextOf("ClassicBest"), "0");

    menu.fixture.UseMouse(true);
    ASSERT_TRUE(menu.fixture.Tap("PlayButton"));
    ASSERT_TRUE(menu.Settle());
    ASSERT_EQ(menu.fixture.CurrentPage(), "PlayScene");
    ASSERT_NE(menu.play.zentra(), nullptr);
    // The smallest board keeps the game short.
    TestPopup::SetDefault("BoardSizePopup", std::int32_t{2});
    ASSERT_TRUE(menu.fixture.Tap("SizeButton"));
    ASSERT_TRUE(menu.Settle());
    ASSERT_EQ(menu.play.zentra()->board->Model().BoardSize().x, 2);
    // A full board offers the video continue, which the player declines.
    menu.play.ads->videoReady = true;

    // Turns with the mouse until the result is up; the end-of-game popups on the way are
    // answered through their buttons.
    int turns = 0;
    std::vector<std::string> answered;
    for (int step = 0; step < 400 && OpenResult() == nullptr; ++step) {
        const std::string popup = AnswerTopPopup(menu);
        if (!popup.empty()) {
            answered.push_back(popup);
            continue;
        }
        if (!menu.fixture.OpenPopups().empty()) {
            menu.Settle();
            continue;
        }
        if (menu.play.zentra()->IsGameEnded() || !Turn(menu)) {
            menu.Settle();
            continue;
        }
        ++turns;
    }
    ASSERT_TRUE(menu.Settle());
    EXPECT_GT(turns, 3);
    EXPECT_TRUE(menu.play.zentra()->IsGameEnded());
    // The game ends through the continue offer or the out-of-moves notice, each answered once.
    EXPECT_FALSE(answered.empty());
    EXPECT_TRUE(std::find(answered.begin(), answered.end(), "ResumePopup") != answered.end() ||
                std::find(answered.begin(), answered.end(), "OutOfMovesPopup") != answered.end())
        << testing::PrintToString(answered);
    const std::int32_t score = menu.play.zentra()->CurrentScore();
    FinishAtTheResult(menu, score, 0);
    ASSERT_TRUE(WaitForPage(menu, MainSceneHandler::Name))
        << "on " << menu.fixture.CurrentPage() << " under "
        << testing::PrintToString(menu.fixture.OpenPopups());
    EXPECT_EQ(menu.TextOf("ClassicBest"), std::to_string(score)) << "the best score of the game";
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());

    menu.fixture.Back();
    ASSERT_TRUE(WaitForPopup(menu, "EscapeAlertPopup"));
    ASSERT_TRUE(menu.fixture.Tap("StayButton"));
    ASSERT_TRUE(menu.Settle());
    EXPECT_TRUE(menu.fixture.OpenPopups().empty());
    EXPECT_FALSE(engine::Application::QuitRequested());

    menu.fixture.Back();
    ASSERT_TRUE(WaitForPopup(menu, "EscapeAlertPopup"));
    ASSERT_TRUE(menu.fixture.Tap("QuitButton"));
    ASSERT_TRUE(menu.Settle());
    EXPECT_TRUE(engine::Application::QuitRequested() || engine::Application::HasQuit());
    // What the run wrote is in the store when it ends.
    engine::Application::ProcessQuitRequest();
    EXPECT_TRUE(engine::Application::HasQuit());
    ASSERT_TRUE(engine::PlayerPrefs::Save());
    auto* store = dynamic_cast<engine::MemoryPrefsStore*>(&engine::PlayerPrefs::Store());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->UnsavedWrites(), 0);
}

// A returning player three days after the attendance start: the menu opens the real popup,
// which pays day 3's 200 coins; seven days after the start nothing opens.
TEST(MainRoad, TheAttendancePopupOpensFromTheMenuThreeDaysOnAndNotAfterTheWindow) {
    struct Row {
        int daysOn;
        bool opens;
    };
    for (const Row& row : {Row{3, true}, Row{7, false}}) {
        SCOPED_TRACE(row.daysOn);
        MainMenu menu(180, 320);
        Screens::AttendanceModule::Install();
        MainMenu::UsePackaged(Screens::DailyRewardPopupHandler::Name);
        const std::string start = Noon().ToString("MM/dd/yyyy HH:mm:ss");
        engine::PlayerPrefs::SetString("REWARD_START", start);
        engine::PlayerPrefs::SetString("REWARD_TIME", start);
        engine::PlayerPrefs::SetString("REWARD_0", "REWARD");
        menu.SetNow(Noon().Add(TimeSpan::FromDays(row.daysOn)).Add(TimeSpan::FromHours(1)));
        const std::int64_t before = menu.play.Coins();
        ASSERT_TRUE(menu.Enter());
        ASSERT_TRUE(menu.Settle());
        const auto open = menu.fixture.OpenPopups();
        EXPECT_EQ(open,
                  row.opens ? std::vector<std::string>{"DailyRewardPopup"} : std::vector<std::string>{});
        if (!row.opens) continue;
        EXPECT_EQ(menu.play.Coins(), before + 200);
        EXPECT_EQ(engine::PlayerPrefs::GetString("REWARD_3", "NONE"), "REWARD");
    }
}

// The three-block mode on the menu: 1,999 coins send the player to the store; 2,000 unlock
// it, leave nothing, take the lock badge away, and the next press starts the mode.
TEST(MainRoad, TheThreeBlockModeIsBoughtOnTheMenuAndThenStarts) {
    MainMenu menu(180, 320);
    MainMenu::UsePackaged(Screens::Block3LockedPopupHandler::Name);
    menu.play.MarkAllSeen();
    engine::PlayerPrefs::SetString("REWARD_START", Noon().ToString("MM/dd/yyyy HH:mm:ss"));
    engine::PlayerPrefs::SetString("REWARD_TIME", Noon().ToString("MM/dd/yyyy HH:mm:ss"));
    menu.play.SetCoins(1999);
    ASSERT_TRUE(menu.Enter());
    menu.fixture.UseMouse(true);
    ASSERT_TRUE(menu.Shown("Block3Lock"));
    ASSERT_TRUE(menu.fixture.Tap("Block3Button"));
    ASSERT_TRUE(menu.Settle());
    ASSERT_EQ(menu.fixture.OpenPopups(), std::vector<std::string>{"Block3LockedPopup"});
    ASSERT_TRUE(menu.fixture.Tap("UnlockButton"));
    ASSERT_TRUE(menu.Settle());
    EXPECT_EQ(menu.fixture.OpenPopups(), (std::vector<std::string>{"Block3LockedPopup", "StorePopup"}));
    EXPECT_FALSE(menu.play.Record()->isUnLock3Block);
    menu.play.SetCoins(2000);
    Navlor::PopupManager::CloseByName("StorePopup", std::any(), true);
    ASSERT_TRUE(menu.Settle());
    ASSERT_TRUE(menu.fixture.Tap("UnlockButton"));
    ASSERT_TRUE(menu.Settle());
    EXPECT_TRUE(menu.fixture.OpenPopups().empty());
    EXPECT_TRUE(menu.play.Record()->isUnLock3Block);
    EXPECT_EQ(menu.play.Coins(), 0);
    EXPECT_FALSE(menu.Shown("Block3Lock"));
    EXPECT_EQ(menu.fixture.CurrentPage(), MainSceneHandler::Name);
    ASSERT_TRUE(menu.fixture.Tap("Block3Button"));
    ASSERT_TRUE(menu.Settle());
    EXPECT_EQ(menu.fixture.CurrentPage(), "PlayScene");
    EXPECT_EQ(Puzzle::GameData::gameMode, Puzzle::GAME_MODE::BLOCK3);
}

}  // namespace main_test
