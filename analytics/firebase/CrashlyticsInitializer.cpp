/*
 * Feeds log messages and unhandled failures to Crashlytics through the Firebase gate. The start-up
 * hook runs InitCrashlytics, which installs a reporter on the loggers, adds a listener for
 * unhandled failures and tags the reports with user and install data. Afterwards log messages
 * arrive through the two OnAllowedLog methods and unhandled failures through
 * OnUnresolvedExceptionHandler, and both paths meet in ReportCrashlyticsNonFatal. The listener
 * token is static state guarded by a mutex.
 */
#include "analytics/firebase/CrashlyticsInitializer.h"

#include <mutex>
#include <optional>
#include <stdexcept>

#include "analytics/firebase/FirebaseInitializer.h"
#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/Startup.h"
#include "engine/core/TestResets.h"
#include "engine/core/UnhandledFailure.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "platform/profile/Profile.h"
#include "sdk/firebase/FirebaseCrashlytics.h"

namespace Analytics {

using TivraModule::LogLevel;
using TivraModule::TivraConstants;

namespace {

std::mutex& HookMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}
// Empty while no listener is registered. Callers hold HookMutex for as long as they use the
// returned reference.
std::optional<engine::UnhandledFailure::Token>& UnhandledToken() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Analytics::CrashlyticsInitializer", &CrashlyticsInitializer::ResetForTests);
    static auto* token = new std::optional<engine::UnhandledFailure::Token>();
    return *token;
}

// Never through the loggers: a line about the reporter must not come back to it.
template <typename F>
void Guarded(const char* what, F&& body) {
    // Covers what body throws while it runs here; a closure that the gate keeps for later runs
    // outside this try block.
    try {
        body();
    } catch (const std::exception& failure) {
        engine::Console::LogWarning(std::string("CrashlyticsInitializer.") + what + ": " + failure.what());
    } catch (...) {
        engine::Console::LogWarning(std::string("CrashlyticsInitializer.") + what + ": unknown failure");
    }
}

void LogLine(const std::string& text) {
    // The text is captured by value because the closure may run after the caller's string is gone.
    FirebaseInitializer::InvokeWithInitSafety([text] { FirebaseSdk::Crashlytics::Log(text); });
}

}  // namespace

void CrashlyticsInitializer::RegisterStartupHooks() {
    engine::Startup::Register(engine::LoadPhase::BeforeSceneLoad, "CrashlyticsInitializer.InitCrashlytics",
                              [] { InitCrashlytics(); });
}

std::int32_t CrashlyticsInitializer::InitCrashlytics() {
    if (engine::Application::isEditor()) return TivraConstants::Fail;
    // Changed only by the last statement of the body, so an exception at any step leaves Fail,
    // even though hooks set before it remain in place.
    std::int32_t result = TivraConstants::Fail;
    Guarded("InitCrashlytics", [&] {
        TivraModule::CrashReporterHook::InitCrashlytics(std::make_shared<CrashlyticsInitializer>());
        {
            // The lock covers just the token swap; its block closes before the gate is called, so
            // no Firebase work runs under it.
            std::lock_guard lock(HookMutex());
            // A repeated call replaces the earlier listener, which would otherwise report each
            // failure a second time.
            if (UnhandledToken()) engine::UnhandledFailure::RemoveListener(*UnhandledToken());
            UnhandledToken() =
                engine::UnhandledFailure::AddListener(&CrashlyticsInitializer::OnUnresolvedExceptionHandler);
        }
        // The profile values are read when the closure runs, not when it is handed over.
        FirebaseInitializer::InvokeWithInitSafety([] {
            using TivraPlatform::Profile;
            FirebaseSdk::Crashlytics::SetUserId(Profile::VID());
            FirebaseSdk::Crashlytics::SetCustomKey("it", Profile::InstallTimeStr());
            FirebaseSdk::Crashlytics::SetCustomKey("iv",
                                                   Profile::InstallVersion() + Profile::InstallPrefix());
        });
        // Means that the hooks are set and the tagging was handed to the gate, whether or not
        // Firebase is ready yet.
        result = TivraConstants::Success;
    });
    return result;
}

void CrashlyticsInitializer::ReportCrashlyticsNonFatal(const std::exception_ptr& failure) {
    Guarded("ReportCrashlyticsNonFatal", [&] {
        // The captured exception_ptr shares ownership of the exception object and keeps it alive
        // until the closure has run.
        FirebaseInitializer::InvokeWithInitSafety(
            [failure] { FirebaseSdk::Crashlytics::LogException(failure); });
    });
}

void CrashlyticsInitializer::OnUnresolvedExceptionHandler(const std::exception_ptr& failure) {
    // A null pointer holds no exception that could be reported, so only a console line remains of
    // it.
    if (!failure) {
        engine::Console::Log(
            "CrashlyticsInitializer.OnUnresolvedExceptionHandler:: Failed to resolve exception");
        return;
    }
    ReportCrashlyticsNonFatal(failure);
}

void CrashlyticsInitializer::OnAllowedLog(LogLevel level, const std::string& text) {
    Guarded("OnSendAllowedLog", [&] {
        // Levels without a branch here are dropped.
        if (level == LogLevel::Warning) {
            LogLine(text);
        } else if (level == LogLevel::Error || level == LogLevel::Assert) {
            // The line comes before the report, because Crashlytics attaches the log lines written
            // so far to a report.
            LogLine(text);
            // LogException is given an exception, so the plain text is wrapped in one whose what()
            // returns it.
            ReportCrashlyticsNonFatal(std::make_exception_ptr(std::runtime_error(text)));
        }
    });
}

void CrashlyticsInitializer::OnAllowedLogWithException(LogLevel level, const std::string& text,
                                                       const std::exception& failure) {
    Guarded("OnSendAllowedLogWithException", [&] {
        if (level == LogLevel::Warning) {
            LogLine(text);
        } else if (level == LogLevel::Error || level == LogLevel::Assert) {
            // The line carries the logged text and the report carries the failure's own message,
            // so neither is lost when they differ.
            LogLine(text);
            // The listener gets the failure by reference: its message travels on.
            ReportCrashlyticsNonFatal(std::make_exception_ptr(std::runtime_error(failure.what())));
        }
    });
}

void CrashlyticsInitializer::ResetForTests() {
    TivraModule::CrashReporterHook::Unsubscribe();
    std::lock_guard lock(HookMutex());
    if (UnhandledToken()) engine::UnhandledFailure::RemoveListener(*UnhandledToken());
    // Emptied so that the next InitCrashlytics does not try to remove a listener that is already
    // gone.
    UnhandledToken().reset();
}

}  // namespace Analytics
