// The end of a game on the play page, headless: a bot plays a classic game on the smallest
// board until it ends through the packaged out-of-moves or continue popup (closed with the
// mouse), and the result popup takes it on to a retry or the real main menu, past the rate popup and the
// feedback offer when due, with the coin doubling and the share on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/SceneManager.h"
#include "engine/render/ScreenCapture.h"
#include "engine/ui/Text.h"
#include "flow/facades/Director.h"
#include "navigation/core/PopupManager.h"
#include "navigation/core/ScreenLock.h"
#include "navigation/pages/PageManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/board/Board.h"
#include "puzzle/data/GameData.h"
#include "screens/BootScenes.h"
#include "screens/kit/ScreenKit.h"
#include "screens/main/MainModule.h"
#include "screens/main/MainSceneHandler.h"
#include "screens/popups/ingame/InGamePopupsModule.h"
#include "store/Coffero.h"
#include "store/StoreUpdateChecker.h"
#include "store/Wallet.h"
#include "tests/screens/result/ResultWorld.h"
#include "tools/Help.h"

namespace result_test {

namespace {

using Puzzle::GAME_MODE;
using Screens::PlaySceneHandler;
using testing_support::TestPopup;
using Strings = std::vector<std::string>;

constexpr std::int32_t kSuccess = 999999999;
const char* kBody = "Content/Frame/Panel/Body/";

struct GameEnd {
    std::int32_t score = 0;
    std::int32_t bestBefore = 0;
    std::int64_t coinsBefore = 0;
    Strings answered;  // the end-of-game popups closed on the way
};

// The continue offer or the out-of-moves notice on top, closed through its close button;
// its name, or "" when neither is on top.
std::string CloseEndOfGamePopup(ResultWorld& w) {
    const Strings open = w.Open();
    if (open.empty() || (open.back() != "ResumePopup" && open.back() != "OutOfMovesPopup")) return "";
    const std::string top = open.back();
    EXPECT_TRUE(w.Tap("CloseButton")) << top;
    w.Settle();
    return top;
}

// The size popup's smallest board, so games stay short; the change starts the game afresh.
void SmallestBoard(ResultWorld& w) {
    if (w.zentra()->board->Model().BoardSize().x == 2) return;
    TestPopup::SetDefault("BoardSizePopup", std::int32_t{2});
    w.page()->OnClickSize();
    w.Settle();
}

// The smallest board, then drops through the controller until the game ends; the result
// popup is open and has entered.
GameEnd PlayToTheEnd(ResultWorld& w) {
    GameEnd end;
    end.bestBefore = Puzzle::GameData::BlockNormalMode()->bestScore;
    end.coinsBefore = w.Coins();
    SmallestBoard(w);
    for (int turn = 0; turn < 400 && w.clear() == nullptr; ++turn) {
        const std::string closed = CloseEndOfGamePopup(w);
        if (!closed.empty()) {
            end.answered.push_back(closed);
            continue;
        }
        if (w.zentra()->IsGameEnded()) {
            w.Settle();
            continue;
        }
        auto placements = w.zentra()->LegalPlacements();
        if (placements.empty()) break;
        end.score = w.zentra()->CurrentScore();
        if (w.zentra()->PlaceOfferedBlock(placements[0].block, placements[0].cells) != kSuccess) break;
        w.Settle(600, 1.0 / 3.0);
    }
    end.score = w.zentra()->CurrentScore();
    w.fixture.pump().Until([&w] { return w.clear() != nullptr; }, 600);
    w.Settle();
    return end;
}

// The packaged out-of-moves and continue popups over the test ones.
void AnswerEndOfGamePopups() {
    Screens::InGamePopupsModule::Install();
    for (const char* name : {"OutOfMovesPopup", "ResumePopup"}) ShipPackaged(name);
}

// The packaged main menu over the result world's test page; the popups it opens on entering
// stay test popups.
void UseTheMainMenu() {
    Screens::MainModule::Install();
    ShipPackaged(Screens::MainSceneHandler::Name);
    for (const char* name : {"StoreUpdatePopup", "PushNotiPopup", "EscapeAlertPopup", "DailyRewardPopup"})
        testing_support::RegisterTestPopup(name);
    Store::StoreUpdateChecker::ResetForTests();
    Flow::Director::pushMessages.reset();
}

TEST(ResultFlowTest, AfterTheBootAGameEndsInTheResultAndRetryStartsANewOneWithTheMusic) {
    ResultWorld w;
    w.MarkAllSeen();
    AnswerEndOfGamePopups();
    Flow::Director::isRatePopupSaw = true;  // no rate popup on this road
    ASSERT_TRUE(w.fixture.Boot(PlaySceneHandler::Name, 600, std::any(GAME_MODE::NORMAL)));
    ASSERT_TRUE(w.Settle());
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), Screens::BootScenes::kPlayScene);
    // A full board offers the video continue, which the continue popup's "QUIT" declines.
    w.ads->videoReady = true;
    const GameEnd end = PlayToTheEnd(w);
    ASSERT_NE(w.clear(), nullptr) << "the result popup is open";
    const Strings& popups = end.answered;
    EXPECT_TRUE(std::find(popups.begin(), popups.end(), "OutOfMovesPopup") != popups.end() ||
                std::find(popups.begin(), popups.end(), "ResumePopup") != popups.end())
        << testing::PrintToString(popups);
    EXPECT_EQ(w.clear()->currentScore, end.score);
    EXPECT_EQ(w.clear()->bestScore, end.bestBefore);
    const std::int32_t coins = w.clear()->coin;
    EXPECT_EQ(w.Coins(), end.coinsBefore + coins) << "the wallet holds the coins shown";
    w.fixture.pump().Seconds(2.0, 0.1);
    EXPECT_EQ(w.Text(std::string(kBody) + "Score"), std::to_string(end.score));
    EXPECT_EQ(w.Text(std::string(kBody) + "CoinRow/Coins"), std::to_string(coins));
    ASSERT_TRUE(w.Tap("RetryButton"));
    w.Settle();
    EXPECT_EQ(w.clear(), nullptr);
    EXPECT_FALSE(w.zentra()->IsGameEnded());
    EXPECT_EQ(w.zentra()->CurrentScore(), 0);
    EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("bgm"));
    EXPECT_EQ(w.fixture.CurrentPage(), PlaySceneHandler::Name);
}

TEST(ResultFlowTest, HomeOpensTheMainMenuWithTheNewBest) {
    ResultWorld w;
    w.MarkAllSeen();
    AnswerEndOfGamePopups();
    UseTheMainMenu();
    Flow::Director::isRatePopupSaw = true;
    ASSERT_TRUE(w.Enter(GAME_MODE::NORMAL));
    const GameEnd end = PlayToTheEnd(w);
    ASSERT_NE(w.clear(), nullptr);
    ASSERT_GT(end.score, end.bestBefore) << "the game is a record";
    ASSERT_TRUE(w.Tap("HomeButton"));
    for (int i = 0; i < 100 && w.fixture.CurrentPage() != "MainScene"; ++i) w.Settle();
    ASSERT_EQ(w.fixture.CurrentPage(), "MainScene");
    auto* menu = dynamic_cast<Screens::MainSceneHandler*>(Navlor::PageManager::CurrentPage());
    ASSERT_NE(menu, nullptr) << "the real main menu";
    w.Settle();
    engine::GameObject* best = Screens::Kit::ScreenKit::FindDescendant(menu->gameObject(), "ClassicBest");
    ASSERT_NE(best, nullptr);
    ASSERT_NE(best->GetComponent<engine::Text>(), nullptr);
    EXPECT_EQ(best->GetComponent<engine::Text>()->text(), std::to_string(end.score));
    EXPECT_EQ(w.clear(), nullptr);
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
}

TEST(ResultFlowTest, TheThirdRetryOfARunGoesThroughTheRatePopupAndADeclineThroughTheFeedbackOffer) {
    struct Case {
        const char* name;
        const char* rateAnswer;  // the rate popup's control
        bool feedback;
    };
    for (const Case& c : {Case{"rated", "RateButton", false}, Case{"declined", "CloseButton", true}}) {
        SCOPED_TRACE(c.name);
        ResultWorld w;
        w.MarkAllSeen();
        AnswerEndOfGamePopups();
        Flow::Director::ResetForTests();
        Store::Coffero::ResetForTests();
        ASSERT_TRUE(w.Enter(GAME_MODE::NORMAL));
        SmallestBoard(w);
        // The size change restarted the run's first game: one game so far.
        Flow::Director::playCountByOneSession = 1;
        for (int game = 1; game <= 3; ++game) {
            SCOPED_TRACE(game);
            PlayToTheEnd(w);
            ASSERT_NE(w.clear(), nullptr);
            ASSERT_TRUE(w.Tap("RetryButton"));
            w.Settle();
            if (game < 3) {
                EXPECT_EQ(w.Open(), Strings{});
                continue;
            }
            ASSERT_EQ(w.Open(), Strings{"RatePopup"});
            EXPECT_TRUE(w.zentra()->IsGameEnded()) << "the retry waits for the rate popup";
            ASSERT_TRUE(w.Tap(c.rateAnswer));
            w.Settle();
            if (c.feedback) {
                ASSERT_EQ(w.Open(), Strings{"SendFeedbackPopup"});
                ASSERT_TRUE(w.Tap("OKButton"));
                w.Settle();
                EXPECT_EQ(Tools::Help::ShowHelpCalls(), 1);
            }
            EXPECT_EQ(w.Open(), Strings{});
            EXPECT_FALSE(w.zentra()->IsGameEnded()) << "the retry went on";
            EXPECT_EQ(w.Record()->rated, !c.feedback);
        }
        Flow::Director::ResetForTests();
        Store::Coffero::ResetForTests();
    }
}

TEST(ResultFlowTest, ACompletedVideoDoublesTheCoinsOfTheGame) {
    ResultWorld w;
    w.MarkAllSeen();
    AnswerEndOfGamePopups();
    Flow::Director::isRatePopupSaw = true;
    ASSERT_TRUE(w.Enter(GAME_MODE::NORMAL));
    w.ads->videoReady = true;
    w.ads->videoResult = Ads::Video::Result::COMPLETE_SHOW;
    const GameEnd end = PlayToTheEnd(w);
    ASSERT_NE(w.clear(), nullptr);
    const std::int32_t coins = w.clear()->coin;
    ASSERT_GT(coins, 0);
    w.fixture.pump().Seconds(2.0, 0.1);
    ASSERT_TRUE(w.Tap("Coin2xButton"));
    w.fixture.pump().Seconds(2.0, 0.1);
    EXPECT_EQ(w.Coins(), end.coinsBefore + 2 * coins);
    EXPECT_EQ(w.Text(std::string(kBody) + "CoinRow/Coins"), std::to_string(2 * coins));
    EXPECT_FALSE(w.Active(std::string(kBody) + "Coin2xButton"));
    EXPECT_FALSE(Navlor::ScreenLock::IsLock());
}

TEST(ResultFlowTest, ShareSendsTheBoardAndScoreOrComesBackWhenTheCaptureFails) {
    struct Case {
        const char* name;
        std::int32_t permission;
        bool boardCaptured;
        bool shared;
    };
    for (const Case& c : {Case{"granted", 2, true, true}, Case{"asked first", 1, true, true},
                          Case{"no board picture", 2, false, false}}) {
        SCOPED_TRACE(c.name);
        ResultWorld w(270, 480);
        w.MarkAllSeen();
        AnswerEndOfGamePopups();
        Flow::Director::isRatePopupSaw = true;
        TestPopup::SetDefault("SharedNoticePopup", std::any());
        w.device->permission = c.permission;
        ASSERT_TRUE(w.Enter(GAME_MODE::NORMAL));
        const GameEnd end = PlayToTheEnd(w);
        ASSERT_NE(w.clear(), nullptr);
        w.fixture.pump().Seconds(2.0, 0.1);
        if (!c.boardCaptured) PlaySceneHandler::SetScreenshotSource([] { return nullptr; });
        // The share layout's board as the capture saw it.
        std::shared_ptr<engine::Texture2D> boardShown;
        ClearPopupHandler::SetScreenshotSource([&w, &boardShown] {
            auto* board = w.clear()->shareBoardImage.Get();
            if (board != nullptr && board->sprite()) boardShown = board->sprite()->texture();
            return engine::ScreenCapture::CaptureScreenshotAsTexture();
        });
        ASSERT_TRUE(w.Tap("ShareButton"));
        w.fixture.pump().Seconds(1.0, 0.05);
        w.Settle();
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
        EXPECT_TRUE(w.Active("Content")) << "the popup is back";
        EXPECT_EQ(w.Open().back(), "ClearPopup");
        ASSERT_EQ(w.device->shares.size(), c.shared ? 1u : 0u);
        if (!c.shared) {
            EXPECT_EQ(w.Lines("building the share picture failed").size(), 1u);
            continue;
        }
        ASSERT_NE(boardShown, nullptr);
        // The board the play page cropped: smaller than the screen, and it is the page's board.
        EXPECT_LT(boardShown->width(), 270);
        EXPECT_GT(boardShown->width(), 20);
        const auto& image = w.device->shares[0].image;
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width(), 270);
        EXPECT_EQ(image->height(), 480);
        for (int y = 0; y < image->height(); y += 37)
            for (int x = 0; x < image->width(); x += 23) ASSERT_FLOAT_EQ(image->GetPixel(x, y).a, 1.0f);
        EXPECT_EQ(w.Text("ShareUI/ShareScore"), std::to_string(end.score));
    }
}

}  // namespace

}  // namespace result_test
