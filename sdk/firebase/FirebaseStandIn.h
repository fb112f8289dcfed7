#pragma once
// What the Firebase stand-in shares: how an asynchronous call completes (a result, a
// failure or a cancellation, delivered on the stand-in's worker thread as the real SDK's
// continuations are), the settings that script delays, statuses and values (the packaged
// asset "FirebaseStandIn", then tests), and the recorder every call lands in.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace FirebaseSdk {

// An operation the SDK's state does not allow.
class InvalidOperationException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A task's failure, wrapping the inner one (as the SDK's tasks report theirs).
class AggregateException : public std::runtime_error {
  public:
    AggregateException(const std::string& message, std::exception_ptr inner)
        : std::runtime_error(message), inner_(std::move(inner)) {}
    const std::exception_ptr& InnerException() const { return inner_; }

  private:
    std::exception_ptr inner_;
};

template <typename T>
struct SdkTask {
    T Result{};
    std::exception_ptr Exception;
    bool IsCanceled = false;
    bool IsFaulted() const { return static_cast<bool>(Exception); }
};

template <typename T>
using Completion = std::function<void(const SdkTask<T>& task)>;

enum class DependencyStatus : std::int32_t {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdaterequired = 5,
    UnavailableUpdating = 6,
    UnavailableOther = 7
};
enum class LastFetchStatus : std::int32_t { Success = 0, Failure = 1, Pending = 2 };
enum class FetchFailureReason : std::int32_t { Invalid = 0, Throttled = 1, Error = 2 };

struct StandInSettings {
    // App: the dependency check.
    int dependencyDelayMs = 0;
    DependencyStatus dependencyStatus = DependencyStatus::Available;
    std::string dependencyFault;  // "", "invalid_operation", "other", "start" (throws at once)
    // Analytics.
    std::string instanceId = "standin-analytics-instance";
    // Messaging: the token issued after registration and by GetTokenAsync.
    int tokenDelayMs = 0;
    std::string token = "standin-push-token";
    std::string tokenFailure;  // GetTokenAsync fails with this text
    // Remote Config: the fetch's outcome and the values it brings.
    int remoteDelayMs = 0;
    std::string fetchTask = "completed";  // "completed", "faulted" or "canceled"
    LastFetchStatus lastFetchStatus = LastFetchStatus::Success;
    FetchFailureReason failureReason = FetchFailureReason::Invalid;
    std::string throttledEndTime;
    std::map<std::string, std::string> remoteValues;
};

class FirebaseStandIn {
  public:
    static constexpr const char* SettingsAssetName = "FirebaseStandIn";

    struct Call {
        std::string api;     // "App", "Analytics", "RemoteConfig", "Messaging", "Crashlytics"
        std::string method;  // the SDK call's name
        std::vector<std::string> args;
        bool operator==(const Call&) const = default;
    };

    // The settings (read from the packaged asset on first use), copied.
    static StandInSettings Settings();
    static void Configure(const std::function<void(StandInSettings&)>& change);

    static void Record(std::string api, std::string method, std::vector<std::string> args = {});
    static std::vector<Call> Calls();
    static std::vector<Call> CallsTo(const std::string& api, const std::string& method = "");

    // Runs the work on the stand-in's worker thread after the delay (real time).
    static void Post(int delayMs, std::function<void()> work);
    // Blocks until no posted work is waiting or running (up to the time); false when it ran out.
    static bool WaitForWorker(int maxMilliseconds = 5000);

    // Settings read again, recorder empty, every SDK object as new; waits for the worker first.
    static void ResetForTests();
};

}  // namespace FirebaseSdk
