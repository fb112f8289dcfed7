#pragma once
// A stand-in of the Google Mobile Ads SDK with mediation, as its callers see it: global
// settings and initialisation, the main-thread executor, ad requests and sizes, banner views,
// interstitial and rewarded ads. Answers come later: with RaiseAdEventsOnMainThread set on
// the main thread in a later frame update, else on the SDK's own thread. Full-screen ads
// are shown as panels in the game window (AdPanel.h); what fills, when and from which ad
// source is set in AdMobStandIn.h.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Event.h"

namespace AdMob {

// The SDK's load error codes.
constexpr int kErrorInternal = 0;
constexpr int kErrorInvalidRequest = 1;
constexpr int kErrorNetwork = 2;
constexpr int kErrorNoFill = 3;
// Its full-screen show error codes.
constexpr int kShowErrorInternal = 0;
constexpr int kShowErrorAdReused = 1;
constexpr int kShowErrorNotReady = 2;
constexpr int kShowErrorAnotherAdShowing = 4;
constexpr const char* kErrorDomain = "com.google.android.gms.ads";

struct AdError {
    int code = kErrorInternal;
    std::string message;
    std::string domain = kErrorDomain;
    std::string ToString() const;
};
using LoadAdError = AdError;

struct AdRequest {
    std::map<std::string, std::string> extras;  // "npa": "1" asks for non-personalised ads
};

enum class PrecisionType : std::int32_t { Unknown = 0, Estimated = 1, PublisherProvided = 2, Precise = 3 };

struct AdValue {
    PrecisionType precision = PrecisionType::Unknown;
    std::int64_t value = 0;  // micros of the currency
    std::string currencyCode;
};

struct AdapterResponseInfo {
    std::string adSourceId;
    std::string adSourceName;
    std::string adapterClassName;
    std::string adSourceInstanceId;
    std::string adSourceInstanceName;
    std::int64_t latencyMillis = 0;
};

struct ResponseInfo {
    std::string responseId;
    std::string mediationAdapterClassName;
    std::optional<AdapterResponseInfo> loadedAdapterResponseInfo;
};

struct Reward {
    std::string type = "Reward";
    double amount = 1;
};

// Density-independent pixels; smart and adaptive sizes take the full width and a height
// chosen for the screen.
struct AdSize {
    enum class Type { Standard, Smart, AnchoredAdaptive };
    int width = 0;
    int height = 0;
    Type type = Type::Standard;

    static AdSize Banner() { return {320, 50}; }
    static AdSize MediumRectangle() { return {300, 250}; }
    static AdSize IABBanner() { return {468, 60}; }
    static AdSize Leaderboard() { return {728, 90}; }
    static AdSize SmartBanner() { return {0, 0, Type::Smart}; }
    // The full width in dp is what the screen has; `widthDp` 0 or less means the full width.
    static AdSize AnchoredAdaptiveBanner(int widthDp = 0) { return {widthDp, 0, Type::AnchoredAdaptive}; }

    // The size in dp on the current screen.
    int WidthDp() const;
    int HeightDp() const;
    // The size in screen pixels: dp times dpi / 160.
    int WidthPixels() const;
    int HeightPixels() const;
    bool operator==(const AdSize& other) const = default;
};

enum class AdPosition { Top, Bottom };

enum class AdapterState : std::int32_t { NotReady = 0, Ready = 1 };

struct AdapterStatus {
    AdapterState state = AdapterState::NotReady;
    std::string description;
    int latencyMillis = 0;
};

struct InitializationStatus {
    std::map<std::string, AdapterStatus> adapters;  // by adapter class name
    std::string ToString() const;
};

class MobileAds {
  public:
    static void SetRaiseAdEventsOnMainThread(bool value);
    static bool RaiseAdEventsOnMainThread();
    // The completion comes once per call, after the configured delay.
    static void Initialize(std::function<void(const InitializationStatus&)> completion);
    // iOS only on a device; recorded here.
    static void SetiOSAppPauseOnBackground(bool pause);
    static bool iOSAppPauseOnBackground();
    // 0.0 to 1.0 (clamped); the rewarded video's sound follows it and the muted flag.
    static void SetApplicationVolume(float volume);
    static float ApplicationVolume();
    static void SetApplicationMuted(bool muted);
    static bool ApplicationMuted();
    // Initialisation calls made so far.
    static int InitializeCalls();
    static void ResetForTests();
};

class MobileAdsEventExecutor {
  public:
    // From any thread: runs on the main thread in the next frame update, in queued order.
    static void ExecuteInUpdate(std::function<void()> action);
};

struct BannerState;

class BannerView {
  public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void LoadAd(const AdRequest& request);
    // Main thread. A shown banner is drawn and refreshes at the configured interval.
    void Show();
    void Hide();
    void Destroy();
    // None before the first fill.
    std::optional<ResponseInfo> GetResponseInfo() const;
    const std::string& adUnitId() const;
    AdSize size() const;
    AdPosition position() const;
    bool visible() const;

    engine::Event<> OnBannerAdLoaded;
    engine::Event<const LoadAdError&> OnBannerAdLoadFailed;
    engine::Event<const AdValue&> OnAdPaid;
    engine::Event<> OnAdClicked;
    engine::Event<> OnAdImpressionRecorded;
    engine::Event<> OnAdFullScreenContentOpened;
    engine::Event<> OnAdFullScreenContentClosed;

  private:
    std::shared_ptr<BannerState> state_;
};

struct FullScreenState;

// What interstitial and rewarded ads share.
class FullScreenAd {
  public:
    virtual ~FullScreenAd();
    FullScreenAd(const FullScreenAd&) = delete;
    FullScreenAd& operator=(const FullScreenAd&) = delete;

    // Loaded, not expired, not destroyed and never shown.
    bool CanShowAd() const;
    void Destroy();
    std::optional<ResponseInfo> GetResponseInfo() const;
    const std::string& adUnitId() const;

    engine::Event<> OnAdClicked;
    engine::Event<> OnAdFullScreenContentOpened;
    engine::Event<> OnAdFullScreenContentClosed;
    engine::Event<const AdError&> OnAdFullScreenContentFailed;
    engine::Event<> OnAdImpressionRecorded;
    engine::Event<const AdValue&> OnAdPaid;

  protected:
    explicit FullScreenAd(std::shared_ptr<FullScreenState> state);
    std::shared_ptr<FullScreenState> state_;
    friend struct FullScreenState;
};

class InterstitialAd final : public FullScreenAd {
  public:
    using LoadCallback =
        std::function<void(std::shared_ptr<InterstitialAd> ad, std::optional<LoadAdError> error)>;
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);
    // Main thread.
    void Show();

  private:
    using FullScreenAd::FullScreenAd;
    friend struct FullScreenState;
};

class RewardedAd final : public FullScreenAd {
  public:
    using LoadCallback =
        std::function<void(std::shared_ptr<RewardedAd> ad, std::optional<LoadAdError> error)>;
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback callback);
    // Main thread. The handler comes when the reward timer ends.
    void Show(std::function<void(const Reward&)> userEarnedReward);

  private:
    using FullScreenAd::FullScreenAd;
    friend struct FullScreenState;
};

}  // namespace AdMob
