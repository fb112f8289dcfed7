/*
 * Asks Google Play which version it offers and starts Play's update flow. AppUpdateHelper keeps
 * one shared manager and update info: InitializeAsync must fill them before StartUpdate can launch
 * a flow. The version getter initialises the helper when needed, then makes a query of its own and
 * falls back to the app's own version when the store gives no answer. The popup handler chooses
 * between an immediate and a flexible flow from the update priority and hands it to the helper.
 */
#include "store/update/GooglePlayUpdate.h"

#include <fmt/format.h>

#include <charconv>
#include <exception>
#include <stdexcept>
#include <string>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/TestResets.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Debugger.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "platform/native/NativeInterface.h"
#include "platform/profile/Profile.h"
#include "store/StoreUpdateChecker.h"

namespace Store {
namespace {

using TivraModule::Debugger;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::Utility::TivraVersion;

// The two flags are set together, and only once update info has been read. After a failed attempt
// from a fresh state both stay false, so the next version request tries again. The manager is
// stored before the query, so having a manager does not mean having info.
struct HelperState {
    bool initialized = false;
    bool success = false;
    std::shared_ptr<PlayUpdate::AppUpdateManager> manager;
    std::optional<PlayUpdate::AppUpdateInfo> info;
};

HelperState& H() {
    // The hook is added on the first access to the state, so a test run that never touches the
    // helper has nothing to reset.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Store::AppUpdateHelper", &AppUpdateHelper::ResetForTests);
    static HelperState state;
    return state;
}

TivraVersion OwnVersion() {
    return TivraVersion(std::optional<std::string>(engine::ApplicationInfo::version()));
}

// The coroutines catch exceptions themselves and report them here, in the same Utility style that
// IsAvailable passes to GuardRun.
void ReportCaught(const std::exception& failure) {
    TivraModule::GuardReporterOf(GuardStyle::Utility).failure(failure);
}

// The API level a cheat message names ("AndroidAPILevel:21"); none when it names none.
std::optional<int> CheatApiLevel() {
    std::optional<VersionSuggestion> suggestion = StoreUpdateChecker::GetVersionSuggestion();
    if (!suggestion || !suggestion->message) return std::nullopt;
    const std::string& message = *suggestion->message;
    if (message.find_first_not_of(" \t\r\n\v\f") == std::string::npos) return std::nullopt;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test: a
    // message with the word further in gives none.
    if (message.rfind("AndroidAPILevel", 0) != 0) return std::nullopt;
    // Takes what follows the last colon. Without a colon the whole message is kept, and since that
    // begins with letters the number parse below rejects it.
    std::string last = message.substr(message.rfind(':') == std::string::npos ? 0 : message.rfind(':') + 1);
    // Blanks around the number are allowed, as an integer parse allows them.
    std::size_t begin = last.find_first_not_of(' ');
    // For "AndroidAPILevel: 21 " the text after the colon is " 21 ", so begin is 1, end is 2 and
    // the two characters "21" remain. With nothing but blanks after the colon, begin is npos and
    // the function leaves before either position is used.
    std::size_t end = last.find_last_not_of(' ');
    if (begin == std::string::npos) return std::nullopt;
    last = last.substr(begin, end - begin + 1);
    int level = 0;
    auto [ptr, error] = std::from_chars(last.data(), last.data() + last.size(), level);
    // The whole text has to be a number that fits an int. "21x" stops before the end and gives
    // none, as does a value too large for int.
    if (error != std::errc() || ptr != last.data() + last.size()) return std::nullopt;
    return level;
}

}  // namespace

// The result tells only whether the attempt ran to its end. A query that failed is logged and
// still answers Success, so callers have to ask IsSuccess whether there is update info. Fail is
// left for exceptions outside the wait, such as one thrown while creating the manager.
engine::Task<std::int32_t> AppUpdateHelper::InitializeAsync(engine::CancellationToken token) {
    try {
        Debugger::Verbose("AppUpdateHelper.InitializeAsync");
        H().manager = std::make_shared<PlayUpdate::AppUpdateManager>();
        auto operation = H().manager->GetAppUpdateInfo();
        try {
            co_await engine::WaitFor(operation, token);
        } catch (const std::exception& failure) {
            Debugger::Error("AppUpdateHelper.InitializeAsync Failed!");
            Debugger::Error(failure.what());
            co_return TivraConstants::Success;
        }
        if (operation->IsSuccessful()) {
            // The info is stored before the flags are raised, so whoever sees IsSuccess true also
            // finds the info filled.
            H().info = operation->GetResult();
            Debugger::Verbose(fmt::format("{0} Result: {1}", "AppUpdateHelper", H().info->ToString()));
            Debugger::Verbose("AppUpdateHelper: Success");
            H().success = true;
            H().initialized = true;
        } else {
            Debugger::Error("AppUpdateHelper.InitializeAsync Failed!");
            Debugger::Error(PlayUpdate::ErrorCodeName(operation->Error()));
        }
        co_return TivraConstants::Success;
    } catch (const std::exception& failure) {
        ReportCaught(failure);
        co_return TivraConstants::Fail;
    }
}

// The update type decides what a failure means. With an immediate update, missing info or a failed
// flow is rethrown to the outer handler, reported and answered with Fail. With a flexible one the
// same failure is only logged and the result is Success.
engine::Task<std::int32_t> AppUpdateHelper::StartUpdate(PlayUpdate::AppUpdateOptions options) {
    try {
        Debugger::Verbose("AppUpdateHelper.StartUpdate");
        try {
            // Both are needed: the manager launches the flow and the info describes the update to
            // launch. A failed InitializeAsync can leave a manager without info.
            if (!H().manager || !H().info)
                throw std::logic_error("no update information: the helper is not initialised");
            auto flow = H().manager->StartUpdate(*H().info, options);
            co_await engine::WaitFor(flow);
            if (!flow->IsSuccessful()) throw std::runtime_error(PlayUpdate::ErrorCodeName(flow->Error()));
        } catch (const std::exception& failure) {
            Debugger::Error(std::string("StartUpdate throw Exception! Please check! ") + failure.what());
            if (options.Type == PlayUpdate::AppUpdateType::Immediate) throw;
        }
        Debugger::Verbose("AppUpdateHelper.StartUpdate Finished");
        co_return TivraConstants::Success;
    } catch (const std::exception& failure) {
        ReportCaught(failure);
        co_return TivraConstants::Fail;
    }
}

bool AppUpdateHelper::IsInitialized() {
    return H().initialized;
}
bool AppUpdateHelper::IsSuccess() {
    return H().success;
}
std::shared_ptr<PlayUpdate::AppUpdateManager> AppUpdateHelper::AppUpdateManager() {
    return H().manager;
}
// The reference points into the shared state, so its content changes when InitializeAsync succeeds
// again or ResetForTests runs. Copy the value if it has to stay the same across a co_await.
const std::optional<PlayUpdate::AppUpdateInfo>& AppUpdateHelper::AppUpdateInfo() {
    return H().info;
}
// Assigns in place, so references from AppUpdateInfo stay valid but become empty. The version
// cached in a GooglePlayStoreVersionGetter belongs to that object and is not cleared.
void AppUpdateHelper::ResetForTests() {
    H() = HelperState{};
}

engine::Task<TivraVersion> GooglePlayStoreVersionGetter::Get(engine::CancellationToken token) {
    try {
        // Only a version read from the store is cached. The fallbacks below return the app's own
        // version without storing it, so a later call asks the store again.
        if (cache_) {
            Debugger::Verbose(
                fmt::format("GooglePlayStoreVersionGetter: has Cached: {0}", cache_->ToString()));
            co_return *cache_;
        }
        if (!AppUpdateHelper::IsInitialized()) {
            Debugger::Verbose("GooglePlayStoreVersionGetter: Initialize AppUpdateHelper");
            engine::Task<std::int32_t> initializing = AppUpdateHelper::InitializeAsync(token);
            co_await initializing;
        }
        // Checks the flag because InitializeAsync's return value does not reveal a failed query.
        if (!AppUpdateHelper::IsSuccess()) {
            TivraVersion own = OwnVersion();
            Debugger::Verbose("GooglePlayStoreVersionGetter: Initialize AppUpdateHelper Failed! Return " +
                              own.ToString());
            co_return own;
        }
        Debugger::Verbose("GooglePlayStoreVersionGetter: Start AppUpdateManager");
        // A new manager and a new query are used here; the info held by the helper only shows that
        // the service answered once.
        auto manager = std::make_shared<PlayUpdate::AppUpdateManager>();
        auto operation = manager->GetAppUpdateInfo();
        try {
            co_await engine::WaitFor(operation, token);
        } catch (const std::exception& failure) {
            Debugger::Error(failure.what());
            co_return OwnVersion();
        }
        if (operation->IsSuccessful()) {
            cache_ = TivraVersion(operation->GetResult().AvailableVersionCode);
            Debugger::Verbose(fmt::format("{0} Result: {1}", "GooglePlayStoreVersionGetter",
                                          operation->GetResult().ToString()));
            Debugger::Verbose(fmt::format("GooglePlayStoreVersionGetter: Success: {0}", cache_->ToString()));
            co_return *cache_;
        }
        Debugger::Verbose(
            "GooglePlayStoreVersionGetter: appUpdateInfoOperation Failed. Load Default Version");
        Debugger::Verbose(PlayUpdate::ErrorCodeName(operation->Error()));
        co_return OwnVersion();
    } catch (const std::exception& failure) {
        // A source answers rather than fails.
        ReportCaught(failure);
        co_return OwnVersion();
    }
}

bool GoogleSystemUpdatePopupHandler::IsAvailable() {
    return TivraModule::GuardRun(GuardStyle::Utility, "GoogleSystemUpdatePopupHandler.IsAvailable", false,
                                 [] {
                                     int level = 0;
                                     if (TivraPlatform::Profile::IsEnableCheat()) {
                                         std::optional<int> cheat = CheatApiLevel();
                                         // With cheats enabled the device is not asked at all:
                                         // without a valid cheat message the popup is unavailable,
                                         // whatever the real API level is.
                                         if (!cheat) return false;
                                         level = *cheat;
                                     } else {
                                         level = TivraPlatform::NativeInterface::GetAndroidAPILevel();
                                     }
                                     // Play's in-app updates need API level 21, so 20 gives false
                                     // and 21 is the first level to pass.
                                     return level > 20;
                                 });
}

engine::Task<std::int32_t> GoogleSystemUpdatePopupHandler::Show() {
    try {
        if (!StoreUpdateChecker::IsNeedUpdate()) co_return TivraConstants::Success;
        std::optional<VersionSuggestion> suggestion = StoreUpdateChecker::GetVersionSuggestion();
        // Without a suggestion the lowest-pressure choice is passed on, which ShowManually turns
        // into a flexible update.
        engine::Task<std::int32_t> showing =
            ShowManually(suggestion ? suggestion->UpdatePriority() : UpdatePriority::NearlyNoNeed);
        co_await showing;
        co_return TivraConstants::Success;
    } catch (const std::exception& failure) {
        ReportCaught(failure);
        co_return TivraConstants::Fail;
    }
}

engine::Task<std::int32_t> GoogleSystemUpdatePopupHandler::ShowManually(UpdatePriority priority) {
    try {
        // Repeated from Show because this method is public and can be called directly.
        if (!StoreUpdateChecker::IsNeedUpdate()) co_return TivraConstants::Success;
        Debugger::Verbose(fmt::format("{0}.{1} : {2}", "GoogleSystemUpdatePopupHandler", "ShowManually",
                                      UpdatePriorityName(priority)));
        // MustImmediately alone selects the immediate flow; every other priority, NearlyNoNeed
        // included, gets the flexible one. The choice also sets how StartUpdate treats a failure.
        PlayUpdate::AppUpdateOptions options =
            priority == UpdatePriority::MustImmediately
                ? PlayUpdate::AppUpdateOptions::ImmediateAppUpdateOptions(false)
                : PlayUpdate::AppUpdateOptions::FlexibleAppUpdateOptions(false);
        engine::Task<std::int32_t> starting = AppUpdateHelper::StartUpdate(options);
        co_await starting;
        co_return TivraConstants::Success;
    } catch (const std::exception& failure) {
        Debugger::Error("AppUpdateHelper.ShowManually Failed!");
        Debugger::Error(failure.what());
        co_return TivraConstants::Success;
    }
}

}  // namespace Store
