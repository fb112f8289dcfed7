/*
 * Passes analytics events on to Firebase when their name is on a fixed list and answers Fail for
 * the others. SendLog checks the name, converts the parameters one by one and hands a
 * self-contained closure to FirebaseInitializer, which decides when it runs. User properties go
 * through the same gate without a name check. The object listens to application events from
 * construction to destruction, but only quitting leads to any work.
 */
#include "analytics/firebase/AnalyticsFirebaseSender.h"

#include "analytics/firebase/FirebaseInitializer.h"
#include "analytics/hub/AnalyticsUtils.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/events/ApplicationEventHelper.h"

namespace Analytics {

using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

const std::set<std::string>& AnalyticsFirebaseSender::RecommendedEvents() {
    // Allocated once and not freed, so the reference held by each sender stays valid even while
    // other statics are being destroyed at exit.
    static const auto* names = new std::set<std::string>{
        // action events
        "AEO_SKAN", "AEO_PTIME", "AEO_SESS", "AEO_LEVEL", "AEO_CONT", "AEO_INADS", "AEO_RVADS",
        "AEO_PURCHASE", "AEO_GETC", "AEO_USEC",
        // first-day action events
        "AEO_PTIME_CV30", "AEO_SESS_CV30", "AEO_LEVEL_CV30", "AEO_CONT_CV30", "AEO_INADS_CV30",
        "AEO_RVADS_CV30", "AEO_PURCHASE_CV30", "AEO_GETC_CV30", "AEO_USEC_CV30",
        // Firebase's recommended events
        "ad_impression", "earn_virtual_currency", "join_group", "login", "purchase", "refund", "search",
        "select_content", "share", "sign_up", "spend_virtual_currency", "tutorial_begin", "tutorial_complete",
        "level_end", "level_start", "level_up", "post_score", "unlock_achievement"};
    return *names;
}

AnalyticsFirebaseSender::AnalyticsFirebaseSender() : recommendedEvents_(RecommendedEvents()) {
    TivraPlatform::ApplicationEventHelper::AddListener(this);
}

AnalyticsFirebaseSender::~AnalyticsFirebaseSender() {
    TivraPlatform::ApplicationEventHelper::RemoveListener(this);
}

bool AnalyticsFirebaseSender::IsRecommendedEventName(const std::string& eventName) const {
    // An exact, case-sensitive match: "login" passes, "Login" does not.
    return recommendedEvents_.count(eventName) != 0;
}

FirebaseSdk::Parameter AnalyticsFirebaseSender::ConvertEntryToParameter(const std::string& key,
                                                                        const AnalyticsValue& value,
                                                                        const std::string& eventName) {
    if (const std::string* text = value.AsText()) {
        // A text of exactly 100 goes through whole, one of 101 is cut. The size is counted in
        // bytes, so a character outside ASCII takes more than one in UTF-8.
        if (text->size() > MaxTextLength) {
            // Only the start of the text is quoted, next to the event and key that identify the
            // caller.
            TivraLogger::LogWarning("String parameter values can be up to " + std::to_string(MaxTextLength) +
                                    " characters long.: (" + eventName + ", " + key + ", " +
                                    text->substr(0, 10) + ")");
            return {key, AnalyticsUtils::TruncateText(*text, static_cast<int>(MaxTextLength), "___")};
        }
        return {key, *text};
    }
    if (const double* number = value.AsDouble()) return {key, *number};
    // Whatever is neither text nor double reaches Firebase as a string.
    return {key, value.CultureText()};
}

std::vector<FirebaseSdk::Parameter> AnalyticsFirebaseSender::CreateFirebaseLogData(
    const std::string& eventName, const ParamDict& map) {
    std::vector<FirebaseSdk::Parameter> parameters;
    map.ForEach([&](const std::string& key, const AnalyticsValue& value) {
        parameters.push_back(ConvertEntryToParameter(key, value, eventName));
    });
    return parameters;
}

std::int32_t AnalyticsFirebaseSender::SendLog(const std::string& eventName,
                                              const EventParameters& eventParameters, ANALYTICS_TYPE) {
    // Tested first, so a rejected event costs neither a conversion nor a closure.
    if (!IsRecommendedEventName(eventName)) return TivraConstants::Fail;
    auto parameters = CreateFirebaseLogData(eventName, eventParameters.GetDict());
    // Needed only for the log line, but built now because eventParameters is a reference that may
    // be gone when the closure runs.
    const std::string json = eventParameters.ToJson();
    // The closure owns copies of the name and the JSON and takes over the parameters, so it does
    // not depend on this call still being active.
    FirebaseInitializer::InvokeWithInitSafety([eventName, json, parameters = std::move(parameters)] {
        TivraLogger::Log("AnalyticsFirebaseSender.SendLog::eventName: " + eventName + ", data: " + json);
        FirebaseSdk::FirebaseAnalytics::LogEvent(eventName, parameters);
    });
    // Tells the caller that the event was accepted and handed to the gate, not that Firebase has
    // received it.
    return TivraConstants::Success;
}

void AnalyticsFirebaseSender::OnSetUserProperty(const std::string& key, const std::string& value) {
    // Logged outside the gate, so the line appears at the time of the call, whereas SendLog writes
    // its line only when the closure runs.
    TivraLogger::Log("AnalyticsFirebaseSender.SetUserProperty::key: " + key + ", value: " + value);
    FirebaseInitializer::SetUserPropertyWithInitSafety(key, value);
}

std::int32_t AnalyticsFirebaseSender::OnApplicationFocus(bool) {
    return TivraConstants::Success;
}

std::int32_t AnalyticsFirebaseSender::OnApplicationPause(bool) {
    return TivraConstants::Success;
}

std::int32_t AnalyticsFirebaseSender::OnApplicationQuit() {
    FirebaseInitializer::ReleaseAtQuit();
    return TivraConstants::Success;
}

}  // namespace Analytics
