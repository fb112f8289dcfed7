#pragma once
// The ad manager: the advertising module context and the one entry point for ads. The
// platform start-up calls Initialize, which loads the ad configuration, creates the units
// through the bases' creation events and starts the video loads; the interstitial trigger
// runs and stops it; the popup and page hooks ask for interstitials; popups and the play page
// for rewarded videos; layouts for the banner height.
// The game reaches it through a static facade over the installed IAdManager: the
// initialised manager, or a test double; with none there is no banner, no video and a
// height of 0. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdTypes.h"
#include "ads/AdUnits.h"
#include "ads/Configuration.h"
#include "engine/core/Event.h"
#include "engine/tasks/Task.h"
#include "platform/core/IModuleContext.h"

namespace Ads {

using VideoCloseCallback = std::function<void(Video::Result result)>;

// What the ads subsystem installs; every answer defaults to "nothing there".
class IAdManager {
  public:
    virtual ~IAdManager() = default;
    virtual bool Running() const { return false; }
    virtual IBanner* BannerInst() const { return nullptr; }
    virtual bool IsPossibleToShowVideo() { return false; }
    virtual std::int32_t GetBannerHeightInPixel() { return 0; }
    // Mode bits of AdManagerMode; a manager without ads ignores both.
    virtual void Run(std::int32_t /*mode*/) {}
    virtual void Stop() {}
    // Zone and callback already checked by AdManager::ShowVideo. A manager without videos
    // answers NOT_POSSIBLE_TO_SHOW on the next frame.
    virtual void ShowVideo(const std::string& zone, VideoCloseCallback onClose,
                           std::function<void()> onDailyLimitReached);
    virtual bool IsPossibleToShowInterstitial(const std::string& /*zone*/, bool /*isEnter*/) { return false; }
    // A manager without interstitials answers NOT_POSSIBLE_TO_SHOW on the next frame.
    virtual void ShowInterstitial(const std::string& zone, bool isEnter,
                                  std::function<void(Interstitial::Result)> onClose);
};

// What a rewarded video does on a device, without one: on the next frame (or after
// `delaySeconds` of game time) the application is paused and resumed, as a full-screen
// video leaves and returns to the game, and then `onClose` gets `result`.
void PlayStandInVideo(VideoCloseCallback onClose, Video::Result result, float delaySeconds = 0.0f);

// Bits of the mode Run takes.
struct AdManagerMode {
    static constexpr std::int32_t Banner = 1;
    static constexpr std::int32_t Interstitial = 16;
    static constexpr std::int32_t Video = 256;
};

// A manager answered by plain fields, for tests and tools.
class ScriptedAdManager : public IAdManager {
  public:
    bool running = false;
    bool videoReady = false;
    bool bannerVisible = false;
    bool hasBanner = false;
    std::int32_t bannerHeight = 0;
    std::int32_t videoChecks = 0;  // IsPossibleToShowVideo calls
    bool interstitialPossible = false;
    std::vector<std::string> interstitialZones;  // shown, "zone:IN" or "zone:OUT"
    std::vector<std::int32_t> runs;              // accepted Run modes, in order
    std::int32_t stops = 0;
    Video::Result videoResult = Video::Result::NOT_POSSIBLE_TO_SHOW;
    std::vector<std::string> shownZones;

    bool Running() const override { return running; }
    IBanner* BannerInst() const override { return hasBanner ? &banner_ : nullptr; }
    bool IsPossibleToShowVideo() override {
        ++videoChecks;
        return videoReady;
    }
    std::int32_t GetBannerHeightInPixel() override { return bannerHeight; }
    // Refused while running, as the real manager does.
    void Run(std::int32_t mode) override {
        if (running) return;
        runs.push_back(mode);
        running = true;
    }
    void Stop() override {
        ++stops;
        running = false;
    }
    void ShowVideo(const std::string& zone, VideoCloseCallback onClose,
                   std::function<void()> onDailyLimitReached) override;
    bool IsPossibleToShowInterstitial(const std::string&, bool) override { return interstitialPossible; }
    // Answers CLOSED on the next frame when possible, else NOT_POSSIBLE_TO_SHOW.
    void ShowInterstitial(const std::string& zone, bool isEnter,
                          std::function<void(Interstitial::Result)> onClose) override;

  private:
    class Banner : public IBanner {
      public:
        explicit Banner(const ScriptedAdManager& owner) : owner_(owner) {}
        bool IsVisible() const override { return owner_.bannerVisible; }

      private:
        const ScriptedAdManager& owner_;
    };
    mutable Banner banner_{*this};
};

class AdManager : public TivraPlatform::IModuleContext {
  public:
    using AdType = Ads::AdType;
    using InterstitialCloseCallback = std::function<void(Interstitial::Result result)>;
    using DailyLimitCallback = std::function<void(const Video::AdShowStatusResult& result)>;
    using AdEvent = engine::Event<AdType>;

    enum class AdAllowedType : std::int32_t { PROHIBITED = 0, RESTRICTED = 1, ALL = 2 };
    enum class MediationInitTiming : std::int32_t { OnCreate = 0, OnStart = 1 };

    static constexpr const char* TAG = "AdManager";
    static constexpr const char* Version = "4.0";
    static constexpr float RestrictedAdShowingSec = 3.0f;
    static constexpr std::int32_t LOW_MEMORY_THRESHOLD = 2048;
    static constexpr const char* LOW_MEMORY_CONFIG_KEY = "lowMemoryKey";
    static constexpr const char* RemotePromotionKey = "promotion";
    static constexpr std::int32_t LowEndDeviceMemoryThreshold = 2048;  // MB of device memory
    static constexpr std::int32_t WaitForVideoLoadTimeOut = 100;       // seconds
    static constexpr std::int32_t VideoLoadRetryInterval = 30;         // seconds
    static constexpr float RUNTIME_LOW_MEMORY_THRESHOLD = 100.0f;      // MB available
    static constexpr const char* WebViewCheckerClass = "com.korvane.korvaneext.WebViewChecker";

    // The daily rewarded-video limit: a remotely set one (saved) wins over the ad
    // configuration's "dailyVideoViewLimit", which wins over the default.
    static constexpr const char* RewardDailyLimitKey = "admanager_reward_daily_limit";
    static constexpr std::int32_t DefaultRewardDailyLimit = 999;
    // Set by the ad configuration's load from the last VIDEO entry that gives one.
    static inline std::int32_t AdconfigRewardDailyLimit = DefaultRewardDailyLimit;
    // The saved remote limit (default -1), -1 giving AdconfigRewardDailyLimit.
    static std::int32_t RewardDailyLimit();

    static constexpr const char* InterstitialTriggerLevelKey = "admanager_interstitial_trigger_level";
    static constexpr std::int32_t DefaultTivraInterstitialTriggerLevel = 100;
    static constexpr std::int32_t DefaultKorvaneInterstitialTriggerLevel = 10;
    static constexpr std::int32_t DefaultVideoInstanceCount = 3;

    // Subscribes the return-from-pause handler; Instance stays as it is until Initialize.
    AdManager();
    ~AdManager() override;
    AdManager(const AdManager&) = delete;
    AdManager& operator=(const AdManager&) = delete;

    // Becomes the instance, loads the configuration, creates the units and starts the
    // video loads and the remote promotion update.
    std::int32_t Initialize() override;

    // The manager whose Initialize ran (what the game's facade answers), or null.
    static AdManager* Manager();

    // --- start and stop ---
    std::int32_t Run(std::int32_t m);
    std::int32_t Stop();
    std::int32_t RunInterstitialAds();

    // --- banner ---
    std::int32_t ShowBanner();
    std::int32_t HideBanner();
    std::int32_t BannerReload();
    std::int32_t SetAdsMuted(bool muted);

    // --- interstitials ---
    bool IsPossibleToShowInterstitial(const std::string& zone, bool isEnter);
    std::optional<InterstitialZone> IsTimeToShow(const std::string& zoneName, bool isEnter);
    // Every path after the decision answers onClose once (a refusal on the next frame).
    std::int32_t ShowInterstitial(const std::string& zone, bool isEnter, InterstitialCloseCallback onClose);
    std::int32_t SkipInterstitialOnce();
    // Does nothing.
    std::int32_t ReserveKillAds(std::int32_t waitSeconds);

    // --- rewarded videos ---
    engine::Task<std::int32_t> RunVideoAds();
    // The loaded unit from the current index on, else the first; none without units.
    Video* VideoInst();
    // The readiness with the limit status filled in; no low-memory test.
    bool IsPossibleToShowVideo(Video::AdShowStatusResult& result);
    bool IsPossibleToShowVideoNow();
    std::int32_t ShowVideoAd(const std::string& zone, VideoCloseCallback onClose,
                             DailyLimitCallback onDailyLimitReached);

    // --- state ---
    bool Running() const { return running_; }
    std::int32_t Mode() const { return mode_; }
    bool UseVideo() const { return useVideo_; }
    bool UseInterstitial() const { return useInterstitial_; }
    bool UseBanner() const { return useBanner_; }
    Banner* BannerInst() const { return bannerInst_.get(); }
    Interstitial* InterstitialInst() const { return interstitialInst_.get(); }
    const std::vector<std::shared_ptr<Video>>& VideoList() const { return videoList_; }
    std::int32_t CurrentVideoNumber() const { return currentVideoNumber_; }
    std::int32_t ImpressionCount() const { return impressionCount_; }
    float LastDisplayTime() const { return lastDisplayTime_; }
    bool VideoAdShown() const { return videoAdShown_; }
    void SetVideoAdShown(bool shown) { videoAdShown_ = shown; }
    bool InterstitialAdShown() const { return interstitialAdShown_; }
    void SetInterstitialAdShown(bool shown) { interstitialAdShown_ = shown; }
    // Between an ad's lock and its handled close.
    bool IsShowing() const { return showing_; }
    bool IsReached(std::int32_t currentLevel) const;

    AdEvent& OnPrevShow() { return onPrevShow_; }
    AdEvent& OnShown() { return onShown_; }
    AdEvent& OnClosed() { return onClosed_; }

    // --- statics ---
    static std::int32_t SetMediationHelper(std::shared_ptr<IMediationHelper> helper, MediationInitTiming timing);
    static IMediationHelper* MediationHelper();
    static std::shared_ptr<const Configuration> Config();
    static AdAllowedType AdAllowedStatus();
    static std::shared_ptr<IScreenLock> ScreenLock();
    // None throws std::invalid_argument.
    static void SetScreenLock(std::shared_ptr<IScreenLock> lock);
    // Device memory in MB, asked once.
    static std::int32_t SystemMemorySize();
    static std::int32_t SetFirebaseCustomKey(const std::string& key, const std::string& value);
    static std::int32_t SetCustomKeyToHelpshift(const std::string& key, const std::string& value);
    // While it answers true (a turn of play is running) no interstitial is possible.
    static void SetPlayBusyCheck(std::function<bool()> check);

    // The saved trigger level: 10 for the publisher id "korvane", else 100.
    static std::int32_t InterstitialTriggerLevel();
    // Rewarded-video instances made at unit creation; 0 makes none.
    static std::int32_t VideoInstanceCount();
    static void SetVideoInstanceCount(std::int32_t count);
    // Logs "SkipInterstitialForSeconds : " with the value; no interstitial of the initialised
    // manager until that many seconds from now.
    static void SkipInterstitial(float seconds);

    // The installed manager (the initialised one, or a test double), or null: no banner.
    static IAdManager* Instance();
    static bool IsPossibleToShowVideo();
    static std::int32_t GetBannerHeightInPixel();
    // Shows a rewarded video for the zone; `onClose` gets how it ended. An empty zone or
    // callback fails its assertion ("zone is null", "onClose is null") and calls nothing;
    // with no manager installed, "Video instance is null" and nothing is called.
    static void ShowVideo(const std::string& zone, VideoCloseCallback onClose,
                          std::function<void()> onDailyLimitReached = {});
    // A banner takes screen space: a running manager with a visible banner.
    static bool HasVisibleBanner();

    // Null removes the manager.
    static void Install(std::shared_ptr<IAdManager> manager);
    // No manager, no helper, no configuration, status ALL, the default lock, video instance
    // count and configured limit.
    static void ResetForTests();

  private:
    class Face;

    // Saved at once; only the remote promotion update writes it.
    static void SetRewardDailyLimit(std::int32_t limit);
    static void SetInterstitialTriggerLevel(std::int32_t level);

    bool IsLimitedDevice();
    bool IsAndroid10OrLower();
    void CreateUnits();
    std::int32_t RunBannerAds();
    // The available memory's text; true when it is low.
    static bool IsLowMemory(std::string& memoryText);
    engine::Task<std::int32_t> UpdateRemotePromotion();
    std::int32_t ApplyRemotePromotion(const std::string& text);
    void OnEnterFromApplicationPause();

    std::int32_t ShowInterstitialAd(const std::string& zone, InterstitialCloseCallback onClose);
    void OnInterstitialClosed(std::int32_t shownAt, Interstitial::Result result,
                              const InterstitialCloseCallback& onClose);
    std::int32_t ShowVideoInner(const std::string& zone, VideoCloseCallback onClose);
    std::shared_ptr<Video> VideoInstShared();
    void OnVideoClosed(std::int32_t shownAt, const std::shared_ptr<Video>& unit, const std::string& zone,
                       float showTime, bool opened, Video::Result result, const VideoCloseCallback& onClose);
    void SetImpressionCount(std::int32_t count);
    void SetLastDisplayTime(float seconds);
    void RaiseSafe(AdEvent& event, AdType type);

    AdEvent onPrevShow_;
    AdEvent onShown_;
    AdEvent onClosed_;
    std::int32_t mode_ = 273;
    bool useVideo_ = false;
    bool useInterstitial_ = false;
    bool useBanner_ = false;
    bool running_ = false;
    std::vector<std::shared_ptr<Video>> videoList_;
    std::int32_t currentVideoNumber_ = 0;
    std::shared_ptr<Banner> bannerInst_;
    std::shared_ptr<Interstitial> interstitialInst_;
    std::int32_t impressionCount_ = 0;
    bool videoAdShown_ = false;
    bool interstitialAdShown_ = false;
    bool skipInterstitial_ = false;
    float lastDisplayTime_ = -1000.0f;
    float timeOfEndSkip_ = 0.0f;
    bool showing_ = false;
    std::uint64_t pauseToken_ = 0;
    // Lets deferred work see that the manager is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::shared_ptr<Face> face_;
};

}  // namespace Ads
