/*
 * Sends install-day events once each and delays Firebase events until its start-up check has
 * ended. RetentionEvent works out the day, marks it in PlayerPrefs, then sends through LogEvent
 * and directly to AppsFlyer, which does not wait for Firebase. LogEvent only starts a routine on
 * TaskManager, so its Success means the event was queued, not delivered.
 */
#include "flow/logging/FirebaseEvent.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "analytics/FirebaseInitializer.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/RoutineGenerator.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/tasks/TaskManager.h"
#include "foundation/time/DateTime.h"
#include "platform/profile/Profile.h"
#include "sdk/appsflyer/AppsFlyer.h"
#include "sdk/firebase/FirebaseAnalytics.h"

namespace Flow {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;

namespace {

// The action is taken by value so that it lives in the coroutine's frame across the waits; a
// reference could dangle by the time it is called.
engine::RoutineGenerator WaitThenAct(std::function<void()> action) {
    while (!Analytics::FirebaseInitializer::FinishedCheckFirebase()) co_yield engine::WaitSeconds{1.0};
    // Calling an empty std::function would throw.
    if (action) action();
}

}  // namespace

std::int32_t FirebaseEvent::RetentionEvent(const std::optional<std::vector<std::int32_t>>& daysToCheck) {
    return GuardRun(GuardStyle::Game, "RetentionEvent", TivraConstants::Fail, [&] {
        if (!daysToCheck)
            throw TivraModule::TivraException("FirebaseEvent.RetentionEvent daysToCheck is null");
        // Both times are cut to their dates, so calendar days are counted, not spans of 24 hours:
        // installed at 23:50 and opened at 00:10 gives day 1.
        const TivraModule::DateTime installed = TivraPlatform::Profile::InstallTime().Date();
        const TivraModule::DateTime today = TivraModule::DateTime::Now().Date();
        const double days = std::round((today - installed).TotalDays());
        // Also keeps the cast below defined, as a double outside the 32-bit range must not be
        // converted. Small negative days, from a clock set back, pass and are looked up like any
        // other.
        if (days < -1.0e6 || days > 1.0e6) return TivraConstants::Success;  // no clock this far off counts
        const auto d = static_cast<std::int32_t>(days);
        if (std::find(daysToCheck->begin(), daysToCheck->end(), d) == daysToCheck->end())
            return TivraConstants::Success;

        const std::string key = fmt::format(RetentionKeyFormat, d);
        // With 7 in the list, day 7 finds 0 under "RE_D7" and sends "fb_d7" and "ap_d7"; a second
        // call that day finds 1 and stops with Success.
        if (engine::PlayerPrefs::GetInt(key, 0) != 0) return TivraConstants::Success;
        // Marked before sending: a send that fails is never repeated.
        engine::PlayerPrefs::SetInt(key, 1);
        // Saved at once, so that a crash after sending does not lose the mark and repeat the
        // event.
        engine::PlayerPrefs::Save();

        LogEvent(fmt::format("fb_d{}", d));
        const std::string appsFlyerEvent = fmt::format("ap_d{}", d);
        AppsFlyerSdk::AppsFlyer::SendEvent(appsFlyerEvent, {{appsFlyerEvent, "1"}});
        return TivraConstants::Success;
    });
}

std::int32_t FirebaseEvent::LogEvent(const std::string& eventName) {
    return GuardRun(GuardStyle::Game, "LogEvent", TivraConstants::Fail, [&] {
        // The name is captured by value because the routine may run long after the caller's string
        // is gone.
        TivraModule::TaskManager::StartRoutine(
            CoWaitFireBaseInit([eventName] { FirebaseSdk::FirebaseAnalytics::LogEvent(eventName); }));
        return TivraConstants::Success;
    });
}

engine::RoutinePtr FirebaseEvent::CoWaitFireBaseInit(std::function<void()> action) {
    return WaitThenAct(std::move(action));
}

}  // namespace Flow
