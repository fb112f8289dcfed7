/*
 * Turns each crash-reporting call into an entry in the shared call list, keeping no state of its
 * own. It also defines the hook through which FirebaseStandIn::ResetForTests resets the app,
 * analytics, messaging and remote config objects.
 */
#include "sdk/firebase/FirebaseCrashlytics.h"

#include <stdexcept>

#include "sdk/firebase/FirebaseAnalytics.h"
#include "sdk/firebase/FirebaseMessaging.h"
#include "sdk/firebase/FirebaseRemoteConfig.h"
#include "sdk/firebase/FirebaseStandIn.h"
#include "sdk/firebase/FirebaseStandInReset.h"

namespace FirebaseSdk {

void Crashlytics::SetUserId(const std::string& id) {
    FirebaseStandIn::Record("Crashlytics", "SetUserId", {id});
}

void Crashlytics::SetCustomKey(const std::string& key, const std::string& value) {
    FirebaseStandIn::Record("Crashlytics", "SetCustomKey", {key, value});
}

void Crashlytics::Log(const std::string& message) {
    FirebaseStandIn::Record("Crashlytics", "Log", {message});
}

void Crashlytics::LogException(const std::exception_ptr& failure) {
    std::string what = "unknown failure";
    // Rethrowing is the way to reach the message inside an exception_ptr. A null pointer, or a
    // thrown type not derived from std::exception, leaves "unknown failure".
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    FirebaseStandIn::Record("Crashlytics", "LogException", {what});
}

namespace detail {
void ResetSdkObjectsApp();
// Each step takes and releases its own object's mutex, so the caller must hold none of them.
void ResetSdkObjects() {
    ResetSdkObjectsApp();
    FirebaseAnalytics::ResetForTests();
    FirebaseMessaging::ResetForTests();
    FirebaseRemoteConfig::DefaultInstance().Reset();
}
}  // namespace detail

}  // namespace FirebaseSdk
