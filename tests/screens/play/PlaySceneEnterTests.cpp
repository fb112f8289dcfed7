// The play page entering, leaving, its labels and layouts, on the packaged template.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Text.h"
#include "flow/facades/AchievementHandler.h"
#include "navigation/core/ScreenLock.h"
#include "platform/core/PlatformContext.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/board/Board.h"
#include "tests/screens/play/PlayPageFixture.h"

namespace play_test {

namespace {

using Puzzle::GameData;
using Puzzle::View::Zentra;
using testing_support::TestPopup;

// The order of the calls is kept, so comparing the result with a list checks the sequence as well
// as the labels.
std::vector<std::string> Names(const std::vector<CountCall>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.label);
    return out;
}

TEST(PlaySceneEnterTest, AFirstEntryQueuesItsPopupsInOrderAndLaysOutTheMode) {
    struct Case {
        GAME_MODE mode;
        std::vector<std::string> popups;
        int boardSize;
        bool classicLayout;
    };
    // Bomb mode puts its own tutorial between the general one and the daily reward. Only the
    // classic mode starts at size 3 and uses the classic layout.
    const std::vector<Case> cases = {
        {GAME_MODE::NORMAL, {"TutorialPopup", "DailyRewardPopup"}, 3, true},
        {GAME_MODE::BLOCK3, {"TutorialPopup", "DailyRewardPopup"}, 4, false},
        {GAME_MODE::BOMB, {"TutorialPopup", "BombTutorialPopup", "DailyRewardPopup"}, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // A new page for each case, without MarkAllSeen, so no case inherits the flags that the
        // one before it stored.
        PlayPage play;
        // Each popup that can open is given an empty answer up front, so it closes without a
        // result and the queue moves on to the next one.
        for (const char* name : {"TutorialPopup", "BombTutorialPopup", "DailyRewardPopup"})
            TestPopup::SetDefault(name, std::any());
        ASSERT_TRUE(play.Enter(c.mode));
        EXPECT_EQ(play.Popups(), c.popups);
        EXPECT_EQ(engine::PlayerPrefs::GetInt("IsFirstTutorial", 0), 1);
        EXPECT_EQ(engine::PlayerPrefs::GetInt("first_bombrotation", 0), c.mode == GAME_MODE::BOMB ? 1 : 0);
        // The fallback "NONE" does not match the pattern, so a match proves that a start time was
        // stored. Only the format is checked, as the value depends on the clock.
        const std::string start = engine::PlayerPrefs::GetString("REWARD_START", "NONE");
        EXPECT_TRUE(std::regex_match(start, std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"))) << start;
        // The controller's size and the size of the board model are separate values and have to
        // agree after entering.
        EXPECT_EQ(play.zentra()->BOARD_SIZE.x, c.boardSize);
        EXPECT_EQ(play.zentra()->board->Model().BoardSize().x, c.boardSize);
        EXPECT_EQ(play.Shown("NormalModeUI"), c.classicLayout);
        EXPECT_EQ(play.Shown("Block3ModeUI"), !c.classicLayout);
        EXPECT_EQ(GameData::gameMode, c.mode);
        // Help marks unseen, covers over the items the fresh game cannot use.
        EXPECT_TRUE(play.Shown(c.classicLayout ? "WastebasketHelpN" : "WastebasketHelp3"));
        EXPECT_TRUE(play.Shown(c.classicLayout ? "UndoCoverN" : "UndoCover3"));
        EXPECT_TRUE(play.Shown(c.classicLayout ? "HammerCoverN" : "HammerCover3"));
        // Init comes from entering; the single ResetTime follows the close of the daily reward
        // popup.
        EXPECT_EQ(play.box->calls, std::vector<std::string>({"Init", "ResetTime"}));
        EXPECT_FALSE(Navlor::ScreenLock::IsLock());
    }
}

TEST(PlaySceneEnterTest, EnteringSubscribesTheNineHandlersAndTheFourBusKeysAndLeavingRemovesThem) {
    PlayPage play;
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    // The events are static and outlive the page. A count of exactly one shows that entering
    // subscribed once and that no earlier page left a handler behind; with two, each raise would
    // be handled twice.
    for (std::size_t count :
         {Zentra::OnUpdateScore.Count(), Zentra::OnUpdateWasteBasketCost.Count(),
          Zentra::OnUpdateCoin.Count(), Zentra::OnUpdateBestScore.Count(), Zentra::OnUpdateUndoButton.Count(),
          Zentra::OnUpdateHammerButton.Count(), Zentra::OnUpdateUndoCost.Count(),
          Zentra::OnUpdateHammerCost.Count(), Flow::AchievementHandler::OnAchiementCompleted.Count()})
        EXPECT_EQ(count, 1u);
    for (auto key : {Flow::MessageKey::UpdateCoin, Flow::MessageKey::RefreshBoardPosition,
                     Flow::MessageKey::CaptureScene, Flow::MessageKey::ResetHammer})
        EXPECT_EQ(Flow::MessageManager::ListenerCount(key), 1u);
    EXPECT_TRUE(play.Popups().empty());

    play.box->box->SetActive(true);
    ASSERT_TRUE(play.Leave());
    // The counts are unsigned, so their sum is zero only when each of them is zero.
    EXPECT_EQ(Zentra::OnUpdateScore.Count() + Zentra::OnUpdateCoin.Count() +
                  Zentra::OnUpdateHammerCost.Count() + Flow::AchievementHandler::OnAchiementCompleted.Count(),
              0u);
    EXPECT_EQ(Flow::MessageManager::ListenerCount(Flow::MessageKey::UpdateCoin), 0u);
    EXPECT_EQ(play.box->calls.back(), "StopTimer");
    // Nothing listens any more: raising changes nothing and reaches no freed page.
    const std::size_t counted = play.counts.size();
    Zentra::OnUpdateScore.Raise(99);
    Flow::MessageManager::Send(Flow::MessageKey::UpdateCoin, true);
    EXPECT_EQ(play.counts.size(), counted);
}

TEST(PlaySceneEnterTest, TheBombTutorialsCloseStoresItsFlag) {
    PlayPage play;
    play.MarkAllSeen();
    // MarkAllSeen has set this flag as well, so it is cleared again to leave the bomb tutorial as
    // the only popup due.
    engine::PlayerPrefs::SetInt("first_bombrotation", 0);
    TestPopup::SetDefault("BombTutorialPopup", std::any());
    ASSERT_TRUE(play.Enter(GAME_MODE::BOMB));
    EXPECT_EQ(play.Popups(), std::vector<std::string>{"BombTutorialPopup"});
    EXPECT_EQ(engine::PlayerPrefs::GetInt("first_bombrotation", 0), 1);
}

TEST(PlaySceneEnterTest, ClassicIsThreeByThreeEvenAfterTheSizePopupChoseFive) {
    PlayPage play;
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    // The answer travels in a std::any, which is read back by its exact type, hence the explicit
    // std::int32_t.
    TestPopup::SetDefault("BoardSizePopup", std::int32_t{5});
    play.page()->OnClickSize();
    play.Settle();
    EXPECT_EQ(play.zentra()->board->Model().BoardSize().x, 5);
    ASSERT_TRUE(play.Leave());
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    ASSERT_NE(play.zentra(), nullptr);
    // The size chosen in the popup lasts only for that visit: entering again starts from 3, not
    // from 5.
    EXPECT_EQ(play.zentra()->board->Model().BoardSize().x, 3);
    // Closed without a size: 3.
    TestPopup::SetDefault("BoardSizePopup", std::any());
    play.page()->OnClickSize();
    play.Settle();
    EXPECT_EQ(play.zentra()->BOARD_SIZE.x, 3);
}

TEST(PlaySceneEnterTest, ASavedBoardContinuesWithItsScoreAndTheBestScoreIsTheModes) {
    PlayPage play;
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::BLOCK3));
    auto placements = play.zentra()->LegalPlacements();
    ASSERT_FALSE(placements.empty());
    ASSERT_EQ(play.zentra()->PlaceOfferedBlock(placements[0].block, placements[0].cells), 999999999);
    play.Settle();
    ASSERT_TRUE(play.Leave());
    // Leaving is what stores the board. Without a saved board the next entry would have nothing to
    // continue, and the score set below would prove nothing.
    ASSERT_TRUE(GameData::block3Mode->savedBoard.has_value());
    // The record is edited while the page is closed, so reading 1234 afterwards shows that the
    // score comes from the record and not from a value kept by the old page.
    GameData::block3Mode->currentScore = 1234;
    // Three different best scores, so a label that read another mode's record would show a wrong
    // number.
    GameData::blockNormalMode->bestScore = 500;
    GameData::block3Mode->bestScore = 700;
    GameData::blockBombMode->bestScore = 900;
    ASSERT_TRUE(play.Enter(GAME_MODE::BLOCK3));
    EXPECT_EQ(play.zentra()->CurrentScore(), 1234);
    EXPECT_EQ(play.TextOf("TopBar/Score"), "1234");
    EXPECT_EQ(play.TextOf("TopBar/Best/BestScore"), "700");
    ASSERT_TRUE(play.Leave());
    ASSERT_TRUE(play.Enter(GAME_MODE::BOMB));
    EXPECT_EQ(play.TextOf("TopBar/Best/BestScore"), "900");
}

TEST(PlaySceneEnterTest, HelpMarksFollowTheSeenFlags) {
    PlayPage play;
    play.MarkAllSeen();
    // One flag is cleared while its neighbours stay set, which shows that each mark follows its
    // own flag.
    play.Record()->isSawUndoHelpPopup = false;
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    EXPECT_FALSE(play.Shown("WastebasketHelpN"));
    EXPECT_TRUE(play.Shown("UndoHelpN"));
    EXPECT_FALSE(play.Shown("HammerHelpN"));
}

TEST(PlaySceneEnterTest, AParameterThatIsNoModeFailsEnteringAndRunsNoLaterStep) {
    PlayPage play;
    // The parameter is a string that spells a mode, not a GAME_MODE. ShowPage itself still
    // succeeds; the failure shows only in the log and in the steps that did not run.
    ASSERT_TRUE(play.fixture.ShowPage(PlaySceneHandler::Name, std::any(std::string("NORMAL"))));
    play.Settle();
    const std::vector<std::optional<std::string>> critical = {"play", "PlaySceneHandler", "OnWillEnter",
                                                              "OnWillEnter Fail"};
    const auto calls = play.sandbox.sender->Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), critical), 1);
    // The page is in the fresh-install state here, so popups would have opened and the tutorial
    // flag would have been stored had entering gone on. That is what gives these empty results
    // their meaning.
    EXPECT_TRUE(play.Popups().empty());
    EXPECT_EQ(engine::PlayerPrefs::GetInt("IsFirstTutorial", 0), 0);
    EXPECT_TRUE(play.box->calls.empty());
    EXPECT_EQ(Zentra::OnUpdateScore.Count(), 0u);
}

TEST(PlaySceneEnterTest,
     TheFirstAttendanceCloseSkipsInterstitialsOutsideTheFirstRunAndRemindsOnlyWhenAllowed) {
    struct Case {
        bool firstRun, notifications;
    };
    for (const Case& c : {Case{true, true}, Case{false, true}, Case{false, false}}) {
        // The trace number holds both flags as digits: 11 is a first run with notifications, 1 a
        // later run with them, 0 a later run without.
        SCOPED_TRACE(c.firstRun * 10 + c.notifications);
        PlayPage play;
        play.MarkAllSeen();
        // Only the attendance start is set back to unseen, so the daily reward popup is the single
        // one to open.
        engine::PlayerPrefs::SetString("REWARD_START", "NONE");
        TivraPlatform::PlatformContext context;
        // The last-played value has to be in place before Initialize for the run to count as a
        // later one; the assertion below confirms it.
        if (!c.firstRun) engine::PlayerPrefs::SetString(TivraPlatform::PlatformContext::LastPlayedKey, "x");
        context.Initialize();
        ASSERT_EQ(context.isFirstRun(), c.firstRun);
        play.Record()->isReceiveNotification = c.notifications;
        TestPopup::SetDefault("DailyRewardPopup", std::any());
        ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
        EXPECT_EQ(play.Popups(), std::vector<std::string>{"DailyRewardPopup"});
        EXPECT_EQ(play.Lines("SkipInterstitialForSeconds : 30").size(), c.firstRun ? 0u : 1u);
        // The reminder depends on the notification setting alone: it is stored in the first run
        // and in a later one, and left out only when notifications are off.
        EXPECT_EQ(engine::PlayerPrefs::HasKey("KV_ALARM_DailyRewardAlarm"), c.notifications);
        // The coin refresh with its sound, blink and 1.3 s count, then the box timer restarts.
        ASSERT_FALSE(play.counts.empty());
        bool coinCount = false;
        // The list is searched instead of read at a fixed index, because other labels may count
        // during entering as well.
        for (const auto& call : play.counts)
            if (call.label == "Count" && call.seconds == PlaySceneHandler::CoinCountSeconds) coinCount = true;
        EXPECT_TRUE(coinCount);
        EXPECT_EQ(play.box->calls, std::vector<std::string>({"Init", "ResetTime"}));
        // The context is local to this case, so the global instance is reset before it goes out of
        // scope.
        TivraPlatform::PlatformContext::ResetForTests();
    }
}

TEST(PlaySceneEnterTest, ScoreAndCostLabelsCountInAThirdOfASecond) {
    PlayPage play;
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    // Entering may have recorded counts of its own, so the list is emptied to hold only what the
    // four raises cause.
    play.counts.clear();
    Zentra::OnUpdateScore.Raise(42);
    Zentra::OnUpdateUndoCost.Raise(30);
    Zentra::OnUpdateHammerCost.Raise(60);
    Zentra::OnUpdateWasteBasketCost.Raise(20);
    // Each cost has one label per layout, N and 3, and both are updated whichever layout is
    // showing. The score has a single label, so four raises make 1 + 3 * 2 = 7 counts.
    EXPECT_EQ(Names(play.counts),
              std::vector<std::string>({"Score", "UndoCostN", "UndoCost3", "HammerCostN", "HammerCost3",
                                        "WastebasketCostN", "WastebasketCost3"}));
    for (const auto& call : play.counts) EXPECT_EQ(call.seconds, 0.3f);
    // No frame runs between the raises and these reads, so the labels must hold their targets as
    // soon as Raise returns.
    EXPECT_EQ(play.TextOf("TopBar/Score"), "42");
    EXPECT_EQ(play.TextOf("UndoCost3"), "30");
    EXPECT_EQ(play.TextOf("WastebasketCostN"), "20");
}

TEST(PlaySceneEnterTest, TheCoinLabelOverItsThreeFlags) {
    PlayPage play;
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    engine::Text* label = play.page()->currentCoinLabel.Get();
    ASSERT_NE(label, nullptr);
    // The three low bits cover all eight combinations; 5, for example, is sound and animation
    // without the blink.
    for (int flags = 0; flags < 8; ++flags) {
        const bool sound = flags & 1, blink = flags & 2, animation = flags & 4;
        SCOPED_TRACE(flags);
        // The amount changes with each combination, so text left over from the previous one cannot
        // pass.
        play.SetCoins(100 + flags);
        play.counts.clear();
        play.page()->OnUpdateCoin(sound, blink, animation);
        EXPECT_EQ(label->text(), std::to_string(100 + flags));
        EXPECT_EQ(play.counts.size(), animation ? 1u : 0u);
        if (animation) {
            EXPECT_EQ(play.counts[0].seconds, 1.3f);
        }
        EXPECT_EQ(engine::Tweens::IsTweening(static_cast<const engine::Object*>(label)), blink);
        if (!blink) continue;
        // Three 0.5 s legs: out, back, out; then opaque again.
        play.fixture.pump().Seconds(0.5, 0.05);
        EXPECT_LT(label->color().a, 0.1f);
        play.fixture.pump().Seconds(0.5, 0.05);
        EXPECT_GT(label->color().a, 0.9f);
        // The third leg is looked at shortly before its end, at 1.45 s of 1.5 s, because the label
        // turns opaque again once the leg is done. The next 0.2 s pass that end.
        play.fixture.pump().Seconds(0.45, 0.05);
        EXPECT_LT(label->color().a, 0.3f);
        play.fixture.pump().Seconds(0.2, 0.05);
        EXPECT_EQ(label->color().a, 1.0f);
        EXPECT_FALSE(engine::Tweens::IsTweening(static_cast<const engine::Object*>(label)));
    }
}

TEST(PlaySceneEnterTest, EveryMissingReferenceIsReportedByName) {
    PlayPage play;
    engine::GameObject* bare = engine::GameObject::Create("BarePlayScene");
    // The component is added with none of its references set, and one frame is run so that it can
    // report them.
    bare->AddComponent<PlaySceneHandler>();
    play.fixture.pump().Frame();
    for (const char* field :
         {"zentra", "currentScoreLabel", "bestScoreLabel", "currentCoinLabel", "currentWastebasketCostLabel",
          "currentUndoCostLabel", "currentHammerCostLabel", "hammerBg", "wastebasketHelpIcon", "undoHelpIcon",
          "hammerHelpIcon", "undoCurtain", "hammerCurtain", "renderTextureCamera"})
        EXPECT_EQ(play.Lines(std::string("PlaySceneHandler.") + field).size(), 1u) << field;
    engine::DestroyImmediate(bare);
    // The packaged template has every reference.
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
    // The one line is still the bare page's from above; a missing reference in the packaged
    // template would have made it two.
    EXPECT_EQ(play.Lines("PlaySceneHandler.zentra").size(), 1u);
}

}  // namespace

}  // namespace play_test
