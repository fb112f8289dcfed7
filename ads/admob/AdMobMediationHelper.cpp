/*
 * Brings up the AdMob SDK and holds back ad requests until it is ready, then serves the units with
 * sizes, request settings and revenue reports. Initialize starts the SDK; its completion moves to
 * the main thread, hooks the quit request, runs the queued actions in order and only then sets the
 * ready flag that DoWithInitSafety tests. Process-wide state sits in one HelperState record, which
 * has no lock, so it relies on main-thread use. A paid event enters through ReportPaidEvent, which
 * fills gaps in the data, hands the revenue to a coroutine for AppsFlyer and adds it to the
 * running totals.
 */
#include "ads/admob/AdMobMediationHelper.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#include "ads/AdManager.h"
#include "analytics/AnalyticsHelper.h"
#include "analytics/appsflyer/AnalyticsAppsflyerSender.h"
#include "consent/KVConsentBehaviour.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/core/Application.h"
#include "engine/core/MainThread.h"
#include "engine/core/Screen.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/config/ApplicationUtil.h"
#include "platform/core/Platform.h"
#include "platform/util/PrefsUtil.h"
#include "sdk/admob/AndroidUtils.h"
#include "sdk/appsflyer/AppsFlyer.h"

namespace Ads {

using TivraModule::Assertion;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;
using TivraPlatform::ApplicationUtil;
using TivraPlatform::Platform;

namespace {

struct HelperState {
    bool installed = false;
    bool isSDKInitialized = false;
    // Never emptied: once the flag is set nothing is added.
    std::vector<std::function<void()>> afterInitAction;
    // The token is valid only while this flag is true.
    bool quitRegistered = false;
    engine::EventToken quitToken{};
};
HelperState& S() {
    static HelperState state;
    return state;
}

// Main thread: the quit hook, then the queued requests in order, then the ready flag.
void CompleteOnMainThread() {
    HelperState& state = S();
    // The hook is added a single time even if initialisation completes again.
    if (!state.quitRegistered) {
        state.quitToken = engine::Application::AddWantsToQuit([] { return AdMobMediationHelper::WantsToQuit(); });
        state.quitRegistered = true;
    }
    AdMob::MobileAdsEventExecutor::ExecuteInUpdate([] {
        HelperState& s = S();
        // Copied by index: an action may queue another one before the flag is set.
        for (std::size_t i = 0; i < s.afterInitAction.size(); ++i) {
            // The copy keeps the running function alive when an action's own push_back makes the
            // vector reallocate.
            auto action = s.afterInitAction[i];
            // Caught per action, so one failing request does not keep the later ones from running
            // or the flag from being set.
            try {
                if (action) action();
            } catch (const std::exception& failure) {
                TivraLogger::LogError(failure);
            }
        }
        // Set last: a request made during the loop still joins the end of the queue instead of
        // overtaking older ones. From here on requests run directly.
        s.isSDKInitialized = true;
    });
}

}  // namespace

void AdMobMediationHelper::OnInitializationComplete(const AdMob::InitializationStatus& status) {
    TivraLogger::Log("finished initialize admob : " + status.ToString());
    for (const auto& [name, adapter] : status.adapters) {
        // Adapters that are not ready are only logged; they do not delay the queued requests.
        if (adapter.state == AdMob::AdapterState::NotReady)
            TivraLogger::Log("Adapter: " + name + " not ready.");
        else
            TivraLogger::Log("Adapter: " + name + " is initialized.");
    }
    // The engine's quit request is not thread-safe: the rest waits for the main thread.
    if (engine::MainThread::IsCurrent())
        CompleteOnMainThread();
    else
        AdMob::MobileAdsEventExecutor::ExecuteInUpdate(CompleteOnMainThread);
}

namespace {

// A size without a name is shown by its number, so the log and assertion texts still identify it.
std::string AdSizeName(AdSize adSize) {
    const std::string name = ToString(adSize);
    return name == "UNKNOWN" ? std::to_string(static_cast<std::int32_t>(adSize)) : name;
}

// The double the single-precision revenue stands for (0.005f gives 0.005, not 0.004999...).
double AsDouble(float value) {
    // The text holds the fewest digits that read back as the same float, so parsing it as a double
    // gives the short decimal rather than the float's widened binary error.
    const std::string text = InvariantText(value);
    double out = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    (void)end;
    // If the text cannot be parsed, plain widening is used, which keeps the amount but may show
    // the extra digits.
    return ec == std::errc() ? out : static_cast<double>(value);
}

}  // namespace

// --- AdSizeUtil ----------------------------------------------------------------------------

AdSize AdSizeUtil::GetDefaultAdSize() {
    // The Google test comes first and wins if both store checks hold; a platform that is neither
    // falls through to adaptive.
    if (ApplicationUtil::IsRuntimeGoogleStore()) return AdSize::AdaptiveBanner;
    if (ApplicationUtil::IsRuntimeAppleStore()) return AdSize::SmartBanner;
    return AdSize::AdaptiveBanner;
}

std::optional<AdMob::AdSize> AdSizeUtil::ConvertPromotionAdSizeToGoogleAdSize(AdSize adSize) {
    // Replaced before the switch, so None does not end in the unsupported case below.
    if (adSize == AdSize::None) adSize = GetDefaultAdSize();
    switch (adSize) {
        case AdSize::Banner:
            return AdMob::AdSize::Banner();
        case AdSize::MediumRectangle:
            return AdMob::AdSize::MediumRectangle();
        case AdSize::IABBanner:
            return AdMob::AdSize::IABBanner();
        case AdSize::Leaderboard:
            return AdMob::AdSize::Leaderboard();
        case AdSize::SmartBanner:
            return AdMob::AdSize::SmartBanner();
        case AdSize::AdaptiveBanner:
            return AdMob::AdSize::AnchoredAdaptiveBanner();
        default:
            break;
    }
    // Callers must handle the empty result: the banner unit falls back to the standard banner
    // size, the height lookup to 60.
    Assertion::Check(false, "AdMobMediationHelper::GetBannerHeightInPixel _ Not support AdSize : " + AdSizeName(adSize));
    return std::nullopt;
}

// --- Native --------------------------------------------------------------------------------

std::int32_t Native::GetBannerHeightInPixel(const std::optional<AdMob::AdSize>& adSize) {
    // Failures on the way to the device value, including exceptions from the Java call, end in the
    // fallback height, so a layout gets a number in these cases too.
    try {
        if (engine::Application::isEditor()) {
            TivraLogger::Log("PromotionAdMob::Native Editor");
            return FallbackHeight;
        }
        if (ApplicationUtil::IsRuntimeGoogleStore()) {
            TivraLogger::Log("PromotionAdMob::Native Google");
            AdMob::Android::AdSizeConverter converter;
            // The lookup fills the converter only as a step towards the Java size object; each way
            // it can fail has its own warning, so the log shows which part is absent.
            switch (AdMob::Android::FindUtility(UtilsAssembly, UtilsType, UtilsMethod, converter)) {
                case AdMob::Android::Lookup::AssemblyNotFound:
                    TivraLogger::LogWarning("PromotionAdMob::Native Assembly not found");
                    return FallbackHeight;
                case AdMob::Android::Lookup::TypeNotFound:
                    TivraLogger::LogWarning("PromotionAdMob::Native Type not found");
                    return FallbackHeight;
                case AdMob::Android::Lookup::MethodNotFound:
                    TivraLogger::LogWarning("PromotionAdMob::Native Method not found");
                    return FallbackHeight;
                case AdMob::Android::Lookup::Found:
                    break;
            }
            if (!adSize) return FallbackHeight;
            const engine::JavaHandle javaSize = converter(*adSize);
            // A local guard, so the Java handle is released on the normal return and also when the
            // static call throws.
            struct Release {
                engine::JavaHandle handle;
                ~Release() {
                    if (handle) engine::JavaBridge::Release(handle);
                }
            } release{javaSize};
            const engine::JavaValue answer = engine::JavaBridge::CallStatic(HelperClass, "GetBannerHeightInPixel", {javaSize});
            // A null answer is tested before it is read as a number.
            return answer.IsNull() ? FallbackHeight : answer.AsInt();
        }
        if (ApplicationUtil::IsRuntimeAppleStore()) {
            TivraLogger::LogWarning("PromotionAdMob::Native the Apple store's banner height is not available here");
            return FallbackHeight;
        }
        TivraLogger::Log("PromotionAdMob::Native Unknown Supported Platform");
        return FallbackHeight;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return FallbackHeight;
    }
}

// --- AdMobMediationHelper ------------------------------------------------------------------

std::int32_t AdMobMediationHelper::Initialize() {
    // Set before Initialize so that it already applies when the first events arrive.
    // OnInitializationComplete still checks its thread itself.
    AdMob::MobileAds::SetRaiseAdEventsOnMainThread(true);
    AdMob::MobileAds::Initialize([](const AdMob::InitializationStatus& status) { OnInitializationComplete(status); });
    AdMob::MobileAds::SetiOSAppPauseOnBackground(true);
    // Success only says that start-up was requested; readiness comes later, through the completion
    // callback.
    return TivraConstants::Success;
}

std::int32_t AdMobMediationHelper::SetAdsMuted(bool muted) {
    // Volume and mute flag are set together, and unmuting goes to full volume rather than to an
    // earlier level.
    AdMob::MobileAds::SetApplicationVolume(muted ? 0.0f : 1.0f);
    AdMob::MobileAds::SetApplicationMuted(muted);
    return TivraConstants::Success;
}

std::int32_t AdMobMediationHelper::GetBannerHeightInPixel(AdSize adSize) {
    // The sum of the banner's own height and the extra margin: with the fallback of 60 and a
    // screen of 480 dpi the result is 60 + 9 = 69, before any safe-area part.
    const std::int32_t height = Native::GetBannerHeightInPixel(AdSizeUtil::ConvertPromotionAdSizeToGoogleAdSize(adSize)) +
                                GetBannerAdditionalRequiredHeight();
    TivraLogger::Log("NativeInterface.GetBannerHeightInPixel : " + AdSizeName(adSize) + " => " + std::to_string(height));
    return height;
}

std::int32_t AdMobMediationHelper::GetBannerAdditionalRequiredHeight() {
    // Three density-independent units in pixels, with 160 dpi as density 1. At 440 dpi the density
    // is 2.75, and 8.25 is cut to 8.
    const float density = engine::Screen::dpi() / 160.0f;
    std::int32_t height = static_cast<std::int32_t>(density * 3.0f);
    // The safe area's offset is added only on the Apple store, and is cut to whole pixels
    // separately from the margin.
    if (!ApplicationUtil::IsRuntimeGoogleStore() && ApplicationUtil::IsRuntimeAppleStore())
        height += static_cast<std::int32_t>(engine::Screen::safeArea().y);
    return height;
}

void AdMobMediationHelper::DoWithInitSafety(std::function<void()> action) {
    HelperState& state = S();
    // Once ready, the action runs inside this call and its exceptions reach the caller; a queued
    // action's standard exceptions are logged by the drain instead. An empty action is accepted in
    // both cases.
    if (state.isSDKInitialized) {
        if (action) action();
        return;
    }
    state.afterInitAction.push_back(std::move(action));
}

bool AdMobMediationHelper::WantsToQuit() {
    TivraLogger::Log("AdMobMediationHelper] WantsToQuit");
    AdManager* manager = AdManager::Manager();
    // Without a manager there are no units to destroy, and the quit may go ahead.
    if (manager == nullptr) return true;
    try {
        if (Banner* banner = manager->BannerInst()) {
            TivraLogger::Log("AdMobMediationHelper] Destroy Banner");
            banner->Destroy();
        }
        if (Interstitial* interstitial = manager->InterstitialInst()) {
            TivraLogger::Log("AdMobMediationHelper] Destroy interstitial");
            interstitial->Destroy();
        }
        if (Video* video = manager->VideoInst()) {
            TivraLogger::Log("AdMobMediationHelper] Destroy video");
            video->Destroy();
        }
    } catch (const std::exception& failure) {
        // A unit that fails to go must not hold the quit back.
        TivraLogger::LogError(failure);
    }
    return true;
}

// The arguments are taken by value because the coroutine can be suspended while it waits for the
// cap, after the caller's own variables are gone.
engine::Task<std::int32_t> AdMobMediationHelper::SendAdRevenueEvent(
    AdMob::PrecisionType precisionType, AdType adType, float revenue, std::string networkName,
    std::string currencyCode, std::map<std::string, std::string> additionalParameters) {
    // Only publisher-provided amounts are compared with a cap; the other precisions are sent
    // unchanged and need no lookup.
    if (precisionType == AdMob::PrecisionType::PublisherProvided) {
        const auto [found, cap] = co_await Analytics::AppsFlyerAdRevenueHelper::GetECPMCap(ToString(adType));
        revenue = CapRevenue(revenue, found, cap);
    }
    // Converted through text, so an amount of 0.005f is recorded as 0.005.
    AppsFlyerSdk::AFAdRevenueData record{networkName, static_cast<int>(AppsFlyerSdk::MediationNetwork::GoogleAdMob),
                                         currencyCode, AsDouble(revenue)};
    AppsFlyerSdk::AppsFlyer::logAdRevenue(record, additionalParameters);
    co_return TivraConstants::Success;
}

// An eCPM is a price per thousand impressions, so it is divided by 1000 before the comparison. A
// cap of 20 allows 0.02 per impression: 0.05 becomes 0.02, while 0.01 stays. Without a found cap
// the number passed in is ignored.
float AdMobMediationHelper::CapRevenue(float revenue, bool found, double ecpmCap) {
    if (!found) return revenue;
    const float perImpressionCap = static_cast<float>(ecpmCap) / 1000.0f;
    return revenue < perImpressionCap ? revenue : perImpressionCap;
}

void AdMobMediationHelper::Install() {
    HelperState& state = S();
    // Repeated calls do nothing, so the manager keeps the helper it was first given.
    if (state.installed) return;
    state.installed = true;
    AdManager::SetMediationHelper(std::make_shared<AdMobMediationHelper>(), AdManager::MediationInitTiming::OnCreate);
}

bool AdMobMediationHelper::IsSDKInitialized() {
    return S().isSDKInitialized;
}

// Counts the actions queued so far, including those already run, because the queue is not emptied
// after the drain.
std::size_t AdMobMediationHelper::QueuedActionCount() {
    return S().afterInitAction.size();
}

void AdMobMediationHelper::ResetForTests() {
    HelperState& state = S();
    // The hook must be removed while its token is still known; the next line wipes the record.
    if (state.quitRegistered) engine::Application::RemoveWantsToQuit(state.quitToken);
    state = HelperState{};
}

// --- shared by the units -------------------------------------------------------------------

bool TargetedAdsRefused() {
    // Either source is enough to refuse. The stored text must be exactly "no"; otherwise the
    // consent flow's flag decides, and a missing flag counts as not rejected.
    if (engine::PlayerPrefs::GetString("Targeting_Ads_Agreed") == "no") return true;
    return TivraPlatform::PrefsUtil::GetBool(Consent::KVConsentBehaviour::IS_GDPR_REJECTED_KEY, false);
}

AdMob::AdRequest CreateAdRequest() {
    AdMob::AdRequest request;
    // A refusal gives "1" everywhere. In the EU, lacking agreement is enough for "1"; elsewhere a
    // player who has not refused gets "0".
    const bool nonPersonalised = TargetedAdsRefused() || (Platform::IsEU() && !Platform::IsTargetingAdsAgreed());
    request.extras["npa"] = nonPersonalised ? "1" : "0";
    return request;
}

const char* ToString(AdMob::PrecisionType precision) {
    switch (precision) {
        case AdMob::PrecisionType::Unknown:
            return "Unknown";
        case AdMob::PrecisionType::Estimated:
            return "Estimated";
        case AdMob::PrecisionType::PublisherProvided:
            return "PublisherProvided";
        case AdMob::PrecisionType::Precise:
            return "Precise";
    }
    // Covers a value cast from outside the enum.
    return "Unknown";
}

// std::to_chars ignores the locale, so the decimal separator is a point on every device. It picks
// the shorter notation, so 0.000001f becomes "1e-06".
std::string InvariantText(float value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

std::vector<std::pair<std::string, std::string>> PaidEventParameters(const std::string& networkName,
                                                                     AdMob::PrecisionType precision,
                                                                     const std::string& format,
                                                                     const std::string& impressionId,
                                                                     float revenue, const std::string& currency) {
    // The amount travels in imp_level_revenue, while af_revenue is the fixed text "0". The order
    // of the pairs is part of the result.
    return {{"ad_status", "ilrd"},
            {"ad_unit_network_name", networkName},
            {"ad_unit_precision", ToString(precision)},
            {"mediation", "admob"},
            {"ad_unit_format", format},
            {"ad_imp_id", impressionId},
            {"af_revenue", "0"},
            {"imp_level_revenue", InvariantText(revenue)},
            {"af_currency", currency}};
}

void ReportPaidEvent(const PaidEventUnit& unit, const std::optional<AdMob::ResponseInfo>& info,
                     const std::optional<AdMob::AdValue>& value) {
    // A missing response or value does not stop the report: names become "unknown", and an absent
    // value counts as 0 micros with Unknown precision.
    if (!info) TivraLogger::LogWarning(unit.missingInfo);
    Assertion::Check(value.has_value(), unit.missingValue);
    const std::string currencyCode = value && !value->currencyCode.empty() ? value->currencyCode : "unknown";
    const AdMob::PrecisionType precision = value ? value->precision : AdMob::PrecisionType::Unknown;
    const std::int64_t valueMicros = value ? value->value : 0;
    const std::string networkName =
        info && !info->mediationAdapterClassName.empty() ? info->mediationAdapterClassName : "unknown";
    const std::string impressionId = info && !info->responseId.empty() ? info->responseId : "unknown";
    // Micros are millionths of a currency unit, so 5000 becomes 0.005.
    const float revenue = static_cast<float>(valueMicros) * 0.000001f;
    if (unit.paidLine) TivraLogger::Log(unit.paidLine(valueMicros, ToString(precision), currencyCode, networkName));

    const auto ordered = PaidEventParameters(networkName, precision, unit.format, impressionId, revenue, currencyCode);
    // The map sorts by key, so the original order survives only in the list above.
    std::map<std::string, std::string> parameters(ordered.begin(), ordered.end());
    // Nothing here waits for the sending to finish. The cap is applied to the coroutine's own
    // copy, so the totals below grow by the uncapped amount.
    engine::Forget(AdMobMediationHelper::SendAdRevenueEvent(precision, unit.adType, revenue, networkName, currencyCode,
                                                            parameters));
    // On the Amazon store the same parameters are also logged as an impression event, taken from
    // the ordered list.
    if (ApplicationUtil::IsRuntimeAmazonStore()) {
        Analytics::StringDict impression;
        for (const auto& [key, text] : ordered) impression.TryAdd(key, text);
        Analytics::AnalyticsHelper::LogEvent("impression", Analytics::ANALYTICS_TYPE::APPSFLYER, impression);
    }

    // Each total is stored first and then read back, so the user property shows the sum with this
    // impression included.
    Platform::SetIAARevenue(Platform::IAARevenue() + revenue);
    Analytics::AnalyticsHelper::SetUserProperty("iaa_revenue", InvariantText(Platform::IAARevenue()));
    Platform::SetLTV(Platform::LTV() + revenue);
    Analytics::AnalyticsHelper::SetUserProperty("ltv", InvariantText(Platform::LTV()));
    // Video revenue is counted twice on purpose of the code's layout: once in the general totals
    // above and once in these reward figures.
    if (unit.adType == AdType::VIDEO) {
        Platform::SetIAARewardImp(Platform::IAARewardImp() + 1);
        Analytics::AnalyticsHelper::SetUserProperty("iaa_reward_imp", std::to_string(Platform::IAARewardImp()));
        Platform::SetIAARewardRevenue(Platform::IAARewardRevenue() + revenue);
        Analytics::AnalyticsHelper::SetUserProperty("iaa_reward_revenue", InvariantText(Platform::IAARewardRevenue()));
    }
}

}  // namespace Ads
