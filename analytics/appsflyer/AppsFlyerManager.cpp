/*
 * Starts the AppsFlyer SDK and connects it to consent changes, push tokens and the player's
 * profile. Initialize defers to the next frame, where consent is checked; the manager then
 * registers itself as the instance and creates a persistent object from a template. That object's
 * script starts the SDK in its own Start, raises OnAfterInitialize and receives the conversion
 * callbacks. Instance() therefore stays null until a manager has passed the consent check.
 */
#include "analytics/appsflyer/AppsFlyerManager.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "analytics/AnalyticsHelper.h"
#include "analytics/firebase/FirebaseInitializer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Template.h"
#include "engine/core/TemplateProperties.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/TaskManager.h"
#include "foundation/time/DateTime.h"
#include "platform/config/ApplicationUtil.h"
#include "platform/core/Platform.h"
#include "platform/core/PlatformContext.h"
#include "platform/profile/Profile.h"
#include "sdk/appsflyer/AppsFlyer.h"

namespace Analytics {

using AppsFlyerSdk::AppsFlyer;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;
using TivraPlatform::Platform;

namespace {
// Holds a plain pointer without ownership. InitializeInternal fills it, and the destructor or a
// test reset empties it.
AppsFlyerManager*& InstanceSlot() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::AppsFlyerManager", &AppsFlyerManager::ResetForTests);
    static AppsFlyerManager* instance = nullptr;
    return instance;
}
// Limits the missing-template warning to once until the next reset, however often creation is
// attempted.
bool& WarnedMissingTemplate() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::AppsFlyerManager", &AppsFlyerManager::ResetForTests);
    static bool warned = false;
    return warned;
}
// A member's text form: texts as they are, null as "", anything else as JSON.
std::string TextOf(const nlohmann::json& value) {
    // Texts are taken directly because dump() would put quotes around them. A number such as 12
    // becomes "12".
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump();
}
}  // namespace

AppsFlyerManager::AppsFlyerManager() {
    // The component types must be known to the registry before CreateAppsFlyerObject instantiates
    // the template that uses them.
    RegisterTemplateTypes();
    OnAfterInitialize().Add(&AppsFlyerManager::LogAFRetentionEvent);
    consentListener_ = Platform::AddOnChangeConsentAgree(
        [](TivraPlatform::CONSENT, bool agreed) {
            // Looks up the current instance instead of capturing this, so the listener does
            // nothing when no manager is registered. The flag is inverted because TrackingONOFF
            // expects "turn off".
            if (AppsFlyerManager* manager = Instance()) manager->TrackingONOFF(!agreed);
        },
        "AppsFlyerManager", "OnChangeConsentAgree");
    // Hands each new Firebase token to AppsFlyer, which uses it to measure uninstalls.
    tokenListener_ = FirebaseInitializer::OnTokenReceived().Add(
        [](const void*, const std::string& token) { AppsFlyer::updateServerUninstallToken(token); });
    hasTokenListener_ = true;
}

AppsFlyerManager::~AppsFlyerManager() {
    // The slot is cleared only if it still points here, because another manager may have
    // registered itself since.
    if (InstanceSlot() == this) InstanceSlot() = nullptr;
    // Both listeners are detached so that the event sources do not keep handlers of a destroyed
    // manager.
    if (consentListener_) Platform::RemoveOnChangeConsentAgree(*consentListener_);
    if (hasTokenListener_) FirebaseInitializer::OnTokenReceived().Remove(tokenListener_);
}

AppsFlyerManager* AppsFlyerManager::Instance() {
    return InstanceSlot();
}

engine::Event<>& AppsFlyerManager::OnAfterInitialize() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::AppsFlyerManager", &AppsFlyerManager::ResetForTests);
    static auto* event = new engine::Event<>();
    return *event;
}

std::int32_t AppsFlyerManager::Initialize() {
    // The manager may be destroyed before the next frame, so the task holds only a weak pointer
    // and then does nothing. This requires the manager to be owned by a shared_ptr; otherwise the
    // weak pointer is empty from the start.
    std::weak_ptr<AppsFlyerManager> weak = weak_from_this();
    TivraModule::TaskManager::DoNextFrame(
        [weak] {
            if (auto self = weak.lock()) self->InitializeNow();
        },
        1);
    // Returned before any work is done: it means the start was scheduled, not that consent was
    // given.
    return TivraConstants::Success;
}

void AppsFlyerManager::InitializeNow() {
    GuardRun(GuardStyle::InlinePlatform, "AppsFlyerManager.Initialize", [&] {
        TivraLogger::Log("tivraplatform.appsflyer :: AppsFlyerManager Start Start");
        // Consent counts only where the platform demands it. A refusal leaves isInitialized_
        // false, so a later Initialize can try again, while the flag stops a second start when two
        // calls were scheduled.
        const bool mayTrack = !Platform::IsNeedTargetingAdsAgree() || Platform::IsTOSAgreed();
        if (mayTrack && !isInitialized_) InitializeInternal();
        TivraLogger::Log("tivraplatform.appsflyer :: AppsFlyerManager Start End");
    });
}

void AppsFlyerManager::InitializeInternal() {
    TivraLogger::Log("AppsFlyer::Initialize()");
    InstanceSlot() = this;
    CreateAppsFlyerObject();
    // AnalyticsAppsflyerSender reads this flag: from here on it sends events directly instead of
    // queueing them.
    isInitialized_ = true;
}

void AppsFlyerManager::CreateAppsFlyerObject() {
    GuardRun(GuardStyle::InlinePlatform, "AppsFlyerManager.CreateAppsFlyerObject", [&] {
        // One object per manager: a second call leaves the existing one in place.
        if (appsFlyerObject_ != nullptr) return;
        TivraLogger::Log("AppsFlyer::CreateAppsFlyerObject()");
        auto source = engine::TemplateRegistry::Get(ObjectName);
        if (!source) {
            if (!WarnedMissingTemplate()) {
                WarnedMissingTemplate() = true;
                TivraLogger::LogWarning(
                    "AppsFlyerManager: the attribution object template \"AppsFlyerObject\" is missing from "
                    "the "
                    "packaged resources");
            }
            return;
        }
        engine::GameObject* object = engine::Instantiate(*source);
        if (object == nullptr) return;
        // The name is functional: the script's Start gives it to initSDK as the receiver of the
        // conversion callbacks.
        object->SetName(ObjectName);
        auto* script = object->GetComponent<AppsFlyerObjectScript>();
        auto table = TivraPlatform::PlatformContext::ConfigurationTable();
        // These fields have to be set before the script's Start runs, since it passes them to
        // initSDK. Without a configuration table they keep their previous values.
        if (script != nullptr && table) {
            script->devKey = table->appsflyer_appid.value_or("");
            script->appID = GetAppId(*table);
            if (TivraPlatform::ApplicationUtil::IsRuntimeWindowsStore()) script->UWPAppID = GetAppId(*table);
            script->getConversionData = true;
        }
        // Keeps the object alive across scene changes, so it can still receive callbacks that
        // arrive later.
        engine::DontDestroyOnLoad(object);
        appsFlyerObject_ = object;
        appsflyerObjScript_ = script;
    });
}

// Apple and Windows stores identify the app by its store key, the others by the bundle name. A
// missing entry gives an empty string.
std::string AppsFlyerManager::GetAppId(const TivraPlatform::ConfigurationTable& table) {
    using TivraPlatform::StoreType;
    if (table.storeType == StoreType::AppleStore || table.storeType == StoreType::WindowsStore)
        return table.storekey.value_or("");
    return table.bundle.value_or("");
}

void AppsFlyerManager::TrackingONOFF(bool turnOff) {
    if (turnOff) {
        TivraLogger::Log("AppsFlyer off");
        AppsFlyer::stopSDK(true);
        return;
    }
    // Initialize checks consent again on the next frame, so this call alone does not start the
    // SDK.
    if (!isInitialized_) Initialize();
    TivraLogger::Log("AppsFlyer on");
}

void AppsFlyerManager::LogAFRetentionEvent() {
    GuardRun(GuardStyle::InlinePlatform, "AppsFlyerManager.LogAFRetentionEvent", [] {
        const double total =
            (TivraModule::DateTime::Now() - TivraPlatform::Profile::InstallTime()).TotalDays();
        // Only whole days count: 2.9 days after installation gives 2, which logs "af_d2" to
        // AppsFlyer and "d2" through the general helper. At 4 days nothing matches and nothing is
        // logged.
        const auto days = static_cast<std::int64_t>(std::trunc(total));
        TivraLogger::Log("AnalyticsHelper dx sent" + std::to_string(days));
        for (std::int64_t day : {1, 2, 3, 7, 14, 28}) {
            if (days != day) continue;
            const std::string key = "af_d" + std::to_string(day);
            StringDict values;
            values.AddNew(key, "1");
            AnalyticsHelper::LogEvent(key, ANALYTICS_TYPE::APPSFLYER, values);
            AnalyticsHelper::LogEvent("d" + std::to_string(day), std::vector<std::string>{"1"});
        }
    });
}

void AppsFlyerManager::RegisterTemplateTypes() {
    // The flag lives as long as the process, so further managers skip the registration.
    // ResetForTests does not clear it.
    static bool registered = false;
    if (registered) return;
    registered = true;
    engine::TemplateRegistry::RegisterComponent<AppsFlyerObjectScript>("AppsFlyerObjectScript");
    engine::TemplateRegistry::RegisterComponent<CustomAppsFlyerObjectScript>("CustomAppsFlyerObjectScript");
}

// The instance is only forgotten, not deleted, as the slot does not own it. Clearing the event
// also removes the retention handler that an existing manager added in its constructor.
void AppsFlyerManager::ResetForTests() {
    InstanceSlot() = nullptr;
    WarnedMissingTemplate() = false;
    OnAfterInitialize().Clear();
}

void AppsFlyerObjectScript::ReadProperties(const engine::TemplateProperties& properties) {
    // The current value serves as the default, so a property absent from the template leaves the
    // field as it was.
    macOSAppID = properties.GetString("macOSAppID", macOSAppID);
    isDebug = properties.Get<bool>("isDebug", isDebug);
}

void AppsFlyerObjectScript::Awake() {
    auto text = [](const std::any& argument) {
        // The pointer form of any_cast gives null for another type instead of throwing, so an
        // unexpected argument reaches the handler as an empty string.
        const auto* value = std::any_cast<std::string>(&argument);
        return value ? *value : std::string();
    };
    // The message names must match the callbacks that the SDK sends to this object. The helper is
    // captured by value because the handlers outlive Awake.
    RegisterMessage("onConversionDataSuccess",
                    [this, text](const std::any& a) { onConversionDataSuccess(text(a)); });
    RegisterMessage("onConversionDataFail",
                    [this, text](const std::any& a) { onConversionDataFail(text(a)); });
    RegisterMessage("onAppOpenAttribution",
                    [this, text](const std::any& a) { onAppOpenAttribution(text(a)); });
    RegisterMessage("onAppOpenAttributionFailure",
                    [this, text](const std::any& a) { onAppOpenAttributionFailure(text(a)); });
}

void AppsFlyerObjectScript::Start() {
    try {
        // The developer key is a secret of the app's: never written to the log.
        TivraLogger::Log("AppsFlyerObjectScript.Start :: initSDK appID: " + appID +
                         ", getConversionData: " + (getConversionData ? "True" : "False"));
        // The object's name is passed only when conversion data is wanted; an empty name means no
        // receiver.
        AppsFlyer::initSDK(devKey, appID, getConversionData ? gameObject()->GetName() : std::string());
        // Subscribers, among them LogAFRetentionEvent, run after initSDK but before startSDK.
        if (!AppsFlyerManager::OnAfterInitialize().Empty()) AppsFlyerManager::OnAfterInitialize().Raise();
        // Has to come before startSDK, so that the consent data is collected for the first launch
        // the SDK reports.
        AppsFlyer::enableTCFDataCollection(true);
        AppsFlyer::startSDK();
        const std::string id = AppsFlyer::getAppsFlyerId();
        AnalyticsHelper::SetUserProperty("af_id", id);
        TivraLogger::Log("AppsFlyerId : " + id);
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("AppsFlyerObjectScript.Start ") + failure.what());
    }
}

void AppsFlyerObjectScript::onConversionDataSuccess(const std::string& conversionData) {
    try {
        AppsFlyer::AFLog("didReceiveConversionData", conversionData);
        const auto json = nlohmann::json::parse(conversionData);
        // Malformed text and a non-object both end in the warning below, before the profile is
        // touched.
        if (!json.is_object()) throw std::runtime_error("the conversion data is no JSON object");
        // Tested after parsing, so bad data is still reported when this script keeps none of it.
        if (!KeepsConversionData()) return;
        using TivraPlatform::Profile;
        // Only members that are present are written: a missing one leaves the stored profile value
        // alone, while a null one replaces it with an empty string.
        if (json.contains("campaign")) Profile::SetCampaign(TextOf(json["campaign"]));
        if (json.contains("af_siteid")) Profile::SetAFSiteID(TextOf(json["af_siteid"]));
        if (json.contains("media_source")) Profile::SetMediaSource(TextOf(json["media_source"]));
        if (json.contains("af_keywords")) Profile::SetAFKeywords(TextOf(json["af_keywords"]));
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("AppsFlyerObjectScript.onConversionDataSuccess ") +
                                failure.what());
    }
}

void AppsFlyerObjectScript::onConversionDataFail(const std::string& error) {
    AppsFlyer::AFLog("didReceiveConversionDataWithError", error);
}

void AppsFlyerObjectScript::onAppOpenAttribution(const std::string& attributionData) {
    try {
        AppsFlyer::AFLog("onAppOpenAttribution", attributionData);
        // Parsing serves only to raise the warning below when the data is malformed.
        const auto read = nlohmann::json::parse(attributionData);  // read, nothing kept
        static_cast<void>(read);
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("AppsFlyerObjectScript.onAppOpenAttribution ") + failure.what());
    }
}

void AppsFlyerObjectScript::onAppOpenAttributionFailure(const std::string& error) {
    AppsFlyer::AFLog("onAppOpenAttributionFailure", error);
}

}  // namespace Analytics
