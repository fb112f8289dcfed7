/*
 * Starts the Firebase SDK and holds back work that needs it until the dependency check has ended.
 * BeforeSceneLoad hooks Init to a platform event, Init schedules DelayInit, and DelayInit leads to
 * OnSuccessInitialize or OnFailInitialize, which set the flags in State and then empty its two
 * queues. Work handed in earlier waits in those queues; later work goes straight to SafeInvoke,
 * which runs it only after a successful check. State sits behind one non-recursive mutex, so
 * queued steps and listeners run after the lock is released. The SDK's token and message callbacks
 * hop to the main thread before they touch preferences or raise events.
 */
#include "analytics/firebase/FirebaseInitializer.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "engine/core/Startup.h"
#include "engine/core/TestResets.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/Scheduler.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/TaskManager.h"
#include "foundation/time/DateTime.h"
#include "platform/config/ApplicationUtil.h"
#include "platform/core/FirebaseHelper.h"
#include "platform/core/Platform.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "platform/util/SafeConvertUtil.h"
#include "sdk/firebase/FirebaseApp.h"

namespace Analytics {

using FirebaseSdk::FirebaseMessaging;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;
using TivraPlatform::ApplicationUtil;
using TivraPlatform::Platform;

namespace {

using Step = std::function<void()>;

// The SDK completes and raises its events on its own thread; what follows writes the
// preference store and raises main-thread callbacks.
void OnMainThread(Step step) {
    // The step is moved into the posted closure, so it outlives the SDK callback that made it.
    // GuardRun sits inside the closure because a guard around the post would have ended before the
    // step runs.
    engine::Scheduler::PostToMainThread([step = std::move(step)] {
        GuardRun(GuardStyle::InlinePlatform, "FirebaseInitializer.OnMainThread", [&] { step(); });
    });
}

// The two flags give three states: both false while the check is pending, so work queues; finished
// alone after a failed check, so work is discarded; both true after a successful one, so work
// runs.
struct State {
    std::mutex mutex;
    bool checkAndFixed = false;
    bool finished = false;
    std::deque<Step> properties;
    std::deque<Step> finish;
    // Counts the drops of both queues together, so a run gives at most one early warning, plus one
    // total when the queues are emptied.
    std::size_t dropped = 0;
    // Set from the SDK's token event. A token fetched by SendDeviceTokenDaily is reported and
    // raised but not stored here.
    std::optional<std::string> token;
    FirebaseType type = FirebaseType::Mock;
    // A registration handle from the SDK, not a device token; while it is empty,
    // AddMessagingHandlers may register.
    std::optional<FirebaseMessaging::Token> tokenHandler;
    std::optional<FirebaseMessaging::Token> messageHandler;
    std::optional<TivraModule::ListenerToken> consentListener;
    bool collectionListener = false;
};

// The state is built on first use and never deleted, so SDK callbacks that arrive while the
// process shuts down still find it. The static bool exists only to make the test reset register
// once.
State& S() {
    [[maybe_unused]] static const bool reset = engine::TestResets::Add(
        "Analytics::FirebaseInitializer", &FirebaseInitializer::ResetUncheckedForTests);
    static auto* state = new State();
    return *state;
}

// Queues a step (lock held); true when it dropped the oldest for the first time in a run.
bool Enqueue(State& s, std::deque<Step>& queue, Step step) {
    // With 1000 steps in a queue, the next one pushes out the oldest and brings dropped to 1,
    // which returns true; the one after brings it to 2 and returns false. Returning the result
    // lets the caller log after releasing the lock.
    bool firstDrop = false;
    if (queue.size() >= FirebaseInitializer::MaxQueuedSteps) {
        queue.pop_front();
        firstDrop = ++s.dropped == 1;
    }
    queue.push_back(std::move(step));
    return firstDrop;
}

void WarnFirstDrop() {
    TivraLogger::LogWarning("FirebaseInitializer: " + std::to_string(FirebaseInitializer::MaxQueuedSteps) +
                            " steps wait for the Firebase check; the oldest are dropped");
}

// The flag is copied under the lock and the action runs without it, because an action may itself
// call InvokeWithInitSafety, which locks the same mutex. An empty action is ignored, as calling an
// empty std::function would throw. After a failed check ready is false, and this is where queued
// work is discarded.
void SafeInvoke(const Step& action) {
    bool ready;
    {
        std::lock_guard lock(S().mutex);
        ready = S().checkAndFixed;
    }
    if (!action || !ready) return;
    GuardRun(GuardStyle::InlinePlatform, "FirebaseInitializer.SafeInvoke", [&] { action(); });
}

// Both flags change under one lock, so no thread sees finished with an outdated checkAndFixed.
// Must come before PublishOnFinishInitEvents: queued steps pass through SafeInvoke, which would
// discard them while checkAndFixed is still false, and work handed in after the swap would stay
// queued while finished is false.
void SetFlags(bool checkAndFixed) {
    std::lock_guard lock(S().mutex);
    S().checkAndFixed = checkAndFixed;
    S().finished = true;
}

// Property writes first, then the other work, each in hand-in order; run outside the lock,
// so steps handed in meanwhile run at once.
void PublishOnFinishInitEvents() {
    // Swapping with empty local queues takes the steps out in one short lock. Work that a step
    // hands in runs within that step, ahead of those still waiting in the local queues.
    std::deque<Step> properties, finish;
    std::size_t dropped;
    {
        std::lock_guard lock(S().mutex);
        properties.swap(S().properties);
        finish.swap(S().finish);
        dropped = std::exchange(S().dropped, 0);
    }
    for (const Step& step : properties) step();
    for (const Step& step : finish) step();
    if (dropped > 0)
        TivraLogger::LogWarning("FirebaseInitializer: " + std::to_string(dropped) +
                                " waiting steps were dropped before the Firebase check ended");
}

std::string Today() {
    return TivraPlatform::SafeConvertUtil::DateTimeToString(TivraModule::DateTime::Now().Date(),
                                                            FirebaseInitializer::DateFormat);
}

// Shared by the SDK's token event and the daily fetch, so both report under the same event name.
void ReportToken(const std::string& token) {
    AnalyticsHelper::LogEvent("devicetoken", ANALYTICS_TYPE::STRELL | ANALYTICS_TYPE::FIREBASE,
                              AnalyticsHelper::SplitStrByPartLen(token, 64));
}

// The native state is a number, not a flag: 2 alone counts as granted, so a test for non-zero
// would not do the same.
bool Granted(std::int32_t permissionState) {
    return permissionState == 2;
}

void InitAnalyticsCollectionEnabled() {
    // Where the platform needs no agreement, the SDK's collection setting stays as it is and no
    // listener is added. Otherwise the current agreement is applied first and the listener follows
    // later changes.
    if (!Platform::IsNeedTargetingAdsAgree()) return;
    FirebaseSdk::FirebaseAnalytics::SetAnalyticsCollectionEnabled(Platform::IsTOSAgreed());
    std::lock_guard lock(S().mutex);
    // If initialization succeeds again, the setting above is applied again but the listener stays
    // single.
    if (S().collectionListener) return;
    S().collectionListener = true;
    S().consentListener = Platform::AddOnChangeConsentAgree(
        [](TivraPlatform::CONSENT, bool agreed) {
            FirebaseSdk::FirebaseAnalytics::SetAnalyticsCollectionEnabled(agreed);
        },
        "FirebaseInitializer", "InitAnalyticsCollectionEnabled");
}

// Both the automatic registration and the later push-permission event lead here. Adding a handler
// only while its optional is empty keeps a token or message from being handled twice.
void AddMessagingHandlers() {
    std::lock_guard lock(S().mutex);
    if (!S().tokenHandler)
        S().tokenHandler = FirebaseMessaging::AddTokenReceived(&FirebaseInitializer::OnFIRTokenReceived);
    if (!S().messageHandler)
        S().messageHandler =
            FirebaseMessaging::AddMessageReceived(&FirebaseInitializer::OnFIRMessageReceived);
}

}  // namespace

FirebaseMessageArgs::FirebaseMessageArgs(const FirebaseSdk::MessageReceivedEventArgs& args) {
    // A data-only message has no Notification; title and body then stay empty strings.
    if (args.Message.Notification) {
        NotificationTitle = args.Message.Notification->Title;
        NotificationBody = args.Message.Notification->Body;
    }
    Data = args.Message.Data;
}

bool FirebaseInitializer::CheckAndFixedFirebase() {
    std::lock_guard lock(S().mutex);
    return S().checkAndFixed;
}

// Tells that the check has ended, not that it succeeded; CheckAndFixedFirebase answers the latter.
bool FirebaseInitializer::FinishedCheckFirebase() {
    std::lock_guard lock(S().mutex);
    return S().finished;
}

std::optional<std::string> FirebaseInitializer::FirebaseDeviceToken() {
    std::lock_guard lock(S().mutex);
    return S().token;
}

FirebaseType FirebaseInitializer::Type() {
    std::lock_guard lock(S().mutex);
    return S().type;
}

// The reset is registered here as well as in S(), because a listener may be added before anything
// else touches the state. The event lies outside State, so the mutex does not guard it.
engine::Event<const void*, const std::string&>& FirebaseInitializer::OnTokenReceived() {
    [[maybe_unused]] static const bool reset = engine::TestResets::Add(
        "Analytics::FirebaseInitializer", &FirebaseInitializer::ResetUncheckedForTests);
    static auto* event = new engine::Event<const void*, const std::string&>();
    return *event;
}

engine::Event<const void*, const FirebaseMessageArgs&>& FirebaseInitializer::OnMessageReceived() {
    [[maybe_unused]] static const bool reset = engine::TestResets::Add(
        "Analytics::FirebaseInitializer", &FirebaseInitializer::ResetUncheckedForTests);
    static auto* event = new engine::Event<const void*, const FirebaseMessageArgs&>();
    return *event;
}

// Success means that the action was run, queued or discarded after a failed check, so it does not
// prove that the work was done. Fail is returned only when the locked block throws.
std::int32_t FirebaseInitializer::InvokeWithInitSafety(std::function<void()> action) {
    bool now = false;
    bool firstDrop = false;
    try {
        // Testing finished and queueing must share one lock. If it were released between them, the
        // check could end and empty the queues, and the step would then be queued with nothing
        // left to run it. The action is moved from only when it is queued, so the direct call
        // below still has it.
        std::lock_guard lock(S().mutex);
        now = S().finished;
        if (!now) firstDrop = Enqueue(S(), S().finish, [action = std::move(action)] { SafeInvoke(action); });
    } catch (const std::exception& failure) {
        TivraLogger::Log(
            std::string(
                "FirebaseInitializer :: InvokeWithInitSafety OnFinishInitialize callback exception : ") +
            failure.what());
        return TivraConstants::Fail;
    }
    if (firstDrop) WarnFirstDrop();
    if (now) SafeInvoke(action);
    return TivraConstants::Success;
}

std::int32_t FirebaseInitializer::SetUserPropertyWithInitSafety(const std::string& key,
                                                                const std::string& value) {
    return GuardRun(GuardStyle::InlinePlatform, "SetUserPropertyWithInitSafety", TivraConstants::Fail, [&] {
        // Key and value are captured by copy, since the step may run long after the caller's
        // strings are gone.
        Step write = [key, value] {
            TivraLogger::Log("FirebaseInitializer.SetUserPropertyWithInitSafety::key: " + key +
                             ", value: " + value);
            FirebaseSdk::FirebaseAnalytics::SetUserProperty(key, value);
        };
        bool now = false;
        bool firstDrop = false;
        {
            std::lock_guard lock(S().mutex);
            now = S().finished;
            if (!now) firstDrop = Enqueue(S(), S().properties, [write] { SafeInvoke(write); });
        }
        if (firstDrop) WarnFirstDrop();
        if (now) SafeInvoke(write);
        return TivraConstants::Success;
    });
}

// Polls once per frame until the check has ended, with either result, so a choice made during
// start-up is applied late rather than lost. The status is taken by value and therefore survives
// the waiting.
engine::Task<std::int32_t> FirebaseInitializer::SetConsent(FirebaseSdk::ConsentStatus status) {
    while (!FinishedCheckFirebase()) co_await engine::NextFrame();
    const bool granted = status == FirebaseSdk::ConsentStatus::Granted;
    TivraLogger::Log(std::string("---------- Firebase :: SetConsent : ") + (granted ? "Granted" : "Denied"));
    using FirebaseSdk::ConsentType;
    FirebaseSdk::FirebaseAnalytics::SetConsent({{ConsentType::AdStorage, status},
                                                {ConsentType::AdUserData, status},
                                                {ConsentType::AdPersonalization, status},
                                                {ConsentType::AnalyticsStorage, status}});
    co_return TivraConstants::Success;
}

engine::Task<std::string> FirebaseInitializer::GetAnalyticsInstanceIdAsync() {
    // An empty string stands for a mock build, the Amazon store and a failed request alike, so
    // callers cannot tell these apart.
    if (Type() == FirebaseType::Mock || ApplicationUtil::IsAmazonStore()) co_return std::string();
    TivraLogger::Log("FirebaseInitializer.GetAnalyticsInstanceIdAsync: Try Instance ID asynchronously");
    // Bridges the SDK's callback to co_await: the callback completes the source, and a fault is
    // passed on as an exception for the catch below. The source is captured by copy, so the
    // callback does not refer to a local of this coroutine.
    engine::TaskCompletionSource<std::string> source;
    FirebaseSdk::FirebaseAnalytics::GetAnalyticsInstanceIdAsync(
        [source](const FirebaseSdk::SdkTask<std::string>& task) {
            if (task.IsFaulted())
                source.TrySetException(task.Exception);
            else
                source.TrySetResult(task.Result);
        });
    try {
        engine::Task<std::string> pending = source.Task();
        std::string id = co_await pending;
        TivraLogger::Log("FirebaseInitializer.GetAnalyticsInstanceIdAsync: ID : " + id);
        co_return id;
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("FirebaseAnalytics.GetAnalyticsInstanceIdAsync failed ") +
                                failure.what());
    }
    co_return std::string();
}

void FirebaseInitializer::RegisterStartupHooks() {
    engine::Startup::Register(engine::LoadPhase::AfterAssembliesLoaded,
                              "FirebaseInitializer.AfterAssembliesLoaded", &AfterAssembliesLoaded);
    engine::Startup::Register(engine::LoadPhase::BeforeSceneLoad, "FirebaseInitializer.BeforeSceneLoad",
                              &BeforeSceneLoad);
}

// Hooked up in an earlier load phase than the rest, so a consent result raised before
// BeforeSceneLoad is not missed; SetConsent then waits for the check.
void FirebaseInitializer::AfterAssembliesLoaded() {
    Consent::UmpHelper::OnChangeConsent().Add(&FirebaseInitializer::OnChangeConsent);
}

void FirebaseInitializer::BeforeSceneLoad() {
    GuardRun(GuardStyle::InlinePlatform, "FirebaseInitializer.BeforeSceneLoad", [] {
        std::string text = TivraPlatform::FirebaseHelper::ImplementationType;
        std::string lower = text;
        // Case is ignored: "Implemented" becomes "implemented" and selects Implemented. Text that
        // is neither known value goes to the assertion, with the type left at Mock. The unsigned
        // char parameter matters because tolower is undefined for most negative values.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        FirebaseType type = FirebaseType::Mock;
        if (lower == "implemented") {
            type = FirebaseType::Implemented;
        } else if (lower != "mock") {
            TivraModule::Assertion::Check(
                false, "FirebaseInitializer. " + text + "를 FirebaseType으로 파싱이 실패했습니다.");
        }
        {
            // The type is stored before the handlers are added, so the steps they start find it
            // set.
            std::lock_guard lock(S().mutex);
            S().type = type;
        }
        Platform::InitBAAS().Add(&FirebaseInitializer::Init);
        Platform::OnShowPushPermission().Add([] { Platform_OnShowPushPermission(); });
    });
}

void FirebaseInitializer::Init() {
    TivraModule::TaskManager::DoNextFrame(&FirebaseInitializer::DelayInit, DelayInitFrames);
}

// Google and Amazon builds run the SDK's dependency check, Apple builds go straight to success,
// and other builds fail at once, which ends the waiting there too instead of letting work pile up
// in the queues.
void FirebaseInitializer::DelayInit() {
    GuardRun(GuardStyle::InlinePlatform, "FirebaseInitializer.DelayInit", [] {
        if (ApplicationUtil::IsGoogleStore() || ApplicationUtil::IsAmazonStore()) {
            try {
                FirebaseSdk::FirebaseApp::CheckAndFixDependenciesAsync(
                    [](const FirebaseSdk::SdkTask<FirebaseSdk::DependencyStatus>& task) {
                        // The task is copied into the step, which runs after the SDK's callback
                        // has returned. Both outcomes run queued work, so they belong on the main
                        // thread.
                        OnMainThread([task] {
                            if (task.IsFaulted()) {
                                std::exception_ptr inner = task.Exception;
                                std::string what = "unknown failure";
                                bool invalidOperation = false;
                                // An exception_ptr can be examined only by throwing it again,
                                // hence the nested tries: the outer one unpacks the aggregate, the
                                // inner one its cause. An aggregate "A" with cause "B" is logged
                                // as "A ---> B"; an InvalidOperationException as cause is not
                                // logged but still counts as a failure.
                                try {
                                    std::rethrow_exception(task.Exception);
                                } catch (const FirebaseSdk::AggregateException& aggregate) {
                                    what = aggregate.what();
                                    try {
                                        if (aggregate.InnerException())
                                            std::rethrow_exception(aggregate.InnerException());
                                    } catch (const FirebaseSdk::InvalidOperationException&) {
                                        invalidOperation = true;
                                    } catch (const std::exception& e) {
                                        what += std::string(" ---> ") + e.what();
                                    } catch (...) {
                                    }
                                } catch (const std::exception& e) {
                                    what = e.what();
                                } catch (...) {
                                }
                                if (!invalidOperation)
                                    TivraLogger::Log("Firebase Initialize Exception(not invalid): " + what);
                                OnFailInitialize();
                            } else if (task.Result == FirebaseSdk::DependencyStatus::Available) {
                                OnSuccessInitialize();
                            } else {
                                OnFailInitialize();
                            }
                        });
                    });
            } catch (const std::exception& failure) {
                // Reached when starting the check throws. Without OnFailInitialize here, finished
                // would stay false and SetConsent would go on waiting.
                TivraLogger::Log(std::string("Firebase Initialize Exception: ") + failure.what());
                OnFailInitialize();
            }
        } else if (ApplicationUtil::IsAppleStore()) {
            OnSuccessInitialize();
        } else {
            OnFailInitialize();
        }
    });
}

// The order matters. DefaultInstance comes first, as analytics and messaging work through the app.
// The flags are set before publishing, and so is the user ID, so that queued properties and events
// go out under that ID.
void FirebaseInitializer::OnSuccessInitialize() {
    TivraLogger::Log("FirebaseInitializer.OnSuccessInitialize::");
    FirebaseSdk::FirebaseApp::DefaultInstance();
    GuardRun(GuardStyle::InlinePlatform, "InitAnalyticsCollectionEnabled",
             [] { InitAnalyticsCollectionEnabled(); });
    GuardRun(GuardStyle::InlinePlatform, "RegisterFirebaseMessagingTokenReceive",
             [] { RegisterFirebaseMessagingTokenReceive(); });
    SetFlags(true);
    FirebaseSdk::FirebaseAnalytics::SetUserId(TivraPlatform::Profile::VID());
    PublishOnFinishInitEvents();
    TivraLogger::Log("tivraplatform.firebase :: Init End");
}

// Sets finished without checkAndFixed, so publishing walks the queues only to discard their steps.
void FirebaseInitializer::OnFailInitialize() {
    TivraLogger::Log("FirebaseInitializer.OnFailInitialize::");
    SetFlags(false);
    PublishOnFinishInitEvents();
    SendDeviceTokenDaily();
    TivraLogger::Log("tivraplatform.firebase :: Init End");
}

void FirebaseInitializer::OnChangeConsent(const Consent::UmpResult& result) {
    GuardRun(GuardStyle::InlinePlatform, "FirebaseInitializer.OnChangeConsent", [&] {
        using Consent::UmpStatusType;
        TivraLogger::Log("---------- Firebase :: OnChangeConsent : " + Consent::UmpStatusName(result.status));
        // Agreed grants, NotRequired and Obtained leave the SDK's consent as it was, and other
        // statuses deny. SetConsent may wait many frames, so the listener does not await its task.
        switch (result.status) {
            case UmpStatusType::Agreed:
                engine::Forget(SetConsent(FirebaseSdk::ConsentStatus::Granted));
                break;
            case UmpStatusType::NotRequired:
            case UmpStatusType::Obtained:
                break;
            default:
                engine::Forget(SetConsent(FirebaseSdk::ConsentStatus::Denied));
                break;
        }
    });
}

std::int32_t FirebaseInitializer::Platform_OnShowPushPermission() {
    return GuardRun(GuardStyle::InlinePlatform, "Platform_OnShowPushPermission", TivraConstants::Fail, [] {
        // Refuses while the check is pending and also after it failed, as checkAndFixed is false
        // in both cases.
        if (!CheckAndFixedFirebase()) {
            TivraLogger::LogError(
                "파이어베이스 초기화 전에 이 로직이 실행된 상황입니다. 함수 실행 타이밍을 체크해주세요");
            return TivraConstants::Fail;
        }
        if (ApplicationUtil::IsAppleStore()) return RegisterFirebaseMessagingTokenReceiveIOS();
        if (ApplicationUtil::IsGoogleStore()) return RegisterFirebaseMessagingTokenReceiveAndroid();
        return TivraConstants::Fail;
    });
}

// Registers during initialization only where AutoPushPermission is set; otherwise
// Platform_OnShowPushPermission does it later. The store methods are called directly, since
// checkAndFixed is not set yet and that method would refuse. Their results are not passed on.
std::int32_t FirebaseInitializer::RegisterFirebaseMessagingTokenReceive() {
    if (ApplicationUtil::IsGoogleStore() && Platform::AutoPushPermission()) {
        RegisterFirebaseMessagingTokenReceiveAndroid();
        SendDeviceTokenDaily();
    } else if (ApplicationUtil::IsAppleStore() && Platform::AutoPushPermission()) {
        RegisterFirebaseMessagingTokenReceiveIOS();
        SendDeviceTokenDaily();
    }
    return TivraConstants::Success;
}

std::int32_t FirebaseInitializer::RegisterFirebaseMessagingTokenReceiveAndroid() {
    if (!ApplicationUtil::IsGoogleStore()) return TivraConstants::Fail;
    // The handlers go on before token registration is enabled below, so a token that this brings
    // finds its listener.
    AddMessagingHandlers();
    using TivraPlatform::NativeInterface;
    // Asks once, and only from API level 33, where this became a runtime permission. At level 32
    // nothing is asked and the key is not written, so after an upgrade to 33 the next registration
    // still asks. The answer is not waited for: registration continues either way.
    if (!Granted(NativeInterface::HasPermission(NotificationPermission)) &&
        !engine::PlayerPrefs::HasKey(CheckedNotiPermissionKey) &&
        NativeInterface::GetAndroidAPILevel() >= 33) {
        NativeInterface::GrantPermission(NotificationPermission, nullptr);
        engine::PlayerPrefs::SetInt(CheckedNotiPermissionKey, 1);
    }
    return RegisterTokenIfNotExists();
}

std::int32_t FirebaseInitializer::RegisterFirebaseMessagingTokenReceiveIOS() {
    if (!ApplicationUtil::IsAppleStore()) return TivraConstants::Fail;
    AddMessagingHandlers();
    return RegisterTokenIfNotExists();
}

std::int32_t FirebaseInitializer::RegisterTokenIfNotExists() {
    try {
        // The stored key makes this a one-time step across launches: later calls return Success
        // without touching the SDK.
        if (!engine::PlayerPrefs::HasKey(RegisteredTokenKey)) {
            engine::PlayerPrefs::SetInt(RegisteredTokenKey, 1);
            FirebaseMessaging::SetTokenRegistrationOnInitEnabled(true);
            engine::PlayerPrefs::Save();
        }
        return TivraConstants::Success;
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("FirebaseInitializer.RegisterTokenIfNotExists ") +
                                failure.what());
        return TivraConstants::Fail;
    }
}

// Success means that today's token was already sent or that a fetch was started, not that a token
// arrived.
std::int32_t FirebaseInitializer::SendDeviceTokenDaily() {
    try {
        if (Type() == FirebaseType::Mock || ApplicationUtil::IsAmazonStore()) return TivraConstants::Fail;
        if (engine::PlayerPrefs::HasKey(DeviceTokenSendDateKey)) {
            const std::string saved = engine::PlayerPrefs::GetString(DeviceTokenSendDateKey);
            const TivraModule::DateTime sent =
                TivraPlatform::SafeConvertUtil::StringToDateTime(saved, DateFormat);
            TivraLogger::Log("FirebaseInitializer.SendDeviceTokenDaily: senddate: " +
                             TivraPlatform::SafeConvertUtil::DateTimeToString(sent, DateFormat));
            // Compares days, not 24-hour spans, because the stored value is a day too. A token
            // sent on Monday at 23:50 is stored as Monday 00:00:00; another call on Monday gives 0
            // and stops, one on Tuesday at 00:10 gives 1 and fetches again.
            const TivraModule::DateTime today = TivraModule::DateTime::Now().Date();
            if ((today - sent).Days() == 0) return TivraConstants::Success;
        }
        TivraLogger::Log("FirebaseInitializer.SendDeviceTokenDaily: GetTokenAsync");
        FirebaseMessaging::GetTokenAsync([](const FirebaseSdk::SdkTask<std::string>& task) {
            OnMainThread([task] {
                // Needs its own try, as the outer one has ended by the time this step runs.
                try {
                    TivraLogger::Log("FirebaseInitializer.SendDeviceTokenDaily: GetTokenAsync complete");
                    if (task.IsFaulted()) {
                        std::string what = "unknown failure";
                        try {
                            std::rethrow_exception(task.Exception);
                        } catch (const std::exception& e) {
                            what = e.what();
                        } catch (...) {
                        }
                        TivraLogger::LogWarning(
                            "FirebaseInitializer.SendDeviceTokenDaily.GetTokenAsync failed " + what);
                        return;
                    }
                    if (task.Result.empty()) {
                        TivraLogger::LogWarning(
                            "FirebaseInitializer.SendDeviceTokenDaily.GetTokenAsync failed result null");
                        return;
                    }
                    // The date is written last, so a fault, an empty token or an exception while
                    // reporting leaves the old date, and the next call tries again.
                    ReportToken(task.Result);
                    OnTokenReceived().Raise(nullptr, task.Result);
                    engine::PlayerPrefs::SetString(DeviceTokenSendDateKey, Today());
                } catch (const std::exception& failure) {
                    TivraLogger::LogWarning(
                        std::string("FirebaseInitializer.SendDeviceTokenDaily.GetTokenAsync failed ") +
                        failure.what());
                }
            });
        });
        return TivraConstants::Success;
    } catch (const std::exception& failure) {
        TivraLogger::LogWarning(std::string("FirebaseInitializer.SendDeviceTokenDaily failed ") +
                                failure.what());
        return TivraConstants::Fail;
    }
}

void FirebaseInitializer::OnFIRTokenReceived(const void* sender,
                                             const FirebaseSdk::TokenReceivedEventArgs& args) {
    // The SDK delivers on its own thread; the handlers write the preference store and raise
    // main-thread callbacks.
    OnMainThread([sender, token = args.Token] {
        try {
            TivraLogger::Log("FirebaseInitializer.OnFIRTokenReceived::devicetoken:");
            {
                // The lock ends before the event is raised, so a listener may call
                // FirebaseDeviceToken, which takes the same mutex. The send date written below
                // makes SendDeviceTokenDaily skip its fetch for the rest of the day.
                std::lock_guard lock(S().mutex);
                S().token = token;
            }
            ReportToken(token);
            OnTokenReceived().Raise(sender, token);
            engine::PlayerPrefs::SetString(DeviceTokenSendDateKey, Today());
        } catch (const std::exception& failure) {
            TivraLogger::LogWarning(std::string("FirebaseInitializer.OnFIRTokenReceived ") + failure.what());
        }
    });
}

void FirebaseInitializer::OnFIRMessageReceived(const void* sender,
                                               const FirebaseSdk::MessageReceivedEventArgs& args) {
    OnMainThread([sender, args] {
        try {
            TivraLogger::Log("FirebaseInitializer.OnFIRMessageReceived::");
            // Without listeners the conversion, which copies the data map, is skipped; the message
            // is not kept for a listener added later.
            if (!OnMessageReceived().Empty()) OnMessageReceived().Raise(sender, FirebaseMessageArgs(args));
        } catch (const std::exception& failure) {
            TivraLogger::LogWarning(std::string("FirebaseInitializer.OnFIRMessageReceived ") +
                                    failure.what());
        }
    });
}

void FirebaseInitializer::ReleaseAtQuit() {
    if (!CheckAndFixedFirebase()) return;
    std::optional<FirebaseMessaging::Token> handler;
    {
        std::lock_guard lock(S().mutex);
        // Taking the handle out leaves the optional empty, so a second call does not remove the
        // same handler twice.
        handler = std::exchange(S().tokenHandler, std::nullopt);
    }
    if (handler) FirebaseMessaging::RemoveTokenReceived(*handler);
    FirebaseSdk::FirebaseApp::DisposeDefaultInstance();
}

std::size_t FirebaseInitializer::QueuedCount() {
    std::lock_guard lock(S().mutex);
    // Each queue has its own limit, so the sum can reach 2000.
    return S().properties.size() + S().finish.size();
}

void FirebaseInitializer::ResetUncheckedForTests() {
    std::optional<TivraModule::ListenerToken> consent;
    {
        std::lock_guard lock(S().mutex);
        S().checkAndFixed = false;
        S().finished = false;
        S().properties.clear();
        S().finish.clear();
        S().dropped = 0;
        S().token.reset();
        S().type = FirebaseType::Mock;
        S().tokenHandler.reset();
        S().messageHandler.reset();
        // The handle is taken out under the lock and used after it, so the platform's removal runs
        // without the mutex held.
        consent = std::exchange(S().consentListener, std::nullopt);
        S().collectionListener = false;
    }
    if (consent) Platform::RemoveOnChangeConsentAgree(*consent);
    OnTokenReceived().Clear();
    OnMessageReceived().Clear();
}

void FirebaseInitializer::ResetForTests() {
    // The reset must come first and outside the lock: it sets finished to false and takes the same
    // mutex itself. With finished alone set, handed-in work is discarded rather than queued and
    // SetConsent does not wait.
    ResetUncheckedForTests();
    std::lock_guard lock(S().mutex);
    S().finished = true;
}

void FirebaseInitializer::SetFinishedCheckFirebase(bool finished) {
    std::lock_guard lock(S().mutex);
    // Changes this flag alone. Steps already queued are not run by it; they stay until the queues
    // are published or reset.
    S().finished = finished;
}

}  // namespace Analytics
