// Short classic games through the controller, headless, with the real daily missions and
// achievements behind their facades: a merge's and the end's reports, and the end of a
// game queueing the daily mission popup before the result popup until every reward of the
// day is claimed.
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/prefs/PlayerPrefs.h"
#include "flow/facades/AchievementHandler.h"
#include "flow/facades/DailyMissionHandler.h"
#include "flow/facades/Director.h"
#include "flow/progression/AchievementService.h"
#include "flow/progression/ProgressionModule.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/PopupManager.h"
#include "tests/puzzle/game/GameTable.h"

namespace game_test {
namespace {

using Flow::AchievementHandler;
using Flow::DAILY_MISSION;
using Flow::DailyMissionHandler;
using T = TYPE;
using Indexes = std::vector<std::int32_t>;
using Names = std::vector<std::string>;

class ProgressionGameTest : public GameTable {
  protected:
    ProgressionGameTest() {
        Flow::ProgressionModule::InstallNow();  // over the table's recorders
        AchievementHandler::SetReportObserver([this](std::int32_t index, bool withCallback) {
            reported.push_back(withCallback ? -index : index);
        });
        AchievementHandler::OnAchiementCompleted.Add([this] { ++raised; });
    }

    // A classic game at `score` whose next drop fills the board without a merge.
    void EndByFullBoard(std::int32_t score) {
        int empty = Cell(2, 2);
        Continue({FillExcept({empty}, {T::NO4, T::NO5}), {{T::NO1}}, {}, score});
        ASSERT_EQ(zentra->PlaceOfferedBlock(0, {empty}), Zentra::Success);
        Settle();
    }
    static std::string Today() { return TivraModule::DateTime::Now().ToString("yyyy-MM-dd"); }

    // Indexes reported in order; those reported with the event are negative.
    Indexes reported;
    int raised = 0;
};

TEST_F(ProgressionGameTest, AMergeAndTheEndReachTheRealHandlers) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();

    // A 2 dropped beside two 2s makes the tenth 3 of classic mode.
    auto c = Cells({{2, 2}, {3, 2}, {1, 2}});
    Continue({{{c[1], T::NO2}, {c[2], T::NO2}}, {{T::NO2}}});
    (*Saved().makeCount)[1] = 9;
    reported.clear();
    raised = 0;
    ASSERT_EQ(zentra->PlaceOfferedBlock(0, {c[0]}), Zentra::Success);
    Settle();
    EXPECT_EQ((*Saved().makeCount)[1], 10);
    EXPECT_EQ(reported, (Indexes{11})) << "ten 3s made";
    EXPECT_EQ(raised, 1);

    // A game ending at 5 points: the under-score report, the seven-day day stored.
    reported.clear();
    raised = 0;
    ScriptedPopup::Script("DailyMissionPopup", std::any());
    ScriptedPopup::Script("ClearPopup", std::string("STAY"));
    EndByFullBoard(5);
    EXPECT_EQ(reported, (Indexes{-Flow::AchievementService::UnderScoreNormalIndex}));
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(engine::PlayerPrefs::GetString("achievement_7_day"),
              TivraModule::DateTime::Now().ToString("yyyy/MM/dd"));
    EXPECT_TRUE(achievements->calls.empty()) << "the recorder was replaced";
}

TEST_F(ProgressionGameTest, TheEndQueuesTheDailyMissionsUntilEveryRewardIsClaimed) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    ASSERT_EQ(DailyMissionHandler::GetTodayDifficulty(), "Easy");
    Flow::Director::isRatePopupSaw = true;  // no rate popup in the chains below

    // The first game: the daily missions, and the result only once they close.
    ScriptedPopup::Script("ClearPopup", std::string("STAY"));
    EndByFullBoard(150);
    EXPECT_EQ(ScriptedPopup::OpenedNames(), (Names{"DailyMissionPopup"})) << "stays open, no result yet";
    const auto* counts = std::any_cast<Zentra::DailyMissionRecord>(&ScriptedPopup::Openings().at(0).param);
    ASSERT_NE(counts, nullptr);
    EXPECT_EQ((*counts)[static_cast<int>(DAILY_MISSION::SCOREOVER77)], 1);
    EXPECT_EQ((*counts)[static_cast<int>(DAILY_MISSION::PLAYGAME3TIME)], 1);
    EXPECT_EQ((*counts)[13], 45) << "the coins paid";

    // What the popup does with them: today's three kinds get their counts.
    for (DAILY_MISSION kind : DailyMissionHandler::GetTodayMission())
        DailyMissionHandler::AddEventCount(kind, (*counts)[static_cast<std::size_t>(kind)]);
    EXPECT_EQ(DailyMissionHandler::GetSplitMissionInfo(DAILY_MISSION::SCOREOVER77),
              (std::vector<std::string>{Today(), "1", "0"}));
    Navlor::PopupManager::CloseByName("DailyMissionPopup", std::any(), true);
    Settle();
    EXPECT_EQ(ScriptedPopup::OpenedNames(), (Names{"DailyMissionPopup", "ClearPopup"}));
    const auto* result = std::any_cast<Zentra::EndGameRecord>(&ScriptedPopup::Openings().at(1).param);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ((*result)[0], 150) << "the score first";

    // One reward still open: the next game shows the missions again.
    DailyMissionHandler::AddEventCount(DAILY_MISSION::ZENTRA1TIME, 1);
    DailyMissionHandler::AddEventCount(DAILY_MISSION::MAKE1COMBO3TIME, 3);
    ASSERT_TRUE(DailyMissionHandler::CheckTodayMissionComplete());
    EXPECT_EQ(DailyMissionHandler::GainEventReward(DAILY_MISSION::ZENTRA1TIME),
              TivraModule::TivraConstants::Success);
    EXPECT_EQ(DailyMissionHandler::GainEventReward(DAILY_MISSION::SCOREOVER77),
              TivraModule::TivraConstants::Success);
    ScriptedPopup::Reset();
    ScriptedPopup::Script("DailyMissionPopup", std::any());
    ScriptedPopup::Script("ClearPopup", std::string("STAY"));
    zentra->NewGame(false);
    Settle();
    EndByFullBoard(150);
    EXPECT_EQ(ScriptedPopup::OpenedNames(), (Names{"DailyMissionPopup", "ClearPopup"}));

    // All three claimed: straight to the result.
    EXPECT_EQ(DailyMissionHandler::GainEventReward(DAILY_MISSION::MAKE1COMBO3TIME),
              TivraModule::TivraConstants::Success);
    ScriptedPopup::Reset();
    ScriptedPopup::Script("ClearPopup", std::string("STAY"));
    zentra->NewGame(false);
    Settle();
    EndByFullBoard(150);
    EXPECT_EQ(ScriptedPopup::OpenedNames(), (Names{"ClearPopup"}));
}

}  // namespace
}  // namespace game_test
