#pragma once
// The common logs' one way out: an event name and its values as texts, in order, handed to
// the analytics hub with the default mask (the senders name them v1, v2, ...).
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Analytics {

class IAnalyticsTemplate {
  public:
    virtual ~IAnalyticsTemplate() = default;
    virtual void LogEvent(const std::string& logName, const std::vector<std::string>& parameters) = 0;
};

namespace CommonLog {
// Passes the name and the values unchanged to the hub; keeps nothing.
class AnalyticsHelper final : public IAnalyticsTemplate {
  public:
    void LogEvent(const std::string& logName, const std::vector<std::string>& parameters) override;
};
}  // namespace CommonLog

// Sends nothing; keeps the last call.
class MockAnalytics final : public IAnalyticsTemplate {
  public:
    struct LastLog {
        std::string logName;
        std::vector<std::string> parameters;
    };
    std::optional<LastLog> lastLog;
    void LogEvent(const std::string& logName, const std::vector<std::string>& parameters) override {
        lastLog = LastLog{logName, parameters};
    }
};

class LogHelper {
  public:
    static void Log(const std::string& logName, const std::vector<std::string>& parameters);
    // Created on first use as the hub's template and never replaced.
    static IAnalyticsTemplate& analyticsTemplate();
};

}  // namespace Analytics
