#pragma once
// The analytics calls the puzzle makes, over a replaceable port. Until the analytics
// subsystem installs its hub, events go nowhere; tests install the recorder.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace Analytics {

class IAnalyticsSender;

// One positional value of an event, keeping its kind: text, integer or float.
using AnalyticsValue = std::variant<std::string, std::int64_t, float>;
// Integers in decimal, floats in the shortest form that reads back the same ("-25", "0.75").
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

    // Never throws: a failing port is logged as a warning.
    static void LogEvent(const std::string& eventName, const std::vector<std::string>& values);
    // Values of mixed kinds, in order: LogEvent("Economy", std::string("USE_UNDO"), item, 0, -25.0f).
    template <typename First, typename... Rest>
    requires(!std::is_same_v<std::decay_t<First>, std::vector<std::string>> &&
             !std::is_same_v<std::decay_t<First>,
                             std::vector<AnalyticsValue>>) static void LogEvent(const std::string& eventName,
                                                                                First&& first,
                                                                                Rest&&... rest) {
        LogEventValues(eventName,
                       {ValueOf(std::forward<First>(first)), ValueOf(std::forward<Rest>(rest))...});
    }
    static void LogEventValues(const std::string& eventName, const std::vector<AnalyticsValue>& values);
    static void StartStageEvent(const std::string& stage, std::int32_t level = NoLevel);
    static void EndStageEvent(bool state, std::int32_t starCount = -1, float narrowness = 0.0f,
                              std::int32_t level = NoLevel);

    // Logs "account_deletion" with v1 "success"; the login token it was given is kept in
    // call order (the event does not carry it).
    static void LogAccountDeleteSucceed(const std::string& token);
    static const std::vector<std::string>& AccountDeleteSucceedTokens();

    // Registers a backend sender (AnalyticsSenders keeps the list).
    static void AddSender(std::shared_ptr<IAnalyticsSender> sender);

    // Null restores the silent default.
    static void SetPort(std::shared_ptr<IAnalyticsPort> port);
    static void ResetForTests();

  private:
    template <typename V>
    static AnalyticsValue ValueOf(V&& v) {
        using D = std::decay_t<V>;
        if constexpr (std::is_floating_point_v<D>)
            return static_cast<float>(v);
        else if constexpr (std::is_integral_v<D> && !std::is_same_v<D, bool>)
            return static_cast<std::int64_t>(v);
        else
            return std::string(std::forward<V>(v));
    }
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
