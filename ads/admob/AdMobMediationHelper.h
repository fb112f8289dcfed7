#pragma once
// The ad manager's mediation network for AdMob (the sdk/admob stand-in here): installs
// itself before the first scene, initialises the SDK and holds the units' requests back
// until it is ready, mutes ad sound, answers the banner height for layouts, destroys the
// units when the application is asked to quit, and reports each paid impression's revenue.
// Also what the three AdMob units share: the ad request and the paid-event report.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "ads/AdTypes.h"
#include "ads/AdUnits.h"
#include "engine/tasks/Task.h"
#include "sdk/admob/MobileAds.h"

namespace Ads {

class AdSizeUtil {
  public:
    // None takes the default size first; a value outside the table asserts and has no size.
    static std::optional<AdMob::AdSize> ConvertPromotionAdSizeToGoogleAdSize(AdSize adSize);
    // Adaptive on the Google store, smart on the Apple store, else adaptive.
    static AdSize GetDefaultAdSize();
};

// The device's pixel height of a banner size; 60 wherever no device value is obtained.
class Native {
  public:
    static constexpr std::int32_t FallbackHeight = 60;
    static constexpr const char* HelperClass = "com.korvane.externallibwrapper.AdMobHelper";
    static constexpr const char* UtilsAssembly = "GoogleMobileAds.Android";
    static constexpr const char* UtilsType = "GoogleMobileAds.Android.Utils";
    static constexpr const char* UtilsMethod = "GetAdSizeJavaObject";
    static std::int32_t GetBannerHeightInPixel(const std::optional<AdMob::AdSize>& adSize);
};

class AdMobMediationHelper final : public IMediationHelper {
  public:
    static constexpr const char* Network = "admob";

    std::int32_t Initialize() override;
    std::int32_t SetAdsMuted(bool muted) override;
    std::int32_t GetBannerHeightInPixel(AdSize adSize) override;

    // Runs the action at once once the SDK is ready, else in the first update after.
    static void DoWithInitSafety(std::function<void()> action);
    static bool WantsToQuit();
    static std::int32_t GetBannerAdditionalRequiredHeight();
    static engine::Task<std::int32_t> SendAdRevenueEvent(AdMob::PrecisionType precisionType, AdType adType,
                                                         float revenue, std::string networkName,
                                                         std::string currencyCode,
                                                         std::map<std::string, std::string> additionalParameters);

    // The SDK's initialisation completion, from whichever thread the SDK calls it on.
    static void OnInitializationComplete(const AdMob::InitializationStatus& status);
    // Publisher-provided revenue under the service's eCPM cap (per thousand) when one was found.
    static float CapRevenue(float revenue, bool found, double ecpmCap);

    // The start-up hook: the helper into the ad manager, once per process.
    static void Install();
    static bool IsSDKInitialized();
    static std::size_t QueuedActionCount();
    static void ResetForTests();
};

// The ad request every AdMob unit sends: "npa" "1" asks for non-personalised ads.
AdMob::AdRequest CreateAdRequest();
// Whether the player refused targeted ads: a stored "no" or the consent flow's rejection.
bool TargetedAdsRefused();

// The paid-event report of one unit, run on the main thread.
struct PaidEventUnit {
    AdType adType = AdType::BANNER;
    std::string format;           // "BANNER", "INTERSTITIAL", "VIDEO"
    std::string missingInfo;      // the missing response information warning
    std::string missingValue;     // the missing ad value assertion
    // The paid line from (micros, precision, currency, network name).
    std::function<std::string(std::int64_t, const std::string&, const std::string&, const std::string&)> paidLine;
};
const char* ToString(AdMob::PrecisionType precision);
std::string InvariantText(float value);
// The parameter map in its order, as pairs (the SDK takes a map; order is kept here for checks).
std::vector<std::pair<std::string, std::string>> PaidEventParameters(const std::string& networkName,
                                                                     AdMob::PrecisionType precision,
                                                                     const std::string& format,
                                                                     const std::string& impressionId,
                                                                     float revenue, const std::string& currency);
void ReportPaidEvent(const PaidEventUnit& unit, const std::optional<AdMob::ResponseInfo>& info,
                     const std::optional<AdMob::AdValue>& value);

}  // namespace Ads
