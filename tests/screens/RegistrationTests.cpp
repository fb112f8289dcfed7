// The game's start-up registration: what each load phase hands to which registry, in order,
// and the module contexts initialised by the platform's start-up in that order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/StandInNetwork.h"
#include "ads/admob/AdMobBannerImpl.h"
#include "ads/admob/AdMobMediationHelper.h"
#include "ads/admob/AdSettingSender.h"
#include "engine/prefs/PlayerPrefs.h"
#include "analytics/ActionEventManager.h"
#include "analytics/AnalyticsSenders.h"
#include "backend/VarnokHelper.h"
#include "backend/login/FacebookLoginBridge.h"
#include "backend/login/GoogleLoginBridge.h"
#include "consent/AdMobUmpConsent.h"
#include "consent/UmpHelper.h"
#include "engine/core/Startup.h"
#include "platform/core/DebuggerInitializer.h"
#include "platform/core/Module.h"
#include "platform/core/Platform.h"
#include "screens/RuntimeGeneratedInitializer.h"
#include "store/Coffero.h"
#include "store/StoreUpdateChecker.h"
#include "tests/platform/PlatformTestSupport.h"

namespace {

using Screens::RuntimeGeneratedInitializer;

// Runs each registration phase against emptied registries. They are static and shared by the whole
// process, so they are cleared both before and after a test.
class RegistrationTest : public platform_testing::ScriptedNativeTest {
  protected:
    // The base goes first, since it sets up the scripted platform the tests run on. The registries
    // are emptied next, as an earlier test in the same process may have filled them.
    void SetUp() override {
        ScriptedNativeTest::SetUp();
        ResetRegistries();
        // LOG_LOCAL is or-ed onto the default level, so the default's own bits stay set.
        engine::PlayerPrefs::SetInt(
            "Profile.userLv", TivraPlatform::Profile::DEFAULT_USER_LV | TivraPlatform::Profile::LOG_LOCAL);
    }
    // The reverse of SetUp: the registries are emptied while the base fixture's platform is still
    // in place.
    void TearDown() override {
        ResetRegistries();
        ScriptedNativeTest::TearDown();
    }
    // Also called from SetUp before anything has been registered, so each reset has to work on an
    // empty registry. A registry filled by a new start-up hook needs its reset added here, or its
    // entries carry over into the next test's counts.
    static void ResetRegistries() {
        Analytics::ActionEventManager::ResetForTests();
        Analytics::AnalyticsSenders::ResetForTests();
        Backend::VarnokHelper::ResetForTests();
        Consent::UmpHelper::ResetForTests();
        Store::StoreUpdateChecker::ResetForTests();
        Store::Coffero::ResetForTests();
        TivraPlatform::Module::ResetForTests();
        Ads::StandInNetwork::ResetForTests();
        Ads::AdMobMediationHelper::ResetForTests();
        Ads::AdMobBannerImpl::ResetForTests();
        Ads::AdManager::ResetForTests();
    }
    // Keeps the order in which the events are held, so comparing the result with a list checks
    // order, missing keys and duplicates at once.
    static std::vector<std::string> CounterKeys() {
        std::vector<std::string> keys;
        for (const auto& event : Analytics::ActionEventManager::ActionEvents()) keys.push_back(event->Key());
        return keys;
    }
};

TEST_F(RegistrationTest, TheLoggersGetTwoDistinctGatesThatHoldLinesBackUntilTheTermsAreAgreed) {
    RuntimeGeneratedInitializer::SubsystemRegistration();
    auto utility = TivraModule::Debugger::DebuggerInitializer();
    auto platform = TivraModule::TivraLogger::DebuggerInitializer();
    ASSERT_NE(std::dynamic_pointer_cast<TivraPlatform::DebuggerInitializer>(utility), nullptr);
    ASSERT_NE(std::dynamic_pointer_cast<TivraPlatform::DebuggerInitializer>(platform), nullptr);
    // The two loggers must not share one gate object. The casts above show that both gates are of
    // the platform's class, and this compares the pointers themselves.
    EXPECT_NE(utility, platform);

    TivraPlatform::NativeInterface::ResetForTests();
    native_->localeAnswers = {"DE"};
    // Cleared last in the preparation, so an empty result below can only mean that the two
    // warnings were held back, not that older lines were lost.
    sandbox_.reporter->Clear();
    TivraModule::TivraLogger::LogWarning("held back");
    TivraModule::Debugger::Warning("held back too");
    EXPECT_TRUE(Forwarded().empty());
    // Only a line logged after the agreement is looked for below; the test asks nothing about the
    // two lines held back earlier.
    TivraPlatform::Platform::SetTOSAgreed(true);
    TivraModule::TivraLogger::LogWarning("let through");
    EXPECT_TRUE(ForwardedContains("let through"));
}

TEST_F(RegistrationTest, AfterAssembliesLoadTheCountersConfigReaderConsentResolverAndBridgesInOrder) {
    RuntimeGeneratedInitializer::AfterAssembliesLoaded();
    // Nine keys ending in _CV30 come first, then AEO_SKAN at index 9, then thirteen more, the last
    // being AEO_RVADS at index 22: 9 + 1 + 13 = 23.
    const std::vector<std::string> keys = {"AEO_LEVEL_CV30",
                                           "AEO_CONT_CV30",
                                           "AEO_GETC_CV30",
                                           "AEO_INADS_CV30",
                                           "AEO_PTIME_CV30",
                                           "AEO_PURCHASE_CV30",
                                           "AEO_SESS_CV30",
                                           "AEO_USEC_CV30",
                                           "AEO_RVADS_CV30",
                                           "AEO_SKAN",
                                           "AEO_LEVEL",
                                           "AEO_500_COINS_PURCHASE",
                                           "AEO_CONT",
                                           "AEO_GETC",
                                           "AEO_INADS",
                                           "AEO_NEW_HARD_LEVEL_BUNDLE_PURCHASE",
                                           "AEO_PTIME",
                                           "AEO_PREMIUMPASS_PURCHASE",
                                           "AEO_PURCHASE",
                                           "AEO_SESS",
                                           "AEO_STARTER_BUNDLE_PURCHASE",
                                           "AEO_USEC",
                                           "AEO_RVADS"};
    EXPECT_EQ(CounterKeys(), keys);
    auto events = Analytics::ActionEventManager::ActionEvents();
    // Fatal on purpose, because the checks that follow index up to 22 and would read past the end
    // of a shorter list.
    ASSERT_EQ(events.size(), 23u);
    // A key does not show which class carries it, so the first entry, the one at index 9 and the
    // last are also checked by type.
    EXPECT_NE(std::dynamic_pointer_cast<Analytics::ClearLevelCV30Event>(events[0]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Analytics::FirstDayPlayTimeEvent>(events[9]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Analytics::VideoEvent>(events[22]), nullptr);
    // The game's loggers now find their counters.
    Analytics::ActionEventManager::AddValue("AEO_LEVEL", 1);
    EXPECT_EQ(Analytics::ActionEventManager::GetActionEvent("AEO_LEVEL")->Value(), 1);

    // The cast does two jobs: it shows which helper was installed and gives access to ConfigKey,
    // hence the fatal null check before it is used.
    auto helper = std::dynamic_pointer_cast<Analytics::FirebaseActionEventConfigHelper>(
        Analytics::ActionEventManager::ConfigHelper());
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->ConfigKey(), "ActionEventConfigDataSet");
    EXPECT_NE(std::dynamic_pointer_cast<Consent::AdMobUmpConsent>(Consent::UmpHelper::UmpConsent()), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Backend::DuplicateLoginResolver>(Backend::VarnokHelper::InstalledResolver()),
              nullptr);
    auto bridges = Backend::VarnokHelper::LoginBridges();
    // Fatal for the same reason as the event count: both entries are indexed next. Facebook is
    // expected before Google.
    ASSERT_EQ(bridges.size(), 2u);
    EXPECT_NE(std::dynamic_pointer_cast<Backend::FacebookLoginBridge>(bridges[0]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Backend::GoogleLoginBridge>(bridges[1]), nullptr);
}

TEST_F(RegistrationTest, BeforeTheFirstSceneTheSendersAndTheContextsThatInitAsyncInitialisesInOrder) {
    // Only this one phase is run, so what follows has to come from it alone and not from the
    // registrations of earlier phases.
    RuntimeGeneratedInitializer::BeforeSceneLoad();
    std::vector<Analytics::ANALYTICS_TYPE> types;
    for (const auto& sender : Analytics::AnalyticsSenders::Senders()) types.push_back(sender->Type());
    EXPECT_EQ(types, (std::vector<Analytics::ANALYTICS_TYPE>{Analytics::ANALYTICS_TYPE::APPSFLYER,
                                                             Analytics::ANALYTICS_TYPE::STRELL,
                                                             Analytics::ANALYTICS_TYPE::FIREBASE}));
    // Registering a context only queues it. Four modules are counted here while the ad manager is
    // still null and the store context uninitialised.
    EXPECT_EQ(TivraPlatform::Module::Count(), 4u);
    EXPECT_EQ(Ads::AdManager::Instance(), nullptr) << "until the platform initialises the ad manager";
    EXPECT_FALSE(Store::Coffero::IsInitialized()) << "until the platform initialises the store context";

    engine::Task<std::int32_t> init = TivraPlatform::Platform::InitAsync();
    ASSERT_TRUE(platform_testing::FinishTask(pump_, init));
    // The order of initialisation is read back from the log, where each line carries the module's
    // position and type name.
    std::vector<std::string> called = LinesWith("RunActions: Module.InitAsync: Called ");
    const std::vector<std::string> expected = {
        "Called 0: Analytics::AppsFlyerManager", "Called 1: TivraPlatform::PlatformContext",
        "Called 2: Ads::AdManager", "Called 3: Store::CofferoInstance"};
    // Has to be fatal, since the loop indexes called by the length of expected. Each entry is then
    // searched for within its line, so other text around it does not matter.
    ASSERT_EQ(called.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(called[i].find(expected[i]), std::string::npos) << called[i];
    EXPECT_TRUE(Store::Coffero::IsInitialized());
    EXPECT_TRUE(TivraPlatform::Platform::IsInitialized());
    // The manager has to exist before its mediation helper is asked for, so a null one ends the
    // test here.
    ASSERT_NE(Ads::AdManager::Manager(), nullptr);
    EXPECT_NE(Ads::AdManager::Instance(), nullptr);
    EXPECT_NE(dynamic_cast<Ads::AdMobMediationHelper*>(Ads::AdManager::MediationHelper()), nullptr)
        << "AdMob's helper, not the stand-in network's";
    // Takes the creator added last and calls it as the ad code would. The type of the banner it
    // makes shows whose creator that is.
    auto banner = Ads::Banner::CreateInstance().Last()("admob", true, "banner-key", Ads::AdSize::Banner);
    EXPECT_NE(std::dynamic_pointer_cast<Ads::AdMobBannerImpl>(banner), nullptr) << "the AdMob banner is asked";
    EXPECT_EQ(Ads::Video::CreateInstance().Count(), 1u);
}

TEST_F(RegistrationTest, AfterTheFirstSceneTheUpdateCheckerGetsItsThreeSources) {
    // The two phases are called directly and in the engine's own order, without going through
    // Startup.
    RuntimeGeneratedInitializer::BeforeSplashScreen();
    RuntimeGeneratedInitializer::AfterSceneLoad();
    EXPECT_NE(std::dynamic_pointer_cast<Store::GooglePlayStoreVersionGetter>(
                  Store::StoreUpdateChecker::StoreVersionGetter()),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Store::TivraServerVersionSuggestionsGetter>(
                  Store::StoreUpdateChecker::VersionSuggestionsGetter()),
              nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<Store::GoogleSystemUpdatePopupHandler>(
                  Store::StoreUpdateChecker::SystemUpdatePopupHandler()),
              nullptr);
}

// Registered hooks run in the engine's phases, each once however often it is registered.
TEST_F(RegistrationTest, TheHooksRunOncePerProcessEachInItsPhase) {
    // Hooks are kept for the whole process, so any left by earlier code would run in the phases
    // below as well.
    engine::Startup::ClearForTests();
    RuntimeGeneratedInitializer::RegisterStartupHooks();
    // Registered twice on purpose. The counts checked below, 23 counters, 3 senders, 4 modules and
    // 2 bridges, are those of a single run of each hook.
    RuntimeGeneratedInitializer::RegisterStartupHooks();
    // ResetRegistries does not touch this initialiser, so it is cleared by hand. Otherwise one
    // left by an earlier test would satisfy the check after the first phase.
    TivraModule::Debugger::SetDebuggerInitializer(nullptr);

    engine::Startup::RunPhase(engine::LoadPhase::SubsystemRegistration);
    EXPECT_NE(TivraModule::Debugger::DebuggerInitializer(), nullptr);
    // Checking that the next phase's registry is still empty shows that a hook did not run too
    // early; the senders and the store version getter are checked in the same way further on.
    EXPECT_TRUE(CounterKeys().empty());
    engine::Startup::RunPhase(engine::LoadPhase::AfterAssembliesLoaded);
    EXPECT_EQ(CounterKeys().size(), 23u);
    EXPECT_TRUE(Analytics::AnalyticsSenders::Senders().empty());
    engine::Startup::RunPhase(engine::LoadPhase::BeforeSplashScreen);
    engine::Startup::RunPhase(engine::LoadPhase::BeforeSceneLoad);
    EXPECT_EQ(Analytics::AnalyticsSenders::Senders().size(), 3u);
    EXPECT_EQ(TivraPlatform::Module::Count(), 4u);
    EXPECT_EQ(engine::PlayerPrefs::GetInt(Ads::AudienceNetwork::AdSettingSender::AudienceNetworkLduFlagEnabledKey), 1)
        << "Audience Network's limited-data-use option before the first scene";
    EXPECT_EQ(Store::StoreUpdateChecker::StoreVersionGetter(), nullptr);
    engine::Startup::RunPhase(engine::LoadPhase::AfterSceneLoad);
    EXPECT_NE(Store::StoreUpdateChecker::StoreVersionGetter(), nullptr);
    EXPECT_EQ(Backend::VarnokHelper::LoginBridges().size(), 2u);
    // Leaves no hooks behind that a later test running these phases would set off.
    engine::Startup::ClearForTests();
}

}  // namespace
