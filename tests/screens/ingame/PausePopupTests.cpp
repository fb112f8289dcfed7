// The pause flow on the play page: the pause button and the back key, the app's pause, the
// pause popup's switches and answers, the wait popup and what the page does after it.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "engine/ui/widgets/Toggle.h"
#include "navigation/core/PopupManager.h"
#include "navigation/pages/PageManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/GameData.h"
#include "puzzle/rules/PriceRules.h"
#include "screens/popups/ingame/InGameTypes.h"
#include "screens/popups/ingame/PausedUXPopupHandler.h"
#include "screens/popups/ingame/WaitPopupHandler.h"
#include "tests/screens/ingame/InGameFixture.h"

namespace {

using ingame_test::InGamePage;
using Puzzle::GAME_MODE;
using Screens::PAUSED_UXTEST_CLOSE_TYPE;
using Screens::PausedUXPopupHandler;
using Screens::WAIT_CLOSE_TYPE;
using Screens::WaitPopupHandler;
using TivraModule::KVSoundHelper;

// A popup shown with a close callback that keeps its answer.
struct Answer {
    // Kept apart from the value because a popup may also close with an empty answer.
    bool closed = false;
    std::any value;
};
// The answer is shared between the caller and the close callback, so it stays valid whichever of
// them lets go last. The popup is settled before returning, and callers can look at its handler or
// press its buttons at once.
std::shared_ptr<Answer> ShowWithAnswer(InGamePage& play, const std::string& name, std::any param = {}) {
    auto answer = std::make_shared<Answer>();
    Navlor::PopupManager::Show(name, std::move(param), [answer](const std::any& value) {
        answer->closed = true;
        answer->value = value;
    });
    play.Settle();
    return answer;
}

// Gives nullptr both when no popup is open and when the top one has another handler type, so
// callers check the result before using it.
template <typename T>
T* TopHandler() {
    auto* top = Navlor::PopupManager::CurrentPopup();
    return top != nullptr ? dynamic_cast<T*>(top) : nullptr;
}

// Returns nothing because the ASSERT macros can only be used in functions returning void.
void EnterGame(InGamePage& play) {
    play.MarkAllSeen();
    ASSERT_TRUE(play.Enter(GAME_MODE::NORMAL));
}

// --- the page ------------------------------------------------------------------------------

TEST(PauseFlowTest, TheBackKeyOnThePageRespectsTheRecoverPointsBeforeOpeningThePause) {
    struct Case {
        const char* what;
        bool contextHolds;
        bool isRecoverPoint;
        bool opens;
        bool isRecoverPointAfter;
    };
    // The platform's recover point is looked at before the page's own flag. In the second row both
    // are set and the flag survives, since the key press ended at the first check. In the third
    // row only the flag is set, and the press is spent on clearing it.
    const Case cases[] = {
        {"the platform holds a recover point", true, false, false, false},
        {"the platform holds one and the page's flag is set", true, true, false, true},
        {"the page's flag: cleared and ignored once", false, true, false, false},
        {"nothing held: the pause popup", false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh page for each row, so neither the flag nor an opened pause popup carries over.
        InGamePage play;
        EnterGame(play);
        if (c.contextHolds) play.context->SetRecoverPointValue(std::string("videoad"));
        play.page()->isRecoverPoint = c.isRecoverPoint;
        // Silences everything first, so that a "button_popup" heard afterwards can only come from
        // this key press.
        KVSoundHelper::StopAll();
        play.fixture.Back();
        // Read before any more time passes, as the click is short and the frames run below could
        // outlast it.
        const bool clicked = KVSoundHelper::IsPlaying("button_popup");
        play.Run(0.3, 0.1);
        play.Settle();
        EXPECT_EQ(play.Open(),
                  c.opens ? std::vector<std::string>{"PausedUXPopup"} : std::vector<std::string>{});
        // The click belongs to opening the pause popup; an ignored back key stays silent.
        EXPECT_EQ(clicked, c.opens);
        EXPECT_EQ(play.page()->isRecoverPoint, c.isRecoverPointAfter);
    }
}

TEST(PauseFlowTest, TheAppPauseMarksTheRecoverPointOnlyWhenPausingOnTheBarePageWithOneHeld) {
    struct Case {
        const char* what;
        bool paused, popupOpen, changingScene, held;
        bool marked;
    };
    // The first row meets all four conditions and each later row breaks exactly one of them, so a
    // failing row names the condition that is no longer respected.
    const Case cases[] = {
        {"all conditions", true, false, false, true, true},
        {"resuming", false, false, false, true, false},
        {"a popup open", true, true, false, true, false},
        {"changing scene", true, false, true, true, false},
        {"no recover point", true, false, false, false, false},
    };
    InGamePage play;
    EnterGame(play);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one page, so a mark left by the first row would make the later ones fail.
        play.page()->isRecoverPoint = false;
        play.page()->isChangingScene = c.changingScene;
        play.context->SetRecoverPointValue(c.held ? std::optional<std::string>("videoad") : std::nullopt);
        if (c.popupOpen) {
            ASSERT_TRUE(play.fixture.OpenPopup("CommonPopup"));
        }
        // Called on the page directly, which leaves the platform context's own handling of the
        // pause out of the test.
        play.page()->OnApplicationPause(c.paused);
        EXPECT_EQ(play.page()->isRecoverPoint, c.marked);
        // Drops the open popup so that the next row starts on the bare page again.
        if (c.popupOpen) Navlor::PopupManager::ResetForTests();
    }
    play.page()->isChangingScene = false;
}

// --- the pause popup -----------------------------------------------------------------------

TEST(PausedUXPopupTest, EnteringShowsTheSwitchesWithoutRunningTheToggleHandlers) {
    struct Case {
        bool sfx, bgm;
    };
    for (const Case& c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        // Traces the pair as two digits: 10 means effects on and music off, 1 the reverse.
        SCOPED_TRACE(c.sfx * 10 + c.bgm);
        InGamePage play;
        EnterGame(play);
        // The switches are set before the popup opens, because it reads them while entering.
        KVSoundHelper::SetEnableSFX(c.sfx);
        KVSoundHelper::SetEnableBGM(c.bgm);
        if (c.bgm) KVSoundHelper::PlayBGM("bgm", 0, true, false);
        // The toggle handlers click with "button", so that sound must be silent beforehand for the
        // check below to mean anything.
        KVSoundHelper::Stop("button");
        auto answer = ShowWithAnswer(play, PausedUXPopupHandler::Name);
        auto* popup = TopHandler<PausedUXPopupHandler>();
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(popup->sfxToggleButton && popup->bgmToggleButton);
        EXPECT_EQ(popup->sfxToggleButton->isOn(), c.sfx);
        EXPECT_EQ(popup->bgmToggleButton->isOn(), c.bgm);
        EXPECT_FALSE(KVSoundHelper::IsPlaying("button")) << "no handler ran";
        // Setting up the toggles must not write back to the switches either.
        EXPECT_EQ(KVSoundHelper::EnableSFX(), c.sfx);
        EXPECT_EQ(KVSoundHelper::EnableBGM(), c.bgm);
        EXPECT_FALSE(answer->closed);
    }
}

// The click is played before the new state is stored, so it obeys the old state: switching effects
// off is heard and switching them on is not. The toggles are driven through SetIsOn, which runs
// their handlers.
TEST(PausedUXPopupTest, TheEffectToggleClicksBeforeTheSwitchAndTheMusicToggleRestartsTheTrack) {
    InGamePage play;
    EnterGame(play);
    KVSoundHelper::SetEnableSFX(true);
    KVSoundHelper::SetEnableBGM(true);
    ShowWithAnswer(play, PausedUXPopupHandler::Name);
    auto* popup = TopHandler<PausedUXPopupHandler>();
    ASSERT_NE(popup, nullptr);

    // Effects off: the click still sounds, then the switch is saved off.
    KVSoundHelper::StopAll();
    popup->sfxToggleButton->SetIsOn(false);
    EXPECT_TRUE(KVSoundHelper::IsPlaying("button"));
    EXPECT_FALSE(KVSoundHelper::EnableSFX());
    // The default of -1 tells a key that was never written from a stored 0.
    EXPECT_EQ(engine::PlayerPrefs::GetInt(KVSoundHelper::EnableSFXKey, -1), 0);
    // Effects on: the click came while they were still off.
    KVSoundHelper::StopAll();
    popup->sfxToggleButton->SetIsOn(true);
    EXPECT_FALSE(KVSoundHelper::IsPlaying("button"));
    EXPECT_TRUE(KVSoundHelper::EnableSFX());
    EXPECT_EQ(engine::PlayerPrefs::GetInt(KVSoundHelper::EnableSFXKey, -1), 1);

    // Music off fades it out; on stops everything and starts "bgm" afresh.
    popup->bgmToggleButton->SetIsOn(false);
    EXPECT_FALSE(KVSoundHelper::EnableBGM());
    // The music fades rather than stopping at once, so a second is allowed before it has to be
    // silent.
    play.Run(1.0);
    EXPECT_FALSE(KVSoundHelper::IsPlaying("bgm"));
    // A sound unrelated to the music, there to show that turning the music on stops all sounds and
    // not just the old track.
    KVSoundHelper::Play("coin", true, 1.0f);
    ASSERT_TRUE(KVSoundHelper::IsPlaying("coin"));
    popup->bgmToggleButton->SetIsOn(true);
    EXPECT_TRUE(KVSoundHelper::EnableBGM());
    EXPECT_FALSE(KVSoundHelper::IsPlaying("coin")) << "every sound stopped first";
    // One frame is run before the restarted track is looked for.
    play.fixture.pump().Frame(0.05);
    EXPECT_TRUE(KVSoundHelper::IsPlaying("bgm"));
    EXPECT_EQ(engine::PlayerPrefs::GetInt(KVSoundHelper::EnableBGMKey, -1), 1);
}

TEST(PausedUXPopupTest, EachWayOutClosesWithItsAnswerAndSound) {
    struct Case {
        const char* control;  // nullptr: the back key
        PAUSED_UXTEST_CLOSE_TYPE answer;
        const char* sound;
    };
    // Close, resume and the back key all give the same answer, so the page cannot tell them apart
    // and need not. Reset alone has a sound of its own.
    const Case cases[] = {
        {"CloseButton", PAUSED_UXTEST_CLOSE_TYPE::CLOSE, "button"},
        {"ResumeButton", PAUSED_UXTEST_CLOSE_TYPE::CLOSE, "button"},
        {nullptr, PAUSED_UXTEST_CLOSE_TYPE::CLOSE, "button"},
        {"QuitButton", PAUSED_UXTEST_CLOSE_TYPE::QUIT, "button"},
        {"ResetButton", PAUSED_UXTEST_CLOSE_TYPE::RESET, "button_start"},
    };
    InGamePage play;
    EnterGame(play);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control != nullptr ? c.control : "back key");
        auto answer = ShowWithAnswer(play, PausedUXPopupHandler::Name);
        // An empty control name stands for the back key.
        const auto heard = play.PressAndListen(c.control != nullptr ? c.control : "");
        ASSERT_TRUE(answer->closed);
        // The pointer form of any_cast yields nullptr for an answer of another type instead of
        // throwing, so a wrong type ends as a plain test failure.
        const auto* type = std::any_cast<PAUSED_UXTEST_CLOSE_TYPE>(&answer->value);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(*type, c.answer);
        // The whole list is compared, so a second sound on the same press would fail too.
        EXPECT_EQ(heard, std::vector<std::string>{c.sound});
        EXPECT_TRUE(play.Open().empty());
    }
}

// The packaged template is edited as text: the two field names are changed so that the handler
// finds no value for its toggles. Opening must then log each missing reference by class and field
// name and still show the popup.
TEST(PausedUXPopupTest, MissingTogglesAreReportedByName) {
    InGamePage play;
    EnterGame(play);
    auto text = engine::Resources::Load<engine::TextAsset>("Templates/PausedUXPopup");
    ASSERT_TRUE(text);
    std::string json = text->text();
    // The handler without its two references.
    for (const char* field : {"\"sfxToggleButton\"", "\"bgmToggleButton\""}) {
        auto at = json.find(field);
        // Stops here if the template no longer has the field, since replacing at npos would throw.
        ASSERT_NE(at, std::string::npos);
        // The character after the opening quote tells the fields apart: 's' becomes "unusedA" and
        // 'b' becomes "unusedB". Different names keep the keys in the object distinct.
        json.replace(at, std::string(field).size(),
                     std::string("\"unused") + (field[1] == 's' ? "A\"" : "B\""));
    }
    // Registered under the popup's own name, so the next Show builds it from the edited text.
    engine::TemplateRegistry::RegisterTemplate(PausedUXPopupHandler::Name, json);
    ShowWithAnswer(play, PausedUXPopupHandler::Name);
    EXPECT_FALSE(play.Lines("PausedUXPopupHandler.sfxToggleButton").empty());
    EXPECT_FALSE(play.Lines("PausedUXPopupHandler.bgmToggleButton").empty());
    EXPECT_EQ(play.Open(), std::vector<std::string>{"PausedUXPopup"}) << "the popup still opens";
}

// --- the wait popup ------------------------------------------------------------------------

TEST(WaitPopupTest, TheParameterChoosesTheButtonAndTheDescription) {
    struct Case {
        PAUSED_UXTEST_CLOSE_TYPE type;
        bool quit, reset;
        const char* description;  // nullptr: the template's own
    };
    // QUIT and RESET each show only their own button with their own question. CLOSE shows neither
    // button and leaves the description as it was.
    const Case cases[] = {
        {PAUSED_UXTEST_CLOSE_TYPE::QUIT, true, false,
         "You'll lose the current score and\nscore bonus.\nAre you sure you want to quit?"},
        {PAUSED_UXTEST_CLOSE_TYPE::RESET, false, true,
         "You'll lose the current score and\nscore bonus.\nAre you sure you want to Reset?"},
        {PAUSED_UXTEST_CLOSE_TYPE::CLOSE, false, false, nullptr},
    };
    InGamePage play;
    EnterGame(play);
    // The popup takes its numbers from the current mode's block data, so they are set there before
    // it opens.
    Puzzle::GameData::blockNormalMode->currentScore = 1000;
    Puzzle::GameData::blockNormalMode->bestScore = 2345;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        auto answer = ShowWithAnswer(play, WaitPopupHandler::Name, std::any(c.type));
        auto* popup = TopHandler<WaitPopupHandler>();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->pausedCloseType, c.type);
        EXPECT_EQ(popup->quitButton->activeSelf(), c.quit);
        EXPECT_EQ(popup->resetButton->activeSelf(), c.reset);
        EXPECT_EQ(popup->description->text(), c.description != nullptr ? c.description : "");
        EXPECT_EQ(popup->scoreText->text(), "1,000");  // grouped like every number
        EXPECT_EQ(popup->scoreBonusText->text(), "183");
        EXPECT_EQ(popup->bestScoreText->text(), "2,345");
        // Closed by name with an empty answer, since the CLOSE row has neither a quit nor a reset
        // button to press. The next row then opens a new popup with its own parameter.
        Navlor::PopupManager::CloseByName(WaitPopupHandler::Name, std::any(), true);
        play.Settle();
    }
}

TEST(WaitPopupTest, TheBonusIsTheControllersEndOfGameReward) {
    struct Case {
        std::int32_t score, bonus;
    };
    // The scores come in pairs one point apart with the same bonus: 100 and 101 both give 33. The
    // bonus is a whole number, and a single point past these scores does not raise it.
    const Case cases[] = {{60, 21},  {61, 21},  {100, 33}, {101, 33},   {150, 45},
                          {151, 45}, {350, 85}, {351, 85}, {1000, 183}, {1001, 183}};
    InGamePage play;
    EnterGame(play);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        // The score is held both in the block data and in the controller. Both are set to the same
        // value, so the popup's bonus and the controller's reward are worked out for the same
        // game.
        Puzzle::GameData::blockNormalMode->currentScore = c.score;
        play.zentra()->currentScore = c.score;
        EXPECT_EQ(play.zentra()->GetClearRewardCoin(), c.bonus);
        ShowWithAnswer(play, WaitPopupHandler::Name, std::any(PAUSED_UXTEST_CLOSE_TYPE::QUIT));
        auto* popup = TopHandler<WaitPopupHandler>();
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->scoreBonusText->text(), std::to_string(c.bonus));
        Navlor::PopupManager::CloseByName(WaitPopupHandler::Name, std::any(), true);
        play.Settle();
    }
    // Another mode reads its own block data.
    Puzzle::GameData::SetGameMode(GAME_MODE::BOMB);
    Puzzle::GameData::blockBombMode->currentScore = 7;
    Puzzle::GameData::blockBombMode->bestScore = 9;
    // These are static and follow the game mode, so no popup has to be open. The values differ
    // from those left in the normal mode's data, which shows the right block was read.
    EXPECT_EQ(WaitPopupHandler::GetCurrentScore(), 7);
    EXPECT_EQ(WaitPopupHandler::GetBestScore(), 9);
    // The mode is shared state, so it is put back before the test ends.
    Puzzle::GameData::SetGameMode(GAME_MODE::NORMAL);
}

TEST(WaitPopupTest, EachButtonAndTheBackKeyAnswerWithAClick) {
    struct Case {
        PAUSED_UXTEST_CLOSE_TYPE opened;
        const char* control;  // nullptr: the back key
        WAIT_CLOSE_TYPE answer;
    };
    // The type a popup is opened with decides which confirm button is visible, so the quit button
    // is pressed in a QUIT popup and the reset button in a RESET one. Cancel, close and the back
    // key all mean going back to the game.
    const Case cases[] = {
        {PAUSED_UXTEST_CLOSE_TYPE::QUIT, "QuitButton", WAIT_CLOSE_TYPE::QUIT},
        {PAUSED_UXTEST_CLOSE_TYPE::RESET, "ResetButton", WAIT_CLOSE_TYPE::RESET},
        {PAUSED_UXTEST_CLOSE_TYPE::QUIT, "CancelButton", WAIT_CLOSE_TYPE::CLOSE},
        {PAUSED_UXTEST_CLOSE_TYPE::RESET, "CloseButton", WAIT_CLOSE_TYPE::CLOSE},
        {PAUSED_UXTEST_CLOSE_TYPE::QUIT, nullptr, WAIT_CLOSE_TYPE::CLOSE},
    };
    InGamePage play;
    EnterGame(play);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control != nullptr ? c.control : "back key");
        auto answer = ShowWithAnswer(play, WaitPopupHandler::Name, std::any(c.opened));
        const auto heard = play.PressAndListen(c.control != nullptr ? c.control : "");
        ASSERT_TRUE(answer->closed);
        const auto* type = std::any_cast<WAIT_CLOSE_TYPE>(&answer->value);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(*type, c.answer);
        // Here reset clicks like every other button, unlike in the pause popup, where it plays
        // "button_start".
        EXPECT_EQ(heard, std::vector<std::string>{"button"});
    }
}

// --- after the wait popup ------------------------------------------------------------------

TEST(PauseFlowTest, AConfirmedQuitOrResetLogsTheGameAsQuitAndStartsAfresh) {
    struct Case {
        WAIT_CLOSE_TYPE type;
        bool logged;
        bool newGameEvent;
        const char* page;
    };
    // Quit and reset both log the abandoned game and clear its score, but only reset raises the
    // new-game event and stays on the page. Close changes nothing.
    const Case cases[] = {
        {WAIT_CLOSE_TYPE::QUIT, true, false, "MainScene"},
        {WAIT_CLOSE_TYPE::RESET, true, true, "PlayScene"},
        {WAIT_CLOSE_TYPE::CLOSE, false, false, "PlayScene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        InGamePage play;
        EnterGame(play);
        auto* zentra = play.zentra();
        // A score and move count above zero make it visible whether the game was cleared.
        zentra->currentScore = 40;
        zentra->SetCurrentMoveCount(6);
        // Puts 40 on the label, so that the "0" expected after a reset proves the label was
        // refreshed along with the score.
        play.page()->OnUpdateScore(40);
        // A tracked reference, so the test can confirm the page is still alive before reading from
        // it.
        engine::Ref<Screens::PlaySceneHandler> page(play.page());
        int newGames = 0;
        auto token = Puzzle::View::Zentra::OnNewGame.Add([&] { ++newGames; });
        // Entering the game has already made analytics calls; without them the first entry is the
        // first call made by the answer.
        play.analytics->calls.clear();
        play.page()->ActWaitPopupClosed(c.type);
        // The event is static and the listener refers to a local counter, so it must be removed
        // before the counter goes out of scope.
        Puzzle::View::Zentra::OnNewGame.Remove(token);
        // Read before the page change: leaving destroys the play page.
        ASSERT_TRUE(page);
        // Quit only marks the scene change at this point; the page itself changes while settling
        // below.
        EXPECT_EQ(page->isChangingScene, c.type == WAIT_CLOSE_TYPE::QUIT);
        EXPECT_EQ(zentra->CurrentScore(), c.logged ? 0 : 40);
        if (c.type == WAIT_CLOSE_TYPE::RESET) {
            EXPECT_EQ(play.TextOf("TopBar/Score"), "0");
        }
        if (c.logged) {
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test.
            EXPECT_EQ(play.analytics->calls.front().rfind("EndStageEvent", 0), 0u)
                << "the stage log ends first";
        }
        EXPECT_EQ(newGames, c.newGameEvent ? 1 : 0);
        play.Settle();

        const auto events = play.LevelQualityEvents();
        ASSERT_EQ(events.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            const float q = std::stof(events[0][2]);
            // A quit is always logged between -100 and -1, so the sign alone separates it from a
            // finished game, whose value is 0 or more.
            EXPECT_LE(q, -1.0f);
            EXPECT_GE(q, -100.0f);
        }
        // Checked after settling, when a quit has had time to reach the main menu.
        EXPECT_EQ(play.fixture.CurrentPage(), c.page);
    }
}

}  // namespace
