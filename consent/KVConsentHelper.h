#pragma once
// The one door to the consent flow: each operation finds or creates the consent component
// and starts one step on it, in a callback form (answers a status code at once, calls back
// when the step ended) and an awaitable form (completes with Success when the step ended,
// Fail when it failed). No form reports the player's choice: callers read the platform's
// consent flags. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/tasks/Task.h"

namespace Consent {

class KVConsentHelper {
  public:
    using Callback = std::function<void()>;

    static std::int32_t Begin(Callback callback);
    static std::int32_t BeginWithSystemAlert(Callback callback);
    static std::int32_t FinishConsent();
    // Started and not awaited; the callback comes when the setting was answered.
    static std::int32_t ShowOptOutAdsSetting(Callback callback);
    static std::int32_t BeginATT(Callback callback);

    static engine::Task<std::int32_t> BeginAsync();
    static engine::Task<std::int32_t> BeginAsyncWithSystemAlert();
    static engine::Task<std::int32_t> ShowOptOutAdsSettingAsync();
    static engine::Task<std::int32_t> BeginATTAsync();
    static engine::Task<std::int32_t> BeginCmpAsync();
    // The windowed terms step, the UMP step, the tracking step unless skipped, then the end.
    static engine::Task<std::int32_t> BeginAllAsync(bool skipATT);

    // The steps begun and ended in this run, in order ("SystemAlert begin", "Cmp end", ...),
    // for the diagnostics of a start that hangs.
    static std::vector<std::string> Journal();
    static void ResetForTests();
};

// Kept for callers of the older flow: each operation returns at once and never calls back.
class KVConsent {
  public:
    static void Begin(std::function<void()> callback);
    static void ShowOptOutAdsSetting(std::function<void()> callback);
    static void BeginATT(std::function<void()> callback);
};

}  // namespace Consent
