// VarnokHelper's account deletion: the user's deletion of the server account, the start-up
// road of an account found deleted (an alert, the quit, and a clean preference store at the
// next start).
#include <fmt/format.h>

#include <exception>
#include <memory>
#include <typeinfo>

#include "analytics/AnalyticsHelper.h"
#include "backend/VarnokHelper.h"
#include "backend/varnok/Backend.h"
#include "engine/core/Application.h"
#include "engine/core/TypeName.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/diagnostics/TivraTime.h"
#include "platform/core/Platform.h"

namespace Backend {

namespace {

using TivraModule::ErrorReason;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

// Reports a failed answer however the deletion ends.
struct FailureReport {
    const ErrorReason& answer;
    ~FailureReport() {
        if (!answer.isOk) Analytics::AnalyticsHelper::LogAccountDeleteFailed(answer.reason);
    }
};

// Deletes the server account after a fresh social login, so that the player confirms the identity
// first. Failures found here come back as an ErrorReason with isOk false; thrown ones pass through
// to DeleteUser, which turns them into a reason.
engine::Task<ErrorReason> RunDeleteUserInternal(std::shared_ptr<LoginBridge> loginBridge) {
    ErrorReason answer{false, ""};
    TivraLogger::Log("VarnokHelper.DeleteUserInternal");
    if (!VarnokHelper::IsReady()) {
        answer.reason = "Not Logined";
        co_return answer;
    }
    TivraLogger::Log("VarnokHelper.DeleteUserInternal. Relogin");
    // Without a bridge there is nothing to log in to again, and the deletion request follows
    // directly.
    if (loginBridge) {
        // An Apple login is reset first, so Login starts from a bridge without its earlier state.
        if (VarnokHelper::LoggedInType() == LoginBridge::TYPE::APPLE) loginBridge->Reset();
        struct Relogin {
            bool done = false;
            bool value = false;
        };
        // Shared with the callback because the bridge may answer after the wait has timed out and
        // this coroutine has ended; the callback's own reference keeps the record alive.
        auto relogin = std::make_shared<Relogin>();
        loginBridge->Login([relogin](bool value) {
            // The first outcome counts. A second answer, or one that comes after the timeout has
            // set `done`, is dropped.
            if (relogin->done) return;
            relogin->done = true;
            relogin->value = value;
        });
        TivraLogger::Log("VarnokHelper.DeleteUser. Relogin Done");
        // Unscaled time, so a changed game time scale does not stretch or shorten the limit.
        const float start = TivraModule::TivraTime::UnscaledTime();
        while (!relogin->done) {
            if (TivraModule::TivraTime::UnscaledTime() - start >= VarnokHelper::SocialWaitSeconds) {
                TivraLogger::LogWarning(
                    fmt::format("VarnokHelper.DeleteUser : the {} bridge gave no answer in {}s",
                                LoginBridge::TypeName(loginBridge->Type()), VarnokHelper::SocialWaitSeconds));
                // Closes the record against a late answer. `value` is still false, so a timeout
                // goes on to the same "Login Failed" as a refused login.
                relogin->done = true;
                break;
            }
            co_await engine::NextFrame();
        }
        if (!relogin->value) {
            answer.reason = "Login Failed";
            co_return answer;
        }
    }
    engine::Task<Result<DeleteIdResponse>> deleting = Backend::DeleteId(VarnokHelper::AccessToken());
    Result<DeleteIdResponse> deleted = co_await deleting;
    // A failed request ends here with the error's name and message in the reason, for example
    // "DeleteId fail. <name> / <message>".
    if (deleted.error != ErrorCode::None) {
        answer.reason = std::string("DeleteId fail. ") + ErrorCodeExtensions::Name(deleted.error) + " / " +
                        deleted.message;
        co_return answer;
    }
    TivraLogger::Log("VarnokHelper.DeleteUserAsync. userid: " + VarnokHelper::UserId().value_or(""));
    TivraLogger::Log("VarnokHelper.DeleteUserAsync success. userid: " + VarnokHelper::UserId().value_or(""));
    co_return ErrorReason::Ok;
}

// A failure thrown during the deletion becomes the answer's reason.
std::string ReasonOf(const std::exception& failure) {
    // An aggregate holds several failures, and its own text alone would hide them. Each inner one
    // is added as its type, its text and a line break: an aggregate "Failed: " with an inner
    // failure of type X saying "boom" gives "Failed: X. boom\n". Other exceptions give just their
    // text.
    if (const auto* aggregate = dynamic_cast<const VarnokHelper::AggregateFailure*>(&failure)) {
        std::string reason = aggregate->what();
        for (const auto& inner : aggregate->inner) {
            std::string type = engine::Demangle(typeid(*inner).name());
            reason += fmt::format("{}. {}\n", type, inner->what());
            TivraLogger::LogWarning(std::string("VarnokHelper.DeleteUser failed exception ") + inner->what() +
                                    ", " + "(no stack trace)" + ".");
        }
        TivraLogger::LogWarning("VarnokHelper.DeleteUser failed exception " + reason + ".");
        return reason;
    }
    return failure.what();
}

}  // namespace

engine::Task<ErrorReason> VarnokHelper::DeleteUser() {
    // A copy: the port may be replaced while its answer is pending.
    if (DeletePort port = DeleteUserPort()) {
        // A port answers in place of the whole deletion: no login, no server request, and no
        // failure report, since the report object is created further down.
        engine::Task<ErrorReason> scripted = port();
        ErrorReason answer = co_await scripted;
        co_return answer;
    }
    ErrorReason answer{false, ""};
    // Declared after `answer`, so it is destroyed first and its reference still points at a living
    // object. Being a destructor, it covers each way out below without a call at every co_return.
    FailureReport report{answer};
    TivraLogger::Log(fmt::format("VarnokHelper.DeleteUser type:{}", LoginBridge::TypeName(LoggedInType())));
    if (!IsReady()) {
        answer.reason = "Not Logined";
        co_return answer;
    }
    // May be null when no bridge is registered for the current type; the deletion then goes on
    // without a new login.
    std::shared_ptr<LoginBridge> bridge = GetLoginBridge(LoggedInType());
    std::string thrown;
    try {
        engine::Task<ErrorReason> deleting = DeleteUserInternal(bridge);
        answer = co_await deleting;
    } catch (const std::exception& failure) {
        // Nothing derived from std::exception leaves this call, so callers need only look at isOk.
        answer = ErrorReason{false, ReasonOf(failure)};
    }
    co_return answer;
}

engine::Task<ErrorReason> VarnokHelper::DeleteUserInternal(std::shared_ptr<LoginBridge> loginBridge) {
    return RunDeleteUserInternal(std::move(loginBridge));
}

engine::Task<std::int32_t> VarnokHelper::HandleDeletedAccount() {
    // The mark is written and saved before the alert opens. If the app is killed while the alert
    // is showing, the next start still finds the mark and clears the preferences.
    engine::PlayerPrefs::SetInt(AccountDeletedKey, 1);
    engine::PlayerPrefs::Save();
    engine::Task<std::int32_t> alert = ShowAccountDeletedAlert();
    co_await alert;
    engine::Application::Quit();
    // The answer is Fail whatever the alert returned, because start-up must not carry on with a
    // deleted account.
    co_return TivraConstants::Fail;
}

engine::Task<std::int32_t> VarnokHelper::ShowAccountDeletedAlert() {
    // Shared so that the flag outlives whichever ends first, the coroutine or the alert's
    // callback. The callback ignores which button was pressed, as any answer leads to the quit.
    auto answered = std::make_shared<bool>(false);
    const std::int32_t shown = TivraPlatform::Platform::SystemAlert(
        "Account Deleted",
        "Your account has been deleted.\nThis game will be automatically closed after tapping the 'Quit "
        "Game' "
        "button.\n\nWhen you open the app again, it will be started from to the tutorial.",
        "Quit Game", "", [answered](bool) { *answered = true; });
    // A device that refuses the alert (another one is open) never answers it: the app still quits.
    if (shown == TivraConstants::Fail) {
        TivraLogger::LogWarning("VarnokHelper :: the account-deleted alert was not shown; the game quits");
        co_await engine::NextFrame();
        co_return TivraConstants::Fail;
    }
    while (!*answered) co_await engine::NextFrame();
    co_return TivraConstants::Success;
}

void VarnokHelper::CheckAccountDeletion() {
    // A missing key and a stored 0 both mean that no deletion is pending.
    if (!engine::PlayerPrefs::HasKey(AccountDeletedKey) ||
        engine::PlayerPrefs::GetInt(AccountDeletedKey, 0) == 0)
        return;
    TivraLogger::Log("VarnokHelper :: the account was deleted: every preference is removed");
    // Removes the mark together with everything else, so the clean-up runs once per deletion.
    // Preferences written earlier in the same start are lost too, so this belongs before any other
    // preference work.
    engine::PlayerPrefs::DeleteAll();
    engine::PlayerPrefs::Save();
}

}  // namespace Backend
