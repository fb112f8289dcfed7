// Attribution: the manager's start under consent, the component's conversion data and
// retention events, the hub's AppsFlyer sender with the eCPM cap of the local back-end, and
// the cross-promotion links it records.
#include <filesystem>
#include <fstream>

#include "analytics/appsflyer/AnalyticsAppsflyerSender.h"
#include "analytics/appsflyer/AppsFlyerCustomSender.h"
#include "analytics/appsflyer/AppsFlyerManager.h"
#include "analytics/firebase/FirebaseInitializer.h"
#include "engine/core/Template.h"
#include "foundation/network/Encryptor.h"
#include "sdk/appsflyer/AppsFlyer.h"
#include "server/Wire.h"
#include "tests/analytics/strell/StrellFixture.h"

namespace attribution_test {
namespace {

using Analytics::AnalyticsAppsflyerSender;
using Analytics::AppsFlyerManager;
using Analytics::EventParameters;
using AppsFlyerSdk::AppsFlyer;
using strell_test::Pairs;
using strell_test::Value;

// Keeps the names and named values of the events it gets.
class NameSender final : public Analytics::IAnalyticsSender {
  public:
    // Claims a type other than APPSFLYER, so events the hub addresses to AppsFlyer alone do not
    // reach this sender. The retention test uses this to tell the two events of a pair apart.
    Analytics::ANALYTICS_TYPE Type() const override { return Analytics::ANALYTICS_TYPE::STRELL; }
    std::int32_t SendLog(const std::string& name, const EventParameters& p,
                         Analytics::ANALYTICS_TYPE) override {
        events.push_back(name + ":" + p.GetString("v1"));
        return 0;
    }
    std::vector<std::string> events;
};

class AttributionTest : public strell_test::StrellTest {
  protected:
    void SetUp() override {
        StrellTest::SetUp();
        AppsFlyer::ResetForTests();
        AppsFlyer::Configure([](AppsFlyerSdk::StandInSettings& s) { s.conversionDelaySeconds = 0.5; });
        AppsFlyerManager::ResetForTests();
        AnalyticsAppsflyerSender::ResetForTests();
        Analytics::FirebaseInitializer::ResetForTests();
        // Installs the key the local back-end uses, so the enciphered query of a cap request can
        // be read on the other side.
        Korvane::Encryptor::InstallRequestKey(testing_support::LocalBackend::PackagedRequestKey());
        std::filesystem::create_directories(assets_.root() / "Templates");
        std::filesystem::copy_file(
            std::filesystem::path(TIVRA_ASSETS_DIR) / "Templates" / "AppsFlyerObject.json",
            assets_.root() / "Templates" / "AppsFlyerObject.json");
        UseTable("LinuxStandAlone");
        sender_ = std::make_shared<AnalyticsAppsflyerSender>();
        ASSERT_TRUE(Analytics::AnalyticsHelper::AddSender(sender_));
        ASSERT_TRUE(Analytics::AnalyticsHelper::AddSender(names_));
        // Terms are not agreed by default. This matters only where the device's country requires
        // consent; tests that set "DE" depend on it, and the others run as if there were no such
        // requirement.
        engine::PlayerPrefs::SetString("TOS_Agreed", "no");
    }
    void TearDown() override {
        // The manager goes first, while the world set up by the base fixture still exists; the
        // request key is removed so that it does not carry over into other tests.
        manager_.reset();
        Korvane::Encryptor::ClearRequestKey();
        StrellTest::TearDown();
    }
    void UseTable(const std::string& store, const std::string& storekey = "") {
        // The developer key in this table has a recognisable text, which lets a test search the
        // log for it.
        assets_.Write("tivraplatform.configuration.json",
                      R"({"bundle":"com.korvane.hexmerge","storeType":")" + store + R"(","storekey":")" +
                          storekey + R"(","appsflyer_appid":"devkey-secret"})");
        // Both caches have to be dropped after the file is rewritten, the loaded resource first
        // and then the parsed table; otherwise the next read could still answer with the previous
        // store.
        engine::Resources::UnloadUnusedAssets();
        TivraPlatform::ConfigurationTableStore::ResetForTests();
    }
    // The manager made at start-up and initialised by the platform's module step.
    void StartManager() {
        manager_ = std::make_shared<AppsFlyerManager>();
        manager_->Initialize();
        // Initialize does not finish the start inside the call, so a few frames have to run before
        // Instance and the SDK calls can be expected.
        pump_.Frames(3);
    }
    std::vector<std::string> Methods() const {
        std::vector<std::string> out;
        for (const auto& call : AppsFlyer::Calls()) out.push_back(call.method);
        return out;
    }
    std::vector<std::string> SentNames() const {
        std::vector<std::string> out;
        for (const auto& e : AppsFlyer::SentEvents()) out.push_back(e.name);
        return out;
    }
    // Addresses the event to AppsFlyer alone and goes through the hub, so the hub's consent gate
    // applies as well as the sender's own queue.
    void Hub(const std::string& name) {
        Analytics::AnalyticsHelper::LogEvent(name, Analytics::ANALYTICS_TYPE::APPSFLYER,
                                             std::vector<std::string>{"x"});
    }

    std::shared_ptr<AnalyticsAppsflyerSender> sender_;
    std::shared_ptr<NameSender> names_ = std::make_shared<NameSender>();
    std::shared_ptr<AppsFlyerManager> manager_;
};

TEST_F(AttributionTest, WithConsentRequiredAndNoTermsNothingStartsAndEventsWaitForTheRun) {
    // This country requires consent, and the fixture has set the terms to "no", so the manager is
    // made and initialised but never becomes Instance.
    device_->country = "DE";
    StartManager();
    EXPECT_EQ(AppsFlyerManager::Instance(), nullptr);
    EXPECT_TRUE(AppsFlyer::CallsTo("initSDK").empty());
    Hub("first");  // the hub's own consent gate drops it
    EXPECT_EQ(AnalyticsAppsflyerSender::WaitingCount(), 0u);
    // Agreeing later in the run starts nothing: the listener acts only once Instance exists.
    engine::PlayerPrefs::SetString("TOS_Agreed", "yes");
    // The stored answer and the broadcast are both needed: the hub's gate opens for the two events
    // below, while the manager still has no Instance. Of three events, one was dropped and two
    // wait.
    TivraPlatform::Platform::InvokeOnChangeConsentAgree(TivraPlatform::CONSENT::TOS_Agreed, true);
    pump_.Frames(3);
    Hub("second");
    Hub("third");
    EXPECT_EQ(AnalyticsAppsflyerSender::WaitingCount(), 2u) << "they wait for the run";
    EXPECT_TRUE(AppsFlyer::SentEvents().empty());
    EXPECT_TRUE(AppsFlyer::CallsTo("startSDK").empty());
}

TEST_F(AttributionTest, WithoutTheRequirementTheSdkStartsAFrameAfterInitializeAndARefusalStopsIt) {
    // Sent before a manager exists, so it goes into the sender's queue; its place ahead of "next"
    // further down shows that the queue keeps its order.
    Hub("waiting");
    manager_ = std::make_shared<AppsFlyerManager>();
    manager_->Initialize();
    EXPECT_EQ(AppsFlyerManager::Instance(), nullptr) << "not inside the call";
    pump_.Frame();
    ASSERT_EQ(AppsFlyerManager::Instance(), manager_.get());
    ASSERT_NE(manager_->appsFlyerObject(), nullptr);
    EXPECT_EQ(manager_->appsFlyerObject()->GetName(), "AppsFlyerObject");
    pump_.Frames(2);
    auto init = AppsFlyer::CallsTo("initSDK");
    ASSERT_EQ(init.size(), 1u);
    EXPECT_EQ(init[0].args, (std::vector<std::string>{"<key>", "com.korvane.hexmerge", "AppsFlyerObject"}));
    const auto methods = Methods();
    // Gives the position of the first call with that name, so the checks below express an order:
    // initialise, then switch on TCF data collection, then start.
    const auto at = [&](const std::string& m) {
        return std::find(methods.begin(), methods.end(), m) - methods.begin();
    };
    EXPECT_LT(at("initSDK"), at("enableTCFDataCollection"));
    EXPECT_LT(at("enableTCFDataCollection"), at("startSDK"));
    EXPECT_EQ(AppsFlyer::CallsTo("enableTCFDataCollection").at(0).args, (std::vector<std::string>{"true"}));
    EXPECT_EQ(Analytics::AnalyticsHelper::GetUserProperty("af_id"), AppsFlyer::getAppsFlyerId());
    EXPECT_EQ(
        LinesWith(
            "AppsFlyerObjectScript.Start :: initSDK appID: com.korvane.hexmerge, getConversionData: True"),
        1u);
    EXPECT_EQ(LinesWith("devkey-secret"), 0u) << "the developer key is never logged";
    // The waiting event leaves with the next send, first.
    Hub("next");
    EXPECT_EQ(SentNames(), (std::vector<std::string>{"waiting", "next"}));

    // Refusing targeted advertising during the run is enough to stop an SDK that is already
    // started, without a new launch.
    TivraPlatform::Platform::InvokeOnChangeConsentAgree(TivraPlatform::CONSENT::Targeting_Ads_Agreed, false);
    EXPECT_EQ(LinesWith("AppsFlyer off"), 1u);
    EXPECT_EQ(AppsFlyer::CallsTo("stopSDK").at(0).args, (std::vector<std::string>{"true"}));
    EXPECT_TRUE(AppsFlyer::isStopped());
}

TEST_F(AttributionTest, TheAppIdIsTheStoreKeyOnTheAppleAndWindowsStores) {
    for (const auto& [store, expected] :
         std::vector<std::pair<std::string, std::string>>{{"AppleStore", "123456"},
                                                          {"WindowsStore", "123456"},
                                                          {"GoogleStore", "com.korvane.hexmerge"},
                                                          {"LinuxStandAlone", "com.korvane.hexmerge"}}) {
        // The store key is filled in for all four stores, so the Google and Linux rows show that
        // it is ignored there in favour of the bundle name.
        UseTable(store, "123456");
        EXPECT_EQ(AppsFlyerManager::GetAppId(*TivraPlatform::PlatformContext::ConfigurationTable()), expected)
            << store;
    }
}

TEST_F(AttributionTest, ConversionDataFillsTheProfileAndFailuresOnlyLog) {
    TivraPlatform::Profile::SetAFKeywords("kept");
    AppsFlyer::Configure([](AppsFlyerSdk::StandInSettings& s) {
        // Covers the forms a member can take: a text is copied, null becomes an empty text, the
        // number 42 becomes "42", and a member that is absent, such as the keywords, leaves the
        // profile's value alone.
        s.conversionData = R"({"campaign":"spring","af_siteid":null,"media_source":42})";
        s.appOpenError = "no link";
    });
    StartManager();
    // The start's three frames and these 0.2 s stay below the delay of 0.5 s, so the profile must
    // still be empty; the next 0.5 s take it past the delay.
    pump_.Seconds(0.2);
    EXPECT_EQ(TivraPlatform::Profile::Campaign(), "") << "after the SDK's delay";
    pump_.Seconds(0.5);
    EXPECT_EQ(TivraPlatform::Profile::Campaign(), "spring");
    EXPECT_EQ(TivraPlatform::Profile::AFSiteID(), "");
    EXPECT_EQ(TivraPlatform::Profile::MediaSource(), "42");
    EXPECT_EQ(TivraPlatform::Profile::AFKeywords(), "kept") << "a missing member leaves its field";
    auto logs = AppsFlyer::CallsTo("AFLog");
    // Both components answer: the custom one logs and keeps nothing.
    EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                            [](const auto& c) { return c.args[0] == "didReceiveConversionData"; }),
              2);
    EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                            [](const auto& c) { return c.args[0] == "onAppOpenAttributionFailure"; }),
              2);

    TivraPlatform::Profile::SetCampaign("before");
    AppsFlyer::Configure([](AppsFlyerSdk::StandInSettings& s) { s.conversionError = "timeout"; });
    // Starting again makes the SDK deliver a second answer, this time the configured error. The
    // campaign set just before must survive it, since a failure is logged and does not touch the
    // profile.
    AppsFlyer::startSDK();
    pump_.Seconds(0.7);
    EXPECT_EQ(TivraPlatform::Profile::Campaign(), "before");
    logs = AppsFlyer::CallsTo("AFLog");
    EXPECT_EQ(
        std::count_if(
            logs.begin(), logs.end(),
            [](const auto& c) {
                return c.args == std::vector<std::string>{"didReceiveConversionDataWithError", "timeout"};
            }),
        2);
}

TEST_F(AttributionTest, RetentionDaysSendTheirPairAtEachStart) {
    for (int day : {1, 2, 3, 7, 8, 14, 28}) {
        SCOPED_TRACE(day);
        AppsFlyer::ResetForTests();
        names_->events.clear();
        // The extra hour puts the install safely past the day boundary: for day 7 it lies 169
        // hours back, which counts as seven full days.
        TivraPlatform::Profile::SetInstallTime(TivraModule::DateTime::Now().AddDays(-day).AddSeconds(-3600));
        AppsFlyerManager::LogAFRetentionEvent();
        const std::string n = std::to_string(day);
        // Day 8 is the counter-example: it is not a retention day, so neither sender gets an
        // event, and a single log line records the skipped day.
        if (day == 8) {
            EXPECT_TRUE(AppsFlyer::SentEvents().empty());
            EXPECT_TRUE(names_->events.empty());
            continue;
        }
        AppsFlyerManager::ResetForTests();
        // The AppsFlyer-only event waits for the manager: it reaches the sender's queue.
        EXPECT_EQ(names_->events, (std::vector<std::string>{"d" + n + ":1"}));
    }
    EXPECT_EQ(LinesWith("AnalyticsHelper dx sent8"), 1u);
    StartManager();
    EXPECT_EQ(AnalyticsAppsflyerSender::WaitingCount(), 0u) << "flushed";
}

TEST_F(AttributionTest, TheSenderMergesTheSharedPropertiesAndKeepsTheEventsOwnAfId) {
    StartManager();
    Analytics::AnalyticsHelper::SetUserProperty("agreed_tos", "True");
    // The event brings its own af_id although the started manager has already set a shared
    // property of that name. On a clash the event's value wins; shared properties the event lacks,
    // like agreed_tos, are added.
    EventParameters p;
    p.Add("af_id", "own");
    sender_->SendLog("custom", p);
    auto events = AppsFlyer::SentEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().values.at("af_id"), "own");
    EXPECT_EQ(events.back().values.at("agreed_tos"), "True");
    EXPECT_EQ(LinesWith("AnalyticsAppsflyerSender.SendLogInternal::eventName:custom, data:"), 1u);
}

TEST_F(AttributionTest, PurchasesGoOutAtOnceAndABadRequestSaysSo) {
    auto purchase = EventParameters::FromJson(
        R"({"product":{"definition":{"id":"coins_500"},"metadata":{"isoCurrencyCode":"EUR","localizedPrice":"4,99 €"},"transactionID":"T-1"}})");
    ASSERT_TRUE(purchase);
    // No manager has been started here. An ordinary event would wait in the queue in this state,
    // but a purchase is handed to the SDK straight away.
    sender_->SendPurchaseEventRequest(&*purchase);
    auto events = AppsFlyer::SentEvents();
    ASSERT_EQ(events.size(), 1u) << "without waiting for the manager";
    EXPECT_EQ(events[0].name, "af_purchase");
    // Compares the whole map, so an additional property would fail the test too. The localised
    // price is passed on as the store wrote it, with its comma and currency sign.
    EXPECT_EQ(events[0].values, (std::map<std::string, std::string>{{"orderID", "T-1"},
                                                                    {"item", "coins_500"},
                                                                    {"af_content_id", "coins_500"},
                                                                    {"af_currency", "EUR"},
                                                                    {"af_revenue", "4,99 €"},
                                                                    {"af_quantity", "1"},
                                                                    {"af_validated", "true"}}));
    // The product is a text instead of a record, so the purchase cannot be read: the sender logs
    // that and sends nothing, and the count of sent events stays at 1.
    auto bad = EventParameters::FromJson(R"({"product":"not a record"})");
    sender_->SendPurchaseEventRequest(&*bad);
    EXPECT_EQ(LinesWith("PurchaseEventSchema not found"), 1u);
    EXPECT_EQ(AppsFlyer::SentEvents().size(), 1u);
}

// The impressions here earn 0.05, which is 50 per thousand. A cap of 20 per thousand lowers the
// reported revenue to 20 / 1000 = 0.02, and without a cap 0.05 stays.
class EcpmCapTest : public AttributionTest {
  protected:
    // Precision 2 makes the sender ask the service for a cap, and 1 does not. The placement is
    // empty by default, which lets a test check that empty values are left out of the report.
    std::optional<EventParameters> Impression(int precision, const std::string& placement = "") {
        return EventParameters::FromJson(
            R"({"precisionType":)" + std::to_string(precision) +
            R"(,"adType":"Banner","monetizationNetwork":"admob","mediationNetwork":1,)"
            R"("eventRevenue":0.05,"revenueCurrency":"USD","placement":")" +
            placement + R"(","ad_unit_id":"unit-1","ad_unit_name":"ignored"})");
    }
    void Report(int precision) {
        auto impression = Impression(precision);
        ASSERT_TRUE(impression);
        sender_->SendAdEventRequest(&*impression);
    }
    // The revenue the SDK was told, once the report is done.
    std::string Reported(int seconds = 10) {
        EXPECT_TRUE(
            RunUntil([] { return !AppsFlyer::CallsTo("logAdRevenue").empty(); }, 1.0 / 60.0, seconds));
        auto calls = AppsFlyer::CallsTo("logAdRevenue");
        return calls.empty() ? std::string() : calls.back().args.at(3);
    }
    std::vector<TivraBackend::RecordedRequest> CapRequests() const {
        return backend_.Requests("/api/v1/ecpm_cap");
    }
    void SeedCap(const std::string& platform, const std::string& cap) {
        // Ad type and country are fixed to the values the test impressions ask for; a cap seeded
        // for another platform is not found.
        backend_.backend().Seed(
            {{"ecpmCaps", {{{"platform", platform}, {"adtype", "banner"}, {"geo", "us"}, {"cap", cap}}}}});
    }
};

TEST_F(EcpmCapTest, APublisherProvidedImpressionIsCappedByTheService) {
    SetReachable(true);
    SeedCap("none", "20");
    Report(2);
    EXPECT_EQ(Reported(), "0.02");
    auto requests = CapRequests();
    ASSERT_EQ(requests.size(), 1u);
    auto data = TivraBackend::Wire::Find(*requests[0].query, "data");
    ASSERT_TRUE(data);
    // The query travels enciphered in one parameter. Deciphering it with the packaged key shows
    // the platform name for a Linux store, "none", and the ad type in lower case.
    EXPECT_EQ(TivraBackend::Wire::Decipher(*data, testing_support::LocalBackend::PackagedRequestKey()),
              std::optional<std::string>("platform=none&adtype=banner&geo=us"));
    auto args = AppsFlyer::CallsTo("logAdRevenue").back().args;
    EXPECT_EQ(args[0], "admob");
    EXPECT_EQ(args[1], "1");
    EXPECT_EQ(args[2], "USD");
    // The first four arguments are network, mediation, currency and revenue; the rest are the
    // additional pairs. The unit name sent with the impression is replaced by the ad type.
    EXPECT_EQ(std::vector<std::string>(args.begin() + 4, args.end()),
              (std::vector<std::string>{"ad_unit_id=unit-1", "ad_unit_name=banner"}))
        << "empty values left out, the name the lower-case ad type";
}

TEST_F(EcpmCapTest, TheGoogleStoreAsksForAndroid) {
    // The store has to change before the report, since the platform in the query follows from it.
    // Only a cap for "android" is seeded, so 0.03 can come from no other entry.
    UseTable("GoogleStore");
    SeedCap("android", "30");
    Report(2);
    EXPECT_EQ(Reported(), "0.03");
}

TEST_F(EcpmCapTest, WithoutAUsableCapTheRevenueIsReportedAsItIs) {
    using TivraBackend::Fault;
    struct Case {
        const char* name;
        // Prepares the back-end for the case. The first one does nothing, because with no cap
        // seeded the service already answers 404.
        std::function<void()> script;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"no cap (404)", [] {}, "Failed to retrieve ECPMCap "},
        {"unparsable body",
         [this] {
             Fault f;
             f.path = "/api/v1/ecpm_cap";
             f.kind = TivraBackend::FaultKind::Status;
             // The status reports success, so the failure has to be noticed while parsing the
             // body, and it leads to a different warning than a failed request.
             f.status = 200;
             f.body = "twenty";
             backend_.AddFault(f);
         },
         "Failed to parse ECPMCap response: twenty"},
        {"silent server",
         [this] {
             Fault f;
             f.path = "/api/v1/ecpm_cap";
             f.kind = TivraBackend::FaultKind::Stall;
             backend_.AddFault(f);
         },
         "Failed to retrieve ECPMCap "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the revenue call of the previous case, which would otherwise satisfy the wait
        // below at once. The new console keeps the count of warnings to this case.
        AppsFlyer::ResetForTests();
        console_ = std::make_unique<testing_support::CapturingConsole>();
        c.script();
        Report(2);
        // With a silent server the client has to give up by itself within these 8 seconds and
        // still report the full revenue; a missing cap must not lose the report.
        EXPECT_EQ(Reported(8), "0.05");
        EXPECT_EQ(LinesWith(c.warning), 1u);
        // Stalled requests are released before the faults are cleared, so the next case starts
        // with neither a hanging request nor an old fault.
        backend_.backend().ReleaseStalled();
        backend_.backend().ClearFaults();
    }
    // An estimated impression asks nothing.
    const std::size_t asked = CapRequests().size();
    AppsFlyer::ResetForTests();
    Report(1);
    EXPECT_EQ(Reported(), "0.05");
    EXPECT_EQ(CapRequests().size(), asked);
}

class CrossPromotionTest : public AttributionTest {
  protected:
    // The order of insertion matters: the link repeats the parameters in this order after the
    // application id. Leaving out the cost gives a map that fails validation.
    Analytics::StringDict Map(const std::string& appid, bool withCost = true) {
        Analytics::StringDict map;
        map.AddNew("appid", appid);
        map.AddNew("af_siteid", "hexmerge");
        map.AddNew("af_ad", "banner 1");
        if (withCost) map.AddNew("af_cost_value", "0.1");
        map.AddNew("c", "spring");
        return map;
    }
    std::vector<std::string> Targets(const std::string& prefix) {
        // Waits until no request is in flight before reading the list, so an empty result means
        // that nothing was sent, not that the answer is still on its way.
        EXPECT_TRUE(RunUntil([] { return engine::WebRequests::InFlightCount() == 0; }));
        std::vector<std::string> out;
        for (const auto& r : backend_.Requests(prefix)) out.push_back(r.target);
        return out;
    }
};

TEST_F(CrossPromotionTest, AMissingParameterIsNamedAndNothingIsSent) {
    SetReachable(true);
    auto map = Map("123", false);
    EXPECT_EQ(Analytics::AppsFlyerCustomSender::SendCPImpressionEvent(map),
              TivraModule::TivraConstants::Fail);
    EXPECT_EQ(LinesWith("AppsFlyerCustomSender.ValidateParameters::paramters are invalid!!! (af_cost_value)"),
              1u);
    EXPECT_EQ(LinesWith("AppsFlyerCustomSender.SendCPImpressionEvent::paramters are invalid!!!"), 1u);
    // The sender writes its defaults into the caller's own map, and does so even when validation
    // then fails because another parameter is missing.
    EXPECT_EQ(*map.Get("pid"), "korvane");
    EXPECT_EQ(*map.Get("af_cost_model"), "CPI");
    EXPECT_EQ(*map.Get("af_cost_currency"), "USD");
    EXPECT_TRUE(Targets("/af/").empty());
}

TEST_F(CrossPromotionTest, TheLinkFollowsTheAppIdsShape) {
    SetReachable(true);
    // An id made of digits, or one with dots like a bundle name, gets the prefix "id" and the
    // advertising_id parameter; the plain word is used as it is and gets idfa.
    for (const auto& [appid, head] : std::vector<std::pair<std::string, std::string>>{
             {"123456", "id123456?&advertising_id=vendor-1"},
             {"hexmerge", "hexmerge?&idfa=vendor-1"},
             {"com.korvane.game2", "idcom.korvane.game2?&advertising_id=vendor-1"}}) {
        SCOPED_TRACE(appid);
        // Clears the requests of the previous id so that exactly one target is expected in each
        // round.
        backend_.ClearRequests();
        auto map = Map(appid);
        ASSERT_EQ(Analytics::AppsFlyerCustomSender::SendCPImpressionEvent(map),
                  TivraModule::TivraConstants::Success);
        auto targets = Targets("/af/impression/");
        ASSERT_EQ(targets.size(), 1u);
        // The space in "banner 1" is encoded as a plus sign, and the three defaults the sender
        // adds come last, after the caller's parameters.
        EXPECT_EQ(targets[0], "/af/impression/" + head +
                                  "&af_siteid=hexmerge&af_ad=banner+1&af_cost_value=0.1&c=spring&pid=korvane"
                                  "&af_cost_model=CPI&af_cost_currency=USD");
    }
    EXPECT_EQ(LinesWith("AppsFlyerCustomSender.SendLog result : "), 3u);
    auto click = Map("123456");
    Analytics::AppsFlyerCustomSender::SendCPClickEvent(click);
    auto targets = Targets("/af/click/");
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].rfind("/af/click/id123456?&af_siteid=hexmerge", 0), 0u) << "no device id in a click";
}

TEST_F(CrossPromotionTest, NoNetworkSendsNothingAndNoConsentOnlySaysSo) {
    auto map = Map("123");
    // The network has not been made reachable yet, so the call ends without a result line and
    // without a word about consent.
    Analytics::AppsFlyerCustomSender::SendCPImpressionEvent(map);
    pump_.Frames(3);
    EXPECT_EQ(LinesWith("AppsFlyerCustomSender.SendLog result"), 0u);
    EXPECT_EQ(LinesWith("GDPR not agreed"), 0u);
    SetReachable(true);
    // Now the network is there but the country requires consent that was not given, so the refusal
    // is logged. The final check covers both calls: neither reached the back-end.
    device_->country = "DE";
    Analytics::AppsFlyerCustomSender::SendCPClickEvent(map);
    pump_.Frames(3);
    EXPECT_EQ(LinesWith("AppsFlyerCustomSender.SendEventLog:: GDPR not agreed"), 1u);
    EXPECT_TRUE(Targets("/af/").empty());
}

}  // namespace
}  // namespace attribution_test
