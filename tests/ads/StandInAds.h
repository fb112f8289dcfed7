#pragma once
// The game's own ad manager over local play's stand-in network, as the screens' tests script
// rewarded videos: whether a video is ready, how a show ends and after how long, and the
// zones shown. Each field is the stand-in videos' shared setting, so a change applies to the
// next question or show. The manager is initialised over the packaged ad configuration and
// is the facade's manager until this object goes. By default no video is ready and a show
// ends NOT_POSSIBLE_TO_SHOW on the next frame.
#include <memory>
#include <string>
#include <vector>

#include "ads/AdManager.h"
#include "ads/StandInNetwork.h"
#include "backend/WendoRemoteConfig.h"
#include "platform/core/PlatformContext.h"

namespace ads_testing {

class StandInAds {
  public:
    // `withContext`: make a platform context when there is none (a show needs one).
    explicit StandInAds(bool withContext = true) {
        Ads::StandInNetwork::Install();
        // No server here: the promotion comes as a server value, so none is fetched.
        Backend::WendoRemoteConfig& remote = Backend::WendoRemoteConfig::GetInstance();
        if (remote.GetValue(Ads::AdManager::RemotePromotionKey).Source != Backend::ValueSource::RemoteValue)
            remote.SetRemoteValueForTests(Ads::AdManager::RemotePromotionKey, "{}");
        Ads::StandInVideo::Settings() = {false, Ads::Video::Result::NOT_POSSIBLE_TO_SHOW, 0.0f, true};
        Ads::StandInVideo::ShownZones().clear();
        if (withContext && TivraPlatform::PlatformContext::Instance() == nullptr) {
            context_ = std::make_unique<TivraPlatform::PlatformContext>();
            context_->Initialize();
        }
        manager_ = std::make_unique<Ads::AdManager>();
        manager_->Initialize();
    }
    ~StandInAds() {
        manager_.reset();
        if (context_) {
            context_.reset();
            TivraPlatform::PlatformContext::ResetForTests();
        }
        Ads::StandInNetwork::ResetForTests();
    }
    StandInAds(const StandInAds&) = delete;
    StandInAds& operator=(const StandInAds&) = delete;

    Ads::AdManager& Manager() { return *manager_; }

    bool& videoReady = Ads::StandInVideo::Settings().loads;
    Ads::Video::Result& videoResult = Ads::StandInVideo::Settings().result;
    float& videoSeconds = Ads::StandInVideo::Settings().seconds;
    std::vector<std::string>& shownZones = Ads::StandInVideo::ShownZones();

  private:
    std::unique_ptr<TivraPlatform::PlatformContext> context_;
    std::unique_ptr<Ads::AdManager> manager_;
};

}  // namespace ads_testing
