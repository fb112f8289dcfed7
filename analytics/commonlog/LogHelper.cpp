/*
 * Forwards each log through one shared template object to the analytics hub.
 */
#include "analytics/commonlog/LogHelper.h"

#include "analytics/AnalyticsHelper.h"

namespace Analytics {

void CommonLog::AnalyticsHelper::LogEvent(const std::string& logName, const std::vector<std::string>& parameters) {
    // The qualifier is needed: a bare AnalyticsHelper here would name this class and call itself.
    Analytics::AnalyticsHelper::LogEvent(logName, parameters);
}

IAnalyticsTemplate& LogHelper::analyticsTemplate() {
    static CommonLog::AnalyticsHelper hub;
    return hub;
}

void LogHelper::Log(const std::string& logName, const std::vector<std::string>& parameters) {
    analyticsTemplate().LogEvent(logName, parameters);
}

}  // namespace Analytics
