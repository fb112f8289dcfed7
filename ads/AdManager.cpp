#include "ads/AdManager.h"

#include <fmt/format.h>

#include <utility>

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Ads {

namespace {
std::shared_ptr<IAdManager>& Current() {
    static std::shared_ptr<IAdManager> manager;
    return manager;
}
std::int32_t& VideoInstances() {
    static std::int32_t count = AdManager::DefaultVideoInstanceCount;
    return count;
}
}  // namespace

void StandInAdManager::Run(std::int32_t mode) {
    if (running_) {
        TivraModule::TivraLogger::Log(fmt::format("AdManager.Run({}) refused: already running", mode));
        return;
    }
    running_ = true;
    mode_ = mode;
    runs.push_back(mode);
}

void StandInAdManager::Stop() {
    ++stops;
    running_ = false;
}

AdManager::AdManager() : manager_(std::make_shared<StandInAdManager>()) {
    Install(manager_);
}

AdManager::~AdManager() {
    if (Current() == manager_) Install(nullptr);
}

std::int32_t AdManager::Initialize() {
    return TivraModule::TivraConstants::Success;
}

std::int32_t AdManager::InterstitialTriggerLevel() {
    return engine::PlayerPrefs::GetInt(InterstitialTriggerLevelKey, DefaultInterstitialTriggerLevel);
}

std::int32_t AdManager::VideoInstanceCount() {
    return VideoInstances();
}

void AdManager::SetVideoInstanceCount(std::int32_t count) {
    VideoInstances() = count < 0 ? 0 : count;
}

void AdManager::SkipInterstitial(float seconds) {
    TivraModule::TivraLogger::Log(fmt::format("SkipInterstitialForSeconds : {}", seconds));
}

void AdManager::ResetForTests() {
    Install(nullptr);
    VideoInstances() = DefaultVideoInstanceCount;
}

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
