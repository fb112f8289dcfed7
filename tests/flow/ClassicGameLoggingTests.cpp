// A short classic game through the controller, headless, with the real loggers and the
// real message bus behind the flow facades: the level-clear log's start, its snapshot on
// an application pause and its end, the economy event and the level counter of the end,
// and a block's rotation reaching a listener on the bus.
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "analytics/ActionEventManager.h"
#include "analytics/ClearInfoLogger.h"
#include "analytics/CofferoLogger.h"
#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/logging/LoggingModule.h"
#include "platform/profile/Profile.h"
#include "presentation/messages/MessageManager.h"
#include "puzzle/block/Block.h"
#include "puzzle/board/BlockManager.h"
#include "tests/puzzle/game/GameTable.h"
#include "tests/support/InputDriver.h"

namespace game_test {
namespace {

using T = TYPE;
using Strings = std::vector<std::string>;

class ClassicGameLoggingTest : public GameTable {
  protected:
    ClassicGameLoggingTest() : GameTable(true), input(screen->pump()) {
        Analytics::ActionEventManager::SetActionEvent(std::make_shared<Analytics::ClearLevelEvent>());
        Flow::LoggingModule::InstallNow();  // over the table's recorders
        // An install from before the free continue: a full board ends the game at once.
        TivraPlatform::Profile::SetInstallVersion("1.0.0");
    }
    // Lines of the clear-info journal from `from` on.
    static Strings JournalFrom(std::size_t from) {
        Strings all = Analytics::ClearInfoLogger::Journal();
        return from >= all.size() ? Strings{} : Strings(all.begin() + static_cast<long>(from), all.end());
    }

    testing_support::InputDriver input;
};

TEST_F(ClassicGameLoggingTest, AClassicGameReachesTheRealLoggersAndTheBus) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    const std::string level = zentra->authorInfo();
    EXPECT_EQ(JournalFrom(0),
              (Strings{"#1 ClearInfoLogger()", "#1 SetDynamicDifficulty(1)",
                       "#1 SetAssetBundleVersion(MASTER)", "#1 StartProcessWith(-1, true, 999, [])"}));
    EXPECT_EQ(engine::PlayerPrefs::GetString("COFFERO_STAGE_NAME_KEY"), level);

    // The tutorial popup listens for a finished rotation.
    engine::GameObject* tutorial = engine::GameObject::Create("TutorialPopup");
    Strings heard;
    Flow::MessageManager::Subscribe(Flow::MessageKey::OnClickRotate, tutorial, [&](const std::any& param) {
        heard.push_back(param.has_value() ? "rotate with a parameter" : "rotate");
    });
    int c = Cell(2, 2);
    Continue({{{c, T::NO3}}, {{T::NO1, T::NO2}}});
    const std::size_t afterContinue = Analytics::ClearInfoLogger::Journal().size();
    EXPECT_EQ(JournalFrom(4).at(0), "#2 ClearInfoLogger()")
        << "a continued game starts a new log, the first dropped";
    Puzzle::View::Block* block = blocks->CurrentBlock();
    ASSERT_NE(block, nullptr);
    ASSERT_TRUE(block->CanRotate());
    const engine::Vector3 at = block->transform()->position();
    input.Down({at.x, at.y});
    screen->Frame();
    input.Up({at.x, at.y});
    screen->Frame();
    screen->Seconds(0.5);
    EXPECT_EQ(heard, (Strings{"rotate"}));
    EXPECT_EQ(block->GetRotation(), 1);

    // A pause of the app snapshots the game; the logger keeps running.
    zentra->SetCurrentMoveCount(50);
    const std::int32_t moves = zentra->CurrentMoveCount();
    engine::Application::SetPaused(true);
    engine::Application::SetPaused(false);
    const Strings pause = JournalFrom(afterContinue);
    ASSERT_GE(pause.size(), 2u);
    EXPECT_EQ(pause[pause.size() - 2], "#2 SetNarrowness(0.05)");
    EXPECT_EQ(pause.back(), "#2 PauseProcessWith(0, " + std::to_string(999 - moves) +
                                ", [remainMoves=" + std::to_string(999 - moves) + "], " +
                                std::to_string(zentra->CurrentScore()) + ")");

    // The end: one record, the coins' economy event and the level counter.
    const std::size_t beforeEnd = Analytics::ClearInfoLogger::Journal().size();
    int empty = Cell(2, 2);
    Continue({FillExcept({empty}, {T::NO4, T::NO5}), {{T::NO1}}, {}, 150});
    ASSERT_EQ(zentra->PlaceOfferedBlock(0, {empty}), Zentra::Success);
    Settle();
    const Strings end = JournalFrom(beforeEnd);
    EXPECT_EQ(
        end, (Strings{"#3 ClearInfoLogger()", "#3 SetDynamicDifficulty(1)",
                      "#3 SetAssetBundleVersion(MASTER)", "#3 StartProcessWith(-1, true, 999, [])",
                      "#3 SetNarrowness(0.00)", "#3 FinishProcessWith(WIN, 1, 998, [remainMoves=998], 150)"}))
        << "one move of 999 played";

    ASSERT_EQ(analytics->typedEvents.size(), 2u);
    EXPECT_EQ(analytics->typedEvents[0].name, "Economy");
    EXPECT_EQ(analytics->typedEvents[0].values.at(0), Analytics::AnalyticsValue(std::string("CLEAR_REWARD")));
    EXPECT_EQ(analytics->typedEvents[1].name, "AEO_LEVEL") << "the finished game's counter";
    EXPECT_EQ(analytics->typedEvents[1].values, (std::vector<Analytics::AnalyticsValue>{std::int64_t{1}}));
    EXPECT_EQ(Analytics::ActionEventManager::GetActionEvent("AEO_LEVEL")->Value(), 1);

    Flow::MessageManager::UnsubscribeAll(tutorial);
    engine::DestroyImmediate(tutorial);
}

}  // namespace
}  // namespace game_test
