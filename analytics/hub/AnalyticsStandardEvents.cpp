/*
 * Turns platform callbacks, session ends, stage starts and ends, item changes and account
 * deletions into AnalyticsHelper events and user properties. BindEvents only registers the
 * handlers, which run later when the platform or Profile calls them. StartStage and EndStage form
 * a pair that shares one StageState, while the stage's name is kept in Profile, where the item
 * events read it too. Small local helpers fix the shape of the funnel, level, currency and item
 * events, so the public operations differ mainly in event names. Each entry point but
 * ResetForTests runs inside GuardRun, and those with a result give it a fallback to return.
 */
#include "analytics/hub/AnalyticsStandardEvents.h"

#include <fmt/format.h>

#include <limits>
#include <utility>
#include <vector>

#include "analytics/ActionEventManager.h"
#include "analytics/AnalyticsHelper.h"
#include "engine/bridge/JavaBridge.h"
#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/TestResets.h"
#include "engine/core/Time.h"
#include "engine/core/Utf.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/time/Stopwatch.h"
#include "platform/config/ApplicationUtil.h"
#include "platform/profile/Profile.h"

namespace Analytics {

using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;
using TivraPlatform::Profile;

namespace {

constexpr std::int32_t kMaxFunnelLevel = 5;

// Lives from StartStage to EndStage, so that the second can tell whether a stage is open and
// whether it is closing the same level.
struct StageState {
    bool loggingStageEvent = false;
    // Holds this default only until the first StartStage. EndStage tests the open flag before it
    // compares levels, so the default never takes part in that comparison.
    std::int32_t lastPlayedLevel = std::numeric_limits<std::int32_t>::max();
    // Engine time at the latest StartStage, refused or not. It feeds the log lines alone; no event
    // carries the stage's duration.
    float startTime = 0.0f;
};

// The first call registers the test reset and creates the state; both are local statics, so this
// happens once. Reach the state through this function, or the reset hook may not be registered.
StageState& Stage() {
    [[maybe_unused]] static const bool reset = engine::TestResets::Add(
        "Analytics::AnalyticsStandardEvents", &AnalyticsStandardEvents::ResetForTests);
    static StageState state;
    return state;
}

float EngineTime() {
    return static_cast<float>(engine::Time::time());
}

// Both ends count. Levels 0 and 6 get no "enter_level" or "cleared_level" event, but their
// "level_start" and "level_end" still go out.
bool InFunnel(std::int32_t level) {
    return level >= 1 && level <= kMaxFunnelLevel;
}

// Used for the consent user properties, which are set as text; the consent event carries the bool
// itself.
const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

// "level_start" and "level_end" carry the stage's name to Firebase only.
bool LogLevelName(const std::string& eventName, const std::string& stage) {
    EventParameters parameters;
    parameters.Add("level_name", AnalyticsValue(stage));
    return AnalyticsHelper::LogEvent(eventName, ANALYTICS_TYPE::FIREBASE, parameters);
}

// The level is part of the event's name, not a value: prefix "enter_level" with level 3 sends
// "enter_level3" with the single value 1.
bool LogFunnel(const std::string& prefix, std::int32_t level) {
    return AnalyticsHelper::LogEvent(prefix + std::to_string(level), AnalyticsHelper::DefaultMask,
                                     std::vector<AnalyticsValue>{AnalyticsValue(std::int32_t{1})});
}

// The Firebase-only event of a currency use or gain, with the count as a 64-bit float.
void LogVirtualCurrency(const std::string& eventName, const std::string& item, std::int32_t count) {
    EventParameters parameters;
    parameters.Add("virtual_currency_name", AnalyticsValue(item));
    parameters.Add("value", AnalyticsValue(static_cast<double>(count)));
    AnalyticsHelper::LogEvent(eventName, ANALYTICS_TYPE::FIREBASE, parameters);
}

bool LogItem(const std::string& eventName, const std::string& item, std::int32_t count, std::int32_t total,
             const std::string& where, float unitPrice) {
    // The values have no names, so their order is the contract: item, count, total, last stage
    // name, place, unit price. Count and total travel as text (3 becomes "3"), the price as a
    // float. The stage name is whatever Profile holds now, so an item event sent after EndStage
    // still names the stage that was last started.
    return AnalyticsHelper::LogEvent(
        eventName, AnalyticsHelper::DefaultMask,
        std::vector<AnalyticsValue>{AnalyticsValue(item), AnalyticsValue(std::to_string(count)),
                                    AnalyticsValue(std::to_string(total)),
                                    AnalyticsValue(Profile::LastStageName()), AnalyticsValue(where),
                                    AnalyticsValue(unitPrice)});
}

// Version and prefix are joined without a separator: "1.2" and "b" give "1.2b". Shared by
// InitUserProperty and OnProfileSetPrefix so that both build the same text.
void SetInstallVersionProperties() {
    AnalyticsHelper::SetUserProperty("iv", Profile::InstallVersion() + Profile::InstallPrefix());
}

// Joined in the same way as "iv", but from the running application's version and the current
// prefix.
void SetVersionProperty() {
    AnalyticsHelper::SetUserProperty("v", engine::ApplicationInfo::version() + Profile::Prefix());
}

}  // namespace

// --- bound handlers ---

void AnalyticsStandardEvents::BindEvents() {
    GuardRun(GuardStyle::InlinePlatform, "AnalyticsStandardEvents.BindEvents", [] {
        TivraPlatform::Platform::InitBAAS().Add([] { InitUserProperty(); });
        TivraPlatform::Platform::AddOnChangeConsentAgree(
            [](TivraPlatform::CONSENT type, bool isAgreed) { OnChangeConsentAgreeEvent(type, isAgreed); },
            "AnalyticsManager", "OnChangeConsentAgreeEvent");
        TivraPlatform::Platform::AddOnCompleteInitialize(
            [](TivraPlatform::ProgressReporter progress) {
                return OnCompleteInitializeEvent(std::move(progress));
            },
            "AnalyticsManager", "OnCompleteInitializeEvent");
        // The only listener of the prefix change in this game.
        Profile::SetOnSetPrefix([] { OnProfileSetPrefix(); });
    });
}

// Answers Success once the body has run, whatever LogEvent returned; Fail is the guard's fallback.
// Each call adds one to both session counts, so the caller must run it once per session end.
std::int32_t AnalyticsStandardEvents::OnEndSession() {
    return GuardRun(GuardStyle::InlinePlatform, "AnalyticsManager.OnEndSession", TivraConstants::Fail, [] {
        TivraLogger::Log("AnalyticsManager.OnEndSession");
        // Reading the accumulated time gives the saved seconds plus this session's.
        Profile::SetAccumSessionTime(Profile::AccumSessionTime());
        // Both counts go up before anything is reported, so "AEO_SESS" includes the session that
        // is ending: a stored daily count of 2 is reported as 3.
        Profile::SetAccumSessionCount(Profile::AccumSessionCount() + 1);
        Profile::SetDailySessionCount(Profile::DailySessionCount() + 1);
        const float elapsed = Profile::ElapseTime();
        const float daily = Profile::DailySessionTime();
        const float memory = Profile::UsedMemory();
        const float fps = Profile::FPS();
        const std::int32_t target = engine::Application::targetFrameRate();
        // Positional values again: session length, today's time, memory, frame rate, target frame
        // rate. Moving one changes what the receivers see under that position.
        AnalyticsHelper::LogEvent(
            "session", AnalyticsHelper::DefaultMask,
            std::vector<AnalyticsValue>{AnalyticsValue(elapsed), AnalyticsValue(daily),
                                        AnalyticsValue(memory), AnalyticsValue(fps), AnalyticsValue(target)});
        ActionEventManager::SetValue("AEO_SESS", Profile::DailySessionCount());
        return TivraConstants::Success;
    });
}

// Sends one event for each change, named after the consent type, with the answer as its value. The
// two named types also update a user property, and that happens before the event goes out.
void AnalyticsStandardEvents::OnChangeConsentAgreeEvent(TivraPlatform::CONSENT type, bool isAgreed) {
    GuardRun(GuardStyle::InlinePlatform, "AnalyticsManager.OnChangeConsentAgreeEvent", [&] {
        std::string name;
        switch (type) {
            case TivraPlatform::CONSENT::TOS_Agreed:
                AnalyticsHelper::SetUserProperty("agreed_tos", TrueFalse(isAgreed));
                name = "TOS_Agreed";
                break;
            case TivraPlatform::CONSENT::Targeting_Ads_Agreed:
                AnalyticsHelper::SetUserProperty("agreed_ad_targeting", TrueFalse(isAgreed));
                name = "Targeting_Ads_Agreed";
                break;
            // Other consent types are still logged, with their number as the event's name (a type
            // of value 7 gives "7"), but they set no user property.
            default:
                name = std::to_string(static_cast<std::int32_t>(type));
                break;
        }
        AnalyticsHelper::LogEvent(name, AnalyticsHelper::DefaultMask,
                                  std::vector<AnalyticsValue>{AnalyticsValue(isAgreed)});
    });
}

void AnalyticsStandardEvents::InitUserProperty() {
    GuardRun(GuardStyle::InlinePlatform, "AnalyticsManager.InitUserProperty", [] {
        AnalyticsHelper::SetUserProperty("vid", Profile::VID());
        SetInstallVersionProperties();
        AnalyticsHelper::SetUserProperty("it", Profile::InstallTimeStr());
        SetVersionProperty();
    });
}

// Only "iv" and "v" contain a prefix, so "vid" and "it" need no refresh here.
void AnalyticsStandardEvents::OnProfileSetPrefix() {
    GuardRun(GuardStyle::InlinePlatform, "AnalyticsManager.OnProfileSetPrefix", [] {
        SetInstallVersionProperties();
        SetVersionProperty();
    });
}

// Runs to its end on the calling thread; the returned task is already complete and serves only to
// fit the initialization callback. Off Android the native part is skipped, while the log line and
// the progress report remain.
engine::Task<void> AnalyticsStandardEvents::OnCompleteInitializeEvent(
    TivraPlatform::ProgressReporter progress) {
    GuardRun(GuardStyle::InlinePlatform, "AnalyticsManager.OnCompleteInitializeEvent", [&] {
        auto stopwatch = TivraModule::Utility::Stopwatch::StartNew();
        // A failing native call is logged; the start-up step still reports and completes.
        if (TivraPlatform::ApplicationUtil::IsRuntimeAndroid())
            GuardRun(GuardStyle::InlinePlatform, "AnalyticsManager.OnCompleteInitializeEvent.init", [] {
                // Declared outside the try block so that both the normal and the failing path can
                // release it.
                engine::JavaHandle extension;
                try {
                    // The object is created before the static "init" call, so a failure to create
                    // it skips "init" and goes straight to the catch block.
                    extension = engine::JavaBridge::New(NativeExtensionClass);
                    const engine::JavaValue answer =
                        engine::JavaBridge::CallStatic(NativeExtensionClass, "init");
                    // Sent only when "init" answers false. An exception takes the other path and
                    // sends no such event.
                    if (!answer.AsBool())
                        AnalyticsHelper::LogEvent(
                            "TS_AsycTaskNotExist", AnalyticsHelper::DefaultMask,
                            std::vector<AnalyticsValue>{AnalyticsValue(""), AnalyticsValue("")});
                } catch (...) {
                    engine::JavaBridge::Release(extension);
                    // Rethrown after the release so that the inner guard sees the failure. That
                    // guard ends it there, and the outer body goes on to the log line and the
                    // progress report.
                    throw;
                }
                engine::JavaBridge::Release(extension);
            });
        TivraLogger::Log(fmt::format("AnalyticsManager.OnCompleteInitializeEvent: END {}",
                                     stopwatch.ElapsedMilliseconds()));
        // 1.0 marks this step as finished. It stands after the inner guard, so a native failure
        // does not hold the report back.
        TivraPlatform::ReportProgress(progress, 1.0f);
    });
    // Outside the guard, so the caller gets a completed task even when the guarded body failed.
    return engine::Task<void>::Completed();
}

// Replaces the whole state, start time included. The last stage name lives in Profile and is not
// touched.
void AnalyticsStandardEvents::ResetForTests() {
    Stage() = StageState{};
}

// --- items ---

bool AnalyticsHelper::LogItemUse(const std::string& item, std::int32_t count, std::int32_t total,
                                 const std::string& where, float unitPrice) {
    // Two events go out: the currency event to Firebase, then the item event under the default
    // mask. Only the second one's result is returned. A count of 3 is sent as 3.0 in the first and
    // as "3" in the second.
    return GuardRun(GuardStyle::InlinePlatform, "AnalyticsHelper.LogItemUse", false, [&] {
        LogVirtualCurrency("spend_virtual_currency", item, count);
        return LogItem("Coffero_Use", item, count, total, where, unitPrice);
    });
}

bool AnalyticsHelper::LogItemBuy(const std::string& item, std::int32_t count, std::int32_t total,
                                 const std::string& where, float unitPrice) {
    // A purchase sends the item event alone, without the currency event that use and earn send
    // first.
    return GuardRun(GuardStyle::InlinePlatform, "AnalyticsHelper.LogItemBuy", false,
                    [&] { return LogItem("Coffero_Buy", item, count, total, where, unitPrice); });
}

bool AnalyticsHelper::LogItemEarn(const std::string& item, std::int32_t count, std::int32_t total,
                                  const std::string& where, float unitPrice) {
    // Follows the same two steps as LogItemUse, and again the currency event's result is dropped.
    return GuardRun(GuardStyle::InlinePlatform, "AnalyticsHelper.LogItemEarn", false, [&] {
        LogVirtualCurrency("earn_virtual_currency", item, count);
        return LogItem("Coffero_Earn", item, count, total, where, unitPrice);
    });
}

// --- the stage funnel ---

bool AnalyticsStandardEvents::StartStage(const std::string& stage, std::int32_t level) {
    // True means that no stage was open and the start events were attempted; their own results are
    // not checked. A refused call sends no event.
    return GuardRun(GuardStyle::InlinePlatform, "AnalyticsManager.StartStageEvent", false, [&] {
        StageState& s = Stage();
        TivraLogger::Log(fmt::format("AnalyticsManager.StartStageEvent: {} T: {}", stage, EngineTime()));
        bool started = false;
        if (s.loggingStageEvent) {
            TivraLogger::LogWarning("AnalyticsManager.StartStageEvent: exception " +
                                    ("stageEvent can only one at a time! : Profile.LastStageName : " +
                                     Profile::LastStageName() + ",  stage : " + stage));
        } else {
            s.loggingStageEvent = true;
            if (InFunnel(level)) LogFunnel("enter_level", level);
            LogLevelName("level_start", stage);
            started = true;
        }
        // Also after a refusal: the newer call's level, name and time are the stored ones.
        s.lastPlayedLevel = level;
        // EndStage takes no name: it reads this one back for "level_end", as LogItem does for the
        // item events.
        Profile::SetLastStageName(stage);
        s.startTime = EngineTime();
        TivraLogger::Log(fmt::format("AnalyticsManager.StartStageEvent: stage: {} startTime: {}",
                                     Profile::LastStageName(), s.startTime));
        return started;
    });
}

bool AnalyticsStandardEvents::EndStage(bool state, std::int32_t level) {
    // True means that an open stage was closed with the level last passed to StartStage. The
    // results of the events themselves are ignored.
    return GuardRun(GuardStyle::InlinePlatform, "AnalyticsManager.EndStageEvent", false, [&] {
        StageState& s = Stage();
        const float now = EngineTime();
        TivraLogger::Log(fmt::format("AnalyticsManager.EndStageEvent: stage: {} T: {} elapsed: {}",
                                     Profile::LastStageName(), now, now - s.startTime));
        // Without an open stage nothing is sent or changed, and the result is false.
        if (!s.loggingStageEvent) {
            TivraLogger::LogWarning(
                "AnalyticsManager.EndStageEvent:: First, you should call startStageEvent");
            TivraModule::Assertion::Check(
                false, "AnalyticsManager.EndStageEvent: exception loggingStageEvent is null");
            return false;
        }
        // Cleared before the level is compared, so a mismatch closes the stage too. Were it
        // cleared only after the comparison, one wrong level would leave the stage open and the
        // next StartStage refused.
        s.loggingStageEvent = false;
        // On a mismatch neither "cleared_level" nor "level_end" is sent.
        if (level != s.lastPlayedLevel) {
            TivraLogger::LogWarning(
                fmt::format("AnalyticsManager.EndStageEvent:: level:{} Should be lastPlayedLevel:{}!!!",
                            level, s.lastPlayedLevel));
            TivraModule::Assertion::Check(
                false, "AnalyticsManager.EndStageEvent: exception lastPlayedLevel is NOT equal to level");
            return false;
        }
        // EndStage(true, 2) sends "cleared_level2" and then "level_end"; EndStage(false, 2) or
        // EndStage(true, 9) sends "level_end" alone.
        if (InFunnel(level) && state) LogFunnel("cleared_level", level);
        LogLevelName("level_end", Profile::LastStageName());
        return true;
    });
}

// --- account deletion ---

std::vector<std::string> AnalyticsHelper::SplitStrByPartLen(const std::string& str, std::int32_t partLen) {
    return GuardRun(
        GuardStyle::InlinePlatform, "AnalyticsHelper.SplitStrByPartLen", std::vector<std::string>{str}, [&] {
            // Must come before the arithmetic below: zero would divide by zero, and a negative
            // length would turn into a huge unsigned width.
            if (partLen <= 0) {
                TivraLogger::LogWarning(
                    fmt::format("AnalyticsHelper.SplitStrByPartLen partLen {} is not positive", partLen));
                return std::vector<std::string>{str};
            }
            // Pieces are counted in UTF-16 units, as the backends count characters.
            const std::u16string text = engine::ToUtf16(str);
            const std::size_t width = static_cast<std::size_t>(partLen);
            // Counts the full pieces; the loop runs once more for the rest, so there are always n
            // + 1 pieces. With width 100, 250 units give 100, 100 and 50, while 200 units give
            // 100, 100 and an empty piece. Empty text gives one empty piece.
            const std::size_t n = text.size() / width;
            std::vector<std::string> pieces;
            pieces.reserve(n + 1);
            for (std::size_t i = 0; i <= n; ++i)
                pieces.push_back(engine::ToUtf8(
                    std::u16string_view(text).substr(i * width, i < n ? width : std::u16string::npos)));
            return pieces;
        });
}

bool AnalyticsHelper::LogAccountDeleteSucceed(const std::string& loginBridgeToken) {
    return GuardRun(GuardStyle::InlinePlatform, "AnalyticsHelper.LogAccountDeleteSucceed", false, [&] {
        // The sign-in token never goes into an event: every backend of the mask would get it.
        (void)loginBridgeToken;
        // Left empty on purpose of the shared method below, which pads it, so a success event has
        // its status in "v1" and empty text in "v2" to "v4".
        std::vector<std::string> pieces;
        return LogAccountDeletionWithTokens("success", pieces);
    });
}

bool AnalyticsHelper::LogAccountDeleteFailed(const std::string& reason) {
    return GuardRun(GuardStyle::InlinePlatform, "AnalyticsHelper.LogAccountDeleteFailed", false, [&] {
        // The reason is cut into pieces because the event spreads it over three parameters.
        std::vector<std::string> pieces = SplitStrByPartLen(reason);
        return LogAccountDeletionWithTokens("fail", pieces);
    });
}

bool AnalyticsHelper::LogAccountDeletionWithTokens(const std::string& status,
                                                   std::vector<std::string>& pieces) {
    // Pads the caller's vector in place to at least three pieces, which makes the three index
    // reads below valid. Pieces after the third are not sent: of five, the last two are dropped.
    return GuardRun(GuardStyle::InlinePlatform, "AnalyticsHelper.LogAccountDeletionWithTokens", false, [&] {
        while (pieces.size() < 3) pieces.emplace_back();
        EventParameters parameters;
        parameters.Add("v1", AnalyticsValue(status));
        parameters.Add("v2", AnalyticsValue(pieces[0]));
        parameters.Add("v3", AnalyticsValue(pieces[1]));
        parameters.Add("v4", AnalyticsValue(pieces[2]));
        return LogEvent("account_deletion", ANALYTICS_TYPE::FIREBASE, parameters);
    });
}

}  // namespace Analytics
