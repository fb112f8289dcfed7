// The three tutorial popups from their packaged templates over the play page: what entering
// hands the controllers, the rotate message and the completion event, the clear popup's
// parameter, and every way out with its sound.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/core/Template.h"
#include "navigation/core/PopupManager.h"
#include "presentation/messages/MessageManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "puzzle/data/GameData.h"
#include "screens/kit/ScreenKit.h"
#include "tests/screens/tutorial/TutorialPopupSupport.h"

namespace tutorial_test {
namespace {

using Puzzle::GAME_MODE;
using Screens::BombTutorialPopupHandler;
using Screens::TutorialClearPopupHandler;
using Screens::TutorialPopupHandler;
using T = Puzzle::Tile::TYPE;

// Each test starts on a fresh play page already entered in the classic mode, with the packaged
// templates registered. It opens a popup through PopupManager, fetches its handler with
// OpenHandler, drives it by mouse, back key or direct calls, and settles before checking what is
// left open.
class TutorialPopupTest : public ::testing::Test {
  protected:
    // Entering the play page can open tutorials by itself, so everything is marked as seen first;
    // otherwise the popups a test opens would not be alone. The last check is an EXPECT because a
    // fatal gtest assertion returns from its function, which a constructor does not allow.
    TutorialPopupTest() {
        play.MarkAllSeen();
        UsePackagedTutorialPopups();
        EXPECT_TRUE(play.Enter(GAME_MODE::NORMAL));
    }

    // The result says that the page settled, not that the popup entered: it is also true where
    // entering fails on missing references. That is why tests check the handler from OpenHandler
    // for null before using it.
    bool Open(const std::string& name, std::any param = {}) {
        Navlor::PopupManager::Show(name, std::move(param));
        return play.Settle();
    }

    std::vector<T> Cells(Flow::BaseTutorialManager& tutorial) {
        std::vector<T> out;
        const auto& model = tutorial.board->Model();
        for (int c = 0; c < model.CellCount(); ++c) out.push_back(model.Type(c));
        return out;
    }

    // Tells whether the clip is playing at this moment, so it must be asked soon after the input,
    // before settling runs more frames.
    static bool Heard(const char* clip) { return TivraModule::KVSoundHelper::IsPlaying(clip); }

    play_test::PlayPage play{180, 320};
};

TEST_F(TutorialPopupTest, MissingTemplateReferencesAreLoggedByTheirNames) {
    struct Case {
        const char* popup;
        const char* handler;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {"TutorialPopup", "TutorialPopupHandler", {"TutorialPopupHandler.tutorialManager"}},
        {"TutorialClearPopup",
         "TutorialClearPopupHandler",
         {"TutorialClearPopupHandler.coloredPaper", "TutorialClearPopupHandler.crown",
          "TutorialClearPopupHandler.reward"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.popup);
        // The template holds only a Canvas and the handler, so the handler's references stay
        // unset. It replaces the packaged template of that name until the next test's constructor
        // registers that one again.
        engine::TemplateRegistry::RegisterTemplate(c.popup, std::string(R"({"name": ")") + c.popup +
                                                                R"(", "transform": {"type": "RectTransform"},
                "components": [{"type": "Canvas"}, {"type": ")" +
                                                                c.handler + R"("}]})");
        play.fixture.console().Clear();
        // The clear popup needs a bool parameter, so true keeps a wrong parameter from being the
        // reason that entering fails.
        ASSERT_TRUE(Open(c.popup, true));
        for (const std::string& message : c.messages) EXPECT_FALSE(play.Lines(message).empty()) << message;
        // Entering fails under the guard; the back key still closes it.
        play.fixture.input().PressBack();
        ASSERT_TRUE(play.Settle());
        EXPECT_TRUE(play.fixture.OpenPopups().empty());
    }
}

TEST_F(TutorialPopupTest, EnteringTheClassicTutorialTakesTheFirstTimeFlagFromTheClassicCount) {
    struct Case {
        std::int32_t classicCount;
        std::int32_t bombCount;
        GAME_MODE current;
        bool isFirst;
    };
    // The current mode's count does not matter: the flag is the classic mode's.
    const Case cases[] = {{0, 0, GAME_MODE::NORMAL, true},
                          {1, 0, GAME_MODE::NORMAL, false},
                          {0, 4, GAME_MODE::BOMB, true},
                          {2, 0, GAME_MODE::BOMB, false}};
    // In the third row the classic count is 0 and the bomb count 4 with the bomb mode current: the
    // flag must still be true. The fourth row is the reverse trap, where a bomb count of 0 must
    // not make it true.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.classicCount << "/" << c.bombCount);
        Puzzle::GameData::BlockNormalMode()->tutorialCount = c.classicCount;
        Puzzle::GameData::BlockBombMode()->tutorialCount = c.bombCount;
        Puzzle::GameData::SetGameMode(c.current);
        ASSERT_TRUE(Open(TutorialPopupHandler::Name));
        auto* h = OpenHandler<TutorialPopupHandler>();
        ASSERT_NE(h, nullptr);
        Flow::TutorialManager& tutorial = *h->tutorialManager;
        EXPECT_EQ(tutorial.isFirst, c.isFirst);
        EXPECT_EQ(tutorial.phase, 1);
        EXPECT_EQ(tutorial.BOARD_SIZE, (Point{3, 1}));
        // Cell 1 is the only free cell, which is why the first drag of the classic tutorial aims
        // at it.
        EXPECT_EQ(Cells(tutorial), (std::vector<T>{T::NO1, T::EMPTY, T::NO1}));
        EXPECT_EQ(tutorial.TutoLimitPosition(), h->limitPosition->position());
        // Opening the classic tutorial switches the current mode, so the rows that start in the
        // bomb mode must end in the normal one too.
        EXPECT_EQ(Puzzle::GameData::GameMode(), GAME_MODE::NORMAL);
        // The count is exact: a listener left behind by an earlier round would make it 2 here.
        EXPECT_EQ(Flow::MessageManager::ListenerCount(Flow::MessageKey::OnClickRotate), 1u);
        h->OnEscape();
        ASSERT_TRUE(play.Settle());
    }
}

TEST_F(TutorialPopupTest, RotateMessagesReachTheControllerOnlyWhileTheClassicTutorialIsOpen) {
    ASSERT_TRUE(Open(TutorialPopupHandler::Name));
    auto* h = OpenHandler<TutorialPopupHandler>();
    ASSERT_NE(h, nullptr);
    Flow::TutorialManager& tutorial = *h->tutorialManager;
    // The rotate hints belong to phase 2, which is reached only by filling cell 1 with the first
    // tray block.
    DragTrayBlockTo(play, tutorial, CellPoint(tutorial, 1));
    ASSERT_EQ(tutorial.phase, 2);
    ASSERT_EQ(tutorial.desc->text(), Flow::TutorialManager::kPhase2Text);

    // Each tap turns the pair by 60 degrees; only A60 and A240 lie along the free cells.
    using ROTATION = Puzzle::Block::ROTATION;
    // Six taps of 60 degrees make a full turn of 360, so every orientation comes up once, whatever
    // the pair starts with. The move hint must therefore show on exactly two of the taps, three
    // apart.
    for (int tap = 1; tap <= 6; ++tap) {
        SCOPED_TRACE(tap);
        TapTrayBlock(play, tutorial);
        const ROTATION r = tutorial.TrayBlock()->Rotation();
        const bool along = r == ROTATION::A60 || r == ROTATION::A240;
        EXPECT_EQ(tutorial.desc->text(),
                  along ? Flow::TutorialManager::kPhase1Text : Flow::TutorialManager::kPhase2Text);
        EXPECT_EQ(tutorial.tapText->gameObject()->activeSelf(), !along);
    }

    // The back key: "button", closed, nothing written; the bus forgets the listener.
    const std::int64_t coins = play.Coins();
    play.fixture.input().PressBack();
    EXPECT_TRUE(Heard("button"));
    ASSERT_TRUE(play.Settle());
    EXPECT_TRUE(play.fixture.OpenPopups().empty());
    EXPECT_EQ(Puzzle::GameData::BlockNormalMode()->tutorialCount, 0);
    EXPECT_EQ(play.Coins(), coins);
    EXPECT_EQ(Flow::MessageManager::ListenerCount(Flow::MessageKey::OnClickRotate), 0u);
    // Sent once more with the popup gone and no listener registered, so the message has to pass
    // without reaching the closed tutorial.
    Flow::MessageManager::Send(Flow::MessageKey::OnClickRotate);
}

TEST_F(TutorialPopupTest, TheBombTutorialShowsItsWayOutWhereTheMergeHappened) {
    struct Case {
        bool solve;
        bool byBackKey;
        const char* sound;  // heard on closing, or null
    };
    // There is no row for an unsolved tutorial left by the close button, because closeTap stays
    // inactive until the merge.
    const Case cases[] = {{true, false, nullptr}, {true, true, "button"}, {false, true, "button"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.solve ? "solved, " : "unsolved, ") << (c.byBackKey ? "back key" : "close button"));
        TivraModule::KVSoundHelper::ResetForTests();
        ASSERT_TRUE(Open(BombTutorialPopupHandler::Name));
        auto* h = OpenHandler<BombTutorialPopupHandler>();
        ASSERT_NE(h, nullptr);
        Flow::BombTutorialManager& tutorial = *h->tutorialManager;
        EXPECT_EQ(tutorial.BOARD_SIZE, (Point{4, 4}));
        EXPECT_EQ(tutorial.TutoLimitPosition(), h->limitPosition->position());
        EXPECT_FALSE(h->closeTap->activeSelf());
        EXPECT_TRUE(h->IsListening());
        EXPECT_EQ(tutorial.OnCompleteTutorial.Count(), 1u);
        // The bombs sit at indices 30 and 31 although BOARD_SIZE is 4 by 4, so the number of cells
        // on this board is not the product of its sides.
        EXPECT_TRUE(tutorial.board->Model().IsHaveBomb(30) && tutorial.board->Model().IsHaveBomb(31));
        if (c.solve) {
            DragTrayBlockTo(play, tutorial, CellPoint(tutorial, Flow::BombTutorialManager::kTargetCell));
            ASSERT_TRUE(h->closeTap->activeSelf());
            // CellPosition is compared with transform positions, whereas CellPoint gives the
            // screen point that the mouse needs.
            const engine::Vector3 cell = tutorial.CellPosition(Flow::BombTutorialManager::kTargetCell);
            EXPECT_EQ(h->closeMask->position(), cell);
            EXPECT_EQ(h->x3->position(), cell);
            EXPECT_FALSE(tutorial.board->Model().IsHaveBomb(30) || tutorial.board->Model().IsHaveBomb(31));
        }
        // Reset again after the opening and the drag, so that a clip they started cannot be taken
        // for the closing sound.
        TivraModule::KVSoundHelper::ResetForTests();
        if (c.byBackKey) {
            play.fixture.input().PressBack();
        } else {
            engine::Vector2 point;
            ASSERT_TRUE(testing_support::InputDriver::ScreenPointOf(h->closeTap.Get(), point));
            play.fixture.input().TapAt(point);
        }
        // Checks both directions: with a null sound, "button" must not be playing. Only whether
        // the field is null matters, as its text is not compared.
        EXPECT_EQ(Heard("button"), c.sound != nullptr);
        ASSERT_TRUE(play.Settle());
        EXPECT_TRUE(play.fixture.OpenPopups().empty());
    }
}

TEST_F(TutorialPopupTest, LeavingTheBombTutorialDropsItsCompletionListener) {
    ASSERT_TRUE(Open(BombTutorialPopupHandler::Name));
    auto* h = OpenHandler<BombTutorialPopupHandler>();
    ASSERT_NE(h, nullptr);
    // Called directly, so the popup object and its controller are still there and the event can be
    // raised by hand below. With the listener still attached, raising it would turn closeTap on,
    // as a merge does.
    h->OnWillLeave();
    EXPECT_FALSE(h->IsListening());
    EXPECT_EQ(h->tutorialManager->OnCompleteTutorial.Count(), 0u);
    h->tutorialManager->OnCompleteTutorial.Raise({0, 0, 0});
    EXPECT_FALSE(h->closeTap->activeSelf());
}

TEST_F(TutorialPopupTest, TheClearPopupShowsTheRewardOnlyTheFirstTime) {
    struct Case {
        std::any param;
        bool reward;
        bool entered;  // false: a parameter that is not a bool
    };
    // The last row passes an int32 of 1, which a std::any does not convert to bool: the popup logs
    // one line, yet it still opens and can be closed.
    const Case cases[] = {{true, true, true}, {false, false, true}, {std::int32_t{1}, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param.type().name());
        TivraModule::KVSoundHelper::ResetForTests();
        play.fixture.console().Clear();
        // Shown without Open, because settling could let the crown finish its fall. Two short
        // frames are enough to enter while it is still at its starting height.
        Navlor::PopupManager::Show(TutorialClearPopupHandler::Name, c.param);
        play.fixture.pump().Frames(2, 1.0 / 60.0);
        auto* h = OpenHandler<TutorialClearPopupHandler>();
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(play.Lines("the parameter is not a bool").size(), c.entered ? 0u : 1u);
        if (c.entered) {
            EXPECT_EQ(h->reward->activeSelf(), c.reward);
            EXPECT_TRUE(Heard("giftbox_reward"));
            EXPECT_TRUE(h->coloredPaper->activeSelf());
            // The crown starts 300 above its place and lands there.
            const engine::Vector2 rest = h->crown->anchoredPosition();
            EXPECT_GT(rest.y, 0.0f);
            play.fixture.pump().Seconds(1.0, 1.0 / 30.0);
            // `rest` holds the raised starting position, not the final one, so the landing height
            // is that value less kCrownRise: a crown read at y + 300 must end at y.
            EXPECT_NEAR(h->crown->anchoredPosition().y, rest.y - TutorialClearPopupHandler::kCrownRise, 0.01);
            h->OnWillLeave();
            EXPECT_FALSE(h->coloredPaper->activeSelf());
        }
        h->OnEscape();
        ASSERT_TRUE(play.Settle());
        EXPECT_TRUE(play.fixture.OpenPopups().empty());
    }
}

TEST_F(TutorialPopupTest, ClosingTheClearPopupClosesTheClassicTutorialAfterIt) {
    struct Case {
        bool play;  // the Play button, else the back key
        const char* sound;
    };
    for (const Case& c : {Case{true, "button_start"}, Case{false, "button"}}) {
        SCOPED_TRACE(c.sound);
        // The callback below captures this by reference, so the popups must have closed before the
        // round ends; the settling after the input sees to that.
        std::vector<std::string> openWhenTutorialClosed;
        // Open takes no close callback, so the tutorial is shown directly here, with one that
        // records which popups are open when it closes.
        Navlor::PopupManager::Show(TutorialPopupHandler::Name, std::any(), [&](const std::any&) {
            openWhenTutorialClosed = play.fixture.OpenPopups();
        });
        ASSERT_TRUE(play.Settle());
        ASSERT_TRUE(Open(TutorialClearPopupHandler::Name, true));
        // The list runs from bottom to top, so the clear popup lies over the tutorial and is the
        // one that gets the back key.
        ASSERT_EQ(play.fixture.OpenPopups(),
                  (std::vector<std::string>{TutorialPopupHandler::Name, TutorialClearPopupHandler::Name}));
        TivraModule::KVSoundHelper::ResetForTests();
        if (c.play) {
            engine::Vector2 point;
            ASSERT_TRUE(testing_support::InputDriver::ScreenPointOf(
                Screens::Kit::ScreenKit::FindDescendant(play.fixture.Scope(), "PlayButton"), point));
            play.fixture.input().TapAt(point);
        } else {
            play.fixture.input().PressBack();
        }
        EXPECT_TRUE(Heard(c.sound));
        ASSERT_TRUE(play.Settle());
        EXPECT_TRUE(play.fixture.OpenPopups().empty());
        EXPECT_TRUE(openWhenTutorialClosed.empty()) << "the clear popup had finished closing";
    }
}

}  // namespace
}  // namespace tutorial_test
