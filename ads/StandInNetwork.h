#pragma once
// The ad network of local play until the AdMob units land: a mediation helper without a
// banner and units made through the bases' creation events. Its banner and interstitial
// never load; its rewarded video loads when the packaged setting "AdStandIn" says
// "videosPossible", and a shown video leaves and returns to the game (a pause and resume),
// reports itself on screen and closes with the scripted result. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdUnits.h"

namespace Ads {

class StandInVideo final : public Video {
  public:
    // Shared by every stand-in video unit; a change applies at once.
    struct Script {
        bool loads = false;          // ready whenever not on screen
        Result result = Result::COMPLETE_SHOW;
        float seconds = 1.0f;        // game time on screen; 0: the next frame
        bool reachesScreen = true;   // false: closes without having been on screen
    };
    static Script& Settings();
    // Zones shown by every stand-in video unit, in order.
    static std::vector<std::string>& ShownZones();

    StandInVideo();
    ~StandInVideo() override;

    std::int32_t Destroy() override;
    bool IsLoadedImpl() override { return Settings().loads && !onScreen_ && !destroyed_; }
    bool IsLoadableImpl() override { return true; }
    std::int32_t Initialize() override;
    std::int32_t Load(std::function<void(bool)> onLoaded) override;
    // Fail while not loaded.
    std::int32_t Show(const std::string& zone, std::function<void()> onShown, ClosedCallback onClosed) override;
    bool IsAvailableImpl() override { return IsLoadedImpl(); }
    std::string GetNetworkAdapterName() override { return "StandIn"; }

    std::vector<std::string> shownZones;
    std::int32_t loads = 0;

  private:
    bool onScreen_ = false;
    bool destroyed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class StandInNetwork {
  public:
    static constexpr const char* SettingAsset = "AdStandIn";
    static constexpr const char* Network = "admob";

    // One factory per unit kind and the packaged setting (missing or malformed: logged,
    // videos stay off), once; the helper whenever none is installed.
    static void Install();
    // The stand-in videos made so far, oldest first.
    static std::vector<std::shared_ptr<StandInVideo>> Videos();
    // Its factories removed (the helper stays until the ad manager's reset).
    static void ResetForTests();
};

}  // namespace Ads
