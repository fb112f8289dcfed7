#pragma once
// The ad manager as the puzzle asks it: whether one exists and shows a banner, whether a
// rewarded video can be shown, the banner's height; and its daily-limit settings. A static
// facade over the installed manager; with none installed there is no banner, no video and a
// height of 0.
// Constructed as a module context, it installs its own stand-in manager, which runs and
// stops by mode but shows nothing until the ads subsystem lands.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdTypes.h"
#include "ads/AdUnits.h"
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

// What AdManager() installs: runs record their mode, a second run while running is refused
// with a log line; no banner (height 0); video readiness and the result of a show are
// scriptable, by default no video and NOT_POSSIBLE_TO_SHOW. With the packaged stand-in
// setting "videosPossible" on, videos are possible and complete after one second.
class StandInAdManager : public IAdManager {
  public:
    static constexpr const char* SettingAsset = "AdStandIn";

    bool videoReady = false;
    Video::Result videoResult = Video::Result::NOT_POSSIBLE_TO_SHOW;
    float videoSeconds = 0.0f;       // game time before a show ends; 0: the next frame
    std::vector<std::int32_t> runs;  // accepted modes, in order
    std::vector<std::string> shownZones;
    std::int32_t stops = 0;

    bool Running() const override { return running_; }
    std::int32_t Mode() const { return mode_; }
    bool IsPossibleToShowVideo() override { return videoReady; }
    void Run(std::int32_t mode) override;
    void Stop() override;
    void ShowVideo(const std::string& zone, VideoCloseCallback onClose,
                   std::function<void()> onDailyLimitReached) override;
    // Reads the packaged setting (missing or malformed: logged, videos stay off).
    void ApplyPackagedSetting();

  private:
    bool running_ = false;
    std::int32_t mode_ = 0;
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
    Video::Result videoResult = Video::Result::NOT_POSSIBLE_TO_SHOW;
    std::vector<std::string> shownZones;

    bool Running() const override { return running; }
    IBanner* BannerInst() const override { return hasBanner ? &banner_ : nullptr; }
    bool IsPossibleToShowVideo() override {
        ++videoChecks;
        return videoReady;
    }
    std::int32_t GetBannerHeightInPixel() override { return bannerHeight; }
    void ShowVideo(const std::string& zone, VideoCloseCallback onClose,
                   std::function<void()> onDailyLimitReached) override;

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

    // The daily rewarded-video limit: a remotely set one (saved) wins over the ad
    // configuration's "dailyVideoViewLimit", which wins over the default.
    static constexpr const char* RewardDailyLimitKey = "admanager_reward_daily_limit";
    static constexpr std::int32_t DefaultRewardDailyLimit = 999;
    // Set by the ad configuration's load from the last VIDEO entry that gives one.
    static inline std::int32_t AdconfigRewardDailyLimit = DefaultRewardDailyLimit;
    // The saved remote limit (default -1), -1 giving AdconfigRewardDailyLimit.
    static std::int32_t RewardDailyLimit();

    static constexpr const char* InterstitialTriggerLevelKey = "admanager_interstitial_trigger_level";
    static constexpr std::int32_t DefaultInterstitialTriggerLevel = 10;
    static constexpr std::int32_t DefaultVideoInstanceCount = 3;

    // Becomes what Instance answers (its stand-in manager) until another is installed or it
    // is destroyed.
    AdManager();
    ~AdManager() override;
    AdManager(const AdManager&) = delete;
    AdManager& operator=(const AdManager&) = delete;
    std::int32_t Initialize() override;
    StandInAdManager& Manager() { return *manager_; }

    // The saved trigger level (the maker's own publisher id: default 10).
    static std::int32_t InterstitialTriggerLevel();
    // Rewarded-video instances made when videos start; 0 makes none.
    static std::int32_t VideoInstanceCount();
    static void SetVideoInstanceCount(std::int32_t count);
    // Logs "SkipInterstitialForSeconds : " with the value; there are no interstitials yet.
    static void SkipInterstitial(float seconds);

    // The installed manager, or null (so no banner).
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
    // No manager, the default video instance count and the default configured limit.
    static void ResetForTests();

  private:
    // Saved at once; only the remote promotion update writes it.
    static void SetRewardDailyLimit(std::int32_t limit);

    std::shared_ptr<StandInAdManager> manager_;
};

}  // namespace Ads
