/*
 * Simulates the start-up dependency check and owns the single default app object. The check takes
 * a copy of the settings and reports a status or an exception through a task posted to the worker.
 * The app object is made on first request, and one mutex guards its creation, disposal and reset.
 * Disposing or resetting destroys it, so pointers handed out earlier must not be used afterwards.
 */
#include "sdk/firebase/FirebaseApp.h"

#include <memory>

#include "engine/core/TestResets.h"
#include "sdk/firebase/FirebaseStandInReset.h"

namespace FirebaseSdk {

namespace {
std::mutex& AppMutex() {
    static auto* mutex = new std::mutex();
    return *mutex;
}
std::unique_ptr<FirebaseApp>& App() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("FirebaseSdk::FirebaseStandIn", &FirebaseStandIn::ResetForTests);
    static auto* app = new std::unique_ptr<FirebaseApp>();
    return *app;
}
}  // namespace

void FirebaseApp::CheckAndFixDependenciesAsync(Completion<DependencyStatus> completion) {
    const StandInSettings settings = FirebaseStandIn::Settings();
    FirebaseStandIn::Record("App", "CheckAndFixDependenciesAsync");
    // The call is already recorded at this point. The completion is not called, as the failure
    // goes straight to the caller.
    if (settings.dependencyFault == "start") throw std::runtime_error("the dependency check could not start");
    FirebaseStandIn::Post(settings.dependencyDelayMs, [settings, completion = std::move(completion)] {
        SdkTask<DependencyStatus> task;
        if (settings.dependencyFault == "invalid_operation") {
            // The outer message is the same for both faults, so a completion has to look at the
            // inner exception to tell them apart.
            task.Exception = std::make_exception_ptr(AggregateException(
                "One or more errors occurred.",
                std::make_exception_ptr(InvalidOperationException("the dependencies cannot be fixed now"))));
        } else if (settings.dependencyFault == "other") {
            task.Exception = std::make_exception_ptr(
                AggregateException("One or more errors occurred.",
                                   std::make_exception_ptr(std::runtime_error("dependency check failed"))));
        } else {
            task.Result = settings.dependencyStatus;
        }
        if (completion) completion(task);
    });
}

FirebaseApp* FirebaseApp::DefaultInstance() {
    std::lock_guard lock(AppMutex());
    if (!App()) {
        App() = std::make_unique<FirebaseApp>();
        // Recorded only when an object is made, so repeated calls add one entry until the next
        // disposal.
        FirebaseStandIn::Record("App", "DefaultInstance");
    }
    return App().get();
}

void FirebaseApp::DisposeDefaultInstance() {
    std::lock_guard lock(AppMutex());
    if (App()) FirebaseStandIn::Record("App", "Dispose");
    App().reset();
}

bool FirebaseApp::HasDefaultInstance() {
    std::lock_guard lock(AppMutex());
    return static_cast<bool>(App());
}

namespace detail {
void ResetSdkObjectsApp() {
    std::lock_guard lock(AppMutex());
    App().reset();
}
}  // namespace detail

}  // namespace FirebaseSdk
