#include "ads/AdManager.h"

#include <utility>

namespace Ads {

namespace {
std::shared_ptr<IAdManager>& Current() {
    static std::shared_ptr<IAdManager> manager;
    return manager;
}
}  // namespace

IAdManager* AdManager::Instance() {
    return Current().get();
}

bool AdManager::IsPossibleToShowVideo() {
    std::shared_ptr<IAdManager> manager = Current();
    return manager ? manager->IsPossibleToShowVideo() : false;
}

std::int32_t AdManager::GetBannerHeightInPixel() {
    std::shared_ptr<IAdManager> manager = Current();
    if (!manager) return 0;
    std::int32_t height = manager->GetBannerHeightInPixel();
    return height > 0 ? height : 0;
}

bool AdManager::HasVisibleBanner() {
    std::shared_ptr<IAdManager> manager = Current();
    if (!manager || !manager->Running()) return false;
    IBanner* banner = manager->BannerInst();
    return banner != nullptr && banner->IsVisible();
}

void AdManager::Install(std::shared_ptr<IAdManager> manager) {
    Current() = std::move(manager);
}

}  // namespace Ads
