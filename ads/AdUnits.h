#pragma once
// The three kinds of ad unit the ad manager drives, and nothing else of a network: a network
// implementation derives one class from each base and adds a factory to the base's creation
// event before the first scene; the manager builds units with Create and talks to them only
// through these operations. Units report back through the listener object Create gives them.
// Main thread, except adding and removing factories.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ads/AdTypes.h"
#include "foundation/time/DateTime.h"

namespace Ads {

class VideoLimitManager;

// A static event of factories. Only the factory added last is asked: the others would
// build units nobody uses. Adding and removing are safe from any thread.
template <typename Factory>
class CreationEvent {
  public:
    using Handle = std::uint64_t;

    Handle Add(Factory factory) {
        std::lock_guard lock(mutex_);
        Handle handle = ++next_;
        factories_.emplace_back(handle, std::move(factory));
        return handle;
    }
    void Remove(Handle handle) {
        std::lock_guard lock(mutex_);
        std::erase_if(factories_, [handle](const auto& entry) { return entry.first == handle; });
    }
    // The factory added last (empty when none).
    Factory Last() const {
        std::lock_guard lock(mutex_);
        return factories_.empty() ? Factory() : factories_.back().second;
    }
    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return factories_.size();
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        factories_.clear();
    }

  private:
    mutable std::mutex mutex_;
    Handle next_ = 0;
    std::vector<std::pair<Handle, Factory>> factories_;
};

// What the ad manager reads of a banner for layouts.
class IBanner {
  public:
    virtual ~IBanner() = default;
    virtual bool IsVisible() const = 0;
};

// Listener objects: the callbacks a unit got with Load and Show, each called only when set.
struct AdManagerCallbackListener {
    std::function<void(bool loaded)> OnAdLoad;
    std::function<void()> OnAdShown;
    std::function<void(bool)> OnAdClosed;
    std::function<void(bool)> OnRewarded;
};

class Banner : public IBanner {
  public:
    static constexpr const char* TAG = "Banner";
    using Factory = std::function<std::shared_ptr<Banner>(const std::string& stype, bool bannerOnBottom,
                                                          const std::string& key1, AdSize bannerSize)>;
    static CreationEvent<Factory>& CreateInstance();

    // Null (with an assertion line) for an empty type or key, or when no factory answers.
    static std::shared_ptr<Banner> Create(const std::string& stype, const std::string& key1,
                                          AdSize bannerSize, bool bannerOnBottom);

    Banner() = default;
    ~Banner() override = default;
    Banner(const Banner&) = delete;
    Banner& operator=(const Banner&) = delete;

    virtual std::int32_t Reload() = 0;
    virtual std::int32_t Initialize() = 0;
    virtual std::int32_t Load(std::function<void(bool)> callback) = 0;
    virtual std::int32_t GetBannerHeightInPixel() = 0;
    virtual std::int32_t Show() = 0;
    virtual std::int32_t Destroy() = 0;
    virtual std::int32_t Hide() = 0;
    virtual bool IsVisibleImpl() const = 0;
    virtual bool IsLoadableImpl() = 0;
    virtual bool IsLoadedImpl() = 0;
    virtual bool IsHiddenImpl() = 0;

    bool IsVisible() const final { return IsVisibleImpl(); }
    bool IsLoaded() { return IsLoadedImpl(); }
    bool IsLoadable() { return IsLoadableImpl(); }
    bool IsHidden() { return IsHiddenImpl(); }

    const AdType adType = AdType::BANNER;
    std::shared_ptr<AdManagerCallbackListener> admanagerCallback;
    bool bannerOnBottom = true;
};

class Interstitial {
  public:
    static constexpr const char* TAG = "Interstitial";
    enum class Result : std::int32_t {
        CLICKED = 0,
        CLOSED = 1,
        SHOW_FAILED = 2,
        NOT_POSSIBLE_TO_SHOW = 3,
        NOT_LOADED = 4,
    };
    using Status = AdUnitStatus;
    using ClosedCallback = std::function<void(Result)>;
    using Factory = std::function<std::shared_ptr<Interstitial>(
        const std::string& stype, const std::string& key1, const std::vector<std::string>& pID)>;
    static CreationEvent<Factory>& CreateInstance();

    // A missing placement list is refused; an empty one is not.
    static std::shared_ptr<Interstitial> Create(const std::string& stype, const std::string& key1,
                                                const std::optional<std::vector<std::string>>& pID);

    // Hands the show's closed callback to the interstitial close resolver.
    static std::int32_t RegisterClosedCallbackSafeResolver(ClosedCallback callback, Result result,
                                                           float delay);

    Interstitial() = default;
    virtual ~Interstitial() = default;
    Interstitial(const Interstitial&) = delete;
    Interstitial& operator=(const Interstitial&) = delete;

    virtual bool IsLoadedImpl(const std::string& zone) = 0;
    virtual bool IsLoadableImpl() = 0;
    virtual std::int32_t Initialize() = 0;
    virtual std::int32_t Load(std::function<void(bool)> onLoaded) = 0;
    virtual std::int32_t Show(const std::string& zone, std::function<void()> onShown,
                              ClosedCallback onClosed) = 0;
    virtual std::int32_t Destroy() = 0;
    virtual std::string GetNetworkAdapterName() = 0;

    // A failure inside answers false.
    bool IsLoaded(const std::string& zone);
    bool IsLoadable() { return IsLoadableImpl(); }

    struct CallbackListener {
        std::function<void(bool loaded)> OnAdLoad;
        std::function<void()> OnAdShown;
        ClosedCallback OnAdClosed;
    };

    const AdType adType = AdType::INTERSTITIAL;
    std::shared_ptr<CallbackListener> admanagerCallback;
};
using AdManagerInterstitialCallbackListener = Interstitial::CallbackListener;

const char* ToString(Interstitial::Result result);

class Video {
  public:
    static constexpr const char* TAG = "Video";
    enum class Result : std::int32_t {
        COMPLETE_SHOW = 0,
        USER_CANCELED = 1,
        SHOW_FAILED = 2,
        NOT_POSSIBLE_TO_SHOW = 3,
        LOAD_TIMEOUT = 4,
        DAILY_LIMIT_REACHED = 5,
    };
    using Status = AdUnitStatus;
    enum class AdShowStatus : std::int32_t { SHOWABLE = 0, DAILY_LIMIT_REACHED = 1, NOT_SHOWABLE = 2 };

    // A copied value, never shared.
    struct AdShowStatusResult {
        std::int32_t todayAdExposureCount = 0;
        std::int32_t maxAdExposureCount = 0;
        AdShowStatus adShowStatus = AdShowStatus::SHOWABLE;
        TivraModule::TimeSpan timeToNextAdReset;

        bool IsVideoExposureLimitReached() const { return todayAdExposureCount >= maxAdExposureCount; }
    };

    using ClosedCallback = std::function<void(Result)>;
    using Factory = std::function<std::shared_ptr<Video>(const std::string& stype, const std::string& key1,
                                                         const std::vector<std::string>& pID)>;
    static CreationEvent<Factory>& CreateInstance();

    static std::shared_ptr<Video> Create(const std::string& stype, const std::string& key1,
                                         const std::optional<std::vector<std::string>>& pID);

    // Each unit has its own limit manager; they all share the one stored count.
    Video();
    virtual ~Video();
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;

    virtual std::int32_t Destroy() = 0;
    virtual bool IsLoadedImpl() = 0;
    virtual bool IsLoadableImpl() = 0;
    virtual std::int32_t Initialize() = 0;
    virtual std::int32_t Load(std::function<void(bool)> onLoaded) = 0;
    virtual std::int32_t Show(const std::string& zone, std::function<void()> onShown,
                              ClosedCallback onClosed) = 0;
    virtual bool IsAvailableImpl() = 0;
    virtual std::string GetNetworkAdapterName() = 0;

    // A failure inside answers false.
    bool IsLoaded();
    bool IsLoadable() { return IsLoadableImpl(); }
    bool IsAvailable() { return IsAvailableImpl(); }

    // Today's count, the limit and the time to the reset; NOT_SHOWABLE. Changes nothing.
    AdShowStatusResult SetDefaultAdShowStatusResult();
    // The same with DAILY_LIMIT_REACHED.
    AdShowStatusResult GetAdShowStatusResult();

    struct CallbackListener {
        std::function<void(bool loaded)> OnAdLoad;
        std::function<void()> OnAdShown;
        std::function<void(bool)> OnAdClosed;
        ClosedCallback OnRewarded;
    };

    const AdType adType = AdType::VIDEO;
    std::shared_ptr<CallbackListener> admanagerCallback;
    std::unique_ptr<VideoLimitManager> videoLimitManager;
    std::string zoneId;
    std::int32_t videoNumber = 0;

  protected:
    // Hands the show's closed callback to the video close resolver.
    static std::int32_t RegisterClosedCallbackSafeResolver(ClosedCallback onClosed, Result result,
                                                           float delay);
};
using AdManagerVideoCallbackListener = Video::CallbackListener;

const char* ToString(Video::Result result);

// The mediation network behind the units; the network implementation installs one.
class IMediationHelper {
  public:
    virtual ~IMediationHelper() = default;
    virtual std::int32_t Initialize() = 0;
    virtual std::int32_t SetAdsMuted(bool muted) = 0;
    virtual std::int32_t GetBannerHeightInPixel(AdSize adSize) = 0;
};

// What the ad manager locks while a full-screen ad shows.
class IScreenLock {
  public:
    virtual ~IScreenLock() = default;
    virtual std::int32_t Lock(const std::string& displayMessage) = 0;
    virtual std::int32_t Unlock() = 0;
};

}  // namespace Ads
