// The daily mission popup at the end of a real classic game on the puzzle's play table,
// with the real daily missions: the game's counts reach the popup, a claim pays and its
// coins fly, the close queues the result with the game's coins, and once every reward of
// the day is claimed the next game goes straight to the result.
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/Template.h"
#include "engine/core/TextAsset.h"
#include "engine/ui/widgets/WidgetsModule.h"
#include "flow/facades/DailyMissionHandler.h"
#include "flow/facades/Director.h"
#include "flow/progression/ProgressionModule.h"
#include "navigation/core/PopupManager.h"
#include "presentation/localization/LocalizationComponents.h"
#include "presentation/localization/LocalizationHelper.h"
#include "presentation/pool/Pool.h"
#include "presentation/pool/Recycler.h"
#include "screens/kit/ScreenKit.h"
#include "screens/missions/DailyMissionPopupHandler.h"
#include "screens/missions/MissionsModule.h"
#include "tests/puzzle/game/GameTable.h"

namespace game_test {
namespace {

using Flow::DAILY_MISSION;
using Flow::DailyMissionHandler;
using Screens::DailyMissionPopupHandler;
using T = TYPE;
using Names = std::vector<std::string>;

class DailyMissionGameTest : public GameTable {
  protected:
    DailyMissionGameTest() {
        Flow::ProgressionModule::InstallNow();  // over the table's recorders
        engine::WidgetsModule::Install();
        TivraModule::RegisterLocalizationComponents();
        TivraModule::LocalizationHelper::Initialize(Screens::Kit::ScreenKit::LocalizationSetting());
        Screens::Kit::ScreenKit::Register();
        Screens::Missions::MissionsModule::Install();
        TivraModule::Recycler::EnsureRegistered();
        // The real popup in place of the table's stand-in of that name.
        auto text = engine::Resources::Load<engine::TextAsset>("Templates/DailyMissionPopup");
        EXPECT_TRUE(text != nullptr);
        if (text) engine::TemplateRegistry::RegisterTemplate("DailyMissionPopup", text->text());
        engine::TemplateRegistry::RegisterTemplate("PopCoin", R"({
            "name": "PopCoin", "transform": {"type": "RectTransform", "sizeDelta": [56, 56]},
            "components": [{"type": "Image", "properties": {"sprite": "Kit/Coin"}}, {"type": "Recycler"}]})");
        Flow::Director::isRatePopupSaw = true;  // no rate popup in these chains
    }
    ~DailyMissionGameTest() override { TivraModule::LocalizationHelper::ResetForTests(); }

    // A classic game at `score` whose next drop fills the board without a merge.
    void EndByFullBoard(std::int32_t score) {
        int empty = Cell(2, 2);
        Continue({FillExcept({empty}, {T::NO4, T::NO5}), {{T::NO1}}, {}, score});
        ASSERT_EQ(zentra->PlaceOfferedBlock(0, {empty}), Zentra::Success);
        Settle();
    }
    static DailyMissionPopupHandler* Popup() {
        auto found = engine::FindObjectsOfType<DailyMissionPopupHandler>();
        return found.empty() ? nullptr : found.front();
    }
};

TEST_F(DailyMissionGameTest, AGameOver77OpensThePopupAndTheClaimIsPaidBeforeTheResult) {
    Build(GAME_MODE::NORMAL);
    zentra->NewGame(false);
    Settle();
    ASSERT_EQ(DailyMissionHandler::GetTodayDifficulty(), "Easy");
    const std::int64_t before = Coins();
    ScriptedPopup::Script("ClearPopup", std::string("RETRY"));
    EndByFullBoard(150);
    DailyMissionPopupHandler* popup = Popup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->referrer, "PlayScene");
    const std::int64_t gameCoins = Coins() - before;
    EXPECT_GT(gameCoins, 0);
    EXPECT_EQ(popup->clearRewardCoin, gameCoins);
    EXPECT_TRUE(ScriptedPopup::OpenedNames().empty()) << "the result waits for the missions";

    // The bars animate to the game's progress; "Score over 77 points" (row 3) is claimable.
    Frames(9, kBigFrame);
    EXPECT_NEAR(popup->mission3->ProgressValue(), 100.0f, 0.01f);
    EXPECT_FLOAT_EQ(popup->buttonClaim->transform()->localScale().x, 1.0f);
    EXPECT_EQ(popup->mission3->Status->text(), "1/1");

    popup->OnClickMissionClaim(3);
    EXPECT_EQ(Coins(), before + gameCoins + 77);
    EXPECT_EQ(DailyMissionHandler::GetSplitMissionInfo(DAILY_MISSION::SCOREOVER77)[2], "1");
    EXPECT_FALSE(TivraModule::Pool::GetUsingItems("PopCoin").empty()) << "the coins fly";
    Frames(9, kBigFrame);
    EXPECT_TRUE(TivraModule::Pool::GetUsingItems("PopCoin").empty());
    EXPECT_EQ(popup->buttonNextText->text(), "Close");

    popup->OnClickClose();
    Settle();
    EXPECT_EQ(ScriptedPopup::OpenedNames(), (Names{"ClearPopup"}));
    const auto* result = std::any_cast<Zentra::EndGameRecord>(&ScriptedPopup::Openings().at(0).param);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ((*result)[0], 150);
    EXPECT_EQ((*result)[2], gameCoins) << "the game's coins";
    EXPECT_EQ(Coins(), before + gameCoins + 77) << "the game's coins and the claimed reward";

    // Every reward of today claimed: the next game's end goes straight to the result.
    DailyMissionHandler::AddEventCount(DAILY_MISSION::ZENTRA1TIME, 1);
    DailyMissionHandler::AddEventCount(DAILY_MISSION::MAKE1COMBO3TIME, 3);
    DailyMissionHandler::GainEventReward(DAILY_MISSION::ZENTRA1TIME);
    DailyMissionHandler::GainEventReward(DAILY_MISSION::MAKE1COMBO3TIME);
    ASSERT_TRUE(DailyMissionHandler::CheckTodayMissionRewardComplete());
    ScriptedPopup::Reset();
    ScriptedPopup::Script("ClearPopup", std::string("STAY"));
    zentra->NewGame(false);
    Settle();
    EndByFullBoard(150);
    EXPECT_EQ(ScriptedPopup::OpenedNames(), (Names{"ClearPopup"}));
    EXPECT_EQ(Popup(), nullptr);
}

}  // namespace
}  // namespace game_test
