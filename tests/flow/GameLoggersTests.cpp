// The game's analytics loggers: retention days after install, the "Economy" event, the
// board narrowness, the level-clear log of a classic game, the store-economy gate and the
// ad-event counters.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "analytics/ActionEventManager.h"
#include "analytics/FirebaseInitializer.h"
#include "engine/core/Clock.h"
#include "flow/facades/ActionEventLogger.h"
#include "flow/facades/ClearInfoLogHelper.h"
#include "flow/facades/EconomyLog.h"
#include "flow/logging/ClearInfoLogService.h"
#include "flow/logging/CofferoCustomLogger.h"
#include "flow/logging/EconomyLogService.h"
#include "flow/logging/FirebaseEvent.h"
#include "flow/logging/LoggingModule.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/time/DateTime.h"
#include "tests/flow/FlowTestWorld.h"

namespace {

using Analytics::AnalyticsValue;
using AppsFlyerSdk::AppsFlyer;
using FirebaseSdk::FirebaseAnalytics;
using Flow::ClearInfoLogHelper;
using Flow::CofferoCustomLogger;
using Flow::FirebaseEvent;
using Flow::LOG_FROM;
using TivraModule::DateTime;
using TivraModule::TivraConstants;
using TivraPlatform::Profile;
using Strings = std::vector<std::string>;

constexpr std::int64_t kNewYear = 1767225600;  // 2026-01-01 00:00:00 UTC

class GameLoggersTest : public flow_testing::FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        // Has to follow the base set-up, which resets the facades and would remove the services
        // again.
        Flow::LoggingModule::InstallNow();
    }
    // Local midnight of the day `days` after new year, plus some hours.
    void SetToday(int days, int hours = 15) {
        // The local offset is 0, so UTC and local dates agree. SetToday(2, 0) gives 1767225600 +
        // 172800 = 1767398400, the midnight that opens 3 January.
        pump_.clock().SetUtcNow(
            engine::UtcTime(std::chrono::seconds(kNewYear + days * 86400 + hours * 3600)));
    }
    // The AppsFlyer payload is a single entry that repeats the event name as its key, such as
    // ap_d2 with the value "1".
    std::map<std::string, std::string> Map(const std::string& key) { return {{key, "1"}}; }
};

// --- retention ---

TEST_F(GameLoggersTest, RetentionEventsGoOutOnceOnTheirDayAfterInstall) {
    // The step at midnight of day 2 comes just 24.5 hours after this time and must still count as
    // two days; dividing elapsed hours by 24 would give one.
    Profile::SetInstallTime(DateTime(2026, 1, 1, 23, 30, 0));  // late on day 0: days are calendar dates
    const std::vector<std::int32_t> days = {2, 7};
    struct Step {
        int day;
        Strings firebase;  // all Firebase events so far
        std::size_t appsFlyer;
    };
    // Days 2 and 7 appear twice to show that a repeat on the same day sends nothing. Days 0, 1, 3,
    // 6 and 8 are not in the list and leave the totals unchanged.
    const std::vector<Step> steps = {
        {0, {}, 0},
        {1, {}, 0},
        {2, {"fb_d2"}, 1},
        {2, {"fb_d2"}, 1},
        {3, {"fb_d2"}, 1},
        {6, {"fb_d2"}, 1},
        {7, {"fb_d2", "fb_d7"}, 2},
        {7, {"fb_d2", "fb_d7"}, 2},
        {8, {"fb_d2", "fb_d7"}, 2},
    };
    int saves = store_->SaveCount();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.day);
        SetToday(s.day, s.day == 2 ? 0 : 15);  // just after midnight counts as the new day
        EXPECT_EQ(FirebaseEvent::RetentionEvent(days), TivraConstants::Success);
        EXPECT_EQ(FirebaseAnalytics::LoggedEvents(), s.firebase);
        EXPECT_EQ(AppsFlyer::SentEvents().size(), s.appsFlyer);
    }
    EXPECT_EQ(AppsFlyer::SentEvents(),
              (std::vector<AppsFlyer::Event>{{"ap_d2", Map("ap_d2")}, {"ap_d7", Map("ap_d7")}}));
    EXPECT_EQ(engine::PlayerPrefs::GetInt("RE_D2"), 1);
    EXPECT_EQ(engine::PlayerPrefs::GetInt("RE_D7"), 1);
    // Days that are not due must leave no mark.
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("RE_D0"));
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("RE_D3"));
    EXPECT_EQ(store_->SaveCount() - saves, 2) << "one save per day sent";
}

TEST_F(GameLoggersTest, TheDayIsMarkedAndSavedBeforeEitherSend) {
    Profile::SetInstallTime(DateTime(2026, 1, 1, 9, 0, 0));
    SetToday(2);
    Strings seen;
    // The observers run during the send, so they see the preferences as they stand at that moment.
    // A mark written or saved after the send would turn the text into "BEFORE the save".
    FirebaseAnalytics::SetObserver([&](const std::string& name) {
        seen.push_back(name + (engine::PlayerPrefs::GetInt("RE_D2") == 1 && store_->UnsavedWrites() == 0
                                   ? " after the save"
                                   : " BEFORE the save"));
    });
    AppsFlyer::SetObserver([&](const AppsFlyer::Event& e) {
        seen.push_back(e.name + (store_->UnsavedWrites() == 0 ? " after the save" : " BEFORE the save"));
    });
    EXPECT_EQ(FirebaseEvent::RetentionEvent(std::vector<std::int32_t>{2, 7}), TivraConstants::Success);
    EXPECT_EQ(seen, (Strings{"fb_d2 after the save", "ap_d2 after the save"}));

    // A failed save still marks the day: a send is never repeated.
    FirebaseAnalytics::ResetForTests();
    store_->FailSaves(true);
    // From 27 December to 3 January is seven calendar days, so day 7 falls due without moving the
    // clock.
    Profile::SetInstallTime(DateTime(2025, 12, 27, 9, 0, 0));  // day 7 now
    EXPECT_EQ(FirebaseEvent::RetentionEvent(std::vector<std::int32_t>{7}), TivraConstants::Success);
    EXPECT_EQ(FirebaseAnalytics::LoggedEvents(), (Strings{"fb_d7"}));
    // The mark is still in the store's memory although the save failed, and that is enough to stop
    // a second send in this run.
    EXPECT_EQ(FirebaseEvent::RetentionEvent(std::vector<std::int32_t>{7}), TivraConstants::Success);
    EXPECT_EQ(FirebaseAnalytics::LoggedEvents(), (Strings{"fb_d7"}));
    store_->FailSaves(false);
}

TEST_F(GameLoggersTest, WithoutAListRetentionFailsBeforeWritingOrSending) {
    Profile::SetInstallTime(DateTime(2026, 1, 1, 9, 0, 0));
    // Day 2 would be due, so the missing mark below shows that the list is checked before anything
    // is written.
    SetToday(2);
    EXPECT_EQ(FirebaseEvent::RetentionEvent(std::nullopt), TivraConstants::Fail);
    EXPECT_FALSE(engine::PlayerPrefs::HasKey("RE_D2"));
    EXPECT_TRUE(FirebaseAnalytics::LoggedEvents().empty());
    EXPECT_TRUE(AppsFlyer::SentEvents().empty());
    EXPECT_TRUE(ForwardedContains("RetentionEvent daysToCheck is null"));
}

TEST_F(GameLoggersTest, BeforeFirebaseHasStartedTheEventWaitsForTheFirstTestAfterTheFlag) {
    Profile::SetInstallTime(DateTime(2026, 1, 1, 9, 0, 0));
    SetToday(2);
    Analytics::FirebaseInitializer::SetFinishedCheckFirebase(false);
    // Success here means accepted, not sent: the Firebase part is left to a routine that tests the
    // start-up flag from time to time.
    EXPECT_EQ(FirebaseEvent::RetentionEvent(std::vector<std::int32_t>{2}), TivraConstants::Success);
    EXPECT_TRUE(FirebaseAnalytics::LoggedEvents().empty());
    EXPECT_EQ(AppsFlyer::SentEvents().size(), 1u) << "AppsFlyer does not wait";
    pump_.Seconds(5.5);
    EXPECT_TRUE(FirebaseAnalytics::LoggedEvents().empty());
    Analytics::FirebaseInitializer::SetFinishedCheckFirebase(true);
    EXPECT_TRUE(FirebaseAnalytics::LoggedEvents().empty()) << "not before the next test";
    // The flag alone triggers nothing; the routine has to reach its next test, and 1.05 seconds of
    // frames must be enough for that.
    pump_.Seconds(1.05);
    EXPECT_EQ(FirebaseAnalytics::LoggedEvents(), (Strings{"fb_d2"}));
    // Three more seconds would reveal a routine that kept testing and sent the event again.
    pump_.Seconds(3.0);
    EXPECT_EQ(FirebaseAnalytics::LoggedEvents(), (Strings{"fb_d2"})) << "its routine has ended";

    // Once started, a log goes out inside the call.
    EXPECT_EQ(FirebaseEvent::LogEvent("fb_custom"), TivraConstants::Success);
    EXPECT_EQ(FirebaseAnalytics::LoggedEvents(), (Strings{"fb_d2", "fb_custom"}));
}

// --- economy ---

TEST_F(GameLoggersTest, TheEconomyEventKeepsItsFourValuesWithTheirKinds) {
    struct Case {
        LOG_FROM from;
        const char* item;
        std::int32_t quantity;
        std::int64_t direction;
        float value;
    };
    // Direction is 0 for a negative quantity and 1 otherwise, zero included. An item whose name
    // contains "coin" in either case is worth a quarter per piece, so 300 gives 75; other items
    // give the negated quantity, so 3 hammers give -3. The last case negates the smallest 32-bit
    // number, whose positive counterpart 2147483648 does not fit in 32 bits, so the conversion
    // must come before the sign change.
    const std::vector<Case> cases = {
        {LOG_FROM::USE_UNDO, "coin", -100, 0, -25.0f},
        {LOG_FROM::CLEAR_REWARD, "coin", 0, 1, 0.0f},
        {LOG_FROM::TUTORIAL, "COIN", 300, 1, 75.0f},
        {LOG_FROM::UX_FREE_ITEM, "freecoins_pack", 3, 1, 0.75f},
        {LOG_FROM::DAILY_REWARD, "hammer", 3, 1, -3.0f},
        {LOG_FROM::USE_HAMMER, "gem", -5, 0, 5.0f},
        {LOG_FROM::USE_WASTE_BASKET, "hammer", std::numeric_limits<std::int32_t>::min(), 0, 2147483648.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Flow::ToString(c.from) + " " + c.item);
        // Only the typed list is cleared per case. The text list keeps growing, which is why its
        // first entry after the loop still belongs to the USE_UNDO case.
        analytics_->typedEvents.clear();
        Flow::EconomyLog::SendEconomyLog(c.from, c.item, c.quantity);
        ASSERT_EQ(analytics_->typedEvents.size(), 1u);
        EXPECT_EQ(analytics_->typedEvents[0].name, "Economy");
        // The comparison covers the kind of value as well as its amount: two strings, a 64-bit
        // integer and a float, in this order.
        const std::vector<AnalyticsValue> expected = {Flow::ToString(c.from), std::string(c.item),
                                                      c.direction, c.value};
        EXPECT_EQ(analytics_->typedEvents[0].values, expected);
    }
    EXPECT_EQ(analytics_->calls[0], "LogEvent(Economy, USE_UNDO, coin, 0, -25)");
}

TEST_F(GameLoggersTest, WithTheDeveloperCheatBitTheEconomyEventGoesToTheConsoleOnly) {
    Profile::SetUserLv(Profile::DEFAULT_USER_LV | Profile::ENABLE_CHEAT | Profile::LOG_LOCAL);
    // The exact list of lines is compared below, so anything logged up to this point has to go.
    console_.Clear();
    EXPECT_EQ(Flow::EconomyLogService::SendEconomyLog(LOG_FROM::USE_UNDO, "coin", -100),
              TivraConstants::Success);
    EXPECT_EQ(Flow::EconomyLogService::SendEconomyLog(LOG_FROM::UX_FREE_ITEM, "coin", 3),
              TivraConstants::Success);
    EXPECT_TRUE(analytics_->calls.empty());
    const std::string rule(49, '-');
    // An event takes three lines, a rule above and below its text. The values follow the same
    // quarter rate: -100 coins give -25 and 3 give 0.75.
    EXPECT_EQ(console_.Messages(engine::LogType::Log),
              (Strings{rule, "==== Economy : USE_UNDO / coin / 0 / -25", rule, rule,
                       "==== Economy : UX_FREE_ITEM / coin / 1 / 0.75", rule}));
}

// --- narrowness ---

TEST_F(GameLoggersTest, NarrownessRoundsHalvesToEven) {
    struct Case {
        std::int32_t moveCount, totalMove;
        const char* text;
    };
    // The share of moves left is rounded to whole percent and taken from 1. For 7 of 8, 12.5
    // percent is left, which rounds to the even 12 and gives 0.88; for 5 of 8, 37.5 rounds to 38
    // and gives 0.62. A total of zero or less gives 0.00 instead of a division.
    const std::vector<Case> cases = {
        {7, 8, "0.88"},     {5, 8, "0.62"}, {50, 999, "0.05"}, {0, 999, "0.00"},
        {999, 999, "1.00"}, {0, 0, "0.00"}, {3, -4, "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.moveCount << " of " << c.totalMove);
        Analytics::ClearInfoLogger logger;
        logger.SetNarrowness(ClearInfoLogHelper::CalcNarrowness(c.moveCount, c.totalMove));
        EXPECT_EQ(logger.narrowness(), c.text);
    }
    EXPECT_TRUE(ForwardedContains("ClearInfoLogHelper.CalcNarrowness totalMove 0 is not positive"));
    // The moves left are 1 + 2147483648 = 2147483649, too large for 32 bits, so the subtraction
    // has to be done in a wider type.
    EXPECT_EQ(
        ClearInfoLogHelper::CalcNarrowness(std::numeric_limits<std::int32_t>::min(), 1),
        1.0f - std::nearbyint(static_cast<float>(1LL - std::numeric_limits<std::int32_t>::min()) * 100.0f) /
                   100.0f)
        << "no overflow";
}

// --- level-clear log ---

TEST_F(GameLoggersTest, TheLevelClearLogOfAClassicGame) {
    // Without a running log these three calls must not even create a logger, as its constructor
    // alone would write a journal line.
    ClearInfoLogHelper::OnEndGame(true, 1, 999, 10);  // before any start: nothing
    ClearInfoLogHelper::OnPause(1, 999, 10);
    ClearInfoLogHelper::OnContinueGame(5);
    EXPECT_TRUE(Analytics::ClearInfoLogger::Journal().empty());

    // Taken after the ignored calls, so the one extra save belongs to the start, which stores the
    // stage name.
    const int saves = store_->SaveCount();
    ClearInfoLogHelper::OnStartGame("MODE1", 1, 999, true);
    EXPECT_EQ(engine::PlayerPrefs::GetString("COFFERO_STAGE_NAME_KEY"), "MODE1");
    EXPECT_EQ(store_->SaveCount(), saves + 1);
    // The first log gets no finish line; a new logger with the next number simply takes its place.
    ClearInfoLogHelper::OnStartGame("MODE1", 2, 999, false);  // drops the first unfinished
    // 999 - 7 leaves 992 moves, which is 99 percent when rounded, so the narrowness is 0.01.
    ClearInfoLogHelper::OnPause(7, 999, 120);
    ClearInfoLogHelper::OnContinueGame(5);
    // 999 - 50 gives 949: the 5 moves earned by the continue are logged on their own and do not
    // enter this count. The score is beyond 32 bits and must arrive whole.
    ClearInfoLogHelper::OnEndGame(true, 50, 999, 3000000000LL);
    ClearInfoLogHelper::OnEndGame(true, 50, 999, 3000000000LL);  // once per game
    ClearInfoLogHelper::OnPause(51, 999, 1);                     // after the end: nothing
    const Strings expected = {
        "#1 ClearInfoLogger()",
        "#1 SetDynamicDifficulty(1)",
        "#1 SetAssetBundleVersion(MASTER)",
        "#1 StartProcessWith(-1, true, 999, [])",
        "#2 ClearInfoLogger()",
        "#2 SetDynamicDifficulty(2)",
        "#2 SetAssetBundleVersion(MASTER)",
        "#2 StartProcessWith(-1, false, 999, [])",
        "#2 SetNarrowness(0.01)",
        "#2 PauseProcessWith(0, 992, [remainMoves=992], 120)",
        "#2 OnEarnMoveCount(5)",
        "#2 OnContinue()",
        "#2 SetNarrowness(0.05)",
        "#2 FinishProcessWith(WIN, 1, 949, [remainMoves=949], 3000000000)",
    };
    EXPECT_EQ(Analytics::ClearInfoLogger::Journal(), expected);
}

TEST_F(GameLoggersTest, AFailedGameFinishesWithNoStarsMovesOrScore) {
    // The test makes its own service to be able to ask for IsRunning() and level(), and puts it in
    // place of the one the fixture installed.
    auto service = std::make_shared<Flow::ClearInfoLogService>();
    ClearInfoLogHelper::SetPort(service);
    service->OnStartGame("MODE1", 1, 999, false);
    EXPECT_TRUE(service->IsRunning());
    EXPECT_EQ(service->level(), "MODE1");
    service->OnPause(3, 999, 40);
    EXPECT_TRUE(service->IsRunning()) << "a pause keeps it running";
    service->OnEndGame(false, 10, 999, 40);
    EXPECT_FALSE(service->IsRunning());
    // For a lost game the star, move and score arguments are set to 0 although 10 moves and 40
    // points were passed in. The extra entry still carries the real remainder, 999 - 10 = 989.
    EXPECT_EQ(Analytics::ClearInfoLogger::Journal().back(),
              "#1 FinishProcessWith(FAIL, 0, 0, [remainMoves=989], 0)");
}

// --- store-economy gate ---

TEST_F(GameLoggersTest, AnAdExchangeIsOneTransactionOfUseThenEarnAd) {
    EXPECT_EQ(CofferoCustomLogger::AdExchangeLog("event_randombox", "coin", 100, "coin", 200),
              TivraConstants::Success);
    EXPECT_EQ(CofferoCustomLogger::AdExchangeLog("shop", "coin", 1, "coin", 2), TivraConstants::Success);
    const auto journal = Analytics::CofferoLogger::Journal();
    ASSERT_EQ(journal.size(), 4u);
    EXPECT_EQ(journal[0].call, "SendInventoryLog(Use, event_randombox, coin, 100)");
    EXPECT_EQ(journal[1].call, "SendInventoryLog(Earn_ad, event_randombox, coin, 200)");
    // The shared id is what ties the spent and the earned side together, so both records must be
    // written with the same one.
    EXPECT_EQ(journal[0].transactionId, journal[1].transactionId);
    EXPECT_EQ(journal[0].transactionId.size(), 36u);
    EXPECT_NE(journal[2].transactionId, journal[0].transactionId) << "a new transaction per exchange";
    EXPECT_EQ(journal[2].transactionId, journal[3].transactionId);
}

TEST_F(GameLoggersTest, TheCatalogueSetsUnitValuesInOrderAndIsLoadedOnce) {
    int loads = 0;
    std::vector<std::string> names;
    auto catalogue = std::make_shared<Store::CofferoScriptable>();
    auto item = [](const char* id, float unitPrice) {
        Store::InventoryItem record;
        record.id = id;
        record.unitPrice = unitPrice;
        return record;
    };
    // "coin" is listed twice to show that values are set in list order and the later one, 0.5,
    // stays.
    catalogue->inventoryItems = {item("coin", 0.25f), item("hammer", 30.0f), item("coin", 0.5f)};
    Store::CofferoScriptable::SetLoader([&](const std::string& name) {
        ++loads;
        names.push_back(name);
        return catalogue;
    });
    EXPECT_EQ(CofferoCustomLogger::InitLogItemValues(), TivraConstants::Success);
    // The second call sets all values again, hence six journal lines, but takes the catalogue from
    // the first load.
    EXPECT_EQ(CofferoCustomLogger::InitLogItemValues(), TivraConstants::Success);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(names, (Strings{"CofferoScriptable"}));
    Strings calls;
    for (const auto& r : Analytics::CofferoLogger::Journal()) calls.push_back(r.call);
    EXPECT_EQ(calls, (Strings{"SetValue(coin, 0.25)", "SetValue(hammer, 30)", "SetValue(coin, 0.5)",
                              "SetValue(coin, 0.25)", "SetValue(hammer, 30)", "SetValue(coin, 0.5)"}));
    EXPECT_EQ(Analytics::CofferoLogger::Values(),
              (std::map<std::string, float>{{"coin", 0.5f}, {"hammer", 30.0f}}));

    // An empty list sets nothing and succeeds.
    CofferoCustomLogger::ResetForTests();
    Analytics::CofferoLogger::ResetForTests();
    // The loader returns this same shared object, so emptying its list changes what the next call
    // sees. The journal was reset first, or the old lines would fail the check below.
    catalogue->inventoryItems.clear();
    EXPECT_EQ(CofferoCustomLogger::InitLogItemValues(), TivraConstants::Success);
    EXPECT_TRUE(Analytics::CofferoLogger::Journal().empty());
}

TEST_F(GameLoggersTest, AMissingCatalogueFailsAndSetsNoValues) {
    // A catalogue that cannot be loaded is a failure, unlike an empty one; the error report names
    // the asset.
    EXPECT_EQ(CofferoCustomLogger::InitLogItemValues(), TivraConstants::Fail);
    EXPECT_TRUE(Analytics::CofferoLogger::Journal().empty());
    EXPECT_EQ(CofferoCustomLogger::Catalogue(), nullptr);
    EXPECT_TRUE(ForwardedContains("no asset CofferoScriptable"));
}

TEST_F(GameLoggersTest, TheSwitchGatesTheForwardersButNotTheFirstStage) {
    struct Case {
        bool enabled;
        std::size_t records;
    };
    // With the switch on, the ad exchange accounts for two of the five records and the other three
    // calls for the rest. With it off they still return Success, so a caller cannot tell from the
    // result that nothing was logged.
    for (const Case& c : {Case{true, 5}, Case{false, 0}}) {
        SCOPED_TRACE(c.enabled);
        Analytics::CofferoLogger::ResetForTests();
        // Removing the name makes the second pass prove that SetFirstStage writes it with the
        // switch off, not that the first pass left it behind.
        engine::PlayerPrefs::DeleteKey("COFFERO_STAGE_NAME_KEY");
        CofferoCustomLogger::SetLogEnable(c.enabled);
        using Analytics::CofferoStatus;
        EXPECT_EQ(CofferoCustomLogger::InventoryLog(CofferoStatus::EARN, "clear", "coin", 30),
                  TivraConstants::Success);
        EXPECT_EQ(CofferoCustomLogger::SendIapLog("STOREPOPUP", "coin_pack"), TivraConstants::Success);
        EXPECT_EQ(CofferoCustomLogger::ExchangeLog("shop", "coin", 100, "hammer", 1),
                  TivraConstants::Success);
        EXPECT_EQ(CofferoCustomLogger::AdExchangeLog("shop", "coin", 1, "coin", 2), TivraConstants::Success);
        EXPECT_EQ(Analytics::CofferoLogger::Journal().size(), c.records);
        EXPECT_EQ(CofferoCustomLogger::SetFirstStage("MODE1"), TivraConstants::Success);
        EXPECT_EQ(engine::PlayerPrefs::GetString("COFFERO_STAGE_NAME_KEY"), "MODE1");
    }
    // The loop ends with the static switch off, so it has to be turned on again before the last
    // check.
    CofferoCustomLogger::SetLogEnable(true);
    Analytics::CofferoLogger::ResetForTests();
    CofferoCustomLogger::InventoryLog(Analytics::CofferoStatus::USE, "playscene", "coin", 100);
    EXPECT_EQ(Analytics::CofferoLogger::Journal().at(0).call, "InventoryLog(Use, playscene, coin, 100)");
}

// --- ad-event counters ---

TEST_F(GameLoggersTest, TheCountersGetOneEachAndAnUnknownKeyIsAnError) {
    using Analytics::ActionEventManager;
    // This registers AEO_LEVEL and leaves AEO_CONT unknown, which the first half of the test
    // needs.
    ActionEventManager::SetActionEvent(std::make_shared<Analytics::ClearLevelEvent>());
    Flow::ActionEventLogger::SendCompleteLevelLog();
    Flow::ActionEventLogger::SendCompleteLevelLog();
    Flow::ActionEventLogger::SendContinueCount();  // not registered
    EXPECT_EQ(ActionEventManager::GetActionEvent("AEO_LEVEL")->Value(), 2);
    // The event carries the running total, 1 and then 2, not the step of one. The unknown key adds
    // no event.
    EXPECT_EQ(analytics_->calls, (Strings{"LogEvent(AEO_LEVEL, 1)", "LogEvent(AEO_LEVEL, 2)"}))
        << "the change event of each game";
    EXPECT_TRUE(console_.Contains(engine::LogType::Error, "not contains ActionEvent Key : AEO_CONT"));
    ActionEventManager::SetActionEvent(std::make_shared<Analytics::ContinueEvent>());
    Flow::ActionEventLogger::SendAEOEventLog("AEO_CONT");
    // The counter starts from its own registration, so the earlier rejected send is not made up
    // for.
    EXPECT_EQ(ActionEventManager::GetActionEvent("AEO_CONT")->Value(), 1);
}

}  // namespace
