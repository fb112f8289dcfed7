/*
 * Static calls that let outside code drive whole-map exchanges with the game-data service. Each
 * request call tests the token and readiness first, builds its parameters from MirraneHelper,
 * starts a Backend task and waits for it through Under, so that cancelling gives up the wait and
 * not the request. The answer is logged, and its result word is then reduced to a bool or a map.
 * The local calls go straight to MirraneHelper, which owns the data kinds and the sync events; the
 * only state kept here is the upload event.
 */
#include "backend/mirrane/MirraneExtern.h"

#include <fmt/format.h>

#include <ctime>
#include <exception>
#include <memory>

#include "backend/VarnokHelper.h"
#include "backend/mirrane/MirraneBackend.h"
#include "backend/mirrane/MirraneHelper.h"
#include "engine/core/Clock.h"
#include "engine/core/TestResets.h"
#include "engine/tasks/OperationCanceled.h"
#include "engine/tasks/TaskCompletionSource.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace TivraPlatform::Mirrane::Extern {
namespace {

using TivraModule::TivraLogger;

// The event is built on first use, and that same first call registers ResetForTests, so a test run
// that never touches the event has nothing to reset.
engine::Event<WireMap>& UploadEvent() {
    [[maybe_unused]] static const bool reset = engine::TestResets::Add(
        "TivraPlatform::Mirrane::Extern::MirraneExtern", &MirraneExtern::ResetForTests);
    static engine::Event<WireMap> event;
    return event;
}

// Enough for requests that read none of the device's game data, so the data kinds are not asked.
bool IsReadyToRequest() {
    return ::Backend::VarnokHelper::IsReady();
}

// Stricter than IsReadyToRequest: the registered data kinds must be ready too, because these calls
// upload or overwrite game data.
bool IsReadyToUpload() {
    return MirraneHelper::IsReadyToSync();
}

// Carries the request's outcome, value or exception, into `done`. The Try forms matter: a
// cancelled wait may have completed `done` already, and the late outcome must then be dropped
// quietly.
template <typename T>
engine::Task<void> Relay(engine::Task<T> task, engine::TaskCompletionSource<T> done) {
    try {
        T value = co_await task;
        done.TrySetResult(std::move(value));
    } catch (...) {
        done.TrySetException(std::current_exception());
    }
}

// The request's answer, or a cancelled wait once the token fires; the request runs on.
template <typename T>
engine::Task<T> Under(engine::Task<T> request, engine::CancellationToken token) {
    // Two parties may complete this source, the relay and the token's callback, and the first one
    // decides what the waiter sees. Both hold their own copy of `done`, so the relay can still
    // finish after this coroutine has ended.
    engine::TaskCompletionSource<T> done;
    engine::Forget(Relay(std::move(request), done));
    // Kept in the coroutine's frame so that the registration lasts as long as the wait; a token
    // that can never fire gets none.
    std::optional<engine::CancellationRegistration> registration;
    if (token.CanBeCanceled()) registration.emplace(token.Register([done] { done.TrySetCanceled(); }));
    engine::Task<T> waiting = done.Task();
    T value = co_await waiting;
    co_return value;
}

// A missing answer becomes empty text, so the log line then ends in "()".
template <typename R>
std::string TextOf(const std::optional<R>& answer) {
    return answer ? answer->ToString() : std::string();
}

// The match is exact and case-sensitive, and a result the server left out matches no word.
bool Is(const std::optional<std::string>& result, const char* word) {
    return result && *result == word;
}

}  // namespace

engine::Event<WireMap>& MirraneExtern::OnUploadClientData() {
    return UploadEvent();
}

std::string MirraneExtern::DateTimeNow() {
    auto local = engine::Clock::LocalNow();
    std::time_t seconds = std::chrono::system_clock::to_time_t(local);
    std::tm parts{};
    // gmtime_r applies no time zone, so the fields come out just as LocalNow gave them;
    // localtime_r would apply the zone offset on top.
    gmtime_r(&seconds, &parts);
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", parts.tm_mon + 1, parts.tm_mday,
                       parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

engine::Task<bool> MirraneExtern::SendMyDeviceIdToServerAsync(engine::CancellationToken token) {
    // A token cancelled before the call gives a plain false and sends nothing; one that fires
    // later ends the wait below as cancelled instead.
    if (token.IsCancellationRequested() || !IsReadyToRequest()) co_return false;
    std::optional<UpdateDeviceIdResult> answer;
    {
        engine::Task<std::optional<UpdateDeviceIdResult>> request = Backend::UpdateDeviceId(
            ::Backend::VarnokHelper::AccessToken(), UpdateDeviceIdParam{MirraneHelper::DeviceId()});
        engine::Task<std::optional<UpdateDeviceIdResult>> waiting = Under(std::move(request), token);
        answer = co_await waiting;
    }
    TivraLogger::Log("MirraneExtension.SendMyDeviceIdToServerAsync_response(" + TextOf(answer) + ")");
    co_return answer&& Is(answer->result, Constants::Success);
}

engine::Task<bool> MirraneExtern::ReplaceDataIfNotEqualAsync(std::optional<WireMap> gameData,
                                                             engine::CancellationToken token) {
    if (token.IsCancellationRequested() || !IsReadyToUpload()) co_return false;
    std::optional<ReplaceDataIfNotEqualResult> answer;
    {
        // The stamp sent is the current device time, not the saved LastUpdatedAt that
        // MirraneHelper sends in its own replace request.
        ReplaceDataIfNotEqualParam param{MirraneHelper::DeviceId(), DateTimeNow(), std::move(gameData)};
        engine::Task<std::optional<ReplaceDataIfNotEqualResult>> request =
            Backend::ReplaceDataIfNotEqual(::Backend::VarnokHelper::AccessToken(), std::move(param));
        engine::Task<std::optional<ReplaceDataIfNotEqualResult>> waiting = Under(std::move(request), token);
        answer = co_await waiting;
    }
    TivraLogger::Log("MirraneExtension.UploadMyClientGameDataToServerAsync_response(" + TextOf(answer) + ")");
    // "No need" counts as true because the caller's question is whether the server now holds this
    // data, not whether it was written just now.
    co_return answer &&
        (Is(answer->result, Constants::Success) || Is(answer->result, Constants::NoNeedForDataSync));
}

engine::Task<bool> MirraneExtern::UpdateDataAsync(std::optional<WireMap> updatedData,
                                                  engine::CancellationToken token) {
    if (token.IsCancellationRequested() || !IsReadyToUpload()) co_return false;
    std::optional<UpdateDataResult> answer;
    {
        UpdateDataParam param{MirraneHelper::DeviceId(), std::move(updatedData)};
        engine::Task<std::optional<UpdateDataResult>> request =
            Backend::UpdateData(::Backend::VarnokHelper::AccessToken(), std::move(param));
        engine::Task<std::optional<UpdateDataResult>> waiting = Under(std::move(request), token);
        answer = co_await waiting;
    }
    TivraLogger::Log("MirraneExtension.UpdateDataAsync_response(" + TextOf(answer) + ")");
    co_return answer&& Is(answer->result, Constants::Success);
}

engine::Task<std::optional<WireMap>> MirraneExtern::DownloadServerGameDataAsync(
    std::optional<std::string> session, engine::CancellationToken token) {
    // Readiness of the data kinds is not required, since the map is only handed back and nothing
    // on the device is written.
    if (token.IsCancellationRequested() || !IsReadyToRequest()) co_return std::nullopt;
    std::optional<LoadDataResult> answer;
    {
        LoadDataParam param{MirraneHelper::DeviceId(), DateTimeNow()};
        engine::Task<std::optional<LoadDataResult>> request =
            Backend::LoadData(std::move(session), std::move(param));
        engine::Task<std::optional<LoadDataResult>> waiting = Under(std::move(request), token);
        answer = co_await waiting;
    }
    TivraLogger::Log("MirraneExtension.DownloadServerGameDataAsyn::response(" + TextOf(answer) + ")");
    if (!answer || !Is(answer->result, Constants::Success)) co_return std::nullopt;
    co_return answer->serverData;
}

std::optional<WireMap> MirraneExtern::GetAllClientGameData() {
    return MirraneHelper::SerializeAllClientData();
}

bool MirraneExtern::ReplaceCurrentGameDataWithRequestedData(const std::optional<WireMap>& requestedData) {
    try {
        // No map is an ordinary refusal: it returns before the readiness test and logs nothing.
        if (!requestedData) return false;
        if (!IsReadyToUpload()) {
            TivraLogger::Log(
                "MirraneExtension.ReplaceCurrentGameDataWithRequestedData::Failed/Not Ready to Sync");
            return false;
        }
        if (!MirraneHelper::SaveExternalDataToClient(requestedData)) return false;
        // The events are raised only after the write succeeded, so handlers read the new data.
        // They are raised directly rather than through ProcessSyncResults, so the sync-initialized
        // flag and UseAlwaysSync stay as they were.
        MirraneHelper::OnSuccessDataSync().Raise();
        MirraneHelper::OnCompleteDataSync().Raise(SyncResult::Success,
                                                  ResolveDataConflictResult::SelectServer);
        return true;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return false;
    }
}

void MirraneExtern::ResetForTests() {
    UploadEvent().Clear();
}

}  // namespace TivraPlatform::Mirrane::Extern
