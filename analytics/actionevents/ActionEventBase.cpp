/*
 * Keeps an event's progress in the preferences and decides when that progress is worth an
 * analytics event. SetValue accepts only a higher value, stores it through WriteValue and then
 * calls CheckAndSend, which reads it back from the store. Without postfixes the event goes out
 * under its plain key; with them, one of three modes picks steps from the allowed list and
 * SendWithAllowedPostfix sends each under its own name. The saved sent index tells two of those
 * modes where to go on.
 */
#include "analytics/actionevents/ActionEventBase.h"

#include <fmt/format.h>

#include <algorithm>

#include "analytics/AnalyticsHelper.h"
#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/profile/Profile.h"

namespace Analytics {

using engine::PlayerPrefs;
using TivraModule::DateTime;
using TivraModule::GuardRun;
using TivraModule::GuardStyle;
using TivraModule::TimeSpan;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

namespace {
constexpr const char* kValueSuffix = "_Value";
constexpr const char* kSentIndexSuffix = "_SentIndex";
constexpr const char* kSendValueSuffix = "_SendValue";
}  // namespace

std::int32_t LogActionEvent(const std::string& eventName, std::int32_t analyticsType, std::int32_t value) {
    // The bool from the helper becomes the module's Success or Fail code.
    const bool sent = AnalyticsHelper::LogEvent(eventName, static_cast<ANALYTICS_TYPE>(analyticsType),
                                                std::vector<AnalyticsValue>{AnalyticsValue(value)});
    return sent ? TivraConstants::Success : TivraConstants::Fail;
}

std::int32_t ActionEventBase::FirstPostfixValue() const {
    const std::vector<std::int32_t>& postfixes = AllowedPostfixes();
    return postfixes.empty() ? 0 : postfixes.front();
}

std::int32_t ActionEventBase::Value() const {
    return PlayerPrefs::GetInt(PrefsKey(kValueSuffix), 0);
}

void ActionEventBase::WriteValue(std::int32_t value) {
    PlayerPrefs::SetInt(PrefsKey(kValueSuffix), value);
    PlayerPrefs::Save();
    // This send is separate from the one in CheckAndSend: it carries the new value itself, where
    // CheckAndSend logs a plain 1, and it is not held back by IsSendable.
    const std::string key = Key();
    if (!OnChangeValue.Empty()) OnChangeValue.Raise(key, value);
    if (UseSendWithOnChangeValue()) {
        LogActionEvent(key, AnalyticsTypeWithOnChange(), value);
        TivraLogger::Log(fmt::format("OnChange SendEvent : {}, value: {}", key, value));
    }
}

std::int32_t ActionEventBase::SentIndex() const {
    // The default of -1 means nothing was sent yet, so the next step is index 0.
    return PlayerPrefs::GetInt(PrefsKey(kSentIndexSuffix), -1);
}

void ActionEventBase::SetSentIndex(std::int32_t index) {
    PlayerPrefs::SetInt(PrefsKey(kSentIndexSuffix), index);
    PlayerPrefs::Save();
}

std::int32_t ActionEventBase::SendValue() const {
    return PlayerPrefs::GetInt(PrefsKey(kSendValueSuffix), 0);
}

void ActionEventBase::SetSendValue(std::int32_t value) {
    PlayerPrefs::SetInt(PrefsKey(kSendValueSuffix), value);
    PlayerPrefs::Save();
}

std::int32_t ActionEventBase::Start() {
    return TivraConstants::Success;
}

std::int32_t ActionEventBase::Reset() {
    return GuardRun(GuardStyle::InlinePlatform, "ActionEventBase.Reset", TivraConstants::Fail, [&] {
        // Only the value returns to 0. The sent index stays, so in the interpolating and fitting
        // modes steps already sent are not sent again as the value climbs anew.
        PlayerPrefs::SetInt(PrefsKey(kValueSuffix), 0);
        OnResetValue.Raise(Key(), 0);
        return TivraConstants::Success;
    });
}

std::int32_t ActionEventBase::SetValue(std::int32_t value) {
    return GuardRun(GuardStyle::InlinePlatform, "ActionEventBase.SetValue", TivraConstants::Fail, [&] {
        // Progress only rises: with 5 stored, 5 fails and 6 is taken. An unset value reads as 0,
        // so 0 and negative values fail from the start.
        if (Value() >= value) return TivraConstants::Fail;
        WriteValue(value);
        CheckAndSend();
        // Success means the value was stored; the result of CheckAndSend is not passed on.
        return TivraConstants::Success;
    });
}

bool ActionEventBase::IsSendable() const {
    if (IsTimeout()) return false;
    // An INST event without postfix stops once its value passes 1: reaching 1 sends it, reaching 2
    // does not.
    return !(Type() == ActionEventType::INST && !UsePostfix() && Value() > 1);
}

std::int32_t ActionEventBase::CheckAndSend() {
    return GuardRun(GuardStyle::InlinePlatform, "ActionEventBase.CheckAndSend", TivraConstants::Fail, [&] {
        if (!IsSendable()) return TivraConstants::Fail;
        const std::string key = Key();
        if (!UsePostfix()) {
            LogActionEvent(key, AnalyticsType(), 1);
            TivraLogger::Log("not use postfix and Send :: " + key);
            OnSendEvent.Raise(key, Value());
            return TivraConstants::Success;
        }
        const std::vector<std::int32_t> postfixes = AllowedPostfixes();
        // Signed, because the downward loop below ends at -1 when it starts from index 0 as its
        // lower bound.
        const std::int64_t count = static_cast<std::int64_t>(postfixes.size());
        const std::int32_t value = Value();
        // A saved index outside the list (an older list, a damaged store) counts from its edge.
        const std::int64_t first = std::clamp<std::int64_t>(std::int64_t{SentIndex()} + 1, 0, count);
        // Sends every step reached since the last one. With steps 1, 5, 10, 20, sent index 0 and
        // value 12, it sends 5 and 10 and stops at 20. The early stop relies on an ascending list.
        if (UseInterpolation()) {
            for (std::int64_t i = first; i < count; ++i) {
                if (postfixes[static_cast<std::size_t>(i)] > value) break;
                SendWithAllowedPostfix(static_cast<std::size_t>(i));
            }
        } else if (UseFitToAllowedPostfix()) {
            // Sends only the highest step reached. In the same case that is 10; the saved index
            // becomes 2, so 5 is passed over for good.
            for (std::int64_t i = count - 1; i >= first; --i) {
                if (postfixes[static_cast<std::size_t>(i)] <= value) {
                    SendWithAllowedPostfix(static_cast<std::size_t>(i));
                    break;
                }
            }
        } else {
            // Sends only on an exact match: 10 goes out, 12 does not. The saved index plays no
            // part, so a step can be sent again.
            auto found = std::find(postfixes.begin(), postfixes.end(), value);
            if (found != postfixes.end())
                SendWithAllowedPostfix(static_cast<std::size_t>(found - postfixes.begin()));
        }
        return TivraConstants::Success;
    });
}

std::string ActionEventBase::CurrentEventName() const {
    if (!UsePostfix()) return Key();
    return fmt::format("{}_{}", Key(), SendValue());
}

std::int32_t ActionEventBase::SendWithAllowedPostfix(std::size_t index) {
    const std::vector<std::int32_t>& postfixes = AllowedPostfixes();
    if (index >= postfixes.size()) return TivraConstants::Fail;
    // Must come before CurrentEventName, which builds the name from the stored send value: step 10
    // gives the key followed by "_10".
    SetSendValue(postfixes[index]);
    SetSentIndex(static_cast<std::int32_t>(index));
    const std::string name = CurrentEventName();
    LogActionEvent(name, AnalyticsType(), 1);
    TivraLogger::Log("SendWithAllowedPostfix :: " + name);
    OnSendEvent.Raise(Key(), Value());
    return TivraConstants::Success;
}

bool ActionEventBase::IsTimeout() const {
    switch (Type()) {
        case ActionEventType::DAILY:
        case ActionEventType::LT:
            return false;
        case ActionEventType::D7:
            // D7 and D10 count from the install date, the default case from the exact install
            // time. Reaching the limit exactly already counts as timed out.
            return SinceInstallDate() >= timeLimitForD7;
        case ActionEventType::D10:
            return SinceInstallDate() >= timeLimitForD10;
        case ActionEventType::INST:
        default:
            return SinceInstallTime() >= TimeLimit();
    }
}

TimeSpan ActionEventBase::SinceInstallTime() const {
    return DateTime::Now() - TivraPlatform::Profile::InstallTime();
}

TimeSpan ActionEventBase::SinceInstallDate() const {
    // Counting from the start of the install day gives a longer span than SinceInstallTime: for an
    // install at 18:00, 06:00 the next morning is 30 hours here and 12 there.
    return DateTime::Now() - TivraPlatform::Profile::InstallTime().Date();
}

}  // namespace Analytics
