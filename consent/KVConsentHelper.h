#pragma once
// The three consent steps of the loading scene: the terms notice as a system alert, the
// consent-management step and the tracking-permission step. Stand-ins: each completes on
// the next frame and shows nothing; tests script a step's frames and failure.
#include <functional>
#include <string>
#include <vector>

#include "engine/tasks/Task.h"

namespace Consent {

class KVConsentHelper {
  public:
    enum class Step { SystemAlert, Cmp, ATT };

    static engine::Task<void> BeginAsyncWithSystemAlert();
    static engine::Task<void> BeginCmpAsync();
    static engine::Task<void> BeginATTAsync();

    // Shows the ad-consent setting again and then calls `callback`. Stand-in: records the
    // call and calls back on the next frame; a scripted start failure throws at once and
    // never calls back.
    static void ShowOptOutAdsSetting(std::function<void()> callback);
    static void ScriptOptOutStartFailure(std::string failure);
    static int OptOutAdsSettingCalls();

    // For tests: the step takes `frames` frames (at least one) and then, when `failure` is
    // not empty, fails with it.
    static void ScriptStep(Step step, int frames, std::string failure = {});
    // The steps begun and ended, in order ("SystemAlert begin", "Cmp end", ...).
    static std::vector<std::string> Journal();
    static void ResetForTests();
};

const char* StepName(KVConsentHelper::Step step);

}  // namespace Consent
