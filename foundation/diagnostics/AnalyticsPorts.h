#pragma once
// What the loggers need of analytics: the critical-log sender that receives every
// critical line, and the crash reporter that listens to the forwarded lines. Analytics
// installs its own; until then critical lines go nowhere and nothing listens.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "foundation/diagnostics/LogLevel.h"
#include "foundation/diagnostics/LogValue.h"

namespace TivraModule {

class ICriticalLogSender {
  public:
    virtual ~ICriticalLogSender() = default;
    // The values of one critical line; returns a status code.
    virtual std::int32_t SendCriticalLog(const std::vector<LogValue>& values) = 0;
};

class CriticalLogSender {
  public:
    // Null puts the default back (drops the values, answers Success).
    static void Install(std::shared_ptr<ICriticalLogSender> sender);
    static std::int32_t SendCriticalLog(const std::vector<LogValue>& values);
};

// The crash reporter's side of the loggers' listener events.
class ICrashReporter {
  public:
    virtual ~ICrashReporter() = default;
    // Lines of Debugger.OnSendAllowedLog and TivraLogger.OnSendAllowedLog.
    virtual void OnAllowedLog(LogLevel level, const std::string& text) = 0;
    // Lines of TivraLogger.OnSendAllowedLogWithException.
    virtual void OnAllowedLogWithException(LogLevel level, const std::string& text,
                                           const std::exception& failure) = 0;
};

class CrashReporterHook {
  public:
    // Subscribes the reporter to the three listener events; a second call replaces the
    // first reporter, so it stays their only subscriber. Null just unsubscribes.
    static void InitCrashlytics(std::shared_ptr<ICrashReporter> reporter);
    static void Unsubscribe();
};

}  // namespace TivraModule
