#pragma once
// Connects both loggers and the engine's report of unhandled failures to Crashlytics through
// the Firebase ready gate: warnings become log lines, errors and assertions log lines and then
// non-fatal reports, unhandled failures (every failure object, derived kinds included)
// non-fatal reports; the vendor id and the install keys tag them. Its own failures go to the
// engine console at warning level, never through the loggers, so it cannot feed itself.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "foundation/diagnostics/AnalyticsPorts.h"

namespace Analytics {

class CrashlyticsInitializer final : public TivraModule::ICrashReporter {
  public:
    // Before the first scene.
    static void RegisterStartupHooks();
    // Fail (nothing registered) inside the editor.
    static std::int32_t InitCrashlytics();
    static void ReportCrashlyticsNonFatal(const std::exception_ptr& failure);
    static void OnUnresolvedExceptionHandler(const std::exception_ptr& failure);

    void OnAllowedLog(TivraModule::LogLevel level, const std::string& text) override;
    void OnAllowedLogWithException(TivraModule::LogLevel level, const std::string& text,
                                   const std::exception& failure) override;

    // Unhooks the loggers and the unhandled-failure listener (tests).
    static void ResetForTests();
};

}  // namespace Analytics
