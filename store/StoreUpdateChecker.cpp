/*
 * Finds out whether a newer store version should be suggested to the player and keeps the answer
 * for later queries. InitializeAsync waits for the network, gathers the local version, the store
 * version and the suggestions together under a time-out, picks one suggestion, then runs the
 * waiting callbacks and sends analytics. The static methods share one State, in which
 * `progressing` separates an open check from a settled one and `disabled` mutes the answer without
 * discarding it. The store version and suggestions getters have to be installed before
 * InitializeAsync is called.
 */
#include "store/StoreUpdateChecker.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/OperationCanceled.h"
#include "engine/tasks/WhenAll.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "platform/configuration/Configuration.h"
#include "platform/profile/Profile.h"

namespace Store {
namespace {

using TivraModule::Debugger;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::Utility::TivraVersion;

// `progressing` starts true, so before any check has run IsNeedUpdate answers false and
// AddCallback queues. The local getter has a default, whereas the store version, suggestions and
// popup slots stay null until they are set.
struct State {
    bool progressing = true;
    bool disabled = false;
    std::optional<VersionSuggestion> suggestion;
    std::vector<StoreUpdateChecker::CheckCompleted> onCheckCompleted;
    std::shared_ptr<IStoreVersionGetter> storeVersion;
    std::shared_ptr<IVersionSuggestionsGetter> suggestions;
    std::shared_ptr<ISystemUpdatePopupHandler> popup;
    std::shared_ptr<IStoreVersionGetter> local = std::make_shared<::Store::LocalVersionGetter>();
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Store::StoreUpdateChecker", &StoreUpdateChecker::ResetForTests);
    static State state;
    return state;
}

const char* BoolText(bool value) {
    return value ? "True" : "False";
}

// Gives coroutines that catch exceptions themselves the failure reporter of the same guard style
// that the plain methods pass to GuardRun.
void ReportCaught(const std::exception& failure) {
    TivraModule::GuardReporterOf(GuardStyle::Utility).failure(failure);
}

// Cancels the run's gathering once the time-out has passed in game time.
engine::Task<void> CancelAfter(std::shared_ptr<engine::CancellationTokenSource> source, double seconds) {
    // The by-value shared pointer lives in this coroutine, so the source stays valid until the
    // delay ends even when InitializeAsync finished long before.
    co_await engine::Delay(seconds);
    source->Cancel();
}

// Keeps targets strictly newer than the local version and, unless cheats are enabled, no newer
// than the store version. With local 1.2 and store 1.4, a suggestion for 1.2 is dropped, 1.3 and
// 1.4 stay, and 1.5 stays only with cheats. Returns none when nothing is left.
std::optional<VersionSuggestion> Choose(const std::vector<VersionSuggestion>& suggestions,
                                        const TivraVersion& local, const TivraVersion& store) {
    std::vector<VersionSuggestion> kept;
    for (const VersionSuggestion& suggestion : suggestions) {
        TivraVersion target = suggestion.TargetVersion();
        if (!(target > local)) continue;
        if (!TivraPlatform::Profile::IsEnableCheat() && target > store) continue;
        kept.push_back(suggestion);
    }
    // Priority outranks version: a 1.3 of higher priority beats a 1.4 of lower priority. The newer
    // target wins between equal priorities, and because the sort is stable, full ties go to the
    // one received first.
    std::stable_sort(kept.begin(), kept.end(), [](const VersionSuggestion& a, const VersionSuggestion& b) {
        if (a.UpdatePriority() != b.UpdatePriority()) return a.UpdatePriority() > b.UpdatePriority();
        return a.TargetVersion() > b.TargetVersion();
    });
    if (kept.empty()) return std::nullopt;
    return kept.front();
}

// Has to run after the suggestion is stored and `progressing` is cleared, because the isNeeded
// value comes from IsNeedUpdate, which answers false while a check is open.
std::int32_t SendLog(const TivraVersion& localVersion, const TivraVersion& storeVersion) {
    // With no suggestion chosen, a default-constructed one supplies the version, priority and
    // message values of the event.
    VersionSuggestion reported = S().suggestion.value_or(VersionSuggestion{});
    Analytics::AnalyticsHelper::LogEvent(
        "storeupdate_custom",
        std::vector<std::string>{
            fmt::format("isNeeded : {0}", BoolText(StoreUpdateChecker::IsNeedUpdate())),
            fmt::format("isTimeOut : {0}", BoolText(S().progressing)),
            fmt::format("localVer : {0}", localVersion.ToString()),
            fmt::format("storeVer : {0}", storeVersion.ToString()),
            fmt::format("suggestVer : {0}", reported.TargetVersion().ToString()),
            fmt::format("suggestPriority : {0}", UpdatePriorityName(reported.UpdatePriority())),
            "suggestMsg : " + reported.message.value_or(""),
        });
    const std::string current = engine::ApplicationInfo::version();
    // The key holds the app version that was running when an immediate update was last demanded.
    // If "1.2.0" was saved and the app is now "1.3.0", the event says "True"; if it is still
    // "1.2.0", it says "False". Deleting the key afterwards keeps one demand from being reported
    // twice.
    if (engine::PlayerPrefs::HasKey(StoreUpdateChecker::LastVersionKey)) {
        std::string saved = engine::PlayerPrefs::GetString(StoreUpdateChecker::LastVersionKey, "");
        Analytics::AnalyticsHelper::LogEvent("storeupdate_didupdated",
                                             std::vector<std::string>{BoolText(current != saved), current});
        engine::PlayerPrefs::DeleteKey(StoreUpdateChecker::LastVersionKey);
    }
    // Written only after the saved value was read and removed; the other way round, the comparison
    // would set the current version against itself.
    if (reported.UpdatePriority() == UpdatePriority::MustImmediately)
        engine::PlayerPrefs::SetString(StoreUpdateChecker::LastVersionKey, current);
    return TivraConstants::Success;
}

}  // namespace

engine::Task<std::int32_t> StoreUpdateChecker::InitializeAsync() {
    try {
        S().progressing = true;
        // Both getters are needed for a comparison. Lacking either, the run warns about each
        // missing one and ends with Success, and clearing `progressing` releases those waiting in
        // IsNeedUpdateAsync.
        if (!S().storeVersion || !S().suggestions) {
            if (!S().storeVersion) Debugger::Warning("StoreVersionGetter is null! Please check!");
            if (!S().suggestions) Debugger::Warning("VersionSuggestionsGetter is null! Please check!");
            S().progressing = false;
            co_return TivraConstants::Success;
        }
        auto reachable = [] {
            return engine::ApplicationInfo::internetReachability() !=
                   engine::NetworkReachability::NotReachable;
        };
        // This wait has no limit of its own: started offline, the check stays open until a network
        // is reachable. The time-out begins only later, so time spent offline does not use it up.
        co_await engine::WaitUntil(reachable);

        engine::Task<float> configured =
            TivraModule::ConfigurationSystem::Configuration::GetAsync<float>(TimeoutConfigKey, -1.0f);
        float timeout = co_await configured;
        // Written as a negation so that NaN falls back to the default as well, along with zero,
        // negative values and the -1 that the lookup is given as its fallback.
        if (!(timeout > 0.0f)) timeout = DefaultTimeoutSeconds;

        auto source = std::make_shared<engine::CancellationTokenSource>();
        // The timer runs beside the gathering without being awaited; it reaches the getters only
        // through the token they are all handed.
        engine::Forget(CancelAfter(source, timeout));
        engine::CancellationToken token = source->Token();

        // Declared outside the inner try because the choice and the log lines after it still need
        // the gathered values.
        TivraVersion localVersion;
        TivraVersion storeVersion;
        std::vector<VersionSuggestion> suggestions;
        // A failed gathering is handled here and does not reach the outer catch, so it returns
        // Success and not Fail. A cancellation, such as the time-out, is logged at verbose level,
        // any other exception as an error.
        try {
            auto gathered = engine::WhenAll(S().local->Get(token), S().storeVersion->Get(token),
                                            S().suggestions->Get(token));
            std::tie(localVersion, storeVersion, suggestions) = co_await gathered;
        } catch (const engine::OperationCanceled& cancelled) {
            Debugger::Verbose(std::string("StoreUpdateChecker Exception: ") + cancelled.what());
            co_return TivraConstants::Success;
        } catch (const std::exception& failure) {
            Debugger::Error(
                fmt::format("StoreUpdateChecker Exception: {0}", TivraModule::FailureText(failure)));
            co_return TivraConstants::Success;
        }
        source->Cancel();  // the gathering is over; the time-out has nothing left to end

        Debugger::Verbose(
            fmt::format("StoreUpdateChecker.Initialize After: localVersion: {0}", localVersion.ToString()));
        Debugger::Verbose(
            fmt::format("StoreUpdateChecker.Initialize After: storeVersion: {0}", storeVersion.ToString()));
        std::string request;
        for (std::size_t i = 0; i < suggestions.size(); ++i)
            request += (i ? " | " : "") + suggestions[i].ToString();
        Debugger::Verbose("StoreUpdateChecker.Initialize After: request: " + request);
        if (TivraPlatform::Profile::IsEnableCheat())
            Debugger::Verbose("StoreUpdateChecker IsCheat!! Store version ignored.");

        // Stored before `progressing` is cleared, since the queries take a cleared flag to mean
        // that the suggestion can be read.
        S().suggestion = Choose(suggestions, localVersion, storeVersion);
        Debugger::Verbose(fmt::format("StoreUpdateChecker.Initialize After: VersionSuggestion: {0}",
                                      S().suggestion ? S().suggestion->ToString() : std::string()));
        S().progressing = false;
        // Iterates over a copy, so a callback that changes the shared list, for example by
        // resetting the state, does not invalidate the loop. If a callback throws, the outer catch
        // takes over: the remaining callbacks and SendLog are skipped and the result is Fail,
        // though the suggestion is already in place.
        std::vector<CheckCompleted> callbacks = S().onCheckCompleted;
        for (const CheckCompleted& callback : callbacks) callback(S().suggestion);
        SendLog(localVersion, storeVersion);
        co_return TivraConstants::Success;
    } catch (const std::exception& failure) {
        ReportCaught(failure);
        co_return TivraConstants::Fail;
    }
}

bool StoreUpdateChecker::IsProgressing() {
    return S().progressing;
}

bool StoreUpdateChecker::IsNeedUpdate() {
    if (S().progressing || !S().suggestion) return false;
    return !S().disabled;
}

// The first call uses up the answer, whatever it is: later calls return false until SetNeedUpdate
// or a reset clears `disabled`. The return line tests the suggestion directly because IsNeedUpdate
// would already answer false after the disabling above it.
bool StoreUpdateChecker::IsNeedUpdateOnce() {
    if (S().disabled) return false;
    DisableStoreUpdate();
    return !S().progressing && S().suggestion.has_value();
}

engine::Task<bool> StoreUpdateChecker::IsNeedUpdateAsync(float timeOutSeconds) {
    try {
        // The limit is cut to whole milliseconds, so 0.0015 seconds becomes 0.001. The deadline is
        // measured in game time, like the check's own time-out.
        const double end = engine::Time::time() +
                           static_cast<double>(static_cast<long long>(timeOutSeconds * 1000.0f)) / 1000.0;
        // The deadline bounds the wait while `progressing` stays true. With a limit of zero or
        // less the condition holds at the first test.
        auto settled = [end] { return !S().progressing || engine::Time::time() >= end; };
        co_await engine::WaitUntil(settled);
        co_return S().suggestion.has_value() && !S().disabled;
    } catch (const std::exception& failure) {
        ReportCaught(failure);
        co_return false;
    }
}

// Ignores both flags, so a suggestion muted by DisableStoreUpdate can still be read here.
std::optional<VersionSuggestion> StoreUpdateChecker::GetVersionSuggestion() {
    return S().suggestion;
}

void StoreUpdateChecker::DisableStoreUpdate() {
    S().disabled = true;
}

std::int32_t StoreUpdateChecker::AddCallback(CheckCompleted onCheckCompleted) {
    return TivraModule::GuardRun(GuardStyle::Utility, "StoreUpdateChecker.AddCallback", TivraConstants::Fail,
                                 [&] {
                                     // While the check is open the callback is queued, and it
                                     // stays in the list, so a further completed run calls it
                                     // again. Once the check is settled it is called at once,
                                     // before this method returns, and is not kept. An empty
                                     // callback is ignored and still gives Success.
                                     if (S().progressing) {
                                         if (onCheckCompleted)
                                             S().onCheckCompleted.push_back(std::move(onCheckCompleted));
                                     } else if (onCheckCompleted) {
                                         onCheckCompleted(S().suggestion);
                                     }
                                     return TivraConstants::Success;
                                 });
}

bool StoreUpdateChecker::IsAvailableSystemUpdatePopup() {
    return TivraModule::GuardRun(GuardStyle::Utility, "StoreUpdateChecker.IsAvailableSystemUpdatePopup",
                                 false, [] { return S().popup ? S().popup->IsAvailable() : false; });
}

std::int32_t StoreUpdateChecker::ShowSystemUpdatePopup() {
    return TivraModule::GuardRun(GuardStyle::Utility, "StoreUpdateChecker.ShowSystemUpdatePopup",
                                 TivraConstants::Fail, [] {
                                     // The popup is started and not awaited, so Success says
                                     // nothing about how it ended; it is also the result when no
                                     // handler is set.
                                     if (S().popup) engine::Forget(S().popup->Show());
                                     return TivraConstants::Success;
                                 });
}

// Waits at most five seconds of game time and passes the same answer to the optional callback
// before the task itself completes.
engine::Task<bool> StoreUpdateChecker::IsStoreUpdated(std::function<void(bool)> result) {
    engine::Task<bool> waiting = IsNeedUpdateAsync(5.0f);
    bool need = co_await waiting;
    if (result) result(need);
    co_return need;
}

std::shared_ptr<IStoreVersionGetter> StoreUpdateChecker::StoreVersionGetter() {
    return S().storeVersion;
}
void StoreUpdateChecker::SetStoreVersionGetter(std::shared_ptr<IStoreVersionGetter> getter) {
    S().storeVersion = std::move(getter);
}
std::shared_ptr<IVersionSuggestionsGetter> StoreUpdateChecker::VersionSuggestionsGetter() {
    return S().suggestions;
}
void StoreUpdateChecker::SetVersionSuggestionsGetter(std::shared_ptr<IVersionSuggestionsGetter> getter) {
    S().suggestions = std::move(getter);
}
std::shared_ptr<ISystemUpdatePopupHandler> StoreUpdateChecker::SystemUpdatePopupHandler() {
    return S().popup;
}
void StoreUpdateChecker::SetSystemUpdatePopupHandler(std::shared_ptr<ISystemUpdatePopupHandler> handler) {
    S().popup = std::move(handler);
}
std::shared_ptr<IStoreVersionGetter> StoreUpdateChecker::LocalVersionGetter() {
    return S().local;
}
void StoreUpdateChecker::SetLocalVersionGetter(std::shared_ptr<IStoreVersionGetter> getter) {
    S().local = std::move(getter);
}

// Settles the check by hand: it ends `progressing` but leaves `disabled` as it was and does not
// run queued callbacks. After DisableStoreUpdate, IsNeedUpdate therefore stays false despite the
// new suggestion.
void StoreUpdateChecker::SetVersionSuggestion(std::optional<VersionSuggestion> suggestion) {
    S().suggestion = std::move(suggestion);
    S().progressing = false;
}

void StoreUpdateChecker::SetNeedUpdate(bool needUpdate) {
    S().progressing = false;
    S().disabled = false;
    if (!needUpdate) {
        S().suggestion.reset();
    } else if (!S().suggestion) {
        S().suggestion =
            VersionSuggestion::WithPriority(static_cast<std::int64_t>(UpdatePriority::Recommended));
    }
}

void StoreUpdateChecker::ResetForTests() {
    // Replaces the whole state, so installed getters, the popup handler and queued callbacks go
    // too, and a new default local getter is created.
    S() = State{};
    AppUpdateHelper::ResetForTests();
}

}  // namespace Store
