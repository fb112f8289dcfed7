#pragma once
// The analytics hub: the one entry through which the game reports events, user properties
// and revenue requests. It applies the consent gate and the quit-time backup, reduces names
// and keys to letters, digits and "_", gives each sender whose flag is in the event's mask a
// copy with the positional values named, and sends at once on the main thread or keeps the
// event until the application next resumes. Nothing here throws.
//
// A port installed for tests (SetPort, e.g. the recorder) takes the calls the game makes in
// place of the hub, so modules' tests see them without senders.
#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "analytics/AnalyticsSenders.h"
#include "analytics/hub/AnalyticsValue.h"
#include "analytics/hub/EventParameters.h"
#include "foundation/diagnostics/AtomicEvent.h"

namespace Analytics {

struct AdEventSchema;

// The invariant text of a value ("-25", "0.75", "True").
std::string ToText(const AnalyticsValue& value);

class IAnalyticsPort {
  public:
    virtual ~IAnalyticsPort() = default;
    virtual void LogEvent(const std::string& eventName, const std::vector<std::string>& values) = 0;
    // Ports that know only texts get the values written as text.
    virtual void LogTypedEvent(const std::string& eventName, const std::vector<AnalyticsValue>& values);
    virtual void StartStageEvent(const std::string& stage, std::int32_t level) = 0;
    virtual void EndStageEvent(bool state, std::int32_t starCount, float narrowness, std::int32_t level) = 0;
};

class AnalyticsHelper {
  public:
    static constexpr std::int32_t NoLevel = std::numeric_limits<std::int32_t>::max();
    static constexpr ANALYTICS_TYPE DefaultMask = ANALYTICS_TYPE::STRELL | ANALYTICS_TYPE::FIREBASE;

    // Start-up, before the first scene: follows the application's pause, resume and quit, and
    // binds the event backup to the quit request.
    static void BindEvents();

    // --- events (any thread); false when the event was dropped ---
    static bool LogEvent(const std::string& eventName, ANALYTICS_TYPE mask,
                         const EventParameters* eventParameters);
    static bool LogEvent(const std::string& eventName, ANALYTICS_TYPE mask,
                         EventParameters& eventParameters) {
        return LogEvent(eventName, mask, &eventParameters);
    }
    static bool LogEvent(const std::string& eventName, ANALYTICS_TYPE mask,
                         std::vector<AnalyticsValue> values);
    static bool LogEvent(const std::string& eventName, ANALYTICS_TYPE mask,
                         const std::vector<std::string>& values);
    static bool LogEvent(const std::string& eventName, ANALYTICS_TYPE mask, const StringDict& values);
    // Positional values with the default mask.
    static bool LogEvent(const std::string& eventName, const std::vector<std::string>& values);
    // Values of mixed kinds, in order: LogEvent("Economy", std::string("USE_UNDO"), item, 0, -25.0f).
    template <typename First, typename... Rest>
    requires(!std::is_same_v<std::decay_t<First>, std::vector<std::string>> &&
             !std::is_same_v<std::decay_t<First>, std::vector<AnalyticsValue>> &&
             !std::is_same_v<std::decay_t<First>, ANALYTICS_TYPE> &&
             std::is_constructible_v<AnalyticsValue, First> &&
             (std::is_constructible_v<AnalyticsValue, Rest> &&
              ...)) static bool LogEvent(const std::string& eventName, First&& first, Rest&&... rest) {
        return LogEventValues(eventName, {AnalyticsValue(std::forward<First>(first)),
                                          AnalyticsValue(std::forward<Rest>(rest))...});
    }
    static bool LogEventValues(const std::string& eventName, const std::vector<AnalyticsValue>& values);

    // --- the hub's standard events (main thread) ---
    // Firebase's "spend_virtual_currency" / "earn_virtual_currency" first (use and earn), then
    // "Coffero_Use", "Coffero_Buy" or "Coffero_Earn" with the item, count, total, last stage
    // name, where and unit price; the main event's result.
    static bool LogItemUse(const std::string& item, std::int32_t count, std::int32_t total,
                           const std::string& where, float unitPrice);
    static bool LogItemBuy(const std::string& item, std::int32_t count, std::int32_t total,
                           const std::string& where, float unitPrice);
    static bool LogItemEarn(const std::string& item, std::int32_t count, std::int32_t total,
                            const std::string& where, float unitPrice);
    // The stage funnel, one stage open at a time: false for a second start (which still takes
    // over the stored level and name), an end without a start or an end of another level.
    static bool StartStageEvent(const std::string& stage, std::int32_t level = NoLevel);
    static bool EndStageEvent(bool state, std::int32_t starCount = -1, float narrowness = 0.0f,
                              std::int32_t level = NoLevel);

    // "account_deletion" to Firebase with v1 "success" and empty v2 to v4: the sign-in token
    // is never put into an event.
    static bool LogAccountDeleteSucceed(const std::string& loginBridgeToken);
    // v1 "fail" and the reason in 64-character pieces (the first 192 characters).
    static bool LogAccountDeleteFailed(const std::string& reason);
    // Pads the pieces to three in place; v2 to v4 are the first three.
    static bool LogAccountDeletionWithTokens(const std::string& status, std::vector<std::string>& pieces);
    // length / partLen pieces of partLen characters, then the rest (empty when it divides).
    static std::vector<std::string> SplitStrByPartLen(const std::string& str, std::int32_t partLen = 64);

    // --- senders (main thread, start-up) ---
    // False for null or when a sender of the same flag is registered already.
    static bool AddSender(std::shared_ptr<IAnalyticsSender> sender);
    // Removes the registered sender of the same flag; false when none.
    static bool RemoveSender(const IAnalyticsSender* sender);
    static std::int32_t SenderCount();
    // Passed unchecked to every sender with a send queue; Success.
    static std::int32_t SetLogInterval(std::int32_t milliseconds);
    static std::int32_t SetLogCountAtOnce(std::int32_t count);

    // --- user properties (main thread) ---
    // The value stored under exactly that key, or nothing.
    static std::optional<std::string> GetUserProperty(const std::string& key);
    // Stores the value under the reduced key whatever the consent; tells the senders that
    // listen only with consent (else Fail).
    static std::int32_t SetUserProperty(const std::string& key, const std::string& value);

    // --- revenue requests: no consent gate, no reduction, no queue; the caller's thread ---
    static std::int32_t SendAdEventRequest(const AdEventSchema& adEventSchema);
    static std::int32_t SendAdEventRequest(const EventParameters* adEventParam);
    // A JSON object with the members of a purchase ("product", "receipt").
    static std::int32_t SendPurchaseEventRequest(const nlohmann::ordered_json& purchaseDict);
    static std::int32_t SendPurchaseEventRequest(const EventParameters* purchaseEventParam);

    // --- application events, as the application-event registry delivers them ---
    static void OnApplicationPause(bool pause);
    static void OnApplicationQuit();
    // The session end: on a pause, or at a quit without a pause before.
    static std::int32_t OnEndSession();
    // Raised by OnEndSession after the session event.
    static TivraModule::AtomicEvent<>& OnSessionEnded();
    // Sends the events raised off the main thread, oldest first (on resume).
    static void RestoreSavedAnalyticsInfos();
    // Events raised off the main thread still waiting.
    static std::size_t WaitingEventCount();

    // Null restores the hub.
    static void SetPort(std::shared_ptr<IAnalyticsPort> port);
    // Back to the state at start: no port, no senders, no waiting events, no properties.
    static void ResetForTests();
};

// Keeps each call in order: the event name with its values, or the stage call as text.
class AnalyticsRecorder : public IAnalyticsPort {
  public:
    struct Event {
        std::string name;
        std::vector<std::string> values;
    };
    struct TypedEvent {
        std::string name;
        std::vector<AnalyticsValue> values;
    };
    std::vector<Event> events;            // LogEvent of either form, values as text
    std::vector<TypedEvent> typedEvents;  // LogEvent with kept kinds only
    std::vector<std::string> calls;       // every call, e.g. "LogEvent(customEvent, a, b)"

    void LogEvent(const std::string& eventName, const std::vector<std::string>& values) override;
    void LogTypedEvent(const std::string& eventName, const std::vector<AnalyticsValue>& values) override;
    void StartStageEvent(const std::string& stage, std::int32_t level) override;
    void EndStageEvent(bool state, std::int32_t starCount, float narrowness, std::int32_t level) override;
};

}  // namespace Analytics
