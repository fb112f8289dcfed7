/*
 * Hands the concrete implementations to the logging, analytics, consent, login, ads and store
 * modules as the engine moves through its load phases. RegisterStartupHooks is the entry point: it
 * sets a few consent implementations directly, then registers one hook per phase, and the phase
 * methods do their work only when those hooks fire. Nothing is kept here but the flag that stops a
 * second registration; each object made goes straight to the module that receives it.
 */
#include "screens/RuntimeGeneratedInitializer.h"

#include <memory>

#include "ads/AdManager.h"
#include "ads/StandInNetwork.h"
#include "ads/admob/AdMobBannerImpl.h"
#include "ads/admob/AdMobMediationHelper.h"
#include "ads/admob/AdSettingSender.h"
#include "analytics/ActionEventManager.h"
#include "analytics/ActionEvents.h"
#include "analytics/AnalyticsHelper.h"
#include "analytics/AnalyticsSenders.h"
#include "analytics/appsflyer/AnalyticsAppsflyerSender.h"
#include "analytics/appsflyer/AppsFlyerManager.h"
#include "analytics/firebase/AnalyticsFirebaseSender.h"
#include "analytics/strell/AnalyticsStrellSender.h"
#include "backend/VarnokHelper.h"
#include "backend/login/FacebookLoginBridge.h"
#include "backend/login/GoogleLoginBridge.h"
#include "consent/AdMobUmpConsent.h"
#include "consent/AgeSignals.h"
#include "consent/FacebookInitializer.h"
#include "consent/NativeDataStore.h"
#include "consent/UmpHelper.h"
#include "engine/core/Startup.h"
#include "engine/tasks/Task.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/core/DebuggerInitializer.h"
#include "platform/core/Module.h"
#include "platform/core/PlatformContext.h"
#include "store/CofferoInstance.h"
#include "store/StoreUpdateChecker.h"

namespace Screens {

using std::make_shared;

// Two separate initializer objects are made, one for each logger, not one shared between them.
void RuntimeGeneratedInitializer::SubsystemRegistration() {
    TivraModule::Debugger::SetDebuggerInitializer(make_shared<TivraPlatform::DebuggerInitializer>());
    TivraModule::TivraLogger::SetDebuggerInitializer(make_shared<TivraPlatform::DebuggerInitializer>());
}

void RuntimeGeneratedInitializer::AfterAssembliesLoaded() {
    using Analytics::ActionEventManager;
    // SetActionEvent is called once for each event class, and no pointer is kept here, so an event
    // reachable only through the manager needs its line in this list.
    ActionEventManager::SetActionEvent(make_shared<Analytics::ClearLevelCV30Event>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::ContinueCV30Event>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::GainCoinPriceCV30Event>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::InterstitialCV30Event>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::PlayTimeCV30Event>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::PurchaseCV30Event>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::SessionCV30Event>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::UseCoinPriceCV30Event>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::VideoCV30Event>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::FirstDayPlayTimeEvent>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::ClearLevelEvent>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::Coins500PurchaseEvent>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::ContinueEvent>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::GainCoinPriceEvent>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::InterstitialEvent>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::NewHardLevelBundlePurchaseEvent>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::PlayTimeEvent>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::PremiumPassPurchaseEvent>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::PurchaseEvent>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::SessionEvent>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::StarterBundlePurchaseEvent>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::UseCoinPriceEvent>());
    ActionEventManager::SetActionEvent(make_shared<Analytics::VideoEvent>());
    ActionEventManager::SetActionEventConfigHelper(make_shared<Analytics::FirebaseActionEventConfigHelper>());
    // This hook is registered ahead of the one that calls AdMobUmpConsent::Load in the same phase;
    // keep that order in RegisterStartupHooks.
    Consent::UmpHelper::SetUmpConsent(make_shared<Consent::AdMobUmpConsent>());
    Backend::VarnokHelper::SetDuplicateLoginResolver(make_shared<Backend::DuplicateLoginResolver>());
    Backend::VarnokHelper::AddLoginBridge(make_shared<Backend::FacebookLoginBridge>());
    Backend::VarnokHelper::AddLoginBridge(make_shared<Backend::GoogleLoginBridge>());
}

// Does nothing, yet is registered like the other phases, so a step for this phase can be added
// here without touching the registration.
void RuntimeGeneratedInitializer::BeforeSplashScreen() {}

void RuntimeGeneratedInitializer::BeforeSceneLoad() {
    Analytics::AnalyticsHelper::AddSender(make_shared<Analytics::AnalyticsAppsflyerSender>());
    Analytics::AnalyticsHelper::AddSender(make_shared<Analytics::AnalyticsStrellSender>());
    Analytics::AnalyticsHelper::AddSender(make_shared<Analytics::AnalyticsFirebaseSender>());
    TivraPlatform::Module::AddModuleContext(make_shared<Analytics::AppsFlyerManager>());
    TivraPlatform::Module::AddModuleContext(make_shared<TivraPlatform::PlatformContext>());
    // AdMob's helper and banner over the AdMob stand-in; the full-screen units are still
    // local play's (the banner factory added last is the one asked).
    Ads::AdMobMediationHelper::Install();
    // Runs before the banner registration below, so whatever banner this call may add cannot come
    // after the AdMob one.
    Ads::StandInNetwork::Install();
    // A banner factory added after this line would be the one asked in place of AdMob's.
    Ads::AdMobBannerImpl::Register();
    // Added once the helper, the network and the banner above are in place, so the manager never
    // becomes a module context ahead of them.
    TivraPlatform::Module::AddModuleContext(make_shared<Ads::AdManager>());
    TivraPlatform::Module::AddModuleContext(make_shared<Store::CofferoInstance>());
}

void RuntimeGeneratedInitializer::AfterSceneLoad() {
    // The version getter, the suggestions getter and the popup handler are all set before
    // InitializeAsync is called at the end. Moving that call up could let the check begin without
    // them. Its task is handed to Forget, so this hook returns without waiting for the check to
    // finish.
    Store::StoreUpdateChecker::SetStoreVersionGetter(make_shared<Store::GooglePlayStoreVersionGetter>());
    Store::StoreUpdateChecker::SetVersionSuggestionsGetter(
        make_shared<Store::TivraServerVersionSuggestionsGetter>());
    Store::StoreUpdateChecker::SetSystemUpdatePopupHandler(
        make_shared<Store::GoogleSystemUpdatePopupHandler>());
    // Nothing else starts a check, and until one completes no update is ever needed.
    engine::Forget(Store::StoreUpdateChecker::InitializeAsync());
}

void RuntimeGeneratedInitializer::RegisterStartupHooks() {
    // One flag for the whole process. It is raised before any work, so even a call made from
    // within the registration returns at once and no hook is registered twice.
    static bool registered = false;
    if (registered) return;
    registered = true;
    using engine::LoadPhase;
    using engine::Startup;
    // This desktop's stand-ins of the device's stores: the TCF values UMP writes, the age
    // signals, Audience Network's options.
    Consent::NativeDataStore::SetImpl(make_shared<Consent::DesktopNativeDataStore>());
    // Like its neighbours, this is set directly and not from a hook, so it is already in place
    // when the first hook below is registered.
    Consent::Controllers::SetBackend(make_shared<Consent::StandInAgeSignalsBackend>());
    Consent::AdSettings::SetImplementation(make_shared<Consent::StandInAudienceNetworkSettings>());
    // Adds that class's own hooks ahead of the ones below, after AdSettings has received its
    // implementation.
    Consent::FacebookInitializer::RegisterStartupHooks();
    // The registrations follow the order of the load phases, so this list reads as the start-up
    // sequence.
    Startup::Register(LoadPhase::SubsystemRegistration, "RuntimeGeneratedInitializer.SubsystemRegistration",
                      &SubsystemRegistration);
    // Placed before the Load hook of the same phase, because AfterAssembliesLoaded is what gives
    // UmpHelper its consent object.
    Startup::Register(LoadPhase::AfterAssembliesLoaded, "RuntimeGeneratedInitializer.AfterAssembliesLoaded",
                      &AfterAssembliesLoaded);
    // Asked this early so that the form is usually loaded when the loading page reaches it.
    Startup::Register(LoadPhase::AfterAssembliesLoaded, "AdMobUmpConsent.Load",
                      [] { Consent::AdMobUmpConsent::Load(); });
    Startup::Register(LoadPhase::BeforeSplashScreen, "RuntimeGeneratedInitializer.BeforeSplashScreen",
                      &BeforeSplashScreen);
    // Comes before the AdSettingSender hook of the same phase; keep the pair in this order so the
    // ad modules are registered first.
    Startup::Register(LoadPhase::BeforeSceneLoad, "RuntimeGeneratedInitializer.BeforeSceneLoad",
                      &BeforeSceneLoad);
    Startup::Register(LoadPhase::BeforeSceneLoad, "AdSettingSender.BeforeSceneLoad",
                      [] { Ads::AudienceNetwork::AdSettingSender::BeforeSceneLoad(); });
    // The update check starts from this phase, by which time BeforeSceneLoad has added the store's
    // module context.
    Startup::Register(LoadPhase::AfterSceneLoad, "RuntimeGeneratedInitializer.AfterSceneLoad",
                      &AfterSceneLoad);
}

}  // namespace Screens
