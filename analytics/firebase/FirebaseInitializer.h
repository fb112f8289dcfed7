#pragma once
// The Firebase bootstrap: checks the dependencies once the platform's back-end step has run
// (five frames later) and publishes ready or failed; holds the work handed in before that (a
// ready gate: property writes first, then the rest, in hand-in order; dropped after a failed
// check); forwards consent; registers for push tokens and messages, reports the token to the
// hub once a day and raises its own token and message callbacks on the main thread.
//
// The gate's queues and flags are locked, so any thread may hand work in; each queue keeps
// at most MaxQueuedSteps, dropping the oldest with one warning.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "consent/UmpHelper.h"
#include "engine/core/Event.h"
#include "engine/tasks/Task.h"
#include "sdk/firebase/FirebaseAnalytics.h"
#include "sdk/firebase/FirebaseMessaging.h"

namespace Analytics {

enum class FirebaseType : std::int32_t { Mock = 0, Implemented = 1 };

// One push message as listeners get it; the data payload is the listener's own copy.
struct FirebaseMessageArgs {
    std::string NotificationTitle;
    std::string NotificationBody;
    std::map<std::string, std::string> Data;
    FirebaseMessageArgs() = default;
    explicit FirebaseMessageArgs(const FirebaseSdk::MessageReceivedEventArgs& args);
};

class FirebaseInitializer {
  public:
    static constexpr std::size_t MaxQueuedSteps = 1000;
    static constexpr int DelayInitFrames = 5;
    static constexpr const char* RegisteredTokenKey = "registered_fbm_token";
    static constexpr const char* CheckedNotiPermissionKey = "checked_noti_permission";
    static constexpr const char* DeviceTokenSendDateKey = "firebase_devicetoken_senddate";
    static constexpr const char* NotificationPermission = "android.permission.POST_NOTIFICATIONS";
    static constexpr const char* DateFormat = "yyyy-MM-dd HH:mm:ss";

    static bool CheckAndFixedFirebase();
    static bool FinishedCheckFirebase();
    static std::optional<std::string> FirebaseDeviceToken();
    static FirebaseType Type();

    // Raised on the main thread with each token received or fetched (sender null when fetched).
    static engine::Event<const void*, const std::string&>& OnTokenReceived();
    static engine::Event<const void*, const FirebaseMessageArgs&>& OnMessageReceived();

    static std::int32_t InvokeWithInitSafety(std::function<void()> action);
    static std::int32_t SetUserPropertyWithInitSafety(const std::string& key, const std::string& value);
    static engine::Task<std::int32_t> SetConsent(FirebaseSdk::ConsentStatus status);
    static engine::Task<std::string> GetAnalyticsInstanceIdAsync();

    // Start-up, by load phase: the UMP listener, then the type and the platform's events.
    static void RegisterStartupHooks();
    static void AfterAssembliesLoaded();
    static void BeforeSceneLoad();

    // The steps, as the start-up runs them.
    static void Init();
    static void DelayInit();
    static void OnSuccessInitialize();
    static void OnFailInitialize();
    static void OnChangeConsent(const Consent::UmpResult& result);
    static std::int32_t Platform_OnShowPushPermission();
    static std::int32_t RegisterFirebaseMessagingTokenReceive();
    static std::int32_t RegisterFirebaseMessagingTokenReceiveAndroid();
    static std::int32_t RegisterFirebaseMessagingTokenReceiveIOS();
    static std::int32_t RegisterTokenIfNotExists();
    static std::int32_t SendDeviceTokenDaily();
    static void OnFIRTokenReceived(const void* sender, const FirebaseSdk::TokenReceivedEventArgs& args);
    static void OnFIRMessageReceived(const void* sender, const FirebaseSdk::MessageReceivedEventArgs& args);
    // At quit, after a successful check: the token handler off, the app disposed.
    static void ReleaseAtQuit();

    // Steps waiting in the gate (properties, other work).
    static std::size_t QueuedCount();
    // Tests of other modules: the desktop's state after its check (finished, not ready).
    static void ResetForTests();
    // The state at load: unchecked, nothing queued, no handlers.
    static void ResetUncheckedForTests();
    static void SetFinishedCheckFirebase(bool finished);
};

}  // namespace Analytics
