#pragma once
// The static facade that brings the framework up once per launch (InitAsync's six steps),
// keeps the two consent answers and the revenue counters, and offers small shared services
// (the native alert, guarded callbacks, the recover point, scene broadcasts). Main thread,
// except the plain events, which any thread may subscribe to.
#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/tasks/Task.h"
#include "foundation/diagnostics/AtomicEvent.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "platform/util/ProgressReporter.h"

namespace TivraPlatform {

using TivraModule::ListenerToken;

// Consent kinds; each value's name is its preference key.
enum class CONSENT : std::int32_t { TOS_Agreed = 0, Targeting_Ads_Agreed = 1 };
// Integer keys of an older version.
enum class CONSENT_DEPRECATED : std::int32_t { GDPR_Agreed = 0, KV_TermsAgree = 1 };

std::string ConsentKey(CONSENT type);
std::string ConsentKey(CONSENT_DEPRECATED type);

class Platform {
  public:
    using InitBAASEvent = std::function<void()>;
    using OnCompleteInitializeEvent = std::function<engine::Task<void>(ProgressReporter progress)>;
    using OnEnterFromApplicationPauseEvent = std::function<void()>;
    using OnChangeConsentAgreeEvent = std::function<void(CONSENT type, bool isAgree)>;
    using ATTAgreeEvent = std::function<void(bool isAgree)>;

    static constexpr const char* TargetingAdsAgreedTimeKey = "targeting_ads_agreed_time";

    // --- start-up and lifecycle ---

    // The six steps through the step runner (calendar guard, consent, InitBAAS, module
    // contexts, profile, completion handlers), then IsInitialized whatever they did.
    static engine::Task<std::int32_t> InitAsync(ProgressReporter progress = nullptr);
    static bool IsInitialized();
    static void SetInitializedForTests(bool initialized);
    static bool AutoPushPermission();
    static void SetAutoPushPermission(bool value);

    static TivraModule::AtomicEvent<>& InitBAAS();
    static TivraModule::AtomicEvent<>& OnEnterFromApplicationPause();
    static TivraModule::AtomicEvent<>& OnShowPushPermission();
    // Completion handlers, in the order added (duplicates allowed); the names are written in
    // the runner's "Called" line.
    static ListenerToken AddOnCompleteInitialize(OnCompleteInitializeEvent handler, std::string className,
                                                 std::string methodName);
    static bool RemoveOnCompleteInitialize(ListenerToken token);

    static std::int32_t InvokeOnEnterFromApplicationPause();
    static std::int32_t ShowPushPermission();
    static engine::Task<void> PreventInvalidCalendarException(ProgressReporter progress);
    static engine::Task<void> InitConsentAsync(ProgressReporter progress);
    static engine::Task<std::int32_t> InvokeOnChangeConsentAgreeAsync(CONSENT type, bool isAgree,
                                                                      ProgressReporter progress);
    static engine::Task<void> InvokeInitBass(ProgressReporter progress);
    static engine::Task<void> InvokeOnCompleteInitializeAsync(ProgressReporter progress);
    // Starts every handler without a reporter and without waiting; not part of InitAsync.
    static std::int32_t InvokeOnCompleteInitialize();
    static std::int32_t Init() { return TivraModule::TivraConstants::Success; }

    // --- consent ---

    // Legacy agreement moves into "TOS_Agreed" only while that key is absent.
    static bool IsTOSAgreed();
    static void SetTOSAgreed(bool value);
    static bool IsTargetingAdsAgreed();
    static void SetTargetingAdsAgreed(bool value);
    static bool IsShownTargetingAdsAgreed();
    static std::string GetTargetingAdsAgreedTime();
    static bool GetConsentAgree(CONSENT type);
    // Stores "yes"/"no" (and the first agreement time), then tells every listener.
    static std::int32_t SetConsentAgree(CONSENT type, bool isAgree);
    static std::int32_t InvokeOnChangeConsentAgree(CONSENT type, bool isAgree);
    static std::int32_t InitConsent();
    static ListenerToken AddOnChangeConsentAgree(OnChangeConsentAgreeEvent listener, std::string className,
                                                 std::string methodName);
    static bool RemoveOnChangeConsentAgree(ListenerToken token);
    // Exact, case-sensitive test against the 29 consent countries; none asks the device.
    static bool IsEU(const std::optional<std::string>& countryCode = std::nullopt);
    static bool IsNeedTargetingAdsAgree(const std::optional<std::string>& countryCode = std::nullopt);
    static const std::vector<std::string>& ConsentCountries();
    static std::int32_t SetATTAgree(bool isAgree);
    static TivraModule::AtomicEvent<bool>& ATTAgree();

    // --- counters (each write saves at once) ---

    static std::int32_t TotalPurchaseCount();
    static void SetTotalPurchaseCount(std::int32_t value);
    static std::int32_t TotalPurchaseAmount();
    static void SetTotalPurchaseAmount(std::int32_t value);
    static float LTV();
    static void SetLTV(float value);
    static std::int32_t IAARewardImp();
    static void SetIAARewardImp(std::int32_t value);
    static float IAARevenue();
    static void SetIAARevenue(float value);
    static float IAARewardRevenue();
    static void SetIAARewardRevenue(float value);

    // --- shared services ---

    // Checks title, message and positive button (advisory), then the native alert.
    static std::int32_t SystemAlert(const std::string& title, const std::string& message,
                                    const std::string& positiveButton, const std::string& negativeButton,
                                    std::function<void(bool)> callback);

    // Calls func when present; its failure is logged and answered with Fail, never passed on.
    template <typename F, typename... Args>
    static std::int32_t SafeCallback(const F& func, Args&&... args) {
        return TivraModule::GuardRun(TivraModule::GuardStyle::ProfiledPlatform, "SafeCallback",
                                     TivraModule::TivraConstants::Fail, [&] {
                                         bool present = true;
                                         if constexpr (std::is_constructible_v<bool, const F&>)
                                             present = static_cast<bool>(func);
                                         if (present) func(std::forward<Args>(args)...);
                                         return TivraModule::TivraConstants::Success;
                                     });
    }

    // Stores the name on the platform context (none clears it); Fail before the context exists.
    static std::int32_t SetRecoverPoint(const std::optional<std::string>& name);
    // The named message to every active root object and its descendants.
    static std::int32_t BroadcastMessage(std::string_view name, const std::any& param);

    static void ResetForTests();
};

}  // namespace TivraPlatform
