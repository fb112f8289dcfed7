#pragma once
// Decides once per run how ads start: not at all for a paying user; banner and rewarded
// video while the saved count of started games has not passed the ad manager's trigger
// level; banner, interstitial and video once it has (unless this device limits
// interstitials). While interstitials are held back it counts each new game and switches
// them on as soon as the count passes the level. Main thread.
#include <cstdint>

#include "engine/tasks/Task.h"

namespace Flow {

class InterstitialTriggerHelper {
  public:
    static constexpr const char* PlayCountKey = "INTERSTITIAL_TRG_PLAYCOUNT";
    static constexpr std::int32_t ModeBannerAndVideo = 257;
    static constexpr std::int32_t ModeBannerInterstitialAndVideo = 273;

    // Waits a frame at a time for the store, brings the remote configuration up, sets the
    // device quality, waits a frame at a time for the ad manager, then AfterInitCoffero.
    static engine::Task<void> Run();

    static std::int32_t GetPlayCount();
    // Stored without saving the preference store; an overflowing sum stays at the maximum.
    static void AddPlayCount(std::int32_t amount);
    // Not a paying user, an ad manager, and a count strictly above the trigger level.
    static bool CanTriggerInterstitial();
    static void AfterInitCoffero();
    static void RegisterCheckTrigger();
    static void UnregisterCheckTrigger();
    static bool IsCheckTriggerRegistered();
    static void OnStartGame();
    static void CheckInterstitialTrigger();

    // Removes the check; the count stays in the preference store.
    static void ResetForTests();
};

}  // namespace Flow
