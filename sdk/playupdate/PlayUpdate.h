#pragma once
// Stand-in for Google Play's in-app update library as the game calls it: a client that asks
// for the update information and starts an update flow, each an asynchronous operation that
// completes after a set delay. This desktop has no Play store: by default the request ends
// with an error, as on a device without Play. Delays and outcomes come from the packaged
// "playupdate.settings" asset and from tests; every request and flow is recorded.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/AsyncOperation.h"

namespace PlayUpdate {

enum class AppUpdateErrorCode : std::int32_t {
    NoError = 0,
    ErrorUnknown = 1,
    ErrorApiNotAvailable = 2,
    ErrorInvalidRequest = 3,
    ErrorUpdateUnavailable = 4,
    ErrorUpdateNotAllowed = 5,
    ErrorPlayStoreNotFound = 6,
    ErrorInternalError = 7,
};
const char* ErrorCodeName(AppUpdateErrorCode code);
// The code of a name; none for an unknown one.
std::optional<AppUpdateErrorCode> ErrorCodeFromName(const std::string& name);

enum class AppUpdateType : std::int32_t { Flexible = 0, Immediate = 1 };

struct AppUpdateOptions {
    AppUpdateType Type = AppUpdateType::Flexible;
    bool AllowAssetPackDeletion = false;

    static AppUpdateOptions ImmediateAppUpdateOptions(bool allowAssetPackDeletion = false);
    static AppUpdateOptions FlexibleAppUpdateOptions(bool allowAssetPackDeletion = false);
};

struct AppUpdateInfo {
    std::int32_t AvailableVersionCode = 0;
    bool UpdateAvailable = false;
    std::string ToString() const;
};

// Done once its delay has passed (checked on the frame loop); then successful with a
// result, or failed with an error code.
template <typename T>
class PlayAsyncOperation final : public engine::AsyncOperation {
  public:
    bool IsSuccessful() const { return isDone() && error_ == AppUpdateErrorCode::NoError; }
    AppUpdateErrorCode Error() const { return error_; }
    const T& GetResult() const { return result_; }

    void Finish(AppUpdateErrorCode error, T result) {
        error_ = error;
        result_ = std::move(result);
        Complete();
    }

  private:
    AppUpdateErrorCode error_ = AppUpdateErrorCode::NoError;
    T result_{};
};

struct FlowOutcome {};  // a flow's end carries nothing the game reads

// What the stand-in answers. Defaults: no Play store here.
struct PlayUpdateSettings {
    double infoDelaySeconds = 0.1;
    AppUpdateErrorCode infoError = AppUpdateErrorCode::ErrorPlayStoreNotFound;
    std::int32_t availableVersionCode = 0;
    double flowSeconds = 0.5;
    bool flowNeverEnds = false;
    // An information request that never ends (tests of cancellation and time-outs).
    bool infoNeverEnds = false;
};

class AppUpdateManager {
  public:
    AppUpdateManager();
    std::shared_ptr<PlayAsyncOperation<AppUpdateInfo>> GetAppUpdateInfo();
    // Fails with ErrorInvalidRequest for information that did not come from a successful request.
    std::shared_ptr<PlayAsyncOperation<FlowOutcome>> StartUpdate(const AppUpdateInfo& info,
                                                                 const AppUpdateOptions& options);

    // The settings in force: the asset's, read on first use, unless tests set their own.
    static PlayUpdateSettings Settings();
    static void SetSettingsForTests(std::optional<PlayUpdateSettings> settings);
    static std::int32_t ClientsCreated();
    static std::int32_t InfoRequests();
    static const std::vector<AppUpdateOptions>& StartedFlows();
    static void ResetForTests();
};

}  // namespace PlayUpdate
