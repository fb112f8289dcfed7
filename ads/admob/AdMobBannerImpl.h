#pragma once
// The AdMob banner unit: drives one banner view of the SDK and reports load results to the
// ad manager's listener. Main thread; the SDK's events are handled through its main-thread
// executor, in a later frame update.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ads/AdTypes.h"
#include "ads/AdUnits.h"
#include "sdk/admob/MobileAds.h"

namespace Ads {

class AdMobBannerImpl final : public Banner {
  public:
    enum class Status : std::int32_t { None = 0, Init = 1, Loading = 2, Loaded = 3, Show = 4, Hide = 5 };

    AdMobBannerImpl(std::string network, bool bannerOnBottom, std::string adMobId, AdSize bannerSize);
    AdMobBannerImpl(bool bannerOnBottom, std::string adMobId);
    ~AdMobBannerImpl() override;

    std::int32_t Reload() override;
    std::int32_t Initialize() override;
    std::int32_t Load(std::function<void(bool)> callback) override;
    std::int32_t GetBannerHeightInPixel() override;
    std::int32_t Show() override;
    std::int32_t Destroy() override;
    std::int32_t Hide() override;
    bool IsVisibleImpl() const override;
    bool IsLoadableImpl() override;
    bool IsLoadedImpl() override;
    bool IsHiddenImpl() override;

    // The network that filled the last ad; "unknown" (stored) while none did.
    const std::string& NetworkAdapterName();
    Status status() const { return status_; }
    const AdMob::BannerView* View() const { return admob_.get(); }

    // The factory on the banner's creation event, once.
    static void Register();
    static void ResetForTests();

  private:
    void Subscribe();
    void Unsubscribe();
    // Runs the handling in the executor's next update, unless the view was replaced meanwhile.
    void Queue(std::function<void(AdMobBannerImpl&)> handling);
    void OnBannerAdLoaded();

    bool onBottom_ = true;
    std::string adMobId_;
    std::string networkInConfig_;
    AdSize bannerSize_ = AdSize::None;
    std::string networkAdapterName_;
    std::unique_ptr<AdMob::BannerView> admob_;
    Status status_ = Status::None;
    std::uint64_t viewGeneration_ = 0;
    std::vector<std::uint64_t> tokens_;
    std::shared_ptr<AdMobBannerImpl*> self_;
};

const char* ToString(AdMobBannerImpl::Status status);

}  // namespace Ads
