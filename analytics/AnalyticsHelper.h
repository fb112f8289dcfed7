#pragma once
// The analytics calls the puzzle makes, over a replaceable port. Until the analytics
// subsystem installs its hub, events go nowhere; tests install the recorder.
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Analytics {

class IAnalyticsPort {
  public:
    virtual ~IAnalyticsPort() = default;
    virtual void LogEvent(const std::string& eventName, const std::vector<std::string>& values) = 0;
    virtual void StartStageEvent(const std::string& stage, std::int32_t level) = 0;
    virtual void EndStageEvent(bool state, std::int32_t starCount, float narrowness, std::int32_t level) = 0;
};

class AnalyticsHelper {
  public:
    static constexpr std::int32_t NoLevel = std::numeric_limits<std::int32_t>::max();

    // Never throws: a failing port is logged as a warning.
    static void LogEvent(const std::string& eventName, const std::vector<std::string>& values);
    static void StartStageEvent(const std::string& stage, std::int32_t level = NoLevel);
    static void EndStageEvent(bool state, std::int32_t starCount = -1, float narrowness = 0.0f,
                              std::int32_t level = NoLevel);

    // Null restores the silent default.
    static void SetPort(std::shared_ptr<IAnalyticsPort> port);
    static void ResetForTests() { SetPort(nullptr); }
};

// Keeps each call in order: the event name with its values, or the stage call as text.
class AnalyticsRecorder : public IAnalyticsPort {
  public:
    struct Event {
        std::string name;
        std::vector<std::string> values;
    };
    std::vector<Event> events;       // LogEvent only
    std::vector<std::string> calls;  // every call, e.g. "LogEvent(customEvent, a, b)"

    void LogEvent(const std::string& eventName, const std::vector<std::string>& values) override;
    void StartStageEvent(const std::string& stage, std::int32_t level) override;
    void EndStageEvent(bool state, std::int32_t starCount, float narrowness, std::int32_t level) override;
};

}  // namespace Analytics
