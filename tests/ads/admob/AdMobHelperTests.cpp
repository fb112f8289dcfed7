/*
 * Exercises the code around the AdMob SDK: start-up and quit, banner sizes and heights, the report
 * for each paid impression, and the limited-data-use option. Requests made before start-up wait in
 * a shared queue until the completion has passed through the executor, so tests pump frames
 * between the call and the check. A paid event adds to the stored revenue counters, writes user
 * properties and then goes to AppsFlyer, sometimes only after a cap service was asked. Much of
 * this state is static, so fixtures reset it or set known starting values.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ads/admob/AdSettingSender.h"
#include "analytics/AnalyticsSenders.h"
#include "consent/FacebookInitializer.h"
#include "engine/bridge/FakeJavaSide.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/prefs/PlayerPrefs.h"
#include "platform/core/Platform.h"
#include "sdk/audiencenetwork/AdSettings.h"
#include "tests/ads/admob/AdMobUnitWorld.h"

namespace {

using Ads::AdMobMediationHelper;
using Ads::AdSize;
using Ads::AdSizeUtil;
using AppsFlyerSdk::AppsFlyer;
using TivraPlatform::Platform;
using TivraPlatform::StoreType;
using admob_units::AdMobUnitTest;

using HelperTest = AdMobUnitTest;

// Requests made too early are queued, and the completion empties the queue in one go. The wait
// stops at the first update in which anything ran, so finding all three names there proves that
// they were not spread over several updates.
TEST_F(HelperTest, RequestsBeforeTheSdkIsReadyRunInOrderInTheFirstUpdateAfterCompletion) {
    std::vector<std::string> ran;
    for (const char* name : {"first", "second", "third"})
        AdMobMediationHelper::DoWithInitSafety([&ran, name] { ran.push_back(name); });
    EXPECT_TRUE(ran.empty());
    helper_.Initialize();
    EXPECT_TRUE(AdMob::MobileAds::RaiseAdEventsOnMainThread());
    EXPECT_TRUE(AdMob::MobileAds::iOSAppPauseOnBackground());
    EXPECT_EQ(AdMob::MobileAds::InitializeCalls(), 1);
    ASSERT_TRUE(RunUntil([&] { return !ran.empty(); }));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"})) << "all three in one update";
    EXPECT_TRUE(AdMobMediationHelper::IsSDKInitialized());
    // No frame is pumped between this call and the check: once the SDK is ready a request runs
    // inside the call itself.
    AdMobMediationHelper::DoWithInitSafety([&ran] { ran.push_back("later"); });
    EXPECT_EQ(ran.back(), "later") << "after completion a request runs at once";
    EXPECT_TRUE(Logged("finished initialize admob : "));
    EXPECT_TRUE(Logged("Adapter: " + admob_units::kAdMobAdapter + " is initialized."));
}

// The completion handler is called directly with a made-up status, so one ready and one late
// adapter can be checked without starting the SDK.
TEST_F(HelperTest, TheAdapterLinesSayWhichAdapterIsNotReady) {
    AdMob::InitializationStatus status;
    status.adapters["com.example.Ready"] = {AdMob::AdapterState::Ready, "", 0};
    status.adapters["com.example.Late"] = {AdMob::AdapterState::NotReady, "Adapter not ready.", 0};
    AdMobMediationHelper::OnInitializationComplete(status);
    EXPECT_TRUE(Logged("Adapter: com.example.Ready is initialized."));
    EXPECT_TRUE(Logged("Adapter: com.example.Late not ready."));
}

// The SDK may report completion on a thread of its own. Only the log line is written there; the
// ready flag and the queue change when the executor runs on the main thread, so queued work needs
// no locking of its own against the game.
TEST_F(HelperTest, ACompletionOnAnotherThreadTouchesNothingUntilTheExecutorRuns) {
    std::vector<std::thread::id> ranOn;
    AdMobMediationHelper::DoWithInitSafety([&ranOn] { ranOn.push_back(std::this_thread::get_id()); });
    std::thread sdk([] { AdMobMediationHelper::OnInitializationComplete(AdMob::InitializationStatus{}); });
    // Joining first makes sure the handler has returned, so the checks below see a finished call
    // and not a race.
    sdk.join();
    EXPECT_TRUE(Logged("finished initialize admob : {}")) << "the log line comes where the SDK calls";
    EXPECT_TRUE(ranOn.empty());
    EXPECT_FALSE(AdMobMediationHelper::IsSDKInitialized());
    EXPECT_EQ(AdMobMediationHelper::QueuedActionCount(), 1u);
    // Five frames at most are allowed, as the completion is already waiting in the executor.
    ASSERT_TRUE(RunUntil([] { return AdMobMediationHelper::IsSDKInitialized(); }, 5));
    ASSERT_EQ(ranOn.size(), 1u);
    EXPECT_EQ(ranOn[0], std::this_thread::get_id());
}

// The manager runs on fake units that record their calls, so each Destroy can be counted. The hook
// returns true, which lets the quit go on.
TEST_F(HelperTest, WantsToQuitDestroysTheBannerTheInterstitialAndTheVideoAndLetsTheQuitGoOn) {
    Ads::AdManager& manager = Running();
    ASSERT_NE(manager.BannerInst(), nullptr);
    EXPECT_TRUE(AdMobMediationHelper::WantsToQuit());
    auto destroyed = [](const ads_testing::Made& made) {
        return std::count(made.calls.begin(), made.calls.end(), "Destroy");
    };
    EXPECT_EQ(destroyed(banners.at(0)->made), 1);
    EXPECT_EQ(destroyed(interstitials.at(0)->made), 1);
    int videosDestroyed = 0;
    // Several video units may exist, so the calls are added up over all of them; the sum of 1
    // shows that the others were left alone.
    for (const auto& video : videos) videosDestroyed += static_cast<int>(destroyed(video->made));
    EXPECT_EQ(videosDestroyed, 1) << "only the one VideoInst gives";
    for (const char* line : {"AdMobMediationHelper] WantsToQuit", "AdMobMediationHelper] Destroy Banner",
                             "AdMobMediationHelper] Destroy interstitial", "AdMobMediationHelper] Destroy video"})
        EXPECT_TRUE(Logged(line)) << line;
}

// The helper adds its quit hook when initialisation completes, not before. The same quit request
// therefore leaves no trace the first time and destroys the banner the second time.
TEST_F(HelperTest, TheQuitRequestReachesTheHookOnceInitialisationCompleted) {
    Running();
    // A later handler vetoes, so the test's application keeps running.
    auto veto = engine::Application::AddWantsToQuit([] { return false; });
    engine::Application::Quit();
    engine::Application::ProcessQuitRequest();
    EXPECT_FALSE(Logged("AdMobMediationHelper] WantsToQuit")) << "not registered before completion";
    // The veto is taken out and added again after initialisation, so that it still comes after the
    // helper's hook, as it must for the hook to be the earlier one.
    engine::Application::RemoveWantsToQuit(veto);
    InitializeSdk();
    veto = engine::Application::AddWantsToQuit([] { return false; });
    engine::Application::Quit();
    engine::Application::ProcessQuitRequest();
    EXPECT_TRUE(Logged("AdMobMediationHelper] Destroy Banner"));
    engine::Application::RemoveWantsToQuit(veto);
}

// Muting sets both the volume and the flag, and unmuting sets the volume to the full 1.0.
TEST_F(HelperTest, MutingSetsTheVolumeAndTheMutedFlag) {
    helper_.SetAdsMuted(true);
    EXPECT_EQ(AdMob::MobileAds::ApplicationVolume(), 0.0f);
    EXPECT_TRUE(AdMob::MobileAds::ApplicationMuted());
    helper_.SetAdsMuted(false);
    EXPECT_EQ(AdMob::MobileAds::ApplicationVolume(), 1.0f);
    EXPECT_FALSE(AdMob::MobileAds::ApplicationMuted());
}

// The fixed sizes map one to one, while None first becomes the default of the current store and is
// then converted like any other size.
TEST_F(HelperTest, AdSizesMapToTheSdksSizesAndNoneTakesTheStoresDefault) {
    const std::vector<std::pair<AdSize, AdMob::AdSize>> table = {
        {AdSize::Banner, AdMob::AdSize::Banner()},
        {AdSize::MediumRectangle, AdMob::AdSize::MediumRectangle()},
        {AdSize::IABBanner, AdMob::AdSize::IABBanner()},
        {AdSize::Leaderboard, AdMob::AdSize::Leaderboard()},
        {AdSize::SmartBanner, AdMob::AdSize::SmartBanner()},
        {AdSize::AdaptiveBanner, AdMob::AdSize::AnchoredAdaptiveBanner()},
    };
    for (const auto& [size, expected] : table)
        EXPECT_EQ(AdSizeUtil::ConvertPromotionAdSizeToGoogleAdSize(size), expected) << Ads::ToString(size);

    const std::vector<std::pair<StoreType, AdSize>> defaults = {
        {StoreType::GoogleStore, AdSize::AdaptiveBanner},
        {StoreType::AppleStore, AdSize::SmartBanner},
        {StoreType::LinuxStandAlone, AdSize::AdaptiveBanner},
    };
    for (const auto& [store, expected] : defaults) {
        // The default is looked up at the time of the call, so changing the store within one test
        // changes the answer.
        UseStore(store);
        EXPECT_EQ(AdSizeUtil::GetDefaultAdSize(), expected) << static_cast<int>(store);
        // None is compared with the converted default instead of a literal SDK size, so this check
        // holds whatever the table above says.
        EXPECT_EQ(AdSizeUtil::ConvertPromotionAdSizeToGoogleAdSize(AdSize::None),
                  AdSizeUtil::ConvertPromotionAdSizeToGoogleAdSize(expected));
    }

    // The value 42 is no member of the enum. The conversion answers with an empty optional and a
    // log line, so callers have to check the result before using it.
    EXPECT_EQ(AdSizeUtil::ConvertPromotionAdSizeToGoogleAdSize(static_cast<AdSize>(42)), std::nullopt);
    EXPECT_TRUE(Logged("AdMobMediationHelper::GetBannerHeightInPixel _ Not support AdSize : 42"));
}

// The height is 60 plus three density pixels, that is 3 * dpi / 160: 3 at 160 dpi gives 63, and 9
// at 480 dpi gives 69. Only the Apple store adds the bottom safe area, 69 + 40 = 109; the others
// ignore the same 40 pixels.
TEST_F(HelperTest, TheBannerHeightIsTheFallbackPlusThreeDensityPixelsAndTheAppleSafeArea) {
    struct Case {
        StoreType store;
        float dpi;
        float safeBottom;
        std::int32_t height;
    };
    const std::vector<Case> cases = {
        {StoreType::LinuxStandAlone, 160, 0, 63},
        {StoreType::LinuxStandAlone, 480, 0, 69},
        {StoreType::LinuxStandAlone, 480, 40, 69},
        {StoreType::AppleStore, 480, 40, 109},
        {StoreType::GoogleStore, 480, 40, 69},
    };
    for (const Case& c : cases) {
        UseStore(c.store);
        engine::Screen::SetDpi(c.dpi);
        // The safe area starts above the bottom inset and is shorter by the same amount, so an
        // inset of 40 leaves 1880 of the 1920 pixels.
        engine::Screen::SetSafeArea({0, c.safeBottom, 1080, 1920 - c.safeBottom});
        EXPECT_EQ(helper_.GetBannerHeightInPixel(AdSize::Banner), c.height)
            << static_cast<int>(c.store) << " at " << c.dpi;
    }
    EXPECT_TRUE(Logged("NativeInterface.GetBannerHeightInPixel : Banner => 63"));
    EXPECT_TRUE(Logged("PromotionAdMob::Native Unknown Supported Platform"));
    EXPECT_TRUE(Logged("PromotionAdMob::Native Assembly not found")) << "no utility on this machine";
    // The editor takes a branch of its own. The native function is called directly here, so the
    // answer is the bare 60 without the density pixels the helper adds.
    engine::Application::SetEditorForTests(true);
    EXPECT_EQ(Ads::Native::GetBannerHeightInPixel(AdMob::AdSize::Banner()), 60);
    EXPECT_TRUE(Logged("PromotionAdMob::Native Editor"));
}

// The Java helper needs the SDK's own size object, which a registered utility method makes from
// the C++ size. If the method is not found or the Java call throws, the height falls back to 60.
TEST_F(HelperTest, OnTheGoogleStoreTheJavaHelperAnswersWithTheSdksAdSizeObject) {
    UseStore(StoreType::GoogleStore);
    auto fake = std::make_shared<engine::FakeJavaSide>();
    engine::JavaBridge::Install(fake);
    engine::JavaHandle javaSize = fake->NewObject("com.google.android.gms.ads.AdSize");
    AdMob::AdSize converted;
    // The utility is registered under another method name first, so the type is found but the
    // method is not.
    AdMob::Android::RegisterUtility(Ads::Native::UtilsAssembly, Ads::Native::UtilsType, "Other",
                                    [](const AdMob::AdSize&) { return engine::JavaHandle{}; });
    EXPECT_EQ(Ads::Native::GetBannerHeightInPixel(AdMob::AdSize::Banner()), 60);
    EXPECT_TRUE(Logged("PromotionAdMob::Native Method not found"));
    AdMob::Android::RegisterUtility(Ads::Native::UtilsAssembly, Ads::Native::UtilsType, Ads::Native::UtilsMethod,
                                    [&](const AdMob::AdSize& size) {
                                        // The size is kept to show that the banner size reached
                                        // the utility unchanged.
                                        converted = size;
                                        return javaSize;
                                    });
    fake->Script(Ads::Native::HelperClass, "GetBannerHeightInPixel", engine::JavaValue(std::int32_t{150}));
    // The scripted 150 replaces the fallback of 60, and the helper adds its three density pixels,
    // 9 here, on top.
    EXPECT_EQ(helper_.GetBannerHeightInPixel(AdSize::Banner), 150 + 9);
    EXPECT_EQ(converted, AdMob::AdSize::Banner());
    auto calls = fake->CallsTo(Ads::Native::HelperClass, "GetBannerHeightInPixel");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args.at(0).AsObject(), javaSize);
    // The handle made for the size is released by the code after the call; one left behind for
    // every height query would pile up on the Java side.
    EXPECT_TRUE(fake->IsReleased(javaSize));
    EXPECT_TRUE(Logged("PromotionAdMob::Native Google"));

    // A throwing Java call is caught and gives the fallback, so no exception reaches the caller.
    fake->ScriptThrow(Ads::Native::HelperClass, "GetBannerHeightInPixel", "no helper");
    EXPECT_EQ(Ads::Native::GetBannerHeightInPixel(AdMob::AdSize::Banner()), 60) << "a failing call";
}

// --- the paid-event report ---------------------------------------------------------------

class PaidEventTest : public AdMobUnitTest {
  protected:
    // The counters start above zero, so a report that overwrote them instead of adding to them
    // would be noticed.
    PaidEventTest() {
        // The property table is what the report writes; the port would keep only the values.
        Analytics::AnalyticsHelper::SetPort(nullptr);
        Platform::SetIAARevenue(0.01f);
        Platform::SetLTV(1.5f);
    }
    // Describes one ad format to the report: its type and name, the two log lines for a missing
    // response or value, and the function that words the paid line. The lambda copies format,
    // because the returned unit outlives the reference passed in.
    static Ads::PaidEventUnit Unit(Ads::AdType type, const std::string& format) {
        return {type, format, format + "] resInfo is null", format + "] adValue is null",
                [format](std::int64_t micros, const std::string& precision, const std::string& currency,
                         const std::string& network) {
                    return format + " paid " + std::to_string(micros) + " " + precision + " " + currency + " " +
                           network;
                }};
    }
    static AdMob::ResponseInfo Info() { return {"resp-1", admob_units::kAdMobAdapter, std::nullopt}; }
    // The amount is in millionths of the currency unit, so the default 5000 stands for 0.005 USD.
    static AdMob::AdValue Value(AdMob::PrecisionType precision, std::int64_t micros = 5000) {
        return {precision, micros, "USD"};
    }
    static std::string Property(const std::string& key) {
        const std::string* value = Analytics::IUserPropertyHolder::UserProperty().Get(key);
        return value ? *value : std::string("<none>");
    }
    // Gives the arguments of the latest call, or an empty list if there was none. Tests that index
    // into it assert the size first, or they would read past the end.
    static std::vector<std::string> Args() {
        auto calls = AppsFlyer::CallsTo("logAdRevenue");
        return calls.empty() ? std::vector<std::string>{} : calls.back().args;
    }
};

// The map is a list of pairs, so the comparison covers the order as well as the values. The amount
// stands in imp_level_revenue, while af_revenue is "0" although 0.005 was passed in.
TEST_F(PaidEventTest, TheParameterMapHasItsNineEntriesInOrder) {
    const auto map = Ads::PaidEventParameters("net", AdMob::PrecisionType::Estimated, "VIDEO", "imp", 0.005f, "EUR");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ad_status", "ilrd"},     {"ad_unit_network_name", "net"}, {"ad_unit_precision", "Estimated"},
        {"mediation", "admob"},    {"ad_unit_format", "VIDEO"},     {"ad_imp_id", "imp"},
        {"af_revenue", "0"},       {"imp_level_revenue", "0.005"},  {"af_currency", "EUR"},
    };
    EXPECT_EQ(map, expected);
}

TEST_F(PaidEventTest, APublisherProvidedValueIsCappedForAppsFlyerOnlyAndTheCountersTakeTheFullValue) {
    // The cap is per thousand impressions, so 2.0 allows 2.0 / 1000 = 0.002 for one. 0.005 is cut
    // to that, and 0.001 lies below it and stays. With the flag false the cap is ignored, or a cap
    // of 0.0 would wipe out the revenue.
    EXPECT_FLOAT_EQ(AdMobMediationHelper::CapRevenue(0.005f, true, 2.0), 0.002f);
    EXPECT_FLOAT_EQ(AdMobMediationHelper::CapRevenue(0.001f, true, 2.0), 0.001f);
    EXPECT_FLOAT_EQ(AdMobMediationHelper::CapRevenue(0.005f, false, 0.0), 0.005f) << "no cap found: uncapped";

    // The cap service cannot be reached here: the revenue goes out uncapped.
    Ads::ReportPaidEvent(Unit(Ads::AdType::BANNER, "BANNER"), Info(), Value(AdMob::PrecisionType::PublisherProvided));
    // The counters are updated within the report, before the cap is known: 0.01 + 0.005 = 0.015
    // and 1.5 + 0.005 = 1.505.
    EXPECT_FLOAT_EQ(Platform::IAARevenue(), 0.015f);
    EXPECT_FLOAT_EQ(Platform::LTV(), 1.505f);
    EXPECT_EQ(Property("iaa_revenue"), "0.015");
    EXPECT_EQ(Property("ltv"), "1.505");
    EXPECT_EQ(Property("iaa_reward_imp"), "<none>") << "rewarded counters only for video";
    EXPECT_TRUE(Logged("BANNER paid 5000 PublisherProvided USD " + admob_units::kAdMobAdapter));
    // The AppsFlyer call waits for the cap request to end, so unlike the counters it needs frames
    // to be pumped.
    ASSERT_TRUE(RunUntil([] { return !AppsFlyer::CallsTo("logAdRevenue").empty(); }, 600));
    const auto args = Args();
    ASSERT_GE(args.size(), 4u);
    EXPECT_EQ(args[0], admob_units::kAdMobAdapter);
    EXPECT_EQ(args[1], std::to_string(static_cast<int>(AppsFlyerSdk::MediationNetwork::GoogleAdMob)));
    EXPECT_EQ(args[2], "USD");
    EXPECT_EQ(args[3], "0.005");
    // The entries of the parameter map follow the fixed arguments as key=value texts, so they are
    // searched for and not read by position.
    EXPECT_NE(std::find(args.begin(), args.end(), "imp_level_revenue=0.005"), args.end());
    EXPECT_TRUE(Logged("GetECPMCap params")) << "publisher-provided asks the service";
}

// Only a publisher-provided value is an own estimate that needs a cap. A precise one is sent
// inside the report, so the call is already there without a single frame.
TEST_F(PaidEventTest, APreciseValueGoesOutAtOnceWithoutACapRequest) {
    Ads::ReportPaidEvent(Unit(Ads::AdType::INTERSTITIAL, "INTERSTITIAL"), Info(), Value(AdMob::PrecisionType::Precise));
    EXPECT_EQ(AppsFlyer::CallsTo("logAdRevenue").size(), 1u) << "within the report";
    EXPECT_EQ(Args().at(3), "0.005");
    EXPECT_FALSE(Logged("GetECPMCap params"));
}

// For video the rewarded counters grow too: 2 impressions become 3, and 12500 micros, or 0.0125,
// take the rewarded revenue from 0.25 to 0.2625.
TEST_F(PaidEventTest, VideoImpressionsAlsoCountTheRewardedImpressionsAndRevenue) {
    Platform::SetIAARewardImp(2);
    Platform::SetIAARewardRevenue(0.25f);
    Ads::ReportPaidEvent(Unit(Ads::AdType::VIDEO, "VIDEO"), Info(), Value(AdMob::PrecisionType::Precise, 12500));
    EXPECT_EQ(Platform::IAARewardImp(), 3);
    EXPECT_FLOAT_EQ(Platform::IAARewardRevenue(), 0.2625f);
    EXPECT_EQ(Property("iaa_reward_imp"), "3");
    EXPECT_EQ(Property("iaa_reward_revenue"), "0.2625");
}

// Missing data does not cancel the report. Each gap is logged, texts become "unknown" and the
// amount 0, and AppsFlyer still gets its call.
TEST_F(PaidEventTest, WithoutResponseInformationOrAdValueTheReportSaysUnknown) {
    Ads::ReportPaidEvent(Unit(Ads::AdType::BANNER, "BANNER"), std::nullopt, std::nullopt);
    EXPECT_TRUE(Logged("BANNER] resInfo is null"));
    EXPECT_TRUE(Logged("BANNER] adValue is null"));
    EXPECT_TRUE(Logged("BANNER paid 0 Unknown unknown unknown"));
    const auto args = Args();
    ASSERT_GE(args.size(), 4u);
    EXPECT_EQ(args[0], "unknown");
    EXPECT_EQ(args[2], "unknown");
    EXPECT_EQ(args[3], "0.0") << "the SDK record is a double";
    for (const char* entry : {"ad_imp_id=unknown", "ad_unit_precision=Unknown", "imp_level_revenue=0"})
        EXPECT_NE(std::find(args.begin(), args.end(), entry), args.end()) << entry;
    // An amount of zero leaves the revenue where the fixture put it.
    EXPECT_FLOAT_EQ(Platform::IAARevenue(), 0.01f);
}

// Keeps the events of its backend.
class BackendSender final : public Analytics::IAnalyticsSender {
  public:
    explicit BackendSender(Analytics::ANALYTICS_TYPE type) : type_(type) {}
    Analytics::ANALYTICS_TYPE Type() const override { return type_; }
    std::int32_t SendLog(const std::string& name, const Analytics::EventParameters& parameters,
                         Analytics::ANALYTICS_TYPE) override {
        // Only the event name and the ad format are kept, which is enough to tell which report
        // reached which backend.
        events.push_back(name + ":" + parameters.GetString("ad_unit_format"));
        return 0;
    }
    std::vector<std::string> events;

  private:
    Analytics::ANALYTICS_TYPE type_;
};

// The same report is sent twice, before and after the switch to the Amazon store, and only the
// second gives an impression event. The second sender is registered just to show that the event is
// not passed to every backend.
TEST_F(PaidEventTest, OnTheAmazonStoreAnImpressionEventGoesToAppsFlyerAlone) {
    auto appsflyer = std::make_shared<BackendSender>(Analytics::ANALYTICS_TYPE::APPSFLYER);
    auto strell = std::make_shared<BackendSender>(Analytics::ANALYTICS_TYPE::STRELL);
    ASSERT_TRUE(Analytics::AnalyticsHelper::AddSender(appsflyer));
    ASSERT_TRUE(Analytics::AnalyticsHelper::AddSender(strell));
    engine::PlayerPrefs::SetString("TOS_Agreed", "yes");
    Ads::ReportPaidEvent(Unit(Ads::AdType::BANNER, "BANNER"), Info(), Value(AdMob::PrecisionType::Precise));
    EXPECT_TRUE(appsflyer->events.empty()) << "not on the Linux build";
    UseStore(StoreType::AmazonStore);
    Ads::ReportPaidEvent(Unit(Ads::AdType::BANNER, "BANNER"), Info(), Value(AdMob::PrecisionType::Precise));
    EXPECT_EQ(appsflyer->events, (std::vector<std::string>{"impression:BANNER"}));
    EXPECT_TRUE(strell->events.empty());
}

// --- the limited-data-use option -----------------------------------------------------------

// Audience Network's settings that fail until told otherwise.
class FailingSettings final : public Consent::IAudienceNetworkSettings {
  public:
    // Both overloads throw, so the test does not depend on which of them the sender uses.
    void SetDataProcessingOptions(const std::vector<std::string>&) override { throw std::runtime_error("no sdk"); }
    void SetDataProcessingOptions(const std::vector<std::string>&, int, int) override {
        throw std::runtime_error("no sdk");
    }
};

// The recorded calls and the chosen implementation are static and would leak from one test into
// the next. They are reset on both sides, so neither an earlier test nor a failing one here can
// disturb the counts.
class LduTest : public AdMobUnitTest {
  protected:
    LduTest() {
        AudienceNetwork::AdSettings::ResetForTests();
        Consent::AdSettings::ResetForTests();
        // The reset comes first, as the implementation set here has to stay in place for the test.
        Consent::AdSettings::SetImplementation(std::make_shared<Consent::StandInAudienceNetworkSettings>());
    }
    ~LduTest() override {
        Consent::AdSettings::ResetForTests();
        AudienceNetwork::AdSettings::ResetForTests();
    }
};

// A stored key marks the option as sent. The first start makes the call and sets the key to 1; the
// second finds the key, logs that and leaves the number of calls at one.
TEST_F(LduTest, TheFirstStartSendsTheOptionOnceAndLaterStartsOnlySaySo) {
    using Sender = Ads::AudienceNetwork::AdSettingSender;
    Sender::BeforeSceneLoad();
    using Options = AudienceNetwork::AdSettings::Options;
    EXPECT_EQ(AudienceNetwork::AdSettings::Calls(), (std::vector<Options>{{{"LDU"}, 0, 0}}));
    EXPECT_EQ(engine::PlayerPrefs::GetInt(Sender::AudienceNetworkLduFlagEnabledKey), 1);
    EXPECT_TRUE(Logged("Promotion LDU enabled"));
    Sender::BeforeSceneLoad();
    EXPECT_EQ(AudienceNetwork::AdSettings::Calls().size(), 1u);
    EXPECT_TRUE(Logged("Promotion LDU already enabled"));
}

// The key is written only after the call has succeeded. If it were set first, one failure would
// stop every later start from sending the option.
TEST_F(LduTest, AFailingCallLeavesTheKeyUnsetSoTheNextStartTriesAgain) {
    using Sender = Ads::AudienceNetwork::AdSettingSender;
    Consent::AdSettings::SetImplementation(std::make_shared<FailingSettings>());
    // The exception must not leave this call, as the test does not catch it: a failure in the ad
    // settings may not stop the start of the game.
    Sender::BeforeSceneLoad();
    EXPECT_FALSE(engine::PlayerPrefs::HasKey(Sender::AudienceNetworkLduFlagEnabledKey));
    EXPECT_FALSE(Logged("Promotion LDU enabled"));
    // With a working implementation and the key still missing, the next start makes the call and
    // sets the key as a first start would.
    Consent::AdSettings::SetImplementation(std::make_shared<Consent::StandInAudienceNetworkSettings>());
    Sender::BeforeSceneLoad();
    EXPECT_EQ(AudienceNetwork::AdSettings::Calls().size(), 1u);
    EXPECT_TRUE(engine::PlayerPrefs::HasKey(Sender::AudienceNetworkLduFlagEnabledKey));
}

}  // namespace
