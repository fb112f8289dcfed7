/*
 * Simulates an ad service inside the process: loads are decided from settings, per-unit scripts
 * and random draws, and events come back as functions run later. DecideLoad settles on an error or
 * a source, RecordImpression counts a shown ad against its unit's cap for the UTC day and saves
 * the counts, and Raise carries events to the frame-update queue or to a worker thread. One lock
 * guards settings, scripts, counts and records, another the queue. Helpers ending in Locked need
 * the first lock already held, because a std::mutex can't be taken twice by one thread.
 */
#include "sdk/admob/StandInCore.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Random.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "sdk/admob/AdPanel.h"
#include "sdk/standin/DelayedCallbacks.h"
#include "sdk/standin/StandInFiles.h"
#include "sdk/tcf/DefaultPreferences.h"

namespace AdMob {

namespace {

constexpr const char* kOwner = "AdMobStandIn";

struct State {
    std::mutex mutex;
    // Empty until first use; ResetForTests empties it again, so the next use rereads the asset and
    // drops changes made through Configure.
    std::optional<StandInSettings> settings;
    std::map<std::string, std::deque<LoadOutcome>> loadScripts;
    std::map<std::string, std::deque<ShowScript>> showScripts;
    // The counts of `countsDay`, read from the state file on first use.
    bool countsRead = false;
    std::string countsDay;
    std::map<std::string, int> counts;
    std::vector<ImpressionRecord> impressions;
    std::vector<AdRequest> requests;
    int pauses = 0;
    int resumes = 0;
    int responses = 0;
    // Good for one save: SaveCountsLocked passes it to the file writer and clears it straight
    // after.
    bool stopBeforeRename = false;
};
// The static initialiser registers the test reset once, on first use. The state is never deleted,
// so a callback that is still running while the process exits finds a live mutex.
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("AdMob::Core::StandIn", &StandIn::ResetForTests);
    static auto* state = new State();
    return *state;
}
::StandIn::DelayedCallbacks& SdkThread() {
    static auto* thread = new ::StandIn::DelayedCallbacks();
    return *thread;
}

// The mutex covers only `queued`, which other threads append to. `timed` is read and changed
// without it, which is why it must stay on the main thread.
struct Executor {
    std::mutex mutex;
    std::vector<std::function<void()>> queued;
    // Main thread only: by due time of the unscaled clock, equal times in order.
    std::multimap<double, std::function<void()>> timed;
};
Executor& E() {
    static auto* executor = new Executor();
    return *executor;
}

// Numbers are clamped into 0 to 3 before the cast, so 7 is taken as 3 and -1 as 0. Names must
// match exactly, case included; other text and other types count as Precise.
PrecisionType ParsePrecision(const nlohmann::json& value) {
    if (value.is_number_integer()) return static_cast<PrecisionType>(std::clamp(value.get<int>(), 0, 3));
    const std::string name = value.is_string() ? value.get<std::string>() : "";
    if (name == "Estimated") return PrecisionType::Estimated;
    if (name == "PublisherProvided") return PrecisionType::PublisherProvided;
    if (name == "Unknown") return PrecisionType::Unknown;
    return PrecisionType::Precise;
}

// An unknown name means banner, so a misspelt "rewarded" unit refuses rewarded loads in DecideLoad
// with the message that it serves banner ads.
AdFormat ParseFormat(const std::string& name) {
    if (name == "interstitial") return AdFormat::Interstitial;
    if (name == "rewarded") return AdFormat::Rewarded;
    return AdFormat::Banner;
}

// An absent key keeps the field's default. A value of the wrong type throws and ends the reading
// there: what was read before it stays, what follows keeps its defaults.
StandInSettings ReadSettings() {
    StandInSettings s;
    const nlohmann::json json = ::StandIn::ReadSettingsAsset(StandIn::SettingsAsset, kOwner);
    try {
        s.initDelayMs = json.value("initDelayMs", s.initDelayMs);
        s.loadDelayMs = json.value("loadDelayMs", s.loadDelayMs);
        s.fillRate = json.value("fillRate", s.fillRate);
        s.networkFailureRate = json.value("networkFailureRate", s.networkFailureRate);
        s.expirySeconds = json.value("expirySeconds", s.expirySeconds);
        s.bannerRefreshSeconds = json.value("bannerRefreshSeconds", s.bannerRefreshSeconds);
        s.interstitialCloseSeconds = json.value("interstitialCloseSeconds", s.interstitialCloseSeconds);
        s.rewardSeconds = json.value("rewardSeconds", s.rewardSeconds);
        s.rewardedEarlyCloseSeconds = json.value("rewardedEarlyCloseSeconds", s.rewardedEarlyCloseSeconds);
        s.viewer = json.value("viewer", s.viewer);
        s.loopSound = json.value("loopSound", s.loopSound);
        if (auto units = json.find("units"); units != json.end() && units->is_object()) {
            for (const auto& [id, unit] : units->items()) {
                if (!unit.is_object()) continue;
                // A cap of 0 means no cap, since DecideLoad looks at the counts only when the cap
                // is above 0.
                s.units[id] = {ParseFormat(unit.value("format", std::string("banner"))),
                               unit.value("dailyCap", 0)};
            }
        }
        if (auto sources = json.find("sources"); sources != json.end() && sources->is_array()) {
            for (const auto& item : *sources) {
                if (!item.is_object()) continue;
                AdSource source;
                source.name = item.value("name", source.name);
                source.id = item.value("id", source.id);
                source.adapterClassName = item.value("adapterClassName", source.adapterClassName);
                source.instanceId = item.value("instanceId", source.instanceId);
                source.instanceName = item.value("instanceName", source.instanceName);
                source.weight = item.value("weight", source.weight);
                source.fillRate = item.value("fillRate", source.fillRate);
                source.ecpm = item.value("ecpm", source.ecpm);
                if (item.contains("precision")) source.precision = ParsePrecision(item["precision"]);
                source.latencyMillis = item.value("latencyMillis", source.latencyMillis);
                source.adapterReady = item.value("adapterReady", source.adapterReady);
                // Added only after its last field is read, so a wrong type inside one source drops
                // that source and those after it but keeps the earlier ones.
                s.sources.push_back(std::move(source));
            }
        }
    } catch (const nlohmann::json::exception& e) {
        engine::Console::LogDataFailure(std::string(kOwner) + ": a setting has the wrong type (" + e.what() +
                                        "); the defaults stay for the rest");
    }
    // An empty list would turn each unscripted load into "No fill.", so one default source takes
    // its place.
    if (s.sources.empty()) {
        AdSource admob;
        admob.name = "AdMob Network";
        admob.id = "5450213213286189855";
        admob.adapterClassName = "com.google.ads.mediation.admob.AdMobAdapter";
        admob.instanceId = "AdMob Network";
        admob.instanceName = "AdMob (default)";
        s.sources.push_back(admob);
    }
    return s;
}

// Called with the lock held.
StandInSettings& SettingsLocked() {
    // The reference points into the shared state; use it only while the lock is held, and copy the
    // settings to keep them longer.
    State& s = S();
    if (!s.settings) s.settings = ReadSettings();
    return *s.settings;
}

// The day changes at midnight UTC, not local time. Month and day are padded to two digits, so the
// fifth of March ends in "-03-05" and equal days compare equal as text.
std::string UtcDay() {
    const auto days = std::chrono::floor<std::chrono::days>(engine::Clock::UtcNow());
    const std::chrono::year_month_day ymd{days};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

std::filesystem::path StateFile() {
    return engine::ApplicationInfo::persistentDataPath() / StandIn::StateFileName;
}

// Called with the lock held: today's counts, a new day starting from none.
std::map<std::string, int>& CountsLocked() {
    State& s = S();
    if (!s.countsRead) {
        // Set before the read, so the file is consulted once and memory is the authority from then
        // on, until a reset.
        s.countsRead = true;
        const nlohmann::json json = ::StandIn::ReadStateFile(StateFile(), kOwner);
        s.countsDay = json.value("day", std::string());
        s.counts.clear();
        if (auto counts = json.find("impressions"); counts != json.end() && counts->is_object()) {
            // A negative count in the file becomes 0; otherwise -5 under a cap of 3 would leave
            // room for eight impressions.
            for (const auto& [id, count] : counts->items())
                if (count.is_number_integer()) s.counts[id] = std::max(0, count.get<int>());
        }
    }
    const std::string today = UtcDay();
    // Checked on each call, so both a file saved on an earlier day and a process that runs past
    // midnight UTC start again from zero. The file itself changes only at the next save.
    if (s.countsDay != today) {
        s.countsDay = today;
        s.counts.clear();
    }
    return s.counts;
}

// Called with the lock held.
void SaveCountsLocked() {
    // Writes the whole map for `countsDay`. Call it after CountsLocked, which loads the counts and
    // moves the day on; saving first would overwrite the file with an empty or outdated map.
    State& s = S();
    nlohmann::json json{{"day", s.countsDay}, {"impressions", s.counts}};
    ::StandIn::WriteFileAtomically(StateFile(), json.dump(), kOwner, s.stopBeforeRename);
    s.stopBeforeRename = false;
}

bool PurposeOneConsented() {
    try {
        // An absent flag reads as 0, and then consent isn't required.
        if (Tcf::DefaultPreferences::GetInt("IABTCF_gdprApplies", 0) != 1) return true;
        const std::string purposes = Tcf::DefaultPreferences::GetString("IABTCF_PurposeConsents", "");
        // The first character stands for purpose one: "1011" passes, while "0111" and an empty
        // string don't.
        return !purposes.empty() && purposes[0] == '1';
    } catch (const Tcf::TypeMismatch& e) {
        // Unreadable consent is no consent.
        engine::Console::LogWarning(std::string(kOwner) + ": TCF value of the wrong type: " + e.what());
        return false;
    }
}

std::string FormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
    }
    // Reached only by a value outside the enum; it matches the banner fallback of ParseFormat.
    return "banner";
}

}  // namespace

namespace Core {

// The initialiser of a local static runs once even when several threads arrive together, so there
// is a single hook. It stays installed across ResetForTests.
void EnsureExecutorHook() {
    static const bool installed = [] {
        engine::FrameLoop::AddSystemHook(engine::FramePhase::Update, [] {
            // The queue is swapped out under the lock and run without it, because an action may
            // call ExecuteInUpdate, which takes the same lock.
            std::vector<std::function<void()>> due;
            {
                std::lock_guard lock(E().mutex);
                due.swap(E().queued);
            }
            auto& timed = E().timed;
            const double now = engine::Time::unscaledTime();
            // The map is sorted by due time, so the loop can stop at the first entry that is still
            // in the future.
            while (!timed.empty() && timed.begin()->first <= now) {
                auto event = std::move(timed.begin()->second);
                timed.erase(timed.begin());
                // Raise queues the event instead of running it here. As `due` was taken before
                // this loop, an event bound for the main thread runs one update after it falls
                // due.
                Raise(std::move(event));
            }
            // What these queue runs in the next update.
            for (auto& action : due)
                if (action) action();
        });
        return true;
    }();
    (void)installed;
}

// The flag is read when the event is raised, not when it is delivered. With the flag set, a delay
// is waited out on the SDK thread and the event then joins the main-thread queue; even without a
// delay it waits for an update instead of running inside this call.
void Raise(std::function<void()> event, int delayMs) {
    if (MobileAds::RaiseAdEventsOnMainThread()) {
        if (delayMs <= 0) {
            MobileAdsEventExecutor::ExecuteInUpdate(std::move(event));
            return;
        }
        // `mutable` lets the captured function be moved on; in a const lambda std::move would
        // quietly copy it.
        SdkThread().Post(delayMs, [event = std::move(event)]() mutable {
            MobileAdsEventExecutor::ExecuteInUpdate(std::move(event));
        });
        return;
    }
    SdkThread().Post(delayMs, std::move(event));
}

void RaiseAfterUnscaled(std::function<void()> event, int delayMs) {
    if (delayMs <= 0) {
        Raise(std::move(event));
        return;
    }
    EnsureExecutorHook();
    // With the clock at 10.0, a delay of 1500 ms is due at 11.5, and the first update at or past
    // that time raises it.
    E().timed.emplace(engine::Time::unscaledTime() + delayMs / 1000.0, std::move(event));
}

// Shared state is read in one locked block and the decision is made on copies. The checks run in a
// fixed order: unit id, format, script, cap, network failure, fill, then the choice among sources.
// Each request is recorded, even one that is refused.
Served DecideLoad(const std::string& adUnitId, AdFormat format, const AdRequest& request) {
    Served served;
    std::optional<LoadOutcome> scripted;
    StandInSettings settings;
    // Stays 1 for a unit without a cap, which lets it pass the check for `capLeft <= 0` below.
    int capLeft = 1;
    {
        std::lock_guard lock(S().mutex);
        State& s = S();
        s.requests.push_back(request);
        settings = SettingsLocked();
        // The script is used up here, before the unit is checked, so a load refused for its id or
        // format still consumes one.
        if (auto it = s.loadScripts.find(adUnitId); it != s.loadScripts.end() && !it->second.empty()) {
            scripted = it->second.front();
            it->second.pop_front();
        }
        auto unit = settings.units.find(adUnitId);
        // The cap counts impressions, not loads: with a cap of 3 and 2 shown, 1 is left and loads
        // keep filling until the third is recorded.
        if (unit != settings.units.end() && unit->second.dailyCap > 0)
            capLeft = unit->second.dailyCap - CountsLocked()[adUnitId];
        // Failed loads take a number too and then drop it, so the ids of filled loads can have
        // gaps.
        served.info.responseId = "StandIn-" + std::to_string(++s.responses);
    }
    auto fail = [&](int code, std::string message) {
        served.error = AdError{code, std::move(message)};
        served.info = {};
        return served;
    };
    // An empty id counts as blank, as all_of is true for an empty range. The unsigned char matters
    // because isspace is undefined for negative values.
    const bool blank =
        std::all_of(adUnitId.begin(), adUnitId.end(), [](unsigned char c) { return std::isspace(c); });
    auto unit = settings.units.find(adUnitId);
    if (blank || unit == settings.units.end())
        return fail(kErrorInvalidRequest, "Invalid request: unknown ad unit id '" + adUnitId + "'.");
    if (unit->second.format != format)
        return fail(kErrorInvalidRequest, "Invalid request: the ad unit '" + adUnitId + "' serves " +
                                              FormatName(unit->second.format) + " ads.");
    // Points into the local `settings` copy, so the source has to be copied into `served` before
    // returning.
    const AdSource* chosen = nullptr;
    // A script bypasses the cap, the rates and the weights. Without a source name it takes the
    // first source in the list; a name that matches none gives no fill.
    if (scripted) {
        if (scripted->errorCode) return fail(*scripted->errorCode, "Scripted load failure.");
        for (const auto& source : settings.sources)
            if (scripted->sourceName.empty() || source.name == scripted->sourceName) {
                chosen = &source;
                break;
            }
        if (chosen == nullptr) return fail(kErrorNoFill, "No fill.");
    } else {
        // A frequency cap reached answers like an empty auction.
        if (capLeft <= 0) return fail(kErrorNoFill, "No fill.");
        // A rate of 0 makes no draw, so switching it on shifts the draws that follow. At 0.25 a
        // draw of 0.2 fails and 0.25 passes.
        if (settings.networkFailureRate > 0 && engine::Random::Value() < settings.networkFailureRate)
            return fail(kErrorNetwork, "Network error.");
        if (settings.fillRate < 1 && engine::Random::Value() >= settings.fillRate)
            return fail(kErrorNoFill, "No fill.");
        std::vector<const AdSource*> filled;
        double total = 0;
        for (const auto& source : settings.sources) {
            // Leaving out weights of 0 or less keeps `total` positive and the pick below well
            // defined.
            if (source.weight <= 0) continue;
            if (source.fillRate < 1 && engine::Random::Value() >= source.fillRate) continue;
            filled.push_back(&source);
            total += source.weight;
        }
        if (filled.empty()) return fail(kErrorNoFill, "No fill.");
        chosen = filled.front();
        if (filled.size() > 1) {
            // Weighted pick: with weights 3 and 1 the total is 4. A draw of 0.5 gives 2, which
            // falls below 0 at the first source; 0.8 gives 3.2, leaves 0.2 after the first and
            // ends at the second. `chosen` is set before the subtraction, so a pick equal to the
            // total still lands on the last source.
            double pick = engine::Random::Value() * total;
            for (const AdSource* source : filled) {
                chosen = source;
                pick -= source->weight;
                if (pick < 0) break;
            }
        }
    }
    served.source = *chosen;
    served.info.mediationAdapterClassName = chosen->adapterClassName;
    served.info.loadedAdapterResponseInfo =
        AdapterResponseInfo{chosen->id,         chosen->name,         chosen->adapterClassName,
                            chosen->instanceId, chosen->instanceName, chosen->latencyMillis};
    // Settled at load time and kept with the ad, so a consent change before the show doesn't alter
    // what RecordImpression stores.
    served.personalised = StandIn::Personalised(request);
    return served;
}

void RecordImpression(const std::string& adUnitId, AdFormat format, const Served& served) {
    std::lock_guard lock(S().mutex);
    State& s = S();
    // Comes first because CountsLocked may move `countsDay` on; the save and the record below then
    // use the day this impression was counted under.
    ++CountsLocked()[adUnitId];
    SaveCountsLocked();
    s.impressions.push_back({adUnitId, format, served.source.name, served.personalised, s.countsDay});
}

// An eCPM of 2.5 gives 2500 micros, which is 0.0025 USD. A negative eCPM is paid as 0.
AdValue PaidValue(const AdSource& source) {
    // eCPM is per thousand impressions; one impression in micros is eCPM x 1000.
    const double micros = std::max(0.0, source.ecpm) * 1000.0;
    return {source.precision, static_cast<std::int64_t>(std::llround(micros)), "USD"};
}

StandInSettings CurrentSettings() {
    std::lock_guard lock(S().mutex);
    return SettingsLocked();
}

// Takes the unit's oldest script off its queue, so each script serves one show; nullopt means that
// none is waiting.
std::optional<ShowScript> TakeShowScript(const std::string& adUnitId) {
    std::lock_guard lock(S().mutex);
    auto it = S().showScripts.find(adUnitId);
    if (it == S().showScripts.end() || it->second.empty()) return std::nullopt;
    ShowScript script = it->second.front();
    it->second.pop_front();
    return script;
}

void CountPause(bool paused) {
    std::lock_guard lock(S().mutex);
    // The conditional yields a reference to one of the two counters, so the increment changes the
    // stored value.
    ++(paused ? S().pauses : S().resumes);
}

}  // namespace Core

void MobileAdsEventExecutor::ExecuteInUpdate(std::function<void()> action) {
    // Done before the queue lock is taken, and on each call, so that whatever is queued has a hook
    // to drain it.
    Core::EnsureExecutorHook();
    std::lock_guard lock(E().mutex);
    E().queued.push_back(std::move(action));
}

StandInSettings StandIn::Settings() {
    return Core::CurrentSettings();
}

void StandIn::Configure(const std::function<void(StandInSettings&)>& change) {
    std::lock_guard lock(S().mutex);
    // `change` runs with the lock held, so it must not call Settings, ScriptLoad or other
    // functions here that take it. It starts from the asset's values, which are loaded first if
    // needed.
    change(SettingsLocked());
}

void StandIn::ScriptLoad(const std::string& adUnitId, LoadOutcome outcome) {
    std::lock_guard lock(S().mutex);
    S().loadScripts[adUnitId].push_back(std::move(outcome));
}

void StandIn::ScriptShow(const std::string& adUnitId, ShowScript script) {
    std::lock_guard lock(S().mutex);
    S().showScripts[adUnitId].push_back(script);
}

bool StandIn::Personalised(const AdRequest& request) {
    auto npa = request.extras.find("npa");
    // An extra of "npa" set to "1" rules out personalised ads whatever the stored consent says.
    if (npa != request.extras.end() && npa->second == "1") return false;
    return PurposeOneConsented();
}

int StandIn::ImpressionsToday(const std::string& adUnitId) {
    std::lock_guard lock(S().mutex);
    auto& counts = CountsLocked();
    // find, unlike operator[], adds no zero entry, which the next save would write to the file.
    auto it = counts.find(adUnitId);
    return it == counts.end() ? 0 : it->second;
}

std::vector<ImpressionRecord> StandIn::Impressions() {
    std::lock_guard lock(S().mutex);
    return S().impressions;
}

std::vector<AdRequest> StandIn::Requests() {
    std::lock_guard lock(S().mutex);
    return S().requests;
}

int StandIn::PausesRaised() {
    std::lock_guard lock(S().mutex);
    return S().pauses;
}

int StandIn::ResumesRaised() {
    std::lock_guard lock(S().mutex);
    return S().resumes;
}

// Covers only the SDK thread. Events already handed to the main-thread queue still need a frame
// update to run.
bool StandIn::WaitForCallbacks(int maxMilliseconds) {
    return SdkThread().WaitIdle(maxMilliseconds);
}

void StandIn::StopBeforeRenameForTests(bool stop) {
    std::lock_guard lock(S().mutex);
    S().stopBeforeRename = stop;
}

void StandIn::ResetForTests() {
    // The SDK thread is quieted first, since its callbacks append to the queue that is cleared
    // next.
    SdkThread().Cancel();
    SdkThread().WaitIdle(2000);
    {
        std::lock_guard lock(E().mutex);
        E().queued.clear();
    }
    E().timed.clear();
    AdPanel::CloseAll();
    MobileAds::ResetForTests();
    // Locked only after the calls above, so that code they run can still use the functions here
    // that take this lock.
    std::lock_guard lock(S().mutex);
    State& s = S();
    s.settings.reset();
    s.loadScripts.clear();
    s.showScripts.clear();
    // The state file isn't deleted: the next use reads it again, and counts saved today come back.
    s.countsRead = false;
    s.countsDay.clear();
    s.counts.clear();
    s.impressions.clear();
    s.requests.clear();
    s.pauses = 0;
    s.resumes = 0;
    s.responses = 0;
    s.stopBeforeRename = false;
}

}  // namespace AdMob
