#pragma once
// The hub's own events: the session end, consent changes, the install's user properties, the
// native extension's check at the end of start-up, and the state of the stage funnel. The
// item, stage and account-deletion operations are AnalyticsHelper's (defined beside these).
#include <cstdint>
#include <string>

#include "engine/tasks/Task.h"
#include "platform/core/Platform.h"
#include "platform/util/ProgressReporter.h"

namespace Analytics {

class AnalyticsStandardEvents {
  public:
    static constexpr const char* NativeExtensionClass = "com.korvane.korvaneext.korvaneext";

    // From the hub's BindEvents: the install properties at InitBAAS, consent changes, the end
    // of start-up and the prefix change. (The hub runs OnEndSession at its pause or quit.)
    static void BindEvents();

    // "session" with the session's length, today's session time, memory, frame rate and the
    // target frame rate; then "AEO_SESS" = today's session count.
    static std::int32_t OnEndSession();
    static void OnChangeConsentAgreeEvent(TivraPlatform::CONSENT type, bool isAgreed);
    // "vid", "iv", "it", "v".
    static void InitUserProperty();
    // "iv", "v" again.
    static void OnProfileSetPrefix();
    // On Android the native extension's "init"; "TS_AsycTaskNotExist" when it answers false.
    static engine::Task<void> OnCompleteInitializeEvent(TivraPlatform::ProgressReporter progress);

    // The stage funnel behind AnalyticsHelper.StartStageEvent and EndStageEvent: one stage
    // open at a time; "enter_level"/"cleared_level" + level for levels 1 to 5, "level_start"
    // and "level_end" with the stage's name.
    static bool StartStage(const std::string& stage, std::int32_t level);
    static bool EndStage(bool state, std::int32_t level);

    // No stage open, the stored level back to its default (tests).
    static void ResetForTests();
};

}  // namespace Analytics
