// Whole games on the play page with the real in-game popups: pause and its ways out with
// the mouse and the back key, the continue offers on full classic boards, a game to its
// end, and the back key after the app was paused with a recover point held.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "flow/facades/Director.h"
#include "flow/facades/UIUX.h"
#include "flow/logging/FreeContinueRule.h"
#include "navigation/core/PopupManager.h"
#include "navigation/pages/PageManager.h"
#include "platform/profile/Profile.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/GameData.h"
#include "screens/kit/NumberFormat.h"
#include "screens/kit/ScreenKit.h"
#include "screens/main/MainModule.h"
#include "screens/main/MainSceneHandler.h"
#include "store/StoreUpdateChecker.h"
#include "tests/screens/ingame/InGameFixture.h"
#include "tests/support/ScreenFixture.h"

namespace {

using ingame_test::InGamePage;
using Puzzle::GAME_MODE;
using testing_support::TestPopup;

// One turn through the controller: the first legal drop. False when none is left.
bool Turn(InGamePage& play) {
    auto* zentra = play.zentra();
    auto placements = zentra->LegalPlacements();
    if (placements.empty()) return false;
    zentra->PlaceOfferedBlock(placements[0].block, placements[0].cells);
    play.Settle(600, 1.0 / 3.0);
    return true;
}

// Turns until a popup opens over the page or the game ends.
int PlayUntilPopupOrEnd(InGamePage& play, int maxTurns = 400) {
    int turns = 0;
    while (turns < maxTurns && play.Open().empty() && !play.zentra()->IsGameEnded() && Turn(play)) ++turns;
    return turns;
}

// Games until the controller offers the continue: a game that ends on a block that fits
// nowhere before the board is full is played again ("RETRY"). False when no offer came.
bool PlayUntilContinueOffer(InGamePage& play, int maxGames = 8) {
    TestPopup::SetDefault("ClearPopup", std::string("RETRY"));
    TestPopup::SetDefault("RatePopup", true);
    for (int game = 0; game < maxGames; ++game) {
        PlayUntilPopupOrEnd(play);
        play.Settle();
        const auto open = play.Open();
        if (open == std::vector<std::string>{"ResumePopup"}) return true;
        // Out of moves: the notice closes itself, the result popup answers "RETRY".
        play.Run(2.5, 0.1);
        play.Settle();
        if (!play.Open().empty() || play.zentra()->IsGameEnded()) return false;
    }
    return false;
}

void SmallestBoard(InGamePage& play) {
    TestPopup::SetDefault("BoardSizePopup", std::int32_t{2});
    play.page()->OnClickSize();
    play.Settle();
    ASSERT_EQ(play.zentra()->board->Model().BoardSize().x, 2);
}

// The packaged main menu over the fixture's test page; the popups it opens on entering stay
// test popups.
void UseTheMainMenu() {
    Screens::MainModule::Install();
    auto text = engine::Resources::Load<engine::TextAsset>(std::string("Templates/") +
                                                           Screens::MainSceneHandler::Name);
    ASSERT_TRUE(text);
    engine::TemplateRegistry::RegisterTemplate(Screens::MainSceneHandler::Name, text->text());
    for (const char* name : {"StoreUpdatePopup", "PushNotiPopup", "EscapeAlertPopup", "DailyRewardPopup"})
        testing_support::RegisterTestPopup(name);
    Store::StoreUpdateChecker::ResetForTests();
    Flow::Director::pushMessages.reset();
}

float Quality(const std::vector<std::string>& event) {
    return std::stof(event.at(2));
}

TEST(InGameFlowTest, PauseResumeQuitCancelResetAndQuitWithTheMouseAndTheBackKey) {
    InGamePage play;
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    play.fixture.UseMouse(true);

    // Pause, resume: the game goes on and nothing is logged.
    ASSERT_TRUE(play.Tap("PauseButton"));
    ASSERT_EQ(play.Open(), std::vector<std::string>{"PausedUXPopup"});
    ASSERT_TRUE(play.Tap("ResumeButton"));
    EXPECT_TRUE(play.Open().empty());
    const std::int32_t moves = play.zentra()->CurrentMoveCount();
    const std::int32_t score = play.zentra()->CurrentScore();
    ASSERT_TRUE(Turn(play));
    EXPECT_EQ(play.zentra()->CurrentMoveCount(), moves + 1);
    EXPECT_EQ(play.TextOf("TopBar/Score"), std::to_string(play.zentra()->CurrentScore()));
    (void)score;
    EXPECT_TRUE(play.LevelQualityEvents().empty());

    // The back key, quit, cancel: play goes on and the pause popup does not come back.
    play.Back();
    ASSERT_EQ(play.Open(), std::vector<std::string>{"PausedUXPopup"});
    ASSERT_TRUE(play.Tap("QuitButton"));
    ASSERT_EQ(play.Open(), std::vector<std::string>{"WaitPopup"});
    ASSERT_TRUE(play.Tap("CancelButton"));
    play.Run(1.0);
    EXPECT_TRUE(play.Open().empty());
    EXPECT_EQ(play.fixture.CurrentPage(), "PlayScene");
    ASSERT_TRUE(Turn(play));
    EXPECT_TRUE(play.LevelQualityEvents().empty());

    // Reset, confirmed: a new game with the score label at 0.
    for (int turn = 0; turn < 60 && play.zentra()->CurrentScore() == 0 && play.Open().empty(); ++turn)
        Turn(play);
    ASSERT_GT(play.zentra()->CurrentScore(), 0);
    ASSERT_TRUE(play.Open().empty());
    ASSERT_TRUE(play.Tap("PauseButton"));
    ASSERT_TRUE(play.Tap("ResetButton"));
    ASSERT_EQ(play.Open(), std::vector<std::string>{"WaitPopup"});
    ASSERT_TRUE(play.Tap("ResetButton"));
    EXPECT_TRUE(play.Open().empty());
    EXPECT_EQ(play.zentra()->CurrentScore(), 0);
    EXPECT_EQ(play.TextOf("TopBar/Score"), "0");
    ASSERT_EQ(play.LevelQualityEvents().size(), 1u);
    EXPECT_LE(Quality(play.LevelQualityEvents()[0]), -1.0f);

    // Quit, confirmed: one more negative log, the saved game gone, the real main menu with the
    // best score unchanged by the abandoned game.
    UseTheMainMenu();
    const std::int32_t best = 4321;
    Puzzle::GameData::blockNormalMode->bestScore = best;
    ASSERT_TRUE(Turn(play));
    ASSERT_TRUE(Puzzle::GameData::blockNormalMode->savedBoard.has_value());
    play.Back();
    ASSERT_TRUE(play.Tap("QuitButton"));
    ASSERT_TRUE(play.Tap("QuitButton"));
    for (int i = 0; i < 100 && play.fixture.CurrentPage() != "MainScene"; ++i) play.Settle();
    ASSERT_EQ(play.fixture.CurrentPage(), "MainScene");
    auto* menu = dynamic_cast<Screens::MainSceneHandler*>(Navlor::PageManager::CurrentPage());
    ASSERT_NE(menu, nullptr) << "the real main menu";
    play.Settle();
    engine::GameObject* bestText = Screens::Kit::ScreenKit::FindDescendant(menu->gameObject(), "ClassicBest");
    ASSERT_NE(bestText, nullptr);
    ASSERT_NE(bestText->GetComponent<engine::Text>(), nullptr);
    EXPECT_EQ(bestText->GetComponent<engine::Text>()->text(), Screens::Kit::NumberFormat::N0(static_cast<std::int64_t>(best)));
    // Only the menu's own popups (the attendance popup is due) may be open there.
    for (const std::string& popup : play.Open())
        EXPECT_TRUE(popup != "WaitPopup" && popup != "PausedUXPopup") << popup;
    const auto events = play.LevelQualityEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_LE(Quality(events[1]), -1.0f);
    EXPECT_GE(Quality(events[1]), -100.0f);
    EXPECT_FALSE(Puzzle::GameData::blockNormalMode->savedBoard.has_value());
}

TEST(InGameFlowTest, ANewInstallGetsTheFreeContinueOnceThenTheVideoOffer) {
    InGamePage play;
    Flow::UIUX::SetPort(std::make_shared<Flow::FreeContinueRule>());
    play.ads->videoReady = true;
    play.ads->videoResult = Ads::Video::Result::COMPLETE_SHOW;
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    EXPECT_EQ(TivraPlatform::Profile::InstallVersion(), "1.5.0");
    ASSERT_TRUE(Flow::UIUX::isFreeContinueUser()) << "1500 is above 1447";
    SmallestBoard(play);
    play.fixture.UseMouse(true);

    PlayUntilPopupOrEnd(play);
    ASSERT_EQ(play.Open(), std::vector<std::string>{"ResumePopup"});
    EXPECT_TRUE(play.Shown("FreeOffer") || play.InPopup("FreeOffer")->activeInHierarchy());
    ASSERT_TRUE(play.Tap("FreeButton"));
    EXPECT_TRUE(play.Open().empty());
    EXPECT_FALSE(play.zentra()->IsGameEnded());
    EXPECT_EQ(engine::PlayerPrefs::GetInt(Flow::FreeContinueRule::Key, 0), 1);

    // The next full board offers the video, scripted to complete.
    ASSERT_TRUE(PlayUntilContinueOffer(play));
    ASSERT_NE(play.InPopup("VideoOffer"), nullptr);
    EXPECT_TRUE(play.InPopup("VideoOffer")->activeInHierarchy());
    EXPECT_FALSE(play.InPopup("FreeOffer")->activeInHierarchy());
    ASSERT_TRUE(play.Tap("VideoButton"));
    play.Run(2.0);
    play.Settle();
    EXPECT_TRUE(play.Open().empty());
    EXPECT_EQ(play.ads->shownZones, std::vector<std::string>{"rvzone"});
    EXPECT_FALSE(play.zentra()->IsGameEnded());
}

TEST(InGameFlowTest, EachFinishedGameLogsItsQualityAndCountsTheDaysPlays) {
    InGamePage play;
    play.fixture.pump().clock().SetUtcNow(engine::UtcTime(std::chrono::seconds(1798452000)));
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    SmallestBoard(play);
    TestPopup::SetDefault("RatePopup", true);
    for (int game = 1; game <= 2; ++game) {
        SCOPED_TRACE(game);
        play.analytics->events.clear();
        // To the end: an out-of-moves notice closes itself, a continue offer is declined.
        int turns = 0;
        for (int round = 0; round < 8 && play.LevelQualityEvents().empty(); ++round) {
            turns += PlayUntilPopupOrEnd(play);
            if (play.Open() == std::vector<std::string>{"ResumePopup"}) play.Back();
            play.Run(2.5, 0.1);
            play.Settle();
        }
        EXPECT_GT(turns, 2);
        const auto events = play.LevelQualityEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0][0], "261228_" + std::to_string(game));
        EXPECT_GE(Quality(events[0]), 0.0f);
        EXPECT_LE(Quality(events[0]), 100.0f);
        EXPECT_EQ(engine::PlayerPrefs::GetString("TODAY_PLAY_COUNT", ""), "261228_" + std::to_string(game));
        ASSERT_EQ(play.Open(), std::vector<std::string>{"ClearPopup"});
        Navlor::PopupManager::CloseByName("ClearPopup", std::string("RETRY"), true);
        play.Settle();
        EXPECT_FALSE(play.zentra()->IsGameEnded()) << "RETRY started the next game";
    }
}

TEST(InGameFlowTest, AfterAnAppPauseWithARecoverPointTheFirstBackKeyIsIgnored) {
    InGamePage play;
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    play.context->SetRecoverPointValue(std::string("showshare"));
    // The platform's pause and resume, as the device raises them around the native screen.
    engine::Application::SetPaused(true);
    play.context->OnApplicationPause(true);
    engine::Application::SetPaused(false);
    play.context->OnApplicationPause(false);
    play.Settle();
    ASSERT_FALSE(play.context->recoverPoint().has_value()) << "cleared on resume";
    play.Back();
    EXPECT_TRUE(play.Open().empty()) << "the first back key is ignored";
    play.Back();
    EXPECT_EQ(play.Open(), std::vector<std::string>{"PausedUXPopup"});
}

}  // namespace
