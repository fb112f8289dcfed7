// "DailyMissionPopup" on the screen fixture with the real daily missions: the row states,
// the counts a game adds and the promotion, the bars' animation and the bottom buttons,
// the main-menu form and "GO", single claims and claim-all with the coin flight and its
// fallback, the balance, the remaining time, the "DailyMission" event, the seven help
// button, the ways out and the guarded parameter.
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/prefs/PlayerPrefs.h"
#include "flow/progression/ProgressionModule.h"
#include "navigation/core/PopupManager.h"
#include "presentation/effects/ButtonScaleUp.h"
#include "presentation/pool/Pool.h"
#include "presentation/sound/KVSoundHelper.h"
#include "store/Wallet.h"
#include "tests/screens/ScreenCatalogue.h"
#include "tests/screens/missions/MissionPopupTestSupport.h"
#include "tests/support/ScreenFixture.h"

namespace {

using Flow::DAILY_MISSION;
using K = DAILY_MISSION;
using mission_test::AfterGame;
using mission_test::Counts;
using mission_test::FromMainMenu;
using mission_test::MissionWorld;
using Screens::CLOSE_TYPE;
using Screens::DailyMissionPopupHandler;
using Screens::DailyMissionSlot;
using testing_support::ScreenFixture;

constexpr double kFrame = 1.0 / 60.0;
const char* const kRow1Button = "Frame/Panel/Body/Mission1/ClaimButton";

bool Near(engine::Color a, engine::Color b) {
    return std::fabs(a.r - b.r) < 0.01f && std::fabs(a.g - b.g) < 0.01f && std::fabs(a.b - b.b) < 0.01f;
}

float ScaleOf(engine::Component* c) {
    return c != nullptr ? c->transform()->localScale().x : -1.0f;
}

bool Shown(engine::Component* c) {
    return c != nullptr && c->gameObject()->activeInHierarchy();
}

bool Shown(engine::GameObject* go) {
    return go != nullptr && go->activeInHierarchy();
}

// How far along the way from `from` to `to` the object is (0 at the start, 1 at the end),
// and how far off that line.
struct Along {
    float t, off;
};
Along AlongTheWay(engine::GameObject* go, engine::Vector3 from, engine::Vector3 to) {
    const engine::Vector3 p = go->transform()->position();
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float len2 = std::max(dx * dx + dy * dy, 1e-6f);
    const float t = ((p.x - from.x) * dx + (p.y - from.y) * dy) / len2;
    const float off = std::fabs((p.x - from.x) * dy - (p.y - from.y) * dx) / std::sqrt(len2);
    return {t, off};
}

std::int64_t Coins() {
    return Store::Wallet::GetItemCount("coin");
}

class DailyMissionPopupTest : public ::testing::Test {
  protected:
    // A small screen: these tests read state, not pixels.
    ScreenFixture f{360, 640};
    MissionWorld world{f};

    DailyMissionPopupHandler* popup() { return world.Popup(); }
    // Runs the popup's animations out.
    void Finish() { f.pump().Seconds(2.5, 0.1); }
    std::vector<std::vector<std::string>> Events(const std::string& name) const {
        std::vector<std::vector<std::string>> out;
        for (const auto& e : world.analytics->events)
            if (e.name == name) out.push_back(e.values);
        return out;
    }
    std::size_t FlyingCoins() const { return TivraModule::Pool::GetUsingItems("PopCoin").size(); }
};

// Each row state by the row's mission and where the popup was opened from.
TEST_F(DailyMissionPopupTest, RowStatesFollowTheMissionAndTheReferrer) {
    struct Case {
        const char* name;
        bool fromMenu;
        std::int32_t progress;  // of ZENTRA1TIME (target 1), row 1 of an Easy day
        bool claimed;
        bool buttonShown, enabled;
        engine::Color background;
        const char* text;
        bool checkAndCurtain;
    };
    const engine::Color teal = DailyMissionPopupHandler::Teal(), gold = DailyMissionPopupHandler::Gold(),
                        dark = DailyMissionPopupHandler::Dark();
    const std::vector<Case> cases = {
        {"complete, unclaimed, after a game", false, 1, false, true, true, gold, "Claim", false},
        {"complete, unclaimed, from the menu", true, 1, false, true, true, gold, "Claim", false},
        {"claimed, after a game", false, 1, true, false, true, gold, "Claim", true},
        {"claimed, from the menu", true, 1, true, false, true, gold, "Claim", true},
        {"not complete, from the menu", true, 0, false, true, true, teal, "GO", false},
        {"not complete, after a game", false, 0, false, true, false, dark, "Claim", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.SetRecord(K::ZENTRA1TIME, c.progress, c.claimed);
        ASSERT_TRUE(world.Open(c.fromMenu ? FromMainMenu() : AfterGame({})));
        Finish();
        DailyMissionSlot* row = world.Row(1);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(Shown(row->ButtonClaim.Get()), c.buttonShown);
        if (c.buttonShown) {
            EXPECT_EQ(row->ButtonClaim->IsInteractable(), c.enabled);
            EXPECT_TRUE(Near(row->ButtonBackground->color(), c.background));
            EXPECT_EQ(row->ButtonText->text(), c.text);
        }
        if (c.buttonShown) {
            auto* press = row->ButtonClaim->GetComponent<Screens::ButtonScaleUp>();
            ASSERT_NE(press, nullptr);
            EXPECT_EQ(press->IsAnimationBlocked(), !c.enabled) << "press feedback only where a press counts";
        }
        EXPECT_EQ(Shown(row->CheckButton.Get()), c.checkAndCurtain);
        EXPECT_EQ(Shown(row->Curtain.Get()), c.checkAndCurtain);
        EXPECT_EQ(row->Status->text(), std::to_string(c.progress) + "/1");
        EXPECT_EQ(row->Title->text(), "Zentra Once");
        EXPECT_EQ(row->Reward->text(), "77");
        if (!c.enabled) {
            // A press on the dark button is no press: no sound, no answer, no payment.
            TivraModule::KVSoundHelper::ResetForTests();
            const std::int64_t before = Coins();
            f.UseMouse(true);
            f.Tap(kRow1Button);
            EXPECT_FALSE(TivraModule::KVSoundHelper::IsPlaying("button"));
            EXPECT_EQ(world.answers, 0);
            EXPECT_EQ(Coins(), before);
            EXPECT_FLOAT_EQ(row->ButtonClaim->transform()->localScale().x, 1.0f);
        }
        Navlor::PopupManager::CloseByName(DailyMissionPopupHandler::Name, std::any(), true);
        ASSERT_TRUE(f.Settle());
        world.answers = 0;
    }
}

// After a game today's three kinds get their counts (the others none), and a completed set
// promotes the day's difficulty whether or not anything is claimed.
TEST_F(DailyMissionPopupTest, AGameAddsTodaysCountsAndACompletedSetPromotes) {
    struct Case {
        const char* name;
        bool easyDone;
        Counts counts;
        std::vector<std::pair<K, std::string>> records;  // progress after the game
        const char* promoted;                            // the flag set, or null
    };
    const std::vector<Case> cases = {
        {"Easy, all three",
         false,
         AfterGame({{K::ZENTRA1TIME, 2}, {K::MAKE1COMBO3TIME, 3}, {K::SCOREOVER77, 1}, {K::ZENTRATIME, 9}}),
         {{K::ZENTRA1TIME, "|1|0"}, {K::MAKE1COMBO3TIME, "|3|0"}, {K::SCOREOVER77, "|1|0"}},
         "DailyEventEasy"},
        {"Easy, two of three",
         false,
         AfterGame({{K::ZENTRA1TIME, 1}, {K::MAKE1COMBO3TIME, 2}, {K::SCOREOVER77, 1}}),
         {{K::ZENTRA1TIME, "|1|0"}, {K::MAKE1COMBO3TIME, "|2|0"}, {K::SCOREOVER77, "|1|0"}},
         nullptr},
        {"Normal, all three",
         true,
         AfterGame({{K::ZENTRATHREETIME, 3}, {K::MAKE2COMBO1TIME, 1}, {K::SCOREOVER333, 1}}),
         {{K::ZENTRATHREETIME, "|3|0"}, {K::MAKE2COMBO1TIME, "|1|0"}, {K::SCOREOVER333, "|1|0"}},
         "DailyEventNormal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::PlayerPrefs::DeleteAll();
        world.SetFlags(c.easyDone, false);
        ASSERT_TRUE(world.Open(c.counts));
        const std::string today = world.Record(c.records.front().first).substr(0, 10);
        for (const auto& [kind, tail] : c.records) EXPECT_EQ(world.Record(kind), today + tail);
        EXPECT_EQ(world.Record(K::ZENTRATIME), "absent") << "not today's kind";
        const std::string promoted = c.promoted != nullptr ? c.promoted : "";
        EXPECT_EQ(engine::PlayerPrefs::GetInt("DailyEventEasy", 0),
                  c.easyDone || promoted == "DailyEventEasy" ? 1 : 0);
        EXPECT_EQ(engine::PlayerPrefs::GetInt("DailyEventNormal", 0), promoted == "DailyEventNormal" ? 1 : 0);
        Navlor::PopupManager::CloseByName(DailyMissionPopupHandler::Name, std::any(), true);
        ASSERT_TRUE(f.Settle());
    }
}

// The bars start at the old percent, tween linearly from 0.8 s for 0.5 s; a bar reaching
// 100 turns gold and its row is rewritten when its tween ends; the bottom button pops in
// from 1.3 s over 0.3 s: claim-all when a row is claimable, otherwise "Next".
TEST_F(DailyMissionPopupTest, BarsAnimateFromTheOldProgressAndTheBottomButtonPopsIn) {
    struct Case {
        const char* name;
        Counts counts;
        bool claimAll;
    };
    const std::vector<Case> cases = {
        {"row 1 completes", AfterGame({{K::ZENTRA1TIME, 1}, {K::MAKE1COMBO3TIME, 1}}), true},
        {"nothing completes", AfterGame({{K::MAKE1COMBO3TIME, 1}}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::PlayerPrefs::DeleteAll();
        world.SetRecord(K::ZENTRA1TIME, 0, false);
        world.SetRecord(K::MAKE1COMBO3TIME, 1, false);  // 33 % before, 67 % after
        // The bars' timeline counts from the entry, the slide running beside it.
        ASSERT_TRUE(world.StartOpening(c.counts));
        DailyMissionPopupHandler* p = popup();
        DailyMissionSlot* row1 = world.Row(1);
        DailyMissionSlot* row2 = world.Row(2);
        const float row1After = c.claimAll ? 100.0f : 0.0f;
        EXPECT_NEAR(row2->ProgressValue(), 100.0f / 3, 0.1f);
        EXPECT_EQ(row2->Status->text(), "1/3") << "the old progress until the tween ends";
        EXPECT_EQ(row1->ButtonClaim->IsInteractable(), false);

        f.pump().Seconds(0.75, kFrame);
        EXPECT_NEAR(row2->ProgressValue(), 100.0f / 3, 0.1f) << "still waiting";
        f.pump().Seconds(0.30, kFrame);  // about half-way through the tweens
        EXPECT_NEAR(row2->ProgressValue(), 50.0f, 4.0f);
        EXPECT_NEAR(row1->ProgressValue(), row1After / 2, 4.0f);
        EXPECT_TRUE(Near(*row1->ProgressColor(), DailyMissionPopupHandler::Teal()));
        EXPECT_EQ(ScaleOf(p->buttonClaim.Get()), 0.0f);
        EXPECT_EQ(ScaleOf(p->buttonNext.Get()), 0.0f);

        f.pump().Seconds(0.31, kFrame);  // 1.36 s: the tweens have ended
        EXPECT_NEAR(row2->ProgressValue(), 200.0f / 3, 0.1f);
        EXPECT_EQ(row2->Status->text(), "2/3");
        EXPECT_NEAR(row1->ProgressValue(), row1After, 0.1f);
        EXPECT_TRUE(Near(*row1->ProgressColor(),
                         c.claimAll ? DailyMissionPopupHandler::Gold() : DailyMissionPopupHandler::Teal()));
        EXPECT_EQ(row1->ButtonClaim->IsInteractable(), c.claimAll);
        EXPECT_EQ(row1->Status->text(), c.claimAll ? "1/1" : "0/1");

        f.pump().Seconds(0.15, kFrame);
        engine::Button* popping = c.claimAll ? p->buttonClaim.Get() : p->buttonNext.Get();
        engine::Button* other = c.claimAll ? p->buttonNext.Get() : p->buttonClaim.Get();
        EXPECT_GT(ScaleOf(popping), 0.0f);
        EXPECT_LT(ScaleOf(popping), 1.0f);
        f.pump().Seconds(0.3, kFrame);
        EXPECT_FLOAT_EQ(ScaleOf(popping), 1.0f);
        EXPECT_EQ(ScaleOf(other), 0.0f);
        if (!c.claimAll) {
            EXPECT_EQ(p->buttonNextText->text(), "Next");
        }
        Navlor::PopupManager::CloseByName(DailyMissionPopupHandler::Name, std::any(), true);
        ASSERT_TRUE(f.Settle());
    }
}

// From the main menu nothing is added, the bottom button is set at once, nothing is
// logged, and "GO" closes with CHALLENGE.
TEST_F(DailyMissionPopupTest, FromTheMainMenuTheButtonIsSetAtOnceAndGoChallenges) {
    world.SetRecord(K::ZENTRA1TIME, 1, false);
    ASSERT_TRUE(world.StartOpening(FromMainMenu()));
    DailyMissionPopupHandler* p = popup();
    EXPECT_EQ(ScaleOf(p->buttonClaim.Get()), 1.0f) << "row 1 is claimable";
    EXPECT_EQ(ScaleOf(p->buttonNext.Get()), 0.0f);
    EXPECT_TRUE(Events("DailyMission").empty());
    EXPECT_EQ(world.Record(K::MAKE1COMBO3TIME).substr(10), "|0|0") << "no counts added";
    ASSERT_TRUE(world.WaitOpen());
    Navlor::PopupManager::CloseByName(DailyMissionPopupHandler::Name, std::any(), true);
    ASSERT_TRUE(f.Settle());

    world.SetRecord(K::ZENTRA1TIME, 1, true);
    world.answers = 0;
    ASSERT_TRUE(world.StartOpening(FromMainMenu()));
    p = popup();
    EXPECT_EQ(ScaleOf(p->buttonClaim.Get()), 0.0f);
    EXPECT_EQ(ScaleOf(p->buttonNext.Get()), 1.0f);
    EXPECT_EQ(p->buttonNextText->text(), "Close");
    // The press feedback of the bottom buttons rests at full size, whatever scale they entered at.
    for (engine::Button* b : {p->buttonNext.Get(), p->buttonClaim.Get()}) {
        auto* press = b->GetComponent<Screens::ButtonScaleUp>();
        ASSERT_NE(press, nullptr);
        EXPECT_FLOAT_EQ(press->onUpScale().x, 1.0f);
    }
    ASSERT_TRUE(world.WaitOpen());
    f.UseMouse(true);
    ASSERT_TRUE(f.Tap("Frame/Panel/Body/Mission2/ClaimButton"));
    ASSERT_EQ(world.answers, 1);
    ASSERT_NE(std::any_cast<CLOSE_TYPE>(&world.answer), nullptr);
    EXPECT_EQ(std::any_cast<CLOSE_TYPE>(world.answer), CLOSE_TYPE::CHALLENGE);
    EXPECT_EQ(Coins(), 0);
}

// One claim pays the row once, marks it claimed and flies six coins 0.15 s apart for 1 s
// each from the row's button text to the coin icon; the balance counts when coin 0
// arrives and the bottom buttons return when coin 5 does.
TEST_F(DailyMissionPopupTest, ClaimingARowPaysOnceAndFliesSixCoins) {
    MissionWorld::RegisterPopCoin();
    world.SetRecord(K::ZENTRA1TIME, 1, false);
    Store::Wallet::Gain("coin", 1040, "test");  // the game's 40 already in the wallet
    ASSERT_TRUE(world.Open(AfterGame({}, 40)));
    Finish();
    DailyMissionPopupHandler* p = popup();
    DailyMissionSlot* row = world.Row(1);
    const engine::Vector3 from = row->ButtonText->transform()->position();
    const engine::Vector3 to = p->coinIcon->transform()->position();
    EXPECT_EQ(p->currentCoinLabel->text(), "1,000");

    f.UseMouse(true);
    ASSERT_TRUE(f.input().Tap(kRow1Button));
    EXPECT_EQ(Coins(), 1040 + 77);
    EXPECT_EQ(world.Record(K::ZENTRA1TIME).substr(10), "|1|1");
    EXPECT_FALSE(Shown(row->ButtonClaim.Get()));
    EXPECT_TRUE(Shown(row->CheckButton.Get()));
    EXPECT_TRUE(Shown(row->Curtain.Get()));
    EXPECT_FALSE(Shown(p->buttonClaim.Get()));
    EXPECT_FALSE(Shown(p->buttonNext.Get()));
    ASSERT_EQ(FlyingCoins(), 1u);
    auto* first = TivraModule::Pool::GetUsingItems("PopCoin").front();
    EXPECT_EQ(first->transform()->parent(), p->effectParent->transform());
    const Along start = AlongTheWay(first, from, to);
    EXPECT_LT(start.t, 0.05f) << "just left the row's button";
    EXPECT_LT(start.off, 1.0f);

    f.pump().Seconds(0.16, kFrame);
    EXPECT_EQ(FlyingCoins(), 2u);
    f.pump().Seconds(0.70, kFrame);  // 0.86 s
    EXPECT_EQ(FlyingCoins(), 6u);
    EXPECT_EQ(p->currentCoinLabel->text(), "1,000") << "nothing arrived yet";
    f.pump().Seconds(0.20, kFrame);  // 1.06 s: coin 0 has arrived
    EXPECT_EQ(FlyingCoins(), 5u);
    f.pump().Seconds(0.4, kFrame);
    EXPECT_NE(p->currentCoinLabel->text(), "1,000") << "counting";
    f.pump().Seconds(0.24, kFrame);  // 1.7 s
    EXPECT_FALSE(Shown(p->buttonNext.Get())) << "until coin 5 arrives";
    f.pump().Seconds(0.3, kFrame);  // 2.0 s: coin 5 has arrived
    EXPECT_EQ(FlyingCoins(), 0u);
    EXPECT_EQ(p->currentCoinLabel->text(), "1,077");
    EXPECT_TRUE(Shown(p->buttonNext.Get()));
    EXPECT_EQ(ScaleOf(p->buttonNext.Get()), 1.0f);
    EXPECT_EQ(p->buttonNextText->text(), "Close");

    // The same row again, and rows that are not rows, pay nothing.
    TivraModule::KVSoundHelper::ResetForTests();
    f.console().Clear();
    for (int rowNumber : {1, 0, 4}) p->OnClickMissionClaim(rowNumber);
    EXPECT_EQ(Coins(), 1040 + 77);
    EXPECT_EQ(FlyingCoins(), 0u);
    int logged = 0;
    for (const auto& line : f.console().Lines())
        if (line.message.find("DailyMissionPopupHandler.OnClickMissionClaim: mission is null") !=
            std::string::npos)
            ++logged;
    EXPECT_EQ(logged, 2);
    EXPECT_TRUE(Shown(p->buttonNext.Get()));
}

// The coins head for the coin icon and arrive there.
TEST_F(DailyMissionPopupTest, CoinsLandOnTheCoinIcon) {
    MissionWorld::RegisterPopCoin();
    world.SetRecord(K::SCOREOVER77, 1, false);
    ASSERT_TRUE(world.Open(FromMainMenu()));
    DailyMissionPopupHandler* p = popup();
    p->OnClickMissionClaim(3);
    ASSERT_EQ(FlyingCoins(), 1u);
    engine::GameObject* coin = TivraModule::Pool::GetUsingItems("PopCoin").front();
    f.pump().Seconds(0.98, kFrame);
    const engine::Vector3 to = p->coinIcon->transform()->position();
    EXPECT_NEAR(coin->transform()->position().x, to.x, 4.0f);
    EXPECT_NEAR(coin->transform()->position().y, to.y, 4.0f);
}

// Claim-all pays every claimable row, marks them claimed, flies one set of six coins from
// its own place and leaves "Close"; a second claim-all pays and flies nothing.
TEST_F(DailyMissionPopupTest, ClaimAllPaysEachClaimableRowOnce) {
    MissionWorld::RegisterPopCoin();
    world.SetRecord(K::ZENTRA1TIME, 1, false);
    world.SetRecord(K::SCOREOVER77, 1, false);
    ASSERT_TRUE(world.Open(FromMainMenu()));
    DailyMissionPopupHandler* p = popup();
    ASSERT_TRUE(f.Settle());
    const engine::Vector3 from = p->buttonClaim->transform()->position();
    f.UseMouse(true);
    ASSERT_TRUE(f.input().Tap("Frame/Panel/Body/ClaimAllButton"));
    EXPECT_EQ(Coins(), 154);
    for (K kind : {K::ZENTRA1TIME, K::SCOREOVER77}) EXPECT_EQ(world.Record(kind).substr(10), "|1|1");
    for (int r : {1, 3}) {
        EXPECT_FALSE(Shown(world.Row(r)->ButtonClaim.Get()));
        EXPECT_TRUE(Shown(world.Row(r)->CheckButton.Get()));
    }
    EXPECT_EQ(world.Row(2)->ButtonText->text(), "GO");
    EXPECT_FALSE(Shown(p->buttonClaim.Get()));
    EXPECT_TRUE(Shown(p->buttonNext.Get()));
    EXPECT_EQ(p->buttonNextText->text(), "Close");
    ASSERT_EQ(FlyingCoins(), 1u);
    auto* first = TivraModule::Pool::GetUsingItems("PopCoin").front();
    const Along start = AlongTheWay(first, from, p->coinIcon->transform()->position());
    EXPECT_LT(start.t, 0.05f) << "just left the claim-all button";
    EXPECT_LT(start.off, 1.0f);
    std::size_t most = 0;
    for (int i = 0; i < 120; ++i) {
        f.pump().Frame(kFrame);
        most = std::max(most, FlyingCoins());
    }
    EXPECT_EQ(most, 6u);
    EXPECT_EQ(FlyingCoins(), 0u);
    EXPECT_EQ(p->currentCoinLabel->text(), "154");

    p->OnClickClaimAll();
    EXPECT_EQ(Coins(), 154);
    EXPECT_EQ(FlyingCoins(), 0u);
}

// When the coin flight cannot run (here a "PopCoin" that is no pool item) the claim still
// pays, the balance is written at once and the bottom buttons come back at once.
TEST_F(DailyMissionPopupTest, WithoutCoinArtTheBalanceAndButtonsComeBackAtOnce) {
    engine::TemplateRegistry::RegisterTemplate(
        "PopCoin", R"({"name": "PopCoin", "transform": {"type": "RectTransform"}, "components": []})");
    world.SetRecord(K::ZENTRA1TIME, 1, false);
    ASSERT_TRUE(world.Open(FromMainMenu()));
    DailyMissionPopupHandler* p = popup();
    p->OnClickMissionClaim(1);
    EXPECT_EQ(Coins(), 77);
    EXPECT_EQ(p->currentCoinLabel->text(), "77");
    EXPECT_TRUE(Shown(p->buttonNext.Get()));
    EXPECT_EQ(ScaleOf(p->buttonNext.Get()), 1.0f);
    EXPECT_EQ(p->buttonNextText->text(), "Close");
    EXPECT_TRUE(Shown(p->buttonClaim.Get()));
    EXPECT_EQ(ScaleOf(p->buttonClaim.Get()), 0.0f);
}

// The balance leaves out the coins the game already paid, grouped; nothing left reads "0".
TEST_F(DailyMissionPopupTest, TheBalanceLeavesOutTheGamesCoins) {
    struct Case {
        std::int64_t wallet;
        std::int32_t paid;
        const char* shown;
    };
    const std::vector<Case> cases = {{500, 500, "0"}, {1234, 0, "1,234"}, {1300, 66, "1,234"}, {7, 0, "7"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Store::Wallet::ResetForTests();
        Store::Wallet::Gain("coin", c.wallet, "test");
        ASSERT_TRUE(world.Open(AfterGame({}, c.paid)));
        EXPECT_EQ(popup()->currentCoinLabel->text(), c.shown);
        Navlor::PopupManager::CloseByName(DailyMissionPopupHandler::Name, std::any(), true);
        ASSERT_TRUE(f.Settle());
    }
}

// The time left until local midnight, hours, minutes and seconds after a space.
TEST_F(DailyMissionPopupTest, TheRemainingTimeCountsToMidnight) {
    struct Case {
        int hour, minute, second;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {23, 59, 30, " 00:00:30"}, {0, 0, 0, " 00:00:00"}, {12, 0, 1, " 11:59:59"}, {0, 0, 1, " 23:59:59"}};
    ASSERT_TRUE(world.Open(FromMainMenu()));
    for (const Case& c : cases) {
        world.SetLocal(2024, 3, 14, c.hour, c.minute, c.second);
        f.pump().Frame(0.0);
        EXPECT_EQ(popup()->remainTime->text(), c.shown);
    }
}

// The event after a game: the stage name and "1" or "0" per row, as the rows stand after
// the game's counts.
TEST_F(DailyMissionPopupTest, TheEventCarriesTheStageAndEachRowsCompletion) {
    ASSERT_TRUE(world.Open(AfterGame({{K::ZENTRA1TIME, 1}, {K::MAKE1COMBO3TIME, 2}})));
    EXPECT_EQ(Events("DailyMission"), (std::vector<std::vector<std::string>>{{"Stage1", "1", "0", "0"}}));
}

// The seven help button shows only on "Stage3A" days and opens "SevenHelpPopup".
TEST_F(DailyMissionPopupTest, TheSevenHelpButtonShowsOnStage3ADays) {
    struct Case {
        int day;
        bool shown;
    };
    testing_support::RegisterTestPopup("SevenHelpPopup");
    for (const Case& c : std::vector<Case>{{16, true}, {15, false}, {18, false}}) {
        SCOPED_TRACE(c.day);
        world.SetLocal(2024, 3, c.day);
        world.SetFlags(true, true);
        ASSERT_TRUE(world.Open(FromMainMenu()));
        EXPECT_EQ(Shown(popup()->combine7help.Get()), c.shown);
        if (c.shown) {
            ASSERT_TRUE(f.Settle());
            TivraModule::KVSoundHelper::ResetForTests();
            f.UseMouse(true);
            ASSERT_TRUE(f.Tap("Frame/Panel/Body/Mission2/SevenHelpButton"));
            EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("button"));
            ASSERT_TRUE(
                f.pump().Until([] { return !testing_support::TestPopup::OpenedNames().empty(); }, 120));
            ASSERT_TRUE(f.Settle());
            EXPECT_EQ(testing_support::TestPopup::OpenedNames(),
                      (std::vector<std::string>{"SevenHelpPopup"}));
            Navlor::PopupManager::CloseByName("SevenHelpPopup", std::any(), true);
            ASSERT_TRUE(f.Settle());
        }
        Navlor::PopupManager::CloseByName(DailyMissionPopupHandler::Name, std::any(), true);
        ASSERT_TRUE(f.Settle());
    }
}

// The next or close button and the back key answer CLOSE, after the press sound.
TEST_F(DailyMissionPopupTest, CloseAndBackAnswerClose) {
    for (const char* way : {"button", "back"}) {
        SCOPED_TRACE(way);
        world.answers = 0;
        ASSERT_TRUE(world.Open(FromMainMenu()));
        ASSERT_TRUE(f.Settle());
        TivraModule::KVSoundHelper::ResetForTests();
        if (std::string(way) == "back") {
            f.Back();
        } else {
            f.UseMouse(true);
            ASSERT_TRUE(f.Tap("Frame/Panel/Body/NextButton"));
        }
        ASSERT_TRUE(f.Settle());
        ASSERT_EQ(world.answers, 1);
        ASSERT_NE(std::any_cast<CLOSE_TYPE>(&world.answer), nullptr);
        EXPECT_EQ(std::any_cast<CLOSE_TYPE>(world.answer), CLOSE_TYPE::CLOSE);
        EXPECT_TRUE(f.OpenPopups().empty());
    }
}

// A parameter that is not 14 integers, or a mission kind outside the table, fails entering
// under the guard: logged, nothing added, nothing read out of range; the popup can still
// be closed.
TEST_F(DailyMissionPopupTest, ABadParameterOrKindFailsEnteringLogged) {
    class OddPort : public Flow::IDailyMissionPort {
      public:
        Flow::TodayMissions GetTodayMission() override {
            return {K::ZENTRA1TIME, static_cast<K>(13), K::SCOREOVER77};
        }
    };
    struct Case {
        const char* name;
        std::any param;
        bool oddKind;
    };
    const std::vector<Case> cases = {
        {"thirteen counts", std::any(std::vector<std::int32_t>(13, 1)), false},
        {"no list", std::any(std::string("counts")), false},
        {"kind 13", std::any(AfterGame({{K::ZENTRA1TIME, 1}})), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::PlayerPrefs::DeleteAll();
        if (c.oddKind) Flow::DailyMissionHandler::SetMissionPort(std::make_shared<OddPort>());
        f.console().Clear();
        Navlor::PopupManager::Queue(DailyMissionPopupHandler::Name, c.param, [this](const std::any& r) {
            world.answer = r;
            ++world.answers;
        });
        ASSERT_TRUE(f.pump().Until([this] { return popup() != nullptr; }, 120));
        ASSERT_TRUE(f.Settle());
        EXPECT_EQ(f.OpenPopups(), (std::vector<std::string>{"DailyMissionPopup"}));
        bool logged = false;
        for (const auto& line : f.console().Lines())
            if (line.type != engine::LogType::Log &&
                line.message.find("DailyMissionPopupHandler.OnWillEnter") != std::string::npos)
                logged = true;
        EXPECT_TRUE(logged);
        EXPECT_EQ(world.Record(K::ZENTRA1TIME), "absent");
        f.Back();
        ASSERT_TRUE(f.Settle());
        EXPECT_TRUE(f.OpenPopups().empty());
        Flow::ProgressionModule::InstallNow();
    }
}

// A 14-integer vector is read like the fixed array the controller passes.
TEST_F(DailyMissionPopupTest, AVectorOfFourteenCountsIsAccepted) {
    std::vector<std::int32_t> counts(14, 0);
    counts[static_cast<std::size_t>(K::ZENTRA1TIME)] = 1;
    counts[13] = 5;
    ASSERT_TRUE(world.Open(std::any(counts)));
    EXPECT_EQ(popup()->clearRewardCoin, 5);
    EXPECT_EQ(popup()->referrer, "PlayScene");
    EXPECT_EQ(world.Record(K::ZENTRA1TIME).substr(10), "|1|0");
}

}  // namespace

namespace {

// The bars filling after a game, frame by frame, as one strip for review (saved beside the
// catalogue's renders); each bar only grows from frame to frame.
TEST(DailyMissionPopupStrip, TheBarsFillFrameByFrame) {
    ScreenFixture f(540, 960);
    MissionWorld world(f);
    Store::Wallet::Gain("coin", 1290, "test");
    world.SetRecord(K::MAKE1COMBO3TIME, 1, false);
    ASSERT_TRUE(world.StartOpening(AfterGame({{K::ZENTRA1TIME, 1}, {K::MAKE1COMBO3TIME, 1}}, 40)));
    f.pump().Seconds(0.75, 0.25);
    std::vector<std::shared_ptr<engine::Texture2D>> frames;
    std::vector<float> last(3, -1.0f);
    for (int i = 0; i < 7; ++i) {
        f.pump().Frame(0.1);
        for (int row = 1; row <= 3; ++row) {
            const float value = world.Row(row)->ProgressValue();
            EXPECT_GE(value, last[static_cast<std::size_t>(row - 1)]) << "row " << row << ", frame " << i;
            last[static_cast<std::size_t>(row - 1)] = value;
        }
        frames.push_back(f.screen().Capture());
    }
    EXPECT_NEAR(last[0], 100.0f, 0.01f);
    EXPECT_NEAR(last[1], 200.0f / 3, 0.01f);
    const std::string out = screen_catalogue::OutputDirectory() + "/catalogue";
    std::filesystem::create_directories(out);
    EXPECT_TRUE(screen_catalogue::SaveStrip(frames, out + "/DailyMissionPopup_barsFilling_strip.png", 480));
}

}  // namespace
