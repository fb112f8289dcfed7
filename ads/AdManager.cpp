#include "ads/AdManager.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "engine/core/Application.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/TaskManager.h"

namespace Ads {

namespace {
std::shared_ptr<IAdManager>& Current() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Ads::AdManager", &AdManager::ResetForTests);
    static std::shared_ptr<IAdManager> manager;
    return manager;
}
std::int32_t& VideoInstances() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Ads::AdManager", &AdManager::ResetForTests);
    static std::int32_t count = AdManager::DefaultVideoInstanceCount;
    return count;
}
}  // namespace

void PlayStandInVideo(VideoCloseCallback onClose, Video::Result result, float delaySeconds) {
    auto end = [onClose = std::move(onClose), result] {
        // The recover-point rules of the platform see the video leave and return.
        engine::Application::SetPaused(true);
        engine::Application::SetPaused(false);
        if (onClose) onClose(result);
    };
    if (delaySeconds > 0.0f)
        TivraModule::TaskManager::DoSecondsAfter(std::move(end), delaySeconds);
    else
        TivraModule::TaskManager::DoNextFrame(std::move(end), 1);
}

void IAdManager::ShowVideo(const std::string& /*zone*/, VideoCloseCallback onClose,
                           std::function<void()> /*onDailyLimitReached*/) {
    TivraModule::TaskManager::DoNextFrame(
        [onClose = std::move(onClose)] {
            if (onClose) onClose(Video::Result::NOT_POSSIBLE_TO_SHOW);
        },
        1);
}

void StandInAdManager::ShowVideo(const std::string& zone, VideoCloseCallback onClose,
                                 std::function<void()> /*onDailyLimitReached*/) {
    shownZones.push_back(zone);
    PlayStandInVideo(std::move(onClose), videoResult, videoSeconds);
}

void StandInAdManager::ApplyPackagedSetting() {
    auto asset = engine::Resources::Load<engine::TextAsset>(SettingAsset);
    if (!asset) return;  // not packaged: the defaults
    nlohmann::json root = nlohmann::json::parse(asset->text(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        TivraModule::TivraLogger::LogDataFailure(
            fmt::format("AdManager: '{}' is not a JSON object; videos stay off", asset->file().string()));
        return;
    }
    const auto it = root.find("videosPossible");
    if (it == root.end() || !it->is_boolean() || !it->get<bool>()) return;
    videoReady = true;
    videoResult = Video::Result::COMPLETE_SHOW;
    videoSeconds = 1.0f;
}

void ScriptedAdManager::ShowVideo(const std::string& zone, VideoCloseCallback onClose,
                                  std::function<void()> /*onDailyLimitReached*/) {
    shownZones.push_back(zone);
    PlayStandInVideo(std::move(onClose), videoResult);
}

void AdManager::ShowVideo(const std::string& zone, VideoCloseCallback onClose,
                          std::function<void()> onDailyLimitReached) {
    if (zone.empty()) {
        TivraModule::Assertion::Check(false, "zone is null");
        return;
    }
    if (!onClose) {
        TivraModule::Assertion::Check(false, "onClose is null");
        return;
    }
    std::shared_ptr<IAdManager> manager = Current();
    if (!manager) {
        TivraModule::TivraLogger::LogError("Video instance is null");
        return;
    }
    manager->ShowVideo(zone, std::move(onClose), std::move(onDailyLimitReached));
}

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
    manager_->ApplyPackagedSetting();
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
    AdconfigRewardDailyLimit = DefaultRewardDailyLimit;
}

std::int32_t AdManager::RewardDailyLimit() {
    std::int32_t saved = engine::PlayerPrefs::GetInt(RewardDailyLimitKey, -1);
    return saved == -1 ? AdconfigRewardDailyLimit : saved;
}

void AdManager::SetRewardDailyLimit(std::int32_t limit) {
    engine::PlayerPrefs::SetInt(RewardDailyLimitKey, limit);
    engine::PlayerPrefs::Save();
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
