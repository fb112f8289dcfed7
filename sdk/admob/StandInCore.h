#pragma once
// Inside the AdMob stand-in: how answers travel, what a load serves, and the impression
// counts behind the daily caps.
#include <functional>
#include <optional>
#include <string>

#include "sdk/admob/AdMobStandIn.h"
#include "sdk/admob/MobileAds.h"

namespace AdMob::Core {

// Runs `event` as the SDK raises events: through the main-thread executor when the flag is
// set, else on the SDK's own thread; after `delayMs` of real time.
void Raise(std::function<void()> event, int delayMs = 0);

// Main thread: Raise once `delayMs` of the engine's unscaled clock have passed, so scripted
// show timings keep step with the panel's timers.
void RaiseAfterUnscaled(std::function<void()> event, int delayMs);

struct Served {
    std::optional<AdError> error;
    AdSource source;
    ResponseInfo info;
    bool personalised = false;
};

// What the next load of the unit answers; decided (and the random source drawn) at once.
Served DecideLoad(const std::string& adUnitId, AdFormat format, const AdRequest& request);

// One impression of a served ad: counted against today's cap (written to the state file)
// and recorded.
void RecordImpression(const std::string& adUnitId, AdFormat format, const Served& served);
AdValue PaidValue(const AdSource& source);

StandInSettings CurrentSettings();
std::optional<ShowScript> TakeShowScript(const std::string& adUnitId);
void CountPause(bool paused);

// The frame-update hook that drains the executor; installed on first use.
void EnsureExecutorHook();

}  // namespace AdMob::Core
