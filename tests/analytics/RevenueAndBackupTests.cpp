// Revenue requests to the senders that report revenue, the name constants, the console
// sender, and the backup of events raised while the app quits on iOS.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "analytics/AnalyticsModule.h"
#include "analytics/hub/AnalyticsConstants.h"
#include "analytics/hub/AnalyticsMockSender.h"
#include "analytics/hub/RevenueSchemas.h"
#include "engine/core/Startup.h"
#include "foundation/tasks/FrameTask.h"
#include "tests/analytics/HubFixture.h"

namespace analytics_test {
namespace {

using Analytics::AnalyticsHelper;
using Analytics::AnalyticsValue;
using Analytics::BackupHandler;
using Analytics::ParamArray;
using engine::LogType;
using engine::PlayerPrefs;
using TivraModule::TivraConstants;
using Kind = Analytics::AnalyticsValue::Kind;
using Strings = std::vector<std::string>;

// Adds both revenue interfaces to the recording sender. HubTest::AddSender creates the plain kind,
// so tests register this one with the hub themselves.
class RevenueSender final : public RecordingSender,
                            public Analytics::IAdEventSender,
                            public Analytics::IPurchaseEventSender {
  public:
    using RecordingSender::RecordingSender;
    void SendAdEventRequest(const EventParameters* p) override {
        // The request is copied so it can be read after the call. A null pointer is stored as
        // nullopt, which a test can tell from an empty request.
        ads.push_back(p ? std::optional(*p) : std::nullopt);
    }
    void SendPurchaseEventRequest(const EventParameters* p) override {
        purchases.push_back(p ? std::optional(*p) : std::nullopt);
    }
    std::vector<std::optional<EventParameters>> ads, purchases;
};

class RevenueTest : public HubTest {};

TEST_F(RevenueTest, AnAdImpressionReachesTheRevenueSendersAsAllTwentyMembers) {
    // A plain sender without the revenue interfaces stands beside the other, so the hub has to
    // pick by interface and not simply hand the request to all.
    strell_ = AddSender(ANALYTICS_TYPE::STRELL);
    auto revenue = std::make_shared<RevenueSender>(ANALYTICS_TYPE::APPSFLYER, journal_);
    AnalyticsHelper::AddSender(revenue);
    Analytics::AdEventSchema schema;
    schema.eventRevenue = 0.0123;
    schema.revenueCurrency = "USD";
    schema.mediationNetwork = 4;

    struct Case {
        const char* country;
        bool agreed;
    };
    // The two rows differ in country and in agreement, yet expect the same result.
    for (const Case& c : {Case{"US", true}, Case{"DE", false}}) {
        SCOPED_TRACE(c.country);
        device_->country = c.country;
        TivraPlatform::NativeInterface::ResetForTests();
        TivraPlatform::Platform::SetTOSAgreed(c.agreed);
        // The sender lives through both rows; without this the second row would find two requests.
        revenue->ads.clear();
        EXPECT_EQ(AnalyticsHelper::SendAdEventRequest(schema), TivraConstants::Success);
        ASSERT_EQ(revenue->ads.size(), 1u) << "consent has no effect";
        ASSERT_TRUE(revenue->ads[0].has_value());
        const EventParameters& p = *revenue->ads[0];
        std::vector<std::string> keys;
        std::size_t absent = 0;
        p.dict()->ForEach([&](const std::string& k, const AnalyticsValue& v) {
            keys.push_back(k);
            if (v.IsAbsent()) ++absent;
        });
        // The order is part of the check, and members that were not set still appear under their
        // keys.
        EXPECT_EQ(keys, (Strings{"precisionType",       "adType",
                                 "monetizationNetwork", "mediationNetwork",
                                 "eventRevenue",        "revenueCurrency",
                                 "ad_status",           "ad_unit_network_name",
                                 "ad_unit_name",        "ad_unit_format",
                                 "ad_unit_id",          "ad_unit_precision",
                                 "ad_imp_id",           "creative_id",
                                 "placement",           "mediation",
                                 "network_placement",   "imp_level_revenue",
                                 "af_revenue",          "af_currency"}));
        // Twenty keys less sixteen nulls leaves four with a value: the three set above and one
        // more member whose unset state is not null.
        EXPECT_EQ(absent, 16u) << "absent texts travel as nulls";
        EXPECT_TRUE(p.array()->empty());
        // The round trip keeps unset apart from empty: adType comes back as nullopt, not as an
        // empty text.
        auto back = p.DeserializeFromDict<Analytics::AdEventSchema>();
        ASSERT_TRUE(back.has_value());
        EXPECT_DOUBLE_EQ(back->eventRevenue, 0.0123);
        EXPECT_EQ(back->revenueCurrency, std::optional<std::string>("USD"));
        EXPECT_EQ(back->mediationNetwork, 4);
        EXPECT_EQ(back->adType, std::nullopt);
    }
    // The journal is filled by SendLog alone, so an empty one shows that the request took the
    // separate revenue path.
    EXPECT_TRUE(journal_->empty()) << "not an event";
}

TEST_F(RevenueTest, APurchaseTravelsWithItsNestedRecords) {
    auto revenue = std::make_shared<RevenueSender>(ANALYTICS_TYPE::APPSFLYER, journal_);
    AnalyticsHelper::AddSender(revenue);
    Analytics::PurchaseEventSchema purchase;
    purchase.product.definition.id = "coins_500";
    purchase.product.metadata.isoCurrencyCode = "KRW";
    purchase.product.metadata.localizedPrice = "1,200";
    purchase.product.transactionID = "GPA.1";
    purchase.product.receipt = "{r}";
    purchase.product.hasReceipt = true;
    purchase.receipt.transactionId = "GPA.1";
    // The purchase is passed as JSON, while the ad request above takes its schema object directly.
    // The conversion keeps the members in order.
    EXPECT_EQ(AnalyticsHelper::SendPurchaseEventRequest(nlohmann::ordered_json(purchase)),
              TivraConstants::Success);
    ASSERT_EQ(revenue->purchases.size(), 1u);
    const EventParameters& p = *revenue->purchases[0];
    ASSERT_NE(p.dict()->Get("product"), nullptr);
    // The nested record is one Json value under "product" and is not flattened into the map, so
    // reading it back depends on that value staying whole.
    EXPECT_EQ(p.dict()->Get("product")->kind(), Kind::Json);
    auto back = p.DeserializeFromDict<Analytics::PurchaseEventSchema>();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->product.definition.id, std::optional<std::string>("coins_500"));
    EXPECT_TRUE(back->product.hasReceipt);

    // Nested levels are indented by four spaces each but not broken into lines, and unset texts
    // are left out. Neither hasReceipt nor the transaction id of the outer receipt is printed.
    EXPECT_EQ(Analytics::PurchaseEventSchemaExtensions::ToString(purchase),
              "product :     definition :         id : coins_500    metadata :         isoCurrencyCode : KRW"
              "        localizedPrice : 1,200    transactionID : GPA.1    receipt : {r}");
    Analytics::AdEventSchema ad;
    ad.ad_imp_id = "imp";
    ad.af_currency = "USD";
    // Unlike the purchase text, this one prints the labels of unset members too, with nothing
    // after them.
    EXPECT_EQ(Analytics::AdEventSchemaExtensions::ToString(ad),
              "ad_unit_precision : ad_imp_id : impad_unit_name : ad_unit_id : creative_id : placement : "
              "network_placement : ad_status : ad_unit_network_name : mediation : ad_unit_format : "
              "imp_level_revenue : af_revenue : af_currency : USD");
}

TEST_F(RevenueTest, WithoutARevenueSenderAnAdRequestWarnsAndAPurchaseIsSilent) {
    AddGameSenders();
    // Success is returned although no sender took the request: the three game senders are plain
    // recorders. The warning is the only sign.
    EXPECT_EQ(AnalyticsHelper::SendAdEventRequest(Analytics::AdEventSchema{}), TivraConstants::Success);
    EXPECT_EQ(Lines(LogType::Warning,
                    "AnalyticsManager.SendAdEventRequest: None of the Senders have been sent. "
                    "Please check if any Senders have inherited from IAdEventSender"),
              1u);
    console_->Clear();
    EXPECT_EQ(AnalyticsHelper::SendPurchaseEventRequest(nlohmann::ordered_json::object()),
              TivraConstants::Success);
    EXPECT_EQ(console_->Count(LogType::Warning), 0u);
}

TEST_F(RevenueTest, NameConstantsAndTheConsoleSender) {
    using Analytics::Constants;
    EXPECT_STREQ(Constants::IAP_Events::PURCHASE, Constants::FirRecommendEvents::PURCHASE);
    EXPECT_EQ(Constants::MAX_FUNNEL_LEVEL, 5);
    // The constant is a plain integer while the mask is an enum, hence the cast. The two are
    // declared apart, and this check holds them together.
    EXPECT_EQ(Constants::DEFAULT_ANALYTICS_TYPE, static_cast<std::int32_t>(AnalyticsHelper::DefaultMask));
    EXPECT_STREQ(Constants::AEO_CV30_Events::USE_COIN_PRICE, "AEO_USEC_CV30");
    EXPECT_STREQ(Constants::AFInAppEvents::LONGTITUDE, "af_long");
    EXPECT_EQ(Constants::FirRecommendEvents::All.size(), 31u);

    Analytics::AnalyticsMockSender mock;
    // The sender merges its own properties into the data it prints, after the event's entries: v1
    // comes first and vid second.
    mock.userProperty.Set("vid", "abc");
    EventParameters p;
    p.Add("v1", "x");
    EXPECT_EQ(mock.SendLog("e", p, ANALYTICS_TYPE::ALL), TivraConstants::Success);
    EXPECT_EQ(
        LinesWith(
            R"(AnalyticsMockSender.SendLog::eventName:e, data:{"dict":{"v1":"x","vid":"abc"},"array":[]})"),
        1u);
    // Its flag is NONE: a sender set takes it, a mask never selects it.
    EXPECT_TRUE(AnalyticsHelper::AddSender(std::make_shared<Analytics::AnalyticsMockSender>()));
    // The direct SendLog call above already printed a matching line, which would otherwise be
    // counted below.
    console_->Clear();
    // Still true although the only registered sender is not selected, so the result does not tell
    // whether anyone received the event.
    EXPECT_TRUE(AnalyticsHelper::LogEvent("e", ANALYTICS_TYPE::ALL, ParamArray{}));
    EXPECT_EQ(LinesWith("AnalyticsMockSender.SendLog"), 0u);
}

class BackupTest : public HubTest {
  protected:
    // The order matters: the hooks must be registered before the phase that runs them, and old
    // ones are cleared first so that none runs twice. The base SetUp comes first because it
    // installs the preference store and the console.
    void SetUp() override {
        HubTest::SetUp();
        engine::Startup::ClearForTests();
        Analytics::AnalyticsModule::RegisterStartupHooks();
        engine::Startup::RunPhase(engine::LoadPhase::BeforeSceneLoad);
        AddGameSenders();
    }
    void TearDown() override {
        // The list of hooks is not part of the fixture, so it is emptied to keep these hooks out
        // of other tests.
        engine::Startup::ClearForTests();
        HubTest::TearDown();
    }
    // Quit files the request and ProcessQuitRequest handles it. Tests log their late events after
    // both steps.
    void Quit() {
        engine::Application::Quit();
        engine::Application::ProcessQuitRequest();
    }
    // The next run: a fresh hub over the same stored preferences, up to its first scene.
    void Restart() {
        // Drops the old senders as well. They share the journal with the new ones, so an event
        // would otherwise be recorded twice.
        AnalyticsHelper::ResetForTests();
        engine::Application::ResetForTests();
        journal_->clear();
        engine::Startup::RunPhase(engine::LoadPhase::BeforeSceneLoad);
        // Must come between the two phases: stored events go out in AfterSceneLoad, and senders
        // added later than that would miss them.
        AddGameSenders();
        engine::Startup::RunPhase(engine::LoadPhase::AfterSceneLoad);
    }
};

TEST_F(BackupTest, OnIOSEventsAfterTheQuitRequestAreKeptAndSentAfterTheNextStart) {
    // Set before Quit, because the platform decides whether later events are kept or sent.
    engine::ApplicationInfo::SetPlatformForTests(engine::RuntimePlatform::IPhonePlayer);
    EXPECT_TRUE(AnalyticsHelper::LogEvent("before", ANALYTICS_TYPE::STRELL, ParamArray{}));
    Quit();
    EXPECT_TRUE(engine::Application::HasQuit()) << "never vetoed";
    EXPECT_EQ(LinesWith("-------- AnalyticsManager :: WantsToQuit"), 1u);
    // Removes the event sent before the quit, so that the emptiness check further down concerns
    // only the later ones.
    journal_->clear();

    EventParameters named;
    named.Add("item id", "coin")->Add("count", 3);
    // False means the event was not sent now. It is kept with its original name, mask and values.
    EXPECT_FALSE(AnalyticsHelper::LogEvent("Level Clear!", ANALYTICS_TYPE::ALL, ParamArray{"a", 1, 0.5f}));
    EXPECT_FALSE(AnalyticsHelper::LogEvent("store", ANALYTICS_TYPE::APPSFLYER, named));
    EXPECT_FALSE(AnalyticsHelper::LogEvent("third", Strings{"x"}));
    EXPECT_TRUE(journal_->empty());
    EXPECT_EQ(LinesWith("AnalyticsManager.LogEvent::Stop to send a log due to a crash"), 3u);
    // The entries are already in the preferences at this point, because these calls were made on
    // the main thread.
    const auto stored = nlohmann::json::parse(PlayerPrefs::GetString(BackupHandler::BACKUP_LOGS_OBJECT_KEY));
    ASSERT_TRUE(stored.is_array());
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0]["eventName"], "Level Clear!") << "as the caller gave it";
    // The mask is stored as a number: 4 is APPSFLYER alone.
    EXPECT_EQ(stored[1]["analyticsType"], 4);
    // The key still has its space here. Names and keys are cleaned on the way out, so after the
    // restart this one arrives as item_id.
    EXPECT_EQ(stored[1]["eventParamData"]["dict"]["item id"], "coin");

    Restart();
    // Events are replayed in the order they were kept, each to the senders of its own mask. "Level
    // Clear!" goes to all three with both the space and the exclamation mark replaced, "store" to
    // one, and "third" to the two of the default mask.
    EXPECT_EQ(SentOrder(), (Strings{"APPSFLYER:Level_Clear_", "STRELL:Level_Clear_", "FIREBASE:Level_Clear_",
                                    "APPSFLYER:store", "STRELL:third", "FIREBASE:third"}));
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // Positional values survive storage as an array and get their names only when sent; 0.5f comes
    // back with the same text.
    EXPECT_EQ(journal_->at(0).params, (Pairs{{"v1", "a"}, {"v2", "1"}, {"v3", "0.5"}}));
    EXPECT_EQ(journal_->at(0).mask, ANALYTICS_TYPE::ALL);
    EXPECT_EQ(journal_->at(3).params, (Pairs{{"item_id", "coin"}, {"count", "3"}}));
    EXPECT_EQ(journal_->at(4).mask, AnalyticsHelper::DefaultMask);
    // The key is gone after the replay, so a further start would not send the same events again.
    EXPECT_FALSE(PlayerPrefs::HasKey(BackupHandler::BACKUP_LOGS_OBJECT_KEY));
}

TEST_F(BackupTest, WhatIsStoredDecidesWhatIsSentAndEveryStartDeletesAllThreeKeys) {
    // The number 1 addresses STRELL alone, so a replayed entry shows up as the single journal line
    // "STRELL:kept".
    const std::string entry =
        R"({"eventName":"kept","analyticsType":1,"eventParamData":{"dict":{},"array":["v"]}})";
    struct Case {
        const char* what;
        std::optional<std::string> stored;
        Strings sent;
        std::size_t errors;
    };
    // Damaged data costs as little as possible. A null entry logs an error and an entry without
    // parameter data is dropped silently, but in both rows the good entry beside it is still sent.
    // An object instead of a list sends nothing and logs two errors.
    const Case cases[] = {
        {"nothing stored", std::nullopt, {}, 0},
        {"not an object or array", "hello", {}, 0},
        {"an object, not a list", R"({"eventName":"x"})", {}, 2},
        {"a null entry is skipped, the rest still sent", "[null," + entry + "]", {"STRELL:kept"}, 1},
        {"an entry without parameter data",
         R"([{"eventName":"bare","analyticsType":1},)" + entry + "]",
         {"STRELL:kept"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two older keys are filled for every row, so their removal is tested even when
        // nothing is stored under the current key.
        PlayerPrefs::SetString(BackupHandler::OLD_BACKUP_LOGS_ARRAY_KEY, "[]");
        PlayerPrefs::SetString(BackupHandler::OLD_BACKUP_LOGS_DICT_KEY, "{}");
        // A row without a stored text relies on the key being absent, which holds because it comes
        // first and the store is new.
        if (c.stored) PlayerPrefs::SetString(BackupHandler::BACKUP_LOGS_OBJECT_KEY, *c.stored);
        console_->Clear();
        Restart();
        EXPECT_EQ(SentOrder(), c.sent);
        EXPECT_EQ(console_->Count(LogType::Error), c.errors);
        // This message is for a missing key only; stored but unusable text does not produce it.
        EXPECT_EQ(LinesWith("BackupLogs not found"), c.stored ? 0u : 1u);
        for (const char* key :
             {BackupHandler::OLD_BACKUP_LOGS_ARRAY_KEY, BackupHandler::OLD_BACKUP_LOGS_DICT_KEY,
              BackupHandler::BACKUP_LOGS_OBJECT_KEY})
            EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
    }
}

TEST_F(BackupTest, ElsewhereEventsAfterTheQuitRequestAreSentAndNothingIsStored) {
    for (auto platform : {engine::RuntimePlatform::Android, engine::RuntimePlatform::LinuxPlayer}) {
        SCOPED_TRACE(static_cast<int>(platform));
        engine::ApplicationInfo::SetPlatformForTests(platform);
        journal_->clear();
        Quit();
        // On these platforms the quit request changes nothing for logging: the call returns true
        // and the sender gets the event at once.
        EXPECT_TRUE(AnalyticsHelper::LogEvent("late", ANALYTICS_TYPE::STRELL, ParamArray{}));
        EXPECT_EQ(SentOrder(), (Strings{"STRELL:late"}));
        EXPECT_FALSE(PlayerPrefs::HasKey(BackupHandler::BACKUP_LOGS_OBJECT_KEY));
        // The quit state is global and would carry over to the next platform in the loop.
        engine::Application::ResetForTests();
    }
}

TEST_F(BackupTest, EventsKeptFromSeveralThreadsAreAllStored) {
    engine::ApplicationInfo::SetPlatformForTests(engine::RuntimePlatform::IPhonePlayer);
    Quit();
    std::vector<std::thread> workers;
    // Four threads with 25 events each make the 100 entries expected below.
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([t] {
            // The thread number is captured by copy, since the loop variable changes while the
            // threads run. The results of LogEvent are ignored here, and the checks wait until the
            // threads have been joined.
            for (int i = 0; i < 25; ++i)
                AnalyticsHelper::LogEvent("w" + std::to_string(t), ANALYTICS_TYPE::STRELL, ParamArray{i});
        });
    for (auto& w : workers) w.join();
    EXPECT_EQ(BackupHandler::BackupLogs().size(), 100u);
    // Worker threads only add to the list in memory. Writing it to the preferences is left to the
    // main thread, which has not run yet.
    EXPECT_FALSE(PlayerPrefs::HasKey(BackupHandler::BACKUP_LOGS_OBJECT_KEY))
        << "the store serves the main thread";
    // One queued task is enough for all 100 events, because it saves the whole list and not a
    // single entry.
    EXPECT_EQ(TivraModule::FrameTask::QueuedCount(), 1u) << "the main thread is asked once";
    EXPECT_EQ(LinesWith("called off the main thread"), 0u);
    // With the queued save thrown away, only the quitting handler can have written the entries
    // checked next.
    TivraModule::FrameTask::ClearQueueForTests();
    engine::Application::quitting().Raise();  // the quit goes ahead
    // Shows that the final save at quit covers everything kept in memory, even if the queued task
    // did not get its turn.
    EXPECT_EQ(nlohmann::json::parse(PlayerPrefs::GetString(BackupHandler::BACKUP_LOGS_OBJECT_KEY)).size(),
              100u);
}

}  // namespace
}  // namespace analytics_test
