// "StorePopup" on the screen fixture: what entering shows, when the free-coins video is
// offered, the badges, the coin pill, and what a purchase, a restore and a video reward do,
// in order, to the wallet, the preferences, the play page's bus and the ads.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "foundation/time/DateTime.h"
#include "navigation/core/PopupManager.h"
#include "presentation/sound/KVSoundHelper.h"
#include "screens/CommonPopupTexts.h"
#include "screens/kit/NumberFormat.h"
#include "screens/store/StorePopupHandler.h"
#include "store/Coffero.h"
#include "store/CofferoInstance.h"
#include "store/CofferoScriptable.h"
#include "store/Wallet.h"
#include "tests/screens/store/StoreWorld.h"
#include "tests/support/ScreenFixture.h"

namespace {

using Ads::Video;
using Screens::StorePopupHandler;
using store_test::StoreWorld;
using testing_support::ScreenFixture;

constexpr const char* kStore = "StorePopup";

// Compares whole lines, so a journal entry with a different argument or value does not count.
bool Has(const std::vector<std::string>& journal, const std::string& line) {
    return std::find(journal.begin(), journal.end(), line) != journal.end();
}

// The entries of `journal` that are in `wanted`, in journal order.
std::vector<std::string> Only(const std::vector<std::string>& journal,
                              const std::vector<std::string>& wanted) {
    // Repeats are kept, so a step that happens twice shows up twice and fails a comparison with
    // the expected list.
    std::vector<std::string> out;
    for (const auto& line : journal)
        if (std::find(wanted.begin(), wanted.end(), line) != wanted.end()) out.push_back(line);
    return out;
}

// The journal kept by StoreWorld is the backbone of these tests: preference reads and writes,
// wallet calls, bus messages and ad stops land in one list, so their order across those systems
// can be compared. Tests clear it after the set-up and before the action under test.
class StorePopupTest : public ::testing::Test {
  protected:
    StorePopupTest() : f(360, 640), world(f) {}
    // The open store (closed ones may linger until the end of their frame).
    StorePopupHandler* Popup() const {
        for (auto* handler : Navlor::PopupManager::GetOpenedPopups())
            if (auto* store = dynamic_cast<StorePopupHandler*>(handler)) return store;
        return nullptr;
    }
    float PillWidth() const { return Popup()->coinbg->sizeDelta().x; }

    ScreenFixture f;
    StoreWorld world;
};

TEST_F(StorePopupTest, EnteringChecksTheVideoRowArrangesBadgesThenTheCoinsAndHidesRestore) {
    world.SetCoins(1234);
    // Setting the coins may leave entries of its own, which must not be mistaken for the steps of
    // entering.
    world.journal.clear();
    ASSERT_TRUE(world.Open(kStore));
    const std::vector<std::string> steps = {"get videoRewardDate",
                                            "count adfree",
                                            "count coin2x",
                                            "get store_coin2x_new_icon_key",
                                            "get store_coin10000_new_icon_key",
                                            "count coin"};
    // A step repeated directly after itself is folded into one entry, so reading a key twice in a
    // row does not matter. A later return to the same key is kept, which is why videoRewardDate is
    // expected twice.
    std::vector<std::string> seen;
    for (const auto& line : world.journal)
        if (std::find(steps.begin(), steps.end(), line) != steps.end() &&
            (seen.empty() || seen.back() != line))
            seen.push_back(line);
    // The video row, then the arrangement (which reads the video date again), badges, coins.
    EXPECT_EQ(seen, (std::vector<std::string>{"get videoRewardDate", "count adfree", "count coin2x",
                                              "get videoRewardDate", "get store_coin2x_new_icon_key",
                                              "get store_coin10000_new_icon_key", "count coin"}));
    EXPECT_EQ(world.TextOf("Count"), "1,234");
    EXPECT_FALSE(world.Shown("RestoreButton"));
    EXPECT_EQ(world.Lines("StorePopupHandler.items[").size(), 0u);
    // The packaged store has nine rows, numbered 0 to 8, and with nothing owned and a video ready
    // all of them show.
    for (std::size_t row = 0; row < 9; ++row) EXPECT_TRUE(world.RowShown(row)) << row;
}

TEST_F(StorePopupTest, AStoreWithFewerThanEightRowsReportsEachMissingEntry) {
    // The packaged template cut to three rows.
    engine::TemplateJson json = engine::TemplateRegistry::Get(kStore)->root();
    // The component and its list are taken by reference, since the edit must reach `json`, which
    // is then registered under a name of its own. The packaged "StorePopup" template keeps all its
    // rows for other tests.
    for (auto& component : json["components"])
        if (component["type"] == "StorePopupHandler") {
            auto& list = component["properties"]["items"];
            list.erase(list.begin() + 3, list.end());
        }
    engine::TemplateRegistry::RegisterTemplate("ShortStorePopup", json.dump());
    ASSERT_TRUE(world.Open("ShortStorePopup"));
    // The handler expects entries 0 to 7. The first three exist, so 3 to 7 must each be reported
    // exactly once, and the store must still open.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(world.Lines(fmt::format("StorePopupHandler.items[{}]", i)).size(), i < 3 ? 0u : 1u) << i;
}

// The rule looks at the hours part of the elapsed time, 0 to 23, and not at the total. After 24 h
// the span is 1 day and 0 hours, so the video is off again; 27 h 59 min gives 3 hours and stays
// off, and 28 h gives 4 and turns it on. An absent date allows the video, an unreadable one does
// not, and either way a video must be ready.
TEST_F(StorePopupTest, TheFreeCoinsVideoComesBackWhenTheHoursPartOfTheSpanPassesThree) {
    struct Case {
        const char* name;
        const char* stored;  // nullptr: absent
        int minutesAgo;
        bool possible;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"none, a video ready", nullptr, 0, true, true},
        {"none, no video", nullptr, 0, false, false},
        {"unparsable", "yesterday", 0, true, false},
        {"0 h", "", 0, true, false},
        {"3 h 59 min", "", 239, true, false},
        {"4 h", "", 240, true, true},
        {"24 h", "", 24 * 60, true, false},
        {"27 h 59 min", "", 27 * 60 + 59, true, false},
        {"28 h", "", 28 * 60, true, true},
        {"4 h, no video", "", 240, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.SetLocal(2026, 3, 10, 10, 0, 0);
        engine::PlayerPrefs::DeleteKey(StorePopupHandler::VideoRewardDateKey);
        // Three kinds of set-up: no entry leaves the key absent, a text is stored as it stands,
        // and the remaining cases compute a date that lies minutesAgo in the past.
        if (c.stored != nullptr) {
            // The minutes are split for TimeSpan's days, hours, minutes and seconds: 239 becomes 3
            // hours and 59 minutes.
            const auto when = TivraModule::DateTime::Now() -
                              TivraModule::TimeSpan(0, c.minutesAgo / 60, c.minutesAgo % 60, 0);
            engine::PlayerPrefs::SetString(
                StorePopupHandler::VideoRewardDateKey,
                *c.stored != 0 ? std::string(c.stored) : when.ToString("yyyy/MM/dd HH:mm:ss"));
        }
        world.ads->videoReady = c.possible;
        // A static query, so no store has to be open; it reads the stored date, the clock and the
        // ads afresh on each call.
        EXPECT_EQ(StorePopupHandler::IsAvailableVideoAd(), c.expected);
    }
}

TEST_F(StorePopupTest, EnteringLogsTheVideoAvailability) {
    for (bool ready : {true, false}) {
        SCOPED_TRACE(ready);
        world.ads->videoReady = ready;
        f.console().Clear();
        ASSERT_TRUE(world.Open(kStore));
        EXPECT_EQ(
            world
                .Lines(std::string("StorePopupHandler.OnEnterPopup vadAvail : ") + (ready ? "True" : "False"))
                .size(),
            1u);
        // Row 7 is the free-coins video, and it must agree with the availability that was just
        // logged.
        EXPECT_EQ(world.RowShown(7), ready);
        world.CloseEverything();
    }
}

// Row 0 is the ad-free item, row 1 the coin doubler and row 7 the video. A paying user loses row 0
// even without owning "adfree", because ads are already off for them.
TEST_F(StorePopupTest, OwnedItemsAPayingUserAndNoVideoHideTheirRows) {
    struct Case {
        const char* name;
        const char* owned;
        bool rich;
        bool video;
        std::vector<bool> rows;  // 0, 1, 7
    };
    const std::vector<Case> cases = {
        {"nothing owned", nullptr, false, true, {true, true, true}},
        {"adfree owned", "adfree", false, true, {false, true, true}},
        {"a paying user", nullptr, true, true, {false, true, true}},
        {"coin2x owned", "coin2x", false, true, {true, false, true}},
        {"no video", nullptr, false, false, {true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wallet is emptied before the new world is built, or an item owned in one case would
        // hide its row in the next.
        Store::Wallet::ResetForTests();
        StoreWorld again(f);
        if (c.owned != nullptr) Store::Wallet::Gain(c.owned, 1, "test");
        // Replaces the answer to whether the user has paid. It has to be in place before the store
        // opens, because the rows are arranged on entering.
        Store::Coffero::SetPort([rich = c.rich] { return rich; });
        again.ads->videoReady = c.video;
        ASSERT_TRUE(again.Open(kStore));
        EXPECT_EQ(again.RowShown(0), c.rows[0]);
        EXPECT_EQ(again.RowShown(1), c.rows[1]);
        EXPECT_EQ(again.RowShown(7), c.rows[2]);
        for (std::size_t row : {2u, 3u, 4u, 5u, 6u, 8u}) EXPECT_TRUE(again.RowShown(row)) << row;
        world.CloseEverything();
    }
}

// The first visit stores today's date, and the badges stay for the rest of that day. On a later
// day they are hidden and the old date is left alone, so they do not come back. A date that cannot
// be parsed is treated like a first visit and overwritten.
TEST_F(StorePopupTest, BadgesShowFromTheFirstVisitUntilTheNextDay) {
    struct Case {
        const char* name;
        const char* stored;  // nullptr: absent
        bool shown;
        const char* after;  // stored afterwards
    };
    const std::vector<Case> cases = {
        {"first visit", nullptr, true, "2026/03/10"},
        {"the same day", "2026/03/10", true, "2026/03/10"},
        {"a later day", "2026/03/09", false, "2026/03/09"},
        {"unparsable", "10.03.2026", true, "2026/03/10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Half an hour before midnight a badge dated today must still show, so the whole calendar
        // day counts.
        world.SetLocal(2026, 3, 10, 23, 30, 0);
        for (const char* key : {StorePopupHandler::STORE_COIN2X_NEW_ICON_KEY,
                                StorePopupHandler::STORE_COIN10000_NEW_ICON_KEY}) {
            engine::PlayerPrefs::DeleteKey(key);
            if (c.stored != nullptr) engine::PlayerPrefs::SetString(key, c.stored);
        }
        world.journal.clear();
        ASSERT_TRUE(world.Open(kStore));
        EXPECT_EQ(world.Shown("Coin2xNew"), c.shown);
        EXPECT_EQ(world.Shown("Coin10000New"), c.shown);
        for (const char* key :
             {StorePopupHandler::STORE_COIN2X_NEW_ICON_KEY, StorePopupHandler::STORE_COIN10000_NEW_ICON_KEY})
            EXPECT_EQ(engine::PlayerPrefs::GetString(key, ""), c.after);
        // Preferences are saved only when a date was written, which happens for an absent or
        // unparsable one. The null test comes first because std::string cannot be built from a
        // null pointer.
        const bool stores = c.stored == nullptr || std::string(c.stored) == "10.03.2026";
        EXPECT_EQ(Has(world.journal, "save"), stores);
        world.CloseEverything();
    }
}

// The expected widths follow 83 + 21 * log10(coins), held between 83 and 230. For 1,000 coins that
// is 83 + 21 * 3 = 146, and for 5 it is 83 + 14.678 = 97.678. Ten million reaches 230 exactly, and
// 123,456,789 would come to about 253 and is cut to 230. Zero has no logarithm and takes the
// minimum.
TEST_F(StorePopupTest, TheCoinPillFollowsTheCountAndKeepsItsHeight) {
    struct Case {
        std::int64_t coins;
        const char* text;
        float width;
    };
    const std::vector<Case> cases = {{0, "0", 83},  // zero reads "0", never an empty pill
                                     {1, "1", 83},
                                     {5, "5", 97.678f},
                                     {10, "10", 104},
                                     {1000, "1,000", 146},
                                     {10'000'000, "10,000,000", 230},
                                     {123'456'789, "123,456,789", 230}};
    ASSERT_TRUE(world.Open(kStore));
    const float height = Popup()->coinbg->sizeDelta().y;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coins);
        world.SetCoins(c.coins);
        // Without animation the text and the width are set at once, so no frames are needed before
        // the checks.
        Popup()->UpdateCoin(false);
        EXPECT_EQ(world.TextOf("Count"), c.text);
        EXPECT_NEAR(PillWidth(), c.width, 0.01f);
        EXPECT_EQ(Popup()->coinbg->sizeDelta().y, height);
    }
}

// The checks fall at 0.5, 1.0, 1.45 and 1.65 s after the update. The number is still moving at the
// first and has arrived by the third, while the text's alpha goes down, up and down again before
// it ends fully white.
TEST_F(StorePopupTest, TheAnimatedCountRunsForItsTimeAndTheTextBlinksOutInOutThenWhite) {
    world.SetCoins(1000);
    ASSERT_TRUE(world.Open(kStore));
    // Changing the wallet does not touch the label by itself; the count starts from the 1,000
    // shown on entering when UpdateCoin(true) runs.
    world.SetCoins(2000);
    Popup()->UpdateCoin(true);
    auto* text = Popup()->coinText.Get();
    f.pump().Seconds(0.5);
    EXPECT_LT(text->color().a, 0.1f) << "out";
    const std::string midway = text->text();
    EXPECT_NE(midway, "1,000");
    EXPECT_NE(midway, "2,000");
    f.pump().Seconds(0.5);
    EXPECT_GT(text->color().a, 0.9f) << "in";
    f.pump().Seconds(0.45);
    EXPECT_LT(text->color().a, 0.2f) << "out again";
    EXPECT_EQ(text->text(), "2,000") << "counted in 1.3 s";
    f.pump().Seconds(0.2);
    EXPECT_EQ(text->color().a, 1.0f);
    EXPECT_EQ(text->color().r, 1.0f);
    EXPECT_EQ(text->color().b, 1.0f);
}

TEST_F(StorePopupTest, AnUnknownShopItemIsReportedAndNothingIsBought) {
    // The purchase is scripted to succeed, so an empty product list shows that the missing
    // catalogue entry stopped it and not a refusal by the shop.
    world.ScriptPurchase(true);
    ASSERT_TRUE(world.Open(kStore));
    Popup()->OnClickBuyItem("coin999");
    f.Settle();
    EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("button"));
    EXPECT_EQ(world.Lines("shopitem not found : coin999").size(), 1u);
    EXPECT_TRUE(world.products.empty());
}

TEST_F(StorePopupTest, APurchaseThatFailsChangesNothing) {
    world.ScriptPurchase(false, Store::Reason::UserCancelled);
    // The play page is the one that would be told about new coins, so the missing bus message
    // below is due to the failed purchase and not to the page.
    ASSERT_TRUE(world.ShowPage("PlayScene"));
    ASSERT_TRUE(world.Open(kStore));
    world.journal.clear();
    ASSERT_TRUE(f.Tap("coin1000"));
    f.pump().Frames(10);
    // The shop was really asked, once and for the right product; only its refusal keeps the
    // wallet, the log and the ads as they were.
    EXPECT_EQ(world.products, std::vector<std::string>{"com.korvane.hexmerge.coin1000"});
    EXPECT_EQ(world.Coins(), 0);
    EXPECT_TRUE(world.Logged("SendIapLog").empty());
    EXPECT_EQ(world.ads->stops, 0);
    EXPECT_FALSE(Has(world.journal, "send UpdateCoin true"));
}

// The expected order is the log, then the bus messages, then the ads. The bus is used only when
// the play page is underneath, so the bundle bought over "MainScene" skips both messages yet still
// stops the ads. Buying "adfree" gives no coins but removes row 0.
TEST_F(StorePopupTest, ASuccessfulPurchaseLogsRearrangesTellsThePlayPageCountsAndStopsAds) {
    struct Case {
        const char* item;
        const char* page;
        bool rowZeroAfter;
        std::int64_t coins;
    };
    const std::vector<Case> cases = {
        {"adfree", "PlayScene", false, 0},
        {"coin1000", "PlayScene", true, 1000},
        {"coinbundle", "MainScene", true, 25000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Each case starts with an empty wallet and a new world. Without that, the ad-free item
        // bought in the first case would keep row 0 hidden in the others.
        Store::Wallet::ResetForTests();
        StoreWorld w(f);
        w.ScriptPurchase(true);
        ASSERT_TRUE(w.ShowPage(c.page));
        ASSERT_TRUE(w.Open(kStore));
        w.journal.clear();
        ASSERT_TRUE(f.Tap(c.item));
        f.pump().Frames(10);
        EXPECT_EQ(w.Coins(), c.coins);
        EXPECT_EQ(w.RowShown(0), c.rowZeroAfter);
        const bool play = std::string(c.page) == "PlayScene";
        std::vector<std::string> expected = {"log SendIapLog(STOREPOPUP, " + std::string(c.item) + ")"};
        if (play) {
            expected.push_back("send UpdateCoin true");
            expected.push_back("send RefreshBoardPosition");
        }
        expected.push_back("ads stop");
        EXPECT_EQ(Only(w.journal, {"log SendIapLog(STOREPOPUP, " + std::string(c.item) + ")",
                                   "send UpdateCoin true", "send RefreshBoardPosition", "ads stop"}),
                  expected);
        // Counting, then the final count.
        f.pump().Seconds(1.6);
        // The animated count takes 1.3 s, so after the 1.6 s above the label must show the final
        // balance with its separators, such as "25,000" for the bundle.
        EXPECT_EQ(w.TextOf("Count"), Screens::Kit::NumberFormat::N0(c.coins));
        world.CloseEverything();
    }
}

// Being online decides whether the restore happens at all, and being a paying user decides whether
// ads stop and the play page is told. Offline, nothing is marked even though the restore is
// scripted to succeed and the user has paid.
TEST_F(StorePopupTest, ARestoreMarksItselfRearrangesAndForAPayingUserStopsAdsAndTellsThePlayPage) {
    struct Case {
        const char* name;
        bool online;
        bool rich;
        bool restored;
        bool stopped;
    };
    const std::vector<Case> cases = {
        {"online, a paying user", true, true, true, true},
        {"online, not paying", true, false, true, false},
        {"offline", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store::Wallet::ResetForTests();
        StoreWorld w(f);
        w.ScriptRestore(true);
        engine::ApplicationInfo::SetReachabilityOverride(
            c.online ? engine::NetworkReachability::ReachableViaLocalAreaNetwork
                     : engine::NetworkReachability::NotReachable);
        Store::Coffero::SetPort([rich = c.rich] { return rich; });
        ASSERT_TRUE(w.ShowPage("PlayScene"));
        ASSERT_TRUE(w.Open(kStore));
        w.journal.clear();
        // Called on the handler because the restore button itself is hidden on entering and cannot
        // be tapped here.
        Popup()->OnClickRestore();
        EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("button"));
        f.pump().Frames(10);
        EXPECT_EQ(engine::PlayerPrefs::GetInt(StorePopupHandler::RestoredKey, 0), c.restored ? 1 : 0);
        EXPECT_EQ(w.ads->stops, c.stopped ? 1 : 0);
        EXPECT_EQ(Has(w.journal, "send UpdateCoin true"), c.stopped);
        EXPECT_EQ(Has(w.journal, "send RefreshBoardPosition"), c.stopped);
        if (c.restored) {
            // The mark first, then the rows again.
            auto mark =
                std::find(w.journal.begin(), w.journal.end(), "set KorvanePlatform.Coffero.Restored=1");
            ASSERT_NE(mark, w.journal.end());
            // The search starts at the mark, so an "adfree" count made before it would not satisfy
            // the check that the rows are arranged again afterwards.
            EXPECT_NE(std::find(mark, w.journal.end(), "count adfree"), w.journal.end());
        }
        // A paying user has no ad-free row from the moment the store opens, so this holds for the
        // offline case as well.
        EXPECT_EQ(w.RowShown(0), !c.rich);
        w.CloseEverything();
    }
}

TEST_F(StorePopupTest, FreeCoinsPayFiftyOnACompleteVideoAndNothingOtherwise) {
    struct Case {
        const char* name;
        bool ready;
        Video::Result result;
        bool shown;
        bool paid;
        bool loadFail;
    };
    const std::vector<Case> cases = {
        {"no video", false, Video::Result::COMPLETE_SHOW, false, false, false},
        {"complete", true, Video::Result::COMPLETE_SHOW, true, true, false},
        {"load timeout", true, Video::Result::LOAD_TIMEOUT, true, false, true},
        {"cancelled", true, Video::Result::USER_CANCELED, true, false, false},
        {"failed", true, Video::Result::SHOW_FAILED, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Store::Wallet::ResetForTests();
        StoreWorld w(f);
        // The store is always entered with a video ready so that row 7 is visible. The case's own
        // value is set afterwards, which makes "no video" mean that the video went away while the
        // store was open.
        w.ads->videoReady = true;
        ASSERT_TRUE(w.ShowPage("PlayScene"));
        ASSERT_TRUE(w.Open(kStore));
        w.ads->videoReady = c.ready;
        w.ads->result = c.result;
        // Forgets the popups and journal lines of the set-up, so that a "CommonPopup" counted
        // below can only come from the video's result.
        testing_support::TestPopup::Reset();
        w.journal.clear();
        Popup()->OnClickFreeCoins();
        EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("button"));
        f.pump().Frames(10);
        EXPECT_EQ(w.ads->zones, c.shown ? std::vector<std::string>{"rvzone"} : std::vector<std::string>{});
        if (c.shown) {
            // The store records its own recovery point, different from the gift box's
            // "freegiftrewardvideo", before its video is shown.
            EXPECT_EQ(w.context.recoverPoint(), std::optional<std::string>("videoad"));
        }
        EXPECT_EQ(w.Coins(), c.paid ? 50 : 0);
        EXPECT_EQ(w.RowShown(7), !c.paid) << "shown on entering; hidden only by a reward";
        const std::string date = TivraModule::DateTime::Now().ToString("yyyy/MM/dd HH:mm:ss");
        if (c.paid) {
            // The reward's date is written and saved before the play page hears of the coins. In
            // this popup the inventory log comes before the gain, the other way round from the
            // gift box.
            std::vector<std::string> paid =
                Only(w.journal, {"log InventoryLog(Earn_ad, shop, coin, 50)", "gain coin 50 rewardad",
                                 "set videoRewardDate=" + date, "save", "send UpdateCoin true",
                                 "send RefreshBoardPosition"});
            // The store connection may finish in these frames and flush its display prices:
            // a later save of its own, after the reward's.
            while (paid.size() > 6 && paid.back() == "save") paid.pop_back();
            EXPECT_EQ(paid, (std::vector<std::string>{"log InventoryLog(Earn_ad, shop, coin, 50)",
                                                      "gain coin 50 rewardad", "set videoRewardDate=" + date,
                                                      "save", "send UpdateCoin true", "send RefreshBoardPosition"}));
        } else {
            EXPECT_TRUE(w.Logged("InventoryLog").empty());
            EXPECT_FALSE(Has(w.journal, "send UpdateCoin true"));
        }
        f.Settle();
        const auto opened = testing_support::TestPopup::OpenedNames();
        ASSERT_EQ(std::count(opened.begin(), opened.end(), "CommonPopup"), c.loadFail ? 1 : 0);
        // Only a load timeout is explained to the player; a cancelled or failed video ends without
        // a popup.
        if (c.loadFail) {
            const auto* texts = std::any_cast<Screens::CommonPopupTexts>(
                &testing_support::TestPopup::Openings().back().param);
            ASSERT_NE(texts, nullptr);
            EXPECT_EQ(texts->titleText, "Load Fail");
        }
        w.CloseEverything();
    }
}

TEST_F(StorePopupTest, ARepeatedVideoCloseAfterAReadyVideoPaysOnce) {
    // The video closes twice for a single show. The second close must only be logged, or one video
    // would pay 100 coins instead of 50.
    world.ads->repeats = 2;
    ASSERT_TRUE(world.Open(kStore));
    Popup()->OnClickFreeCoins();
    f.pump().Frames(10);
    EXPECT_EQ(world.Coins(), 50);
    EXPECT_EQ(world.Logged("InventoryLog").size(), 1u);
    EXPECT_EQ(world.Lines("a repeated video close").size(), 1u);
}

TEST_F(StorePopupTest, PriceLabelsRefreshOnTheirTimerLookTheirItemUpOnceAndStopWhenDisabled) {
    int lookups = 0;
    auto packaged = Store::CofferoScriptable::PackagedLoader();
    // Wraps the packaged loader so that catalogue loads are counted while the labels still receive
    // the real prices.
    Store::CofferoScriptable::SetLoader([&lookups, packaged](const std::string& name) {
        ++lookups;
        return packaged(name);
    });
    // The labels' timer runs from the popup's entry, while it slides in.
    ASSERT_TRUE(world.StartOpening(kStore));
    engine::GameObject* label = world.Find("coin1000");
    ASSERT_NE(label, nullptr);
    auto* text = label->GetComponent<engine::Text>();
    // Shown at once, before the first refresh.
    EXPECT_EQ(text->text(), "");
    f.pump().Seconds(0.12);
    EXPECT_EQ(text->text(), "$ 0.99");
    const int afterFirst = lookups;
    // A text the label would never write itself: once it is gone, a refresh has run.
    text->SetText("stale");
    // This brings the time since entry to 0.42 s, and the next wait to 0.67 s. The first refresh
    // came within 0.12 s and the following one is due 0.5 s after it, so it must fall between the
    // two checks.
    f.pump().Seconds(0.3);
    EXPECT_EQ(text->text(), "stale") << "not before 0.5 s";
    f.pump().Seconds(0.25);
    EXPECT_EQ(text->text(), "$ 0.99");
    f.pump().Seconds(2.0);
    EXPECT_EQ(lookups, afterFirst) << "every refresh after the first reuses the item";
    label->SetActive(false);
    text->SetText("stale");
    // Long enough for several refreshes, so the text surviving it shows that the timer stands
    // still while the label is inactive.
    f.pump().Seconds(1.5);
    EXPECT_EQ(text->text(), "stale");
    // Enabling the label starts its timer over with the short first wait, so the price is back
    // within 0.12 s and not after half a second.
    label->SetActive(true);
    f.pump().Seconds(0.12);
    EXPECT_EQ(text->text(), "$ 0.99");
}

// Either way out plays the click and answers exactly once, with an empty value, since the store
// has no outcome to hand back to its opener.
TEST_F(StorePopupTest, TheCloseButtonAndTheBackKeyCloseWithNoResult) {
    for (const char* way : {"button", "back"}) {
        SCOPED_TRACE(way);
        world.answers = 0;
        ASSERT_TRUE(world.Open(kStore));
        // The click comes with the press; then the popup slides away.
        if (std::string(way) == "button") {
            ASSERT_TRUE(f.input().Tap("CloseButton"));
        } else {
            f.input().PressBack();
        }
        EXPECT_TRUE(TivraModule::KVSoundHelper::IsPlaying("button"));
        f.Settle();
        EXPECT_FALSE(world.IsOpen(kStore));
        EXPECT_EQ(world.answers, 1);
        EXPECT_FALSE(world.answer.has_value());
    }
}

}  // namespace

namespace {

// Ties the template to the catalogue: the name of each label's object is used as the shop item's
// id, so renaming an object or an id on one side only fails here.
TEST_F(StorePopupTest, ThePackagedCatalogueSellsEveryPriceLabelsItemAtItsCataloguePrice) {
    ASSERT_TRUE(world.Open(kStore));
    f.pump().Seconds(0.2);
    int labels = 0;
    // The argument includes inactive objects, so labels in rows that happen to be hidden are
    // checked too.
    for (auto* label : Popup()->gameObject()->GetComponentsInChildren<Screens::StorePirceTextHandler>(true)) {
        ++labels;
        const std::string id = label->gameObject()->GetName();
        SCOPED_TRACE(id);
        const auto item = Store::CofferoInstance::Instance().GetShopItemByID(id);
        ASSERT_TRUE(item.has_value());
        EXPECT_FALSE(item->GetProductID().empty());
        // The price is kept as text; std::stod throws when it is not a number, which fails the
        // test as well.
        EXPECT_GT(std::stod(item->GetPrice()), 0.0);
        EXPECT_FALSE(item->rewards.empty());
        EXPECT_EQ(label->priceText->text(), item->GetPriceString());
    }
    // Without this count the loop would also pass if it found no labels. Eight of the nine rows
    // are sold for money; the free-coins row has no price.
    EXPECT_EQ(labels, 8);
}

// Text that is not a JSON object gives no catalogue at all, while one bad entry costs only itself.
// Dropped are the entry without an id, the count of 1.5, the count of 3000000000, which is above
// the 32-bit limit of 2147483647, and the price that is not a number. A negative count, a missing
// price and an empty reward list are accepted.
TEST(StoreCatalogueTest, TheCatalogueTextKeepsTheEntriesThatFitAndLogsTheRest) {
    struct Case {
        const char* name;
        const char* json;
        bool loaded;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases = {
        {"not JSON", "{", false, {}},
        {"not an object", "[1, 2]", false, {}},
        {"good and bad entries",
         R"({"shopItems": [
              {"id": "a", "productId": "p.a", "price": 0.99, "rewards": [{"itemId": "coin", "count": 10}]},
              {"productId": "p.noid", "price": 1},
              {"id": "neg", "productId": "p.neg", "rewards": [{"itemId": "coin", "count": -5}]},
              {"id": "float", "productId": "p.float", "rewards": [{"itemId": "coin", "count": 1.5}]},
              {"id": "big", "productId": "p.big", "rewards": [{"itemId": "coin", "count": 3000000000}]},
              {"id": "nan", "productId": "p.nan", "price": "cheap"},
              {"id": "b", "productId": "p.b", "rewards": []}]})",
         true,
         {"a", "neg", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto catalogue = Store::CofferoScriptable::FromJson(c.json);
        ASSERT_EQ(catalogue != nullptr, c.loaded);
        // A null catalogue is the expected result for the first two cases, and there are no
        // entries to compare.
        if (!catalogue) continue;
        std::vector<std::string> ids;
        for (const auto& item : catalogue->shopItems) ids.push_back(item.id);
        // The kept entries must also stay in the order of the text.
        EXPECT_EQ(ids, c.ids);
    }
}

// The price is text and is copied as written, with no rounding or added decimals: "1" becomes "$
// 1" and not "$ 1.00".
TEST(StoreCatalogueTest, TheDisplayPriceIsTheDollarSignAndTheCataloguePrice) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0.99", "$ 0.99"}, {"19.99", "$ 19.99"}, {"1", "$ 1"}, {"0", "$ 0"}};
    for (const auto& [price, text] : cases) {
        Store::ShopItem item;
        item.price = price;
        EXPECT_EQ(item.GetPriceString(), text);
    }
}

}  // namespace
