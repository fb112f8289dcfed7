/*
 * Registers unit factories with the creation events of Banner, Interstitial and Video, so that ads
 * can be requested and played through without a real network. Banners and interstitials answer
 * every load with false, while a video's readiness follows one shared script that Install fills
 * from a packaged JSON text. Showing a video only marks it as on screen and schedules its end; the
 * scheduled step then pauses and resumes the application and runs the callbacks. The registration
 * handles and weak references to the videos sit in one static record, which ResetForTests needs in
 * order to undo the installation.
 */
#include "ads/StandInNetwork.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <utility>

#include "ads/AdManager.h"
#include "engine/core/Application.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/TaskManager.h"

namespace Ads {

using TivraModule::TaskManager;
using TivraModule::TivraConstants;

namespace {

// Load and Show disagree on purpose: Load accepts the request and reports false through its
// callback before it returns, while Show itself returns Fail.
class StandInBanner final : public Banner {
  public:
    std::int32_t Reload() override { return TivraConstants::Success; }
    std::int32_t Initialize() override { return TivraConstants::Success; }
    std::int32_t Load(std::function<void(bool)> callback) override {
        if (callback) callback(false);
        return TivraConstants::Success;
    }
    std::int32_t GetBannerHeightInPixel() override { return 0; }
    std::int32_t Show() override { return TivraConstants::Fail; }
    std::int32_t Destroy() override { return TivraConstants::Success; }
    std::int32_t Hide() override { return TivraConstants::Success; }
    bool IsVisibleImpl() const override { return false; }
    bool IsLoadableImpl() override { return false; }
    bool IsLoadedImpl() override { return false; }
    bool IsHiddenImpl() override { return true; }
};

// Show returns Fail without running either callback, so a caller has to go by the status and not
// wait for a close.
class StandInInterstitial final : public Interstitial {
  public:
    bool IsLoadedImpl(const std::string&) override { return false; }
    bool IsLoadableImpl() override { return false; }
    std::int32_t Initialize() override { return TivraConstants::Success; }
    std::int32_t Load(std::function<void(bool)> onLoaded) override {
        if (onLoaded) onLoaded(false);
        return TivraConstants::Success;
    }
    std::int32_t Show(const std::string&, std::function<void()>, ClosedCallback) override {
        return TivraConstants::Fail;
    }
    std::int32_t Destroy() override { return TivraConstants::Success; }
    std::string GetNetworkAdapterName() override { return "StandIn"; }
};

class StandInHelper final : public IMediationHelper {
  public:
    std::int32_t Initialize() override { return TivraConstants::Success; }
    std::int32_t SetAdsMuted(bool) override { return TivraConstants::Success; }
    std::int32_t GetBannerHeightInPixel(AdSize) override { return 0; }
};

// The handles are what the creation events need to remove the factories again. The videos are held
// weakly, so this record does not prolong a unit's life.
struct NetworkState {
    bool installed = false;
    CreationEvent<Banner::Factory>::Handle banner = 0;
    CreationEvent<Interstitial::Factory>::Handle interstitial = 0;
    CreationEvent<Video::Factory>::Handle video = 0;
    std::vector<std::weak_ptr<StandInVideo>> videos;
};

// The first call also registers ResetForTests, so the reset is known as soon as there is state to
// clear.
NetworkState& Installed() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Ads::StandInNetwork", &StandInNetwork::ResetForTests);
    static NetworkState state;
    return state;
}

void ReadPackagedSetting() {
    StandInVideo::Script& script = StandInVideo::Settings();
    // Back to the defaults first, so both early returns below leave loads false.
    script = StandInVideo::Script{};
    auto asset = engine::Resources::Load<engine::TextAsset>(StandInNetwork::SettingAsset);
    if (!asset) return;  // not packaged: the defaults
    // The last argument turns exceptions off: malformed text gives a discarded value, which the
    // next check catches.
    nlohmann::json root = nlohmann::json::parse(asset->text(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) {
        TivraModule::TivraLogger::LogDataFailure(
            fmt::format("AdStandIn: '{}' is not a JSON object; videos stay off", asset->file().string()));
        return;
    }
    const auto it = root.find("videosPossible");
    // Only a JSON true switches videos on; a missing key, 1 or "true" as text leaves them off. The
    // other script fields keep their defaults.
    script.loads = it != root.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

StandInVideo::Script& StandInVideo::Settings() {
    static Script script;
    return script;
}

std::vector<std::string>& StandInVideo::ShownZones() {
    static std::vector<std::string> zones;
    return zones;
}

StandInVideo::StandInVideo() = default;

// A scheduled end may still hold this unit's address. It shares the flag, and reads false here
// instead of touching the destroyed object.
StandInVideo::~StandInVideo() {
    *alive_ = false;
}

// The unit stays unready until the next Load. An end that is already scheduled is not cancelled
// and still runs its callbacks.
std::int32_t StandInVideo::Destroy() {
    destroyed_ = true;
    return TivraConstants::Success;
}

std::int32_t StandInVideo::Initialize() {
    return TivraConstants::Success;
}

std::int32_t StandInVideo::Load(std::function<void(bool)> onLoaded) {
    ++loads;
    // Cleared before the callback, because IsLoadedImpl reads it. Loading while the video is on
    // screen still reports false.
    destroyed_ = false;
    if (onLoaded) onLoaded(IsLoadedImpl());
    return TivraConstants::Success;
}

std::int32_t StandInVideo::Show(const std::string& zone, std::function<void()> onShown, ClosedCallback onClosed) {
    if (!IsLoadedImpl()) return TivraConstants::Fail;
    // From here until the end step a second Show of this unit fails.
    onScreen_ = true;
    shownZones.push_back(zone);
    ShownZones().push_back(zone);
    // A copy, so changing the settings during the show does not alter its length or result.
    const Script script = Settings();
    std::shared_ptr<bool> alive = alive_;
    auto end = [this, alive, script, onShown = std::move(onShown), onClosed = std::move(onClosed)] {
        // The recover-point rules of the platform see the video leave and return.
        engine::Application::SetPaused(true);
        // With reachesScreen false only onClosed runs, still with the scripted result.
        if (script.reachesScreen && onShown) onShown();
        engine::Application::SetPaused(false);
        if (*alive) onScreen_ = false;  // the next video is ready at once
        // Runs even when the unit is gone, since the callback belongs to this closure. The flag is
        // tested after onShown, so a unit released there is noticed too.
        if (onClosed) onClosed(script.result);
    };
    // The default 1.0 ends the show after one second; 0 or a negative value ends it on the next
    // frame. Either way Show returns before the callbacks run.
    if (script.seconds > 0.0f)
        TaskManager::DoSecondsAfter(std::move(end), script.seconds);
    else
        TaskManager::DoNextFrame(std::move(end), 1);
    return TivraConstants::Success;
}

void StandInNetwork::Install() {
    // Checked before the installed flag, so a repeated Install can put back a missing helper
    // without adding the factories twice.
    if (AdManager::MediationHelper() == nullptr)
        AdManager::SetMediationHelper(std::make_shared<StandInHelper>(), AdManager::MediationInitTiming::OnCreate);
    NetworkState& state = Installed();
    if (state.installed) return;
    state.installed = true;
    ReadPackagedSetting();
    state.banner = Banner::CreateInstance().Add([](const std::string&, bool, const std::string&, AdSize) {
        return std::make_shared<StandInBanner>();
    });
    state.interstitial = Interstitial::CreateInstance().Add([](const std::string&, const std::string&, const std::vector<std::string>&) {
        return std::make_shared<StandInInterstitial>();
    });
    state.video = Video::CreateInstance().Add([](const std::string&, const std::string&, const std::vector<std::string>&) {
        auto unit = std::make_shared<StandInVideo>();
        // Recorded through Installed() and not a captured reference, so the factory needs no
        // captures.
        Installed().videos.push_back(unit);
        return unit;
    });
}

// Units that were already released are skipped. The returned pointers own their units and keep
// them alive while the caller holds them.
std::vector<std::shared_ptr<StandInVideo>> StandInNetwork::Videos() {
    std::vector<std::shared_ptr<StandInVideo>> out;
    for (const auto& weak : Installed().videos)
        if (auto unit = weak.lock()) out.push_back(std::move(unit));
    return out;
}

void StandInNetwork::ResetForTests() {
    NetworkState& state = Installed();
    // The handles must be used before the record is overwritten, or the factories could no longer
    // be removed. Clearing the record also lets Install register afresh.
    Banner::CreateInstance().Remove(state.banner);
    Interstitial::CreateInstance().Remove(state.interstitial);
    Video::CreateInstance().Remove(state.video);
    state = NetworkState{};
    StandInVideo::Settings() = StandInVideo::Script{};
    StandInVideo::ShownZones().clear();
}

}  // namespace Ads
