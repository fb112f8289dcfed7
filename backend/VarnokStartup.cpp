// VarnokHelper's start-up login: the first start creates the anonymous account, every later
// start logs in with the saved one and checks that a saved social identity is still linked
// to it; the user id is reported after the run; a failed run may be started again.
#include <fmt/format.h>

#include <exception>
#include <utility>
#include <vector>

#include "analytics/AnalyticsHelper.h"
#include "analytics/FirebaseInitializer.h"
#include "backend/VarnokHelper.h"
#include "backend/varnok/Backend.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Startup.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/diagnostics/TivraTime.h"
#include "tools/Help.h"

namespace Backend {

namespace {

using TivraModule::Assertion;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

// AfterAssembliesLoaded adds this handler to both OnCompleteInit and OnCompleteSocialLogin, so it
// runs for either event. It reads the user id at the moment of the event, which is why the saved
// info has to be in place before the event is raised.
void SetUserPropertyWhenCompleteInit(LoginResult result, LoginBridge::TYPE type) {
    const std::optional<std::string> userId = VarnokHelper::UserId();
    if (result != LoginResult::Success && result != LoginResult::SuccessWithResolveDuplicateLogin) {
        TivraLogger::Log(
            std::string("VarnokHelper :: could not set userId to user property. because login result : ") +
            VarnokHelper::ResultName(result) + " / bridge : " + LoginBridge::TypeName(type));
        // A failed login can still find an id, for instance one saved by an earlier start. It goes
        // under the separate fail key, and the analytics user property is left untouched.
        if (userId) {
            TivraLogger::Log("$VarnokHelper :: but have a UserId");
            Tools::Help::SetCustomMetaData(VarnokHelper::VARNOK_FAIL_USER_ID_KEY, *userId);
        }
        return;
    }
    if (userId) {
        Analytics::FirebaseInitializer::SetUserPropertyWithInitSafety(VarnokHelper::VARNOK_USER_ID_KEY,
                                                                      *userId);
        Tools::Help::SetCustomMetaData(VarnokHelper::VARNOK_USER_ID_KEY, *userId);
        return;
    }
    TivraLogger::Log("VarnokHelper :: could not set userId to user property. because userId is null");
    // A successful result without an id breaks the expectation that each completed login has a
    // saved account, so it is logged and then reported through the assertion.
    Assertion::Check(false, "VarnokHelper : userId is null");
}

// Ends a run as failed. State, reason and finished flag are set before the event is raised,
// because handlers run from Raise and may read them. The finished flag also tells InitAsync that
// the result was already recorded.
void DealWithRequestError(const std::string& reason, LoginBridge::TYPE type) {
    TivraLogger::Log("Varnok Init Fail. type : " + LoginBridge::TypeName(type) + " / reason : " + reason);
    VarnokHelper::SetCurrentState(LoginState::Disconnected);
    VarnokHelper::OnCompleteInitFailReason() = reason;
    VarnokHelper::SetIsInitFinished(true);
    VarnokHelper::OnCompleteInit().Raise(LoginResult::TivraLoginFail, type);
}

// Counterpart of DealWithRequestError, with the same order: everything is recorded first, then the
// event is raised. The failure reason is reset because an earlier failed run may have left one
// behind.
void SetSuccessfulLogin(LoginResult result, LoginBridge::TYPE type) {
    VarnokHelper::SetCurrentState(LoginState::Connected);
    VarnokHelper::OnCompleteInitFailReason().reset();
    VarnokHelper::SetIsInitFinished(true);
    VarnokHelper::OnCompleteInit().Raise(result, type);
}

// Both the engine's reachability flag and an answer from the backend are required. With the engine
// reporting True and the server False, the run ends here with NetworkError. A false return means
// the state, reason and event are already dealt with, so the caller must not raise again.
engine::Task<bool> CheckNetworkConnectivity(LoginBridge::TYPE loggedInType) {
    const bool engineFlag =
        engine::ApplicationInfo::internetReachability() != engine::NetworkReachability::NotReachable;
    engine::Task<Result<bool>> probing = Backend::CheckNetwork();
    Result<bool> probe = co_await probing;
    // A probe that returns an error, or no data at all, counts as an unreachable server.
    const bool serverFlag = !probe.HasError() && probe.data.value_or(false);
    TivraLogger::Log(
        fmt::format("VarnokHelper :: InitAsync :: internet reachable : {} / server reachable : {}",
                    engineFlag ? "True" : "False", serverFlag ? "True" : "False"));
    if (engineFlag && serverFlag) co_return true;
    TivraLogger::Log("VarnokHelper :: InitAsync :: Network is not connected");
    VarnokHelper::SetCurrentState(LoginState::Disconnected);
    VarnokHelper::OnCompleteInitFailReason() = "Network is not connected";
    VarnokHelper::SetIsInitFinished(true);
    VarnokHelper::OnCompleteInit().Raise(LoginResult::NetworkError, loggedInType);
    co_return false;
}

// Ends the run as a plain login of this device's account; the server keeps its link.
engine::Task<void> FinishInitWithSocialLogout(std::shared_ptr<LoginBridge> bridge) {
    TivraLogger::Log("VarnokHelper :: InitAsync :: FinishInitWithSocialLogout");
    // HandleSocialLogin passes null when the saved social type has no bridge. The wait and the
    // bridge logout are then skipped, but the run is still completed below.
    if (Assertion::Check(bridge != nullptr,
                         "VarnokHelper.FinishInitWithSocialLogout bridge instance is null") ==
        TivraConstants::Success) {
        const float start = TivraModule::TivraTime::UnscaledTime();
        // Readiness is tested once before the loop, so a bridge that is already ready costs no
        // frame. Otherwise it is polled once a frame until it is ready or SocialWaitSeconds have
        // passed.
        bool ready = bridge->IsReady();
        while (!ready && TivraModule::TivraTime::UnscaledTime() - start < VarnokHelper::SocialWaitSeconds) {
            co_await engine::NextFrame();
            ready = bridge->IsReady();
        }
        // The last polled value decides, so a bridge that became ready on the final frame is still
        // logged out. One that never became ready keeps its own login, although the type is
        // cleared below either way.
        if (ready) {
            bridge->Logout();
        } else {
            TivraLogger::LogWarning(fmt::format(
                "VarnokHelper :: InitAsync :: the {} bridge was not ready in {}s; its login is kept",
                LoginBridge::TypeName(bridge->Type()), VarnokHelper::SocialWaitSeconds));
        }
    }
    // The type is cleared before the event, so handlers receive NONE and a later run that reads
    // NONE skips the social check.
    VarnokHelper::SetLoggedInType(LoginBridge::TYPE::NONE);
    VarnokHelper::SetCurrentState(LoginState::Connected);
    VarnokHelper::OnCompleteInitFailReason().reset();
    VarnokHelper::SetIsInitFinished(true);
    // The event says Success because the device's own account is logged in. Callers choose their
    // return status separately, and some return Fail after this, so the event and the status
    // answer different questions.
    VarnokHelper::OnCompleteInit().Raise(LoginResult::Success, VarnokHelper::LoggedInType());
}

// Taken when no account is saved. No separate Login call follows, because the CreateId response
// already carries the access token along with the id and password.
engine::Task<std::int32_t> HandleFirstLogin(LoginBridge::TYPE loggedInType) {
    TivraLogger::Log("First Login. try CreateId");
    engine::Task<Result<CreateIdResponse>> creating = Backend::CreateId();
    Result<CreateIdResponse> created = co_await creating;
    // On an error this function saves no account info, so a later run that still finds none tries
    // CreateId again. The failure is logged to analytics as well as ending the run.
    if (created.error != ErrorCode::None) {
        const std::string name = ErrorCodeExtensions::Name(created.error);
        Analytics::AnalyticsHelper::LogEvent(
            "VarnokCreateIdFail",
            std::vector<std::string>{name, created.message, LoginBridge::TypeName(loggedInType)});
        DealWithRequestError("CreateId fail. Backend.CreateId error:" + name + " message:" + created.message,
                             loggedInType);
        co_return TivraConstants::Fail;
    }
    const CreateIdResponse record = created.data.value_or(CreateIdResponse{});
    const std::string userId = record.userId.value_or("");
    Assertion::Check(!userId.empty(),
                     "VarnokHelper.InitAsync :: CreateId success but userId is null or empty");
    // Id, password and token are stored before SetSuccessfulLogin, whose event makes
    // SetUserPropertyWhenCompleteInit read the id.
    VarnokHelper::SetInfo(VarnokHelper::LoginInfo{userId, record.password});
    VarnokHelper::SetAccessToken(record.accessToken);
    TivraLogger::Log("Success CreateId : " + userId);
    Analytics::AnalyticsHelper::SetUserProperty("VarnokId", userId);
    // A social type can be recorded although no account is saved. The new account was not created
    // from that identity, so the social login is dropped before success is reported.
    if (loggedInType != LoginBridge::TYPE::NONE) {
        TivraLogger::Log("you are old login-base user. will logout");
        engine::Task<std::int32_t> logout = VarnokHelper::SocialLogout();
        co_await logout;
    }
    SetSuccessfulLogin(LoginResult::Success, loggedInType);
    co_return TivraConstants::Success;
}

// Logs in with the saved account and stores its token. Success is only returned, not raised,
// because a social check may still follow; request errors and an empty token end the run here. The
// strings are taken by value so that the coroutine owns them across its suspensions.
engine::Task<std::int32_t> AttemptLogin(std::string userId, std::optional<std::string> password,
                                        LoginBridge::TYPE loggedInType) {
    engine::Task<Result<LoginResponse>> logging = Backend::Login(LoginParam{userId, password});
    Result<LoginResponse> login = co_await logging;
    // This test must come before the general error check: a deleted account also arrives as an
    // error, and would otherwise be reported as an ordinary login failure.
    if (login.error == ErrorCode::ServerError && login.data && login.data->result.value_or("") == "deleted") {
        engine::Task<std::int32_t> deleted = VarnokHelper::HandleDeletedAccount();
        std::int32_t status = co_await deleted;
        co_return status;
    }
    if (login.error != ErrorCode::None) {
        DealWithRequestError(std::string("Login fail. Backend.Login error:") +
                                 ErrorCodeExtensions::Name(login.error) + " message:" + login.message,
                             loggedInType);
        co_return TivraConstants::Fail;
    }
    // Missing response data, a missing token and an empty token all end up in the same failure
    // below. The token is stored before that check, so it replaces any earlier one even when the
    // check fails.
    std::optional<std::string> token = login.data ? login.data->accessToken : std::nullopt;
    VarnokHelper::SetAccessToken(token);
    if (token.value_or("").empty()) {
        TivraLogger::LogWarning("Login fail. empty AccessToken");
        VarnokHelper::SetCurrentState(LoginState::Disconnected);
        VarnokHelper::OnCompleteInitFailReason() = "Login fail. empty AccessToken";
        VarnokHelper::SetIsInitFinished(true);
        VarnokHelper::OnCompleteInit().Raise(LoginResult::TivraLoginFail, loggedInType);
        co_return TivraConstants::Fail;
    }
    co_return TivraConstants::Success;
}

// Result of a social lookup. It starts as failed, so a default-constructed value already means
// that the lookup gave no usable answer.
struct SocialIdInfo {
    bool failed = true;
    std::optional<std::string> userId;
    std::optional<std::string> password;
};

// Asks the backend which account the bridge's social identity is linked to. The request uses the
// access token stored by AttemptLogin, so it has to run after that login.
engine::Task<SocialIdInfo> GetSocialIdInfo(std::shared_ptr<LoginBridge> bridge) {
    GetSocialIdParam param{LoginBridge::TypeName(bridge->Type()), bridge->UniqueId()};
    TivraLogger::Log("------------ Varnok :: type : " + param.socialType.value_or("") +
                     " / social id : " + param.socialId.value_or(""));
    engine::Task<Result<GetSocialIdResponse>> lookup =
        Backend::GetSocialId(VarnokHelper::AccessToken(), param, bridge->SocialProof());
    Result<GetSocialIdResponse> found = co_await lookup;
    // An error and a response without data are treated alike. A response with data counts as a
    // completed lookup, whatever id it holds.
    if (found.error != ErrorCode::None || !found.data) co_return SocialIdInfo{};
    TivraLogger::Log("------------ Varnok :: result : " + found.data->result.value_or("") + " / reason " +
                     found.data->reason.value_or(""));
    co_return SocialIdInfo{false, found.data->userId, found.data->password};
}

// Runs after the linked account has logged in. The local account stays in Info and AccessToken
// while the linked one goes into the server fields, so ResolveDuplicateLogin has both to work
// with.
engine::Task<std::int32_t> ResolveDuplicateLoginConflict(std::string linkedUserId,
                                                         std::optional<std::string> linkedPassword,
                                                         std::optional<std::string> accessToken,
                                                         LoginBridge::TYPE loggedInType,
                                                         std::shared_ptr<LoginBridge> bridge) {
    VarnokHelper::SetServerInfo(VarnokHelper::LoginInfo{linkedUserId, linkedPassword});
    VarnokHelper::SetServerAccessToken(accessToken);
    TivraLogger::Log("get server userId's info. try resolve conflict");
    // DuplicateLogin is a passing state within the run; both branches below replace it with
    // Connected when they finish.
    VarnokHelper::SetCurrentState(LoginState::DuplicateLogin);
    // The local id and token come first, then the linked account's id and token.
    engine::Task<bool> resolving =
        VarnokHelper::ResolveDuplicateLogin(loggedInType, VarnokHelper::UserId(), VarnokHelper::AccessToken(),
                                            linkedUserId, VarnokHelper::ServerAccessToken());
    bool resolved = co_await resolving;
    if (resolved) {
        SetSuccessfulLogin(LoginResult::SuccessWithResolveDuplicateLogin, loggedInType);
    } else {
        engine::Task<void> logout = FinishInitWithSocialLogout(bridge);
        co_await logout;
    }
    // Both branches return Success because either way the run ends with an account logged in:
    // after a resolved conflict, or as a plain login without the social identity.
    co_return TivraConstants::Success;
}

// Tests whether the linked account can be logged into before offering a choice between the two. It
// calls Backend::Login directly, since AttemptLogin would overwrite the local access token and end
// the run on an error.
engine::Task<std::int32_t> HandleDuplicateLogin(std::string linkedUserId,
                                                std::optional<std::string> linkedPassword,
                                                std::shared_ptr<LoginBridge> bridge,
                                                LoginBridge::TYPE loggedInType) {
    TivraLogger::Log("Conflict !! (Duplicate Login)");
    TivraLogger::Log("local userId : " + VarnokHelper::UserId().value_or(""));
    TivraLogger::Log("server userId : " + linkedUserId);
    TivraLogger::Log("try Login by server userId");
    TivraLogger::Log("VarnokHelper :: InitAsync :: try login by social linked info : " + linkedUserId);
    engine::Task<Result<LoginResponse>> logging = Backend::Login(LoginParam{linkedUserId, linkedPassword});
    Result<LoginResponse> login = co_await logging;
    if (login.data)
        TivraLogger::Log("VarnokHelper :: InitAsync :: login response : " + login.data->result.value_or("") +
                         " / " + login.data->reason.value_or(""));
    // If the linked account cannot be used, the local login from AttemptLogin still stands, so the
    // run falls back to it without the social identity.
    if (login.error != ErrorCode::None) {
        engine::Task<void> logout = FinishInitWithSocialLogout(bridge);
        co_await logout;
        co_return TivraConstants::Fail;
    }
    engine::Task<std::int32_t> resolving = ResolveDuplicateLoginConflict(
        linkedUserId, linkedPassword, login.data ? login.data->accessToken : std::nullopt, loggedInType,
        bridge);
    std::int32_t status = co_await resolving;
    co_return status;
}

// Runs only after the saved account has logged in. It ends as a normal success, as a fallback
// without the social login, or in the duplicate handling, and each of these finishes the run
// itself.
engine::Task<std::int32_t> HandleSocialLogin(LoginBridge::TYPE loggedInType) {
    TivraLogger::Log("already social login (" + LoginBridge::TypeName(loggedInType) +
                     "). but need check conflict. try GetSocialId");
    std::shared_ptr<LoginBridge> bridge = VarnokHelper::GetLoginBridge(loggedInType);
    if (!bridge) {
        TivraLogger::Log("VarnokHelper :: InitAsync :: not supported social type : " +
                         LoginBridge::TypeName(loggedInType));
        engine::Task<void> logout = FinishInitWithSocialLogout(nullptr);
        co_await logout;
        co_return TivraConstants::Fail;
    }
    engine::Task<SocialIdInfo> lookup = GetSocialIdInfo(bridge);
    SocialIdInfo info = co_await lookup;
    if (info.failed) {
        engine::Task<void> logout = FinishInitWithSocialLogout(bridge);
        co_await logout;
        co_return TivraConstants::Fail;
    }
    // With local id "A", a lookup that returns "A" confirms the link and finishes the run. One
    // that returns "B" goes on to HandleDuplicateLogin with "B" and its password.
    if (info.userId == VarnokHelper::UserId()) {
        SetSuccessfulLogin(LoginResult::Success, loggedInType);
        co_return TivraConstants::Success;
    }
    engine::Task<std::int32_t> duplicate =
        HandleDuplicateLogin(info.userId.value_or(""), info.password, bridge, loggedInType);
    std::int32_t status = co_await duplicate;
    co_return status;
}

// Info is dereferenced without a test, so this may only be called when a saved account exists;
// RunInit checks that first. The copy keeps the credentials steady while the run is suspended.
engine::Task<std::int32_t> HandleExistingAccount(LoginBridge::TYPE loggedInType) {
    const VarnokHelper::LoginInfo info = *VarnokHelper::Info();
    const std::string userId = info.userId.value_or("");
    TivraLogger::Log("try Login by local userId : " + userId);
    Analytics::AnalyticsHelper::SetUserProperty("VarnokId", userId);
    engine::Task<std::int32_t> logging = AttemptLogin(userId, info.password, loggedInType);
    std::int32_t status = co_await logging;
    // AttemptLogin has already raised the event for request errors and empty tokens, so only the
    // status is passed on here.
    if (status != TivraConstants::Success) co_return TivraConstants::Fail;
    if (loggedInType != LoginBridge::TYPE::NONE) {
        engine::Task<std::int32_t> social = HandleSocialLogin(loggedInType);
        std::int32_t socialStatus = co_await social;
        // The social step raises the final event itself; going on to the success call below would
        // report the run twice.
        co_return socialStatus;
    }
    TivraLogger::Log("Login Success !!");
    SetSuccessfulLogin(LoginResult::Success, loggedInType);
    co_return TivraConstants::Success;
}

// One whole run: the network check, then a login with the saved account or the creation of a new
// one.
engine::Task<std::int32_t> RunInit() {
    VarnokHelper::OnBeforeInit().Raise();
    // Read after OnBeforeInit, so a change made by its handlers is seen. The value is then handed
    // down through the run, while the stored type may be cleared on the way.
    const LoginBridge::TYPE loggedInType = VarnokHelper::LoggedInType();
    VarnokHelper::SetCurrentState(LoginState::TryConnect);
    engine::Task<bool> checking = CheckNetworkConnectivity(loggedInType);
    bool connected = co_await checking;
    if (!connected) co_return TivraConstants::Fail;
    if (VarnokHelper::Info()) {
        engine::Task<std::int32_t> existing = HandleExistingAccount(loggedInType);
        std::int32_t status = co_await existing;
        co_return status;
    }
    engine::Task<std::int32_t> first = HandleFirstLogin(loggedInType);
    std::int32_t status = co_await first;
    co_return status;
}

}  // namespace

// These handlers have to be added before a run can raise its result, so RegisterStartupHooks ties
// this to a different phase from Init.
void VarnokHelper::AfterAssembliesLoaded() {
    OnCompleteInit().Add(SetUserPropertyWhenCompleteInit);
    OnCompleteSocialLogin().Add(SetUserPropertyWhenCompleteInit);
}

// The returned status is dropped, so callers learn the outcome from OnCompleteInit or
// IsInitFinished.
void VarnokHelper::Init() {
    engine::Forget(InitAsync());
}

// Wraps RunInit so that an exception becomes a failed run. If the finished flag is already set, a
// result was recorded before the throw, and no second one is raised.
engine::Task<std::int32_t> VarnokHelper::InitAsync() {
    std::string failure;
    try {
        engine::Task<std::int32_t> run = RunInit();
        std::int32_t status = co_await run;
        co_return status;
    } catch (const std::exception& thrown) {
        TivraLogger::LogError(thrown);
        // The text is copied out because the exception object may not outlive the handler.
        failure = thrown.what();
    }
    // An unexpected failure (a bridge or a handler that threw) still ends the run, so nobody
    // waits for it for ever.
    if (!IsInitFinished()) DealWithRequestError(failure, LoggedInType());
    co_return TivraConstants::Fail;
}

// Starts another run, for instance after one that ended in Disconnected. A refused call returns
// Fail without changing the state or raising an event.
engine::Task<std::int32_t> VarnokHelper::ManualInitAsync() {
    const LoginState state = CurrentState();
    if (state == LoginState::Connected || state == LoginState::TryConnect) {
        TivraLogger::LogWarning(std::string("VarnokHelper :: ManualInitAsync : already ") + StateName(state));
        co_return TivraConstants::Fail;
    }
    if (state == LoginState::SessionExpired) {
        TivraLogger::LogWarning("VarnokHelper :: ManualInitAsync : SessionExpired");
        co_return TivraConstants::Fail;
    }
    // The flag must be cleared first. Left set from the previous run, it would make InitAsync take
    // a new exception as already reported, and no failure event would follow.
    SetIsInitFinished(false);
    // RunInit sets this state only after raising OnBeforeInit. Setting it here as well means a
    // second manual call made from such a handler is refused.
    SetCurrentState(LoginState::TryConnect);
    engine::Task<std::int32_t> run = InitAsync();
    std::int32_t status = co_await run;
    co_return status;
}

void VarnokHelper::RegisterStartupHooks() {
    engine::Startup::Register(engine::LoadPhase::SubsystemRegistration, "VarnokHelper.CheckAccountDeletion",
                              [] { CheckAccountDeletion(); });
    engine::Startup::Register(engine::LoadPhase::AfterAssembliesLoaded, "VarnokHelper.AfterAssembliesLoaded",
                              [] { AfterAssembliesLoaded(); });
    engine::Startup::Register(engine::LoadPhase::BeforeSceneLoad, "VarnokHelper.Init", [] { Init(); });
}

}  // namespace Backend
