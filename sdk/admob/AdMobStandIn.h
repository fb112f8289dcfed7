#pragma once
// What the AdMob stand-in serves and how, read from the packaged asset "AdMobStandIn" on
// first use; tests change it and script single outcomes. Impression counts per unit id and
// UTC day live in "admob_standin_state.json" of the data folder, so daily caps survive a
// restart.
//
// A load draws from the engine's random source, in this order and only where needed: the
// network failure (rate above 0), the overall fill (rate below 1), each ad source's fill in
// configured order (its rate below 1), then the weighted choice among the sources that
// filled (more than one): Value() x total weight.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sdk/admob/MobileAds.h"

namespace AdMob {

struct AdSource {
    std::string name;
    std::string id;
    std::string adapterClassName;
    std::string instanceId;
    std::string instanceName;
    double weight = 1;
    double fillRate = 1;
    double ecpm = 1;  // USD per thousand impressions
    PrecisionType precision = PrecisionType::Precise;
    std::int64_t latencyMillis = 0;
    bool adapterReady = true;  // its state in the initialisation status
};

enum class AdFormat { Banner, Interstitial, Rewarded };

struct AdUnit {
    AdFormat format = AdFormat::Banner;
    int dailyCap = 0;  // impressions per UTC day; 0 or less: none
};

// How a headless run answers a full-screen panel. "" waits for the player's taps.
namespace Viewer {
constexpr const char* Player = "";
constexpr const char* WatchToEnd = "watch";
constexpr const char* CloseEarliest = "earliest";
constexpr const char* ClickThenClose = "click";
constexpr const char* NeverClose = "never";
}  // namespace Viewer

struct StandInSettings {
    // Milliseconds of real time before each answer.
    int initDelayMs = 100;
    int loadDelayMs = 300;
    double fillRate = 1;
    double networkFailureRate = 0;
    double expirySeconds = 3600;
    double bannerRefreshSeconds = 60;
    // Seconds of the unscaled clock.
    double interstitialCloseSeconds = 5;
    double rewardSeconds = 15;
    double rewardedEarlyCloseSeconds = 2;
    std::string viewer = Viewer::Player;
    std::string loopSound = "Sounds/bgm";
    std::map<std::string, AdUnit> units;  // by ad unit id; others answer invalid request
    std::vector<AdSource> sources;
};

// A scripted outcome of the next load of a unit id: an error code, or a fill (from the
// named source, or chosen as usual when empty).
struct LoadOutcome {
    std::optional<int> errorCode;
    std::string sourceName;
    static LoadOutcome Fill(std::string source = {}) { return {std::nullopt, std::move(source)}; }
    static LoadOutcome Error(int code) { return {code, {}}; }
};

// The scripted course of the next show of a unit id. Delays are milliseconds of the engine's
// unscaled clock from the moment named; negative keeps the usual moment.
struct ShowScript {
    bool failToShow = false;
    bool lostClose = false;       // the panel goes and the app resumes, closed never comes
    int paidAfterOpenMs = -1;     // usual: with the opening
    int rewardAfterCloseMs = -1;  // usual: when the timer ends (before close)
    int closedAfterCloseMs = -1;  // usual: at once
    bool noPaid = false;
};

struct ImpressionRecord {
    std::string adUnitId;
    AdFormat format = AdFormat::Banner;
    std::string sourceName;
    bool personalised = false;
    std::string utcDay;
};

class StandIn {
  public:
    static constexpr const char* SettingsAsset = "AdMobStandIn";
    static constexpr const char* StateFileName = "admob_standin_state.json";

    static StandInSettings Settings();
    static void Configure(const std::function<void(StandInSettings&)>& change);
    static void ScriptLoad(const std::string& adUnitId, LoadOutcome outcome);
    static void ScriptShow(const std::string& adUnitId, ShowScript script);

    // Whether an ad served for this request is personalised: its "npa" is not "1" and, where
    // "IABTCF_gdprApplies" is 1, purpose 1 is consented in "IABTCF_PurposeConsents".
    static bool Personalised(const AdRequest& request);

    // Impressions of the unit id today (UTC), from the state file.
    static int ImpressionsToday(const std::string& adUnitId);
    static std::vector<ImpressionRecord> Impressions();
    static std::vector<AdRequest> Requests();
    // Pause and resume raised around full-screen ads so far.
    static int PausesRaised();
    static int ResumesRaised();

    static bool WaitForCallbacks(int maxMilliseconds = 5000);
    // Tests: the next state-file write stops after the temporary file.
    static void StopBeforeRenameForTests(bool stop);
    // Forgets settings, scripts, records and the counts read (the file stays); pending
    // answers are dropped and every panel and banner strip goes.
    static void ResetForTests();
};

}  // namespace AdMob
