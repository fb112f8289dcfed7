/*
 * Simulates in-app update requests with timed answers taken from settings instead of a real store.
 * GetAppUpdateInfo and StartUpdate each take a copy of the settings, create an operation and hand
 * it to a detached task that finishes it after a delay. The caller normally gets the operation
 * back unfinished and watches it for the result. Counters, started flows and settings sit in one
 * static state shared by all managers, which tests can read and reset.
 */
#include "sdk/playupdate/PlayUpdate.h"

#include <fmt/format.h>

#include <exception>
#include <nlohmann/json.hpp>
#include <utility>

#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/Task.h"

namespace PlayUpdate {
namespace {

constexpr const char* kSettingsAsset = "playupdate.settings";

// The override in forTests is kept apart from the asset's settings in loaded, so clearing it
// brings the asset's values back without another read.
struct State {
    std::optional<PlayUpdateSettings> loaded;
    std::optional<PlayUpdateSettings> forTests;
    std::int32_t clients = 0;
    std::int32_t infoRequests = 0;
    std::vector<AppUpdateOptions> flows;
};

// The first call also registers the reset, exactly once, so a run that never touches this state
// registers nothing.
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("PlayUpdate::AppUpdateManager", &AppUpdateManager::ResetForTests);
    static State state;
    return state;
}

struct Named {
    AppUpdateErrorCode code;
    const char* name;
};
// Both lookups search this table. A code without a row is printed as ErrorUnknown, and its name is
// rejected when it appears in the settings asset.
constexpr Named kNames[] = {
    {AppUpdateErrorCode::NoError, "NoError"},
    {AppUpdateErrorCode::ErrorUnknown, "ErrorUnknown"},
    {AppUpdateErrorCode::ErrorApiNotAvailable, "ErrorApiNotAvailable"},
    {AppUpdateErrorCode::ErrorInvalidRequest, "ErrorInvalidRequest"},
    {AppUpdateErrorCode::ErrorUpdateUnavailable, "ErrorUpdateUnavailable"},
    {AppUpdateErrorCode::ErrorUpdateNotAllowed, "ErrorUpdateNotAllowed"},
    {AppUpdateErrorCode::ErrorPlayStoreNotFound, "ErrorPlayStoreNotFound"},
    {AppUpdateErrorCode::ErrorInternalError, "ErrorInternalError"},
};

// The asset's members over the defaults; a damaged asset keeps the defaults, with a line.
PlayUpdateSettings ReadSettings() {
    PlayUpdateSettings settings;
    std::shared_ptr<engine::TextAsset> asset = engine::Resources::Load<engine::TextAsset>(kSettingsAsset);
    if (asset == nullptr) return settings;
    try {
        nlohmann::json json = nlohmann::json::parse(asset->text());
        if (!json.is_object()) throw std::runtime_error("not a JSON object");
        settings.infoDelaySeconds = json.value("infoDelaySeconds", settings.infoDelaySeconds);
        if (json.contains("infoError")) {
            auto code = ErrorCodeFromName(json["infoError"].get<std::string>());
            if (!code) throw std::runtime_error("unknown infoError " + json["infoError"].get<std::string>());
            settings.infoError = *code;
        }
        settings.availableVersionCode = json.value("availableVersionCode", settings.availableVersionCode);
        settings.flowSeconds = json.value("flowSeconds", settings.flowSeconds);
    } catch (const std::exception& failure) {
        engine::Console::LogDataFailure(
            fmt::format("{}: {}; the defaults stay", kSettingsAsset, failure.what()));
        // Returns a fresh object because settings may be half filled by now. With infoDelaySeconds
        // 5 followed by an unknown infoError, the 5 is dropped too.
        return PlayUpdateSettings{};
    }
    return settings;
}

// The operation is held by value, so the coroutine keeps it alive through the wait even if the
// caller has let go of it.
template <typename T>
engine::Task<void> FinishLater(std::shared_ptr<PlayAsyncOperation<T>> operation, double seconds,
                               AppUpdateErrorCode error, T result) {
    co_await engine::DelayUnscaled(seconds);
    operation->Finish(error, std::move(result));
}

}  // namespace

const char* ErrorCodeName(AppUpdateErrorCode code) {
    for (const Named& named : kNames)
        if (named.code == code) return named.name;
    return "ErrorUnknown";
}

std::optional<AppUpdateErrorCode> ErrorCodeFromName(const std::string& name) {
    for (const Named& named : kNames)
        if (name == named.name) return named.code;
    return std::nullopt;
}

AppUpdateOptions AppUpdateOptions::ImmediateAppUpdateOptions(bool allowAssetPackDeletion) {
    return {AppUpdateType::Immediate, allowAssetPackDeletion};
}

AppUpdateOptions AppUpdateOptions::FlexibleAppUpdateOptions(bool allowAssetPackDeletion) {
    return {AppUpdateType::Flexible, allowAssetPackDeletion};
}

std::string AppUpdateInfo::ToString() const {
    return fmt::format("AppUpdateInfo(availableVersionCode: {}, updateAvailable: {})", AvailableVersionCode,
                       UpdateAvailable ? "true" : "false");
}

AppUpdateManager::AppUpdateManager() {
    ++S().clients;
}

std::shared_ptr<PlayAsyncOperation<AppUpdateInfo>> AppUpdateManager::GetAppUpdateInfo() {
    ++S().infoRequests;
    PlayUpdateSettings settings = Settings();
    auto operation = std::make_shared<PlayAsyncOperation<AppUpdateInfo>>();
    // The operation is returned with no task behind it, so it stays unfinished for as long as the
    // caller waits.
    if (settings.infoNeverEnds) return operation;
    AppUpdateInfo info;
    // With NoError and a version code of 42 the info reports 42 and an available update; with
    // another code it keeps its default values and only the error tells the caller what happened.
    if (settings.infoError == AppUpdateErrorCode::NoError) {
        info.AvailableVersionCode = settings.availableVersionCode;
        info.UpdateAvailable = true;
    }
    engine::Forget(FinishLater(operation, settings.infoDelaySeconds, settings.infoError, info));
    return operation;
}

std::shared_ptr<PlayAsyncOperation<FlowOutcome>> AppUpdateManager::StartUpdate(
    const AppUpdateInfo& info, const AppUpdateOptions& options) {
    PlayUpdateSettings settings = Settings();
    auto operation = std::make_shared<PlayAsyncOperation<FlowOutcome>>();
    // This refusal finishes the operation before the caller receives it, so callers must also
    // handle one that is already done. It isn't recorded as a started flow.
    if (!info.UpdateAvailable) {
        operation->Finish(AppUpdateErrorCode::ErrorInvalidRequest, FlowOutcome{});
        return operation;
    }
    S().flows.push_back(options);
    if (settings.flowNeverEnds) return operation;
    engine::Forget(FinishLater(operation, settings.flowSeconds, AppUpdateErrorCode::NoError, FlowOutcome{}));
    return operation;
}

// Returning a copy means a later change of settings doesn't affect operations already under way.
// While a test override is set, the asset isn't read at all.
PlayUpdateSettings AppUpdateManager::Settings() {
    if (S().forTests) return *S().forTests;
    if (!S().loaded) S().loaded = ReadSettings();
    return *S().loaded;
}

void AppUpdateManager::SetSettingsForTests(std::optional<PlayUpdateSettings> settings) {
    S().forTests = std::move(settings);
}

std::int32_t AppUpdateManager::ClientsCreated() {
    return S().clients;
}

std::int32_t AppUpdateManager::InfoRequests() {
    return S().infoRequests;
}

// The reference points into the shared state: later StartUpdate calls add to the list and a reset
// empties it, so copy it to keep a snapshot.
const std::vector<AppUpdateOptions>& AppUpdateManager::StartedFlows() {
    return S().flows;
}

void AppUpdateManager::ResetForTests() {
    // Also drops the loaded settings, so the next request reads the asset again. Operations still
    // waiting aren't cancelled; they hold their own values and finish as planned.
    S() = State{};
}

}  // namespace PlayUpdate
