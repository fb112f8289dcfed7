/*
 * Drives the platform's start-up and offers the facade through which other code subscribes to its
 * events, shows alerts and sets recover points. InitAsync runs six steps through
 * AsyncUtility::RunActions, and two of them, consent and completion, run their own listener lists
 * through the same runner. Progress is scaled at each level, so a handler reports 0 to 1 and the
 * caller sees its slice of the whole. Flags, events and listener lists live in the one
 * PlatformState behind PlatformS. Most public calls are thin guards around a body function in the
 * unnamed namespace.
 */
#include "platform/core/Platform.h"

#include <fmt/format.h>

#include <array>
#include <memory>
#include <utility>

#include "engine/core/Console.h"
#include "engine/core/TestResets.h"
#include "engine/tasks/Scheduler.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/Checks.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/AwaitableGuard.h"
#include "platform/core/AsyncUtility.h"
#include "platform/core/Module.h"
#include "platform/core/PlatformContext.h"
#include "platform/core/PlatformState.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "platform/util/SceneBroadcast.h"

namespace TivraPlatform {
namespace detail {

// The state is allocated once and never freed, so it can still be used while static destructors
// run. The first use also registers the reset.
PlatformState& PlatformS() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::Platform", &Platform::ResetForTests);
    static PlatformState* state = new PlatformState();
    return *state;
}

}  // namespace detail

namespace {

using detail::PlatformS;
using TivraModule::Assertion;
using TivraModule::GuardAsync;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

// This sets the size of kStepNames, the number of runner steps and the share of each one (1/6). A
// new step needs this count, a row in the table and a case in StartInitStep.
constexpr int kInitSteps = 6;

struct StepName {
    const char* className;
    const char* methodName;
};

// These names serve only the log line in RunInitStep. The call itself is chosen by the switch in
// StartInitStep, so the rows must stay in the order of its cases or the log would name the wrong
// step.
constexpr std::array<StepName, kInitSteps> kStepNames = {{
    {"Platform", "PreventInvalidCalendarException"},
    {"Platform", "InitConsentAsync"},
    {"Platform", "InvokeInitBass"},
    {"Module", "InitAsync"},
    {"Profile", "Init"},
    {"Platform", "InvokeOnCompleteInitializeAsync"},
}};

// The bridge needs the recover point and the start-up flag; it sits below this facade, so
// the facade hands them down as soon as it is linked.
const bool kNativeHooksInstalled = [] {
    // This runs during static initialisation, before main in a usual build. The lambdas capture
    // nothing and reach the platform state only when the bridge calls them, so installing them
    // needs no other static to be ready.
    NativeInterface::SetPlatformHooks(NativeInterface::PlatformHooks{
        [](const std::optional<std::string>& name) { return Platform::SetRecoverPoint(name); },
        [] { return Platform::IsInitialized(); }});
    return true;
}();

const char* Flag(bool value) {
    return value ? "True" : "False";
}

// A reporter that forwards d as share * (index + d) to `progress`.
ProgressReporter ShareOf(const ProgressReporter& progress, float share, int index) {
    // With a share of 1/6 and index 2, a step that reports 0.5 is passed on as 2.5/6, about 0.417;
    // the last step (index 5) reporting 1 gives 1. The lambda holds its own copy of the reporter,
    // so it may outlive this call.
    return MakeProgress([progress, share, index](float d) {
        ReportProgress(progress, share * (static_cast<float>(index) + d));
    });
}

// Index 0 runs first. An index outside 0 to 5 throws, which RunActions would log and turn into
// Fail.
engine::Task<void> StartInitStep(int index, ProgressReporter reporter) {
    switch (index) {
        case 0:
            return Platform::PreventInvalidCalendarException(reporter);
        case 1:
            return Platform::InitConsentAsync(reporter);
        case 2:
            return Platform::InvokeInitBass(reporter);
        case 3:
            return Module::InitAsync(reporter);
        case 4:
            return Profile::Init(reporter);
        case 5:
            return Platform::InvokeOnCompleteInitializeAsync(reporter);
        default:
            throw TivraModule::IndexOutOfRangeException();
    }
}

// As a coroutine it takes the reporter by value, since a reference could dangle once the step
// suspends. The reference to the name is fine across the wait because the table is static.
engine::Task<void> RunInitStep(int index, float share, ProgressReporter progress) {
    const StepName& name = TivraModule::Checks::At(kStepNames, index);
    // The line is written before the step starts, so a step that hangs or fails can still be
    // identified in the log.
    TivraLogger::Log(
        fmt::format("RunActions: Platform.InitAsync Called: {0}.{1}", name.className, name.methodName));
    ProgressReporter reporter = ShareOf(progress, share, index);
    engine::Task<void> step = StartInitStep(index, reporter);
    co_await step;
}

engine::Task<void> CalendarBody(ProgressReporter progress) {
    // The date library here has no culture calendars to prepare: every date text is written
    // and read in fixed Gregorian patterns.
    TivraLogger::Log("Platform.PreventInvalidCalendarException: nothing to prepare on this platform");
    ReportProgress(progress, 1.0f);
    return engine::Task<void>::Completed();
}

// Tells the consent listeners the stored answers at start-up: first the terms, then targeted
// advertising where that consent is needed. The second delivery starts only after the first has
// finished.
engine::Task<void> InitConsentBody(ProgressReporter progress) {
    const bool tos = Platform::IsTOSAgreed();
    engine::Console::Log(std::string("Korvane.GDPR.Promotion.GDPRAgreeAdvertisement::IsTOSAgreed: ") +
                         Flag(tos));
    // The terms delivery fills the first half of this step: with two listeners it reports 0.25 and
    // then 0.5.
    ProgressReporter half = MakeProgress([progress](float d) { ReportProgress(progress, d * 0.5f); });
    engine::Task<std::int32_t> terms =
        Platform::InvokeOnChangeConsentAgreeAsync(CONSENT::TOS_Agreed, tos, half);
    co_await terms;
    // Where no separate advertising consent is needed, listeners get no Targeting_Ads_Agreed call
    // at all, rather than one with false.
    if (Platform::IsNeedTargetingAdsAgree(std::nullopt)) {
        const bool ads = Platform::IsTargetingAdsAgreed();
        engine::Console::Log(
            std::string("Korvane.GDPR.Promotion.GDPRAgreeAdvertisement::IsTargetingAdsAgreed: ") + Flag(ads));
        // The whole step share again, not halved.
        engine::Task<std::int32_t> targeting =
            Platform::InvokeOnChangeConsentAgreeAsync(CONSENT::Targeting_Ads_Agreed, ads, progress);
        co_await targeting;
    }
    // Deliveries without listeners report nothing, so this line is what completes the step in that
    // case.
    ReportProgress(progress, 1.0f);
}

// Calls one consent listener. The handler is synchronous, so the returned task is already complete
// and the runner can go straight on to the next index.
engine::Task<void> DeliverConsentAt(int index, CONSENT type, bool isAgree, float share,
                                    const ProgressReporter& progress) {
    // At returns a copy, so a handler may remove itself while it runs. If the list has become
    // shorter than the count taken at the start, At throws and the runner ends the delivery.
    auto entry = PlatformS().onChangeConsentAgreeEvents.At(static_cast<std::size_t>(index));
    // An empty handler is passed over without a log line or a progress report; the next real one
    // reports by its own index, so the value catches up.
    if (!entry.handler) return engine::Task<void>::Completed();
    TivraLogger::Log(fmt::format("RunActions: Platform.InvokeOnChangeConsentAgreeAsync: Called {0}: {1}.{2}",
                                 index, entry.className, entry.methodName));
    entry.handler(type, isAgree);
    ReportProgress(progress, share * static_cast<float>(index + 1));
    return engine::Task<void>::Completed();
}

engine::Task<std::int32_t> ConsentDeliveryBody(CONSENT type, bool isAgree, ProgressReporter progress) {
    const auto count = static_cast<int>(PlatformS().onChangeConsentAgreeEvents.Count());
    // The test avoids a division by zero. With a count of 0 the runner makes no calls, so the
    // share is then unused.
    const float share = count > 0 ? 1.0f / static_cast<float>(count) : 0.0f;
    // The callback captures by value, as the runner may call it again in a later frame.
    AsyncUtility::Callback each = [type, isAgree, share, progress](int index) {
        return DeliverConsentAt(index, type, isAgree, share, progress);
    };
    engine::Task<std::int32_t> run = AsyncUtility::RunActions("InvokeOnChangeConsentAgreeAsync", count, each);
    co_await run;
    co_return TivraConstants::Success;
}

engine::Task<void> InitBaasBody(ProgressReporter progress) {
    // Subscribers run synchronously inside Raise, so full progress is reported only after they
    // have returned.
    if (!PlatformS().initBAAS.Empty()) PlatformS().initBAAS.Raise();
    ReportProgress(progress, 1.0f);
    return engine::Task<void>::Completed();
}

// Awaits one completion handler, so the next one starts only when this one's task has ended.
// Unlike a consent listener, it gets its own reporter and can show progress inside its slice.
engine::Task<void> RunCompletionHandlerAt(int index, float share, ProgressReporter progress) {
    auto entry = PlatformS().onCompleteInitializeEvents.At(static_cast<std::size_t>(index));
    if (!entry.handler) co_return;
    TivraLogger::Log(fmt::format("RunActions: Platform.InvokeOnCompleteInitializeAsync: Called {0}: {1}.{2}",
                                 index, entry.className, entry.methodName));
    // With two handlers the share is 0.5, so the second one (index 1) reporting 0.4 arrives as 0.5
    // * 1.4 = 0.7 of this step.
    ProgressReporter reporter = ShareOf(progress, share, index);
    // The entry (and the handler's captures) live in this frame until the handler's task ends.
    engine::Task<void> task = entry.handler(reporter);
    co_await task;
}

engine::Task<void> CompletionBody(ProgressReporter progress) {
    // The count is read once, so a handler added by another handler during the run is not called
    // in that run.
    const auto count = static_cast<int>(PlatformS().onCompleteInitializeEvents.Count());
    const float share = count > 0 ? 1.0f / static_cast<float>(count) : 0.0f;
    AsyncUtility::Callback each = [share, progress](int index) {
        return RunCompletionHandlerAt(index, share, progress);
    };
    engine::Task<std::int32_t> run = AsyncUtility::RunActions("InvokeOnCompleteInitializeAsync", count, each);
    co_await run;
}

}  // namespace

// Any value other than Targeting_Ads_Agreed gives "TOS_Agreed", so a new enumerator needs its own
// branch here.
std::string ConsentKey(CONSENT type) {
    return type == CONSENT::Targeting_Ads_Agreed ? "Targeting_Ads_Agreed" : "TOS_Agreed";
}

// The same two-way choice for the older enum: everything but KV_TermsAgree gives "GDPR_Agreed".
std::string ConsentKey(CONSENT_DEPRECATED type) {
    return type == CONSENT_DEPRECATED::KV_TermsAgree ? "KV_TermsAgree" : "GDPR_Agreed";
}

// Runs the whole start-up. It has no guard of its own: RunActions catches what escapes a step, and
// the public step methods are guarded themselves.
engine::Task<std::int32_t> Platform::InitAsync(ProgressReporter progress) {
    (void)kNativeHooksInstalled;
    const float share = 1.0f / static_cast<float>(kInitSteps);
    AsyncUtility::Callback each = [share, progress](int index) {
        return RunInitStep(index, share, progress);
    };
    engine::Task<std::int32_t> run = AsyncUtility::RunActions("InitAsync", kInitSteps, each);
    co_await run;
    // The flag is set after the runner has returned, whatever its status, so IsInitialized stays
    // false while the steps and the completion handlers run. A completion handler that tests it
    // still sees false on the first start-up.
    PlatformS().isInitialized = true;
    co_return TivraConstants::Success;
}

bool Platform::IsInitialized() {
    return PlatformS().isInitialized.load();
}

void Platform::SetInitializedForTests(bool initialized) {
    PlatformS().isInitialized = initialized;
}

bool Platform::AutoPushPermission() {
    return PlatformS().autoPushPermission.load();
}

void Platform::SetAutoPushPermission(bool value) {
    PlatformS().autoPushPermission = value;
}

// Returns the event itself, so callers subscribe directly on it. It is raised in the third
// start-up step; a subscriber that comes later misses that run.
TivraModule::AtomicEvent<>& Platform::InitBAAS() {
    return PlatformS().initBAAS;
}

// Raised by InvokeOnEnterFromApplicationPause.
TivraModule::AtomicEvent<>& Platform::OnEnterFromApplicationPause() {
    return PlatformS().onEnterFromApplicationPause;
}

// Raised by ShowPushPermission.
TivraModule::AtomicEvent<>& Platform::OnShowPushPermission() {
    return PlatformS().onShowPushPermission;
}

// The two names only label the handler in the "Called" log lines. Keep the returned token, as it
// is the only way to remove this one handler.
ListenerToken Platform::AddOnCompleteInitialize(OnCompleteInitializeEvent handler, std::string className,
                                                std::string methodName) {
    return PlatformS().onCompleteInitializeEvents.Add(std::move(handler), std::move(className),
                                                      std::move(methodName));
}

// Gives false when the token is unknown or was already removed.
bool Platform::RemoveOnCompleteInitialize(ListenerToken token) {
    return PlatformS().onCompleteInitializeEvents.Remove(token);
}

std::int32_t Platform::InvokeOnEnterFromApplicationPause() {
    return GuardRun(GuardStyle::ProfiledPlatform, "InvokeOnEnterFromApplicationPause", TivraConstants::Fail,
                    [] {
                        // Having no subscribers is not a failure: the raise is skipped and the
                        // status is still Success.
                        if (!PlatformS().onEnterFromApplicationPause.Empty())
                            PlatformS().onEnterFromApplicationPause.Raise();
                        return TivraConstants::Success;
                    });
}

// Only raises the event; showing anything is up to the subscribers. Success means that they
// returned, not that the user granted the permission.
std::int32_t Platform::ShowPushPermission() {
    return GuardRun(GuardStyle::ProfiledPlatform, "ShowPushPermission", TivraConstants::Fail, [] {
        if (!PlatformS().onShowPushPermission.Empty()) PlatformS().onShowPushPermission.Raise();
        return TivraConstants::Success;
    });
}

// This and the guarded methods below share one pattern: the lambda copies its arguments and passes
// them by value to a body function, so a body that is a coroutine owns them for as long as it
// runs.
engine::Task<void> Platform::PreventInvalidCalendarException(ProgressReporter progress) {
    return GuardAsync(GuardStyle::ProfiledPlatform, "PreventInvalidCalendarException",
                      [progress] { return CalendarBody(progress); });
}

engine::Task<void> Platform::InitConsentAsync(ProgressReporter progress) {
    return GuardAsync(GuardStyle::ProfiledPlatform, "InitConsentAsync",
                      [progress] { return InitConsentBody(progress); });
}

// Used by the consent step with the stored answers, and callable on its own when an answer
// changes. Fail is the result when the body itself throws.
engine::Task<std::int32_t> Platform::InvokeOnChangeConsentAgreeAsync(CONSENT type, bool isAgree,
                                                                     ProgressReporter progress) {
    return GuardAsync(GuardStyle::ProfiledPlatform, "InvokeOnChangeConsentAgreeAsync", TivraConstants::Fail,
                      [type, isAgree, progress] { return ConsentDeliveryBody(type, isAgree, progress); });
}

engine::Task<void> Platform::InvokeInitBass(ProgressReporter progress) {
    return GuardAsync(GuardStyle::ProfiledPlatform, "InvokeInitBass",
                      [progress] { return InitBaasBody(progress); });
}

engine::Task<void> Platform::InvokeOnCompleteInitializeAsync(ProgressReporter progress) {
    return GuardAsync(GuardStyle::ProfiledPlatform, "InvokeOnCompleteInitializeAsync",
                      [progress] { return CompletionBody(progress); });
}

// The variant that does not wait: it starts each handler and lets its task run on, so the tasks
// may overlap and Success does not mean they have finished.
std::int32_t Platform::InvokeOnCompleteInitialize() {
    return GuardRun(GuardStyle::ProfiledPlatform, "InvokeOnCompleteInitialize", TivraConstants::Fail, [] {
        PlatformS().onCompleteInitializeEvents.Traverse([](const auto& entry) {
            // Handlers get a null reporter here, as nobody follows the progress. A handler that
            // adds or removes one before its first suspension makes Traverse throw after it
            // returns, and the later handlers are not started.
            if (entry.handler) engine::Forget(entry.handler(nullptr));
        });
        return TivraConstants::Success;
    });
}

std::int32_t Platform::SystemAlert(const std::string& title, const std::string& message,
                                   const std::string& positiveButton, const std::string& negativeButton,
                                   std::function<void(bool)> callback) {
    // Capturing by reference is enough, because this lambda finishes before SystemAlert returns.
    // The negative button's text is not checked and is passed on as it is, even when empty.
    return GuardRun(GuardStyle::ProfiledPlatform, "SystemAlert", TivraConstants::Fail, [&] {
        Assertion::Check(!title.empty(), "Platform.SystemAlert title instance is null or empty");
        Assertion::Check(!message.empty(), "Platform.SystemAlert message instance is null or empty");
        Assertion::Check(!positiveButton.empty(),
                         "Platform.SystemAlert positiveButton instance is null or empty");
        // A device that refuses the alert (another one is open) never answers it: the caller
        // hears false instead, once and after this call, so nobody waits for ever.
        auto answer = std::make_shared<std::function<void(bool)>>(std::move(callback));
        const std::int32_t status = NativeInterface::SystemAlert(
            title, message, positiveButton, negativeButton, [answer](bool agreed) {
                // The exchange empties the shared slot before the call, so a second answer finds
                // nothing to call. An empty callback is skipped by the same test.
                if (auto reply = std::exchange(*answer, nullptr)) reply(agreed);
            });
        if (status == TivraConstants::Fail) {
            engine::Scheduler::PostToMainThread([answer] {
                // Uses the same slot as the native answer: whichever comes first takes the
                // callback, and the other does nothing.
                if (auto reply = std::exchange(*answer, nullptr)) reply(false);
            });
        }
        return status;
    });
}

std::int32_t Platform::SetRecoverPoint(const std::optional<std::string>& name) {
    return GuardRun(GuardStyle::ProfiledPlatform, "SetRecoverPoint", TivraConstants::Fail, [&] {
        // The && tests that a name is present before looking into it, so an absent name fails the
        // check without being dereferenced.
        Assertion::Check(name && !name->empty(), "Platform.SetRecoverPoint is null or empty");
        PlatformContext* context = PlatformContext::Instance();
        // The exception stays inside: GuardRun turns it into Fail, so callers see a status even
        // when the context does not exist yet.
        if (context == nullptr) throw TivraModule::NullReferenceException("PlatformContext.Instance is null");
        context->SetRecoverPointValue(name);
        return TivraConstants::Success;
    });
}

// Success means the broadcast returned without throwing, not that an object handled the message.
std::int32_t Platform::BroadcastMessage(std::string_view name, const std::any& param) {
    return GuardRun(GuardStyle::ProfiledPlatform, "BroadcastMessage", TivraConstants::Fail, [&] {
        SceneBroadcast::ToRootObjects(name, param);
        return TivraConstants::Success;
    });
}

// Restores the fields in place instead of replacing the state object, so references handed out by
// InitBAAS and its siblings stay valid. autoPushPermission goes back to true, unlike the start-up
// flag. The hooks given to the native bridge are left installed.
void Platform::ResetForTests() {
    auto& s = PlatformS();
    s.isInitialized = false;
    s.autoPushPermission = true;
    s.onCompleteInitializeEvents.Clear();
    s.onChangeConsentAgreeEvents.Clear();
    s.initBAAS.Clear();
    s.onEnterFromApplicationPause.Clear();
    s.onShowPushPermission.Clear();
    s.attAgree.Clear();
}

}  // namespace TivraPlatform
