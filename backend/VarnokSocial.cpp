// VarnokHelper's social side: social login and linking, the device's social logout, the
// server unlink, friends and platform support.
#include <fmt/format.h>

#include <memory>
#include <utility>

#include "backend/VarnokHelper.h"
#include "backend/varnok/Backend.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/diagnostics/TivraTime.h"
#include "foundation/tasks/AwaitableGuard.h"

namespace Backend {

namespace {

using TivraModule::GuardAsync;
using TivraModule::GuardStyle;
using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

const char* NameOf(ErrorCode code) {
    return ErrorCodeExtensions::Name(code);
}

// A frame at a time until `done` holds; false once SocialWaitSeconds of pause-aware time
// (stopped while the app is in the background) have passed.
engine::Task<bool> WaitLimited(std::function<bool()> done) {
    // The start is taken once, so the limit covers the whole wait and not each frame.
    const float start = TivraModule::TivraTime::UnscaledTime();
    // The condition is tested before the clock. One that already holds returns true without giving
    // up a frame, and one that comes true in the frame where the limit is reached still counts as
    // in time.
    while (!done()) {
        // With a start of 100 and the limit of 30, a reading of 129 waits another frame and a
        // reading of 130 gives up.
        if (TivraModule::TivraTime::UnscaledTime() - start >= VarnokHelper::SocialWaitSeconds)
            co_return false;
        co_await engine::NextFrame();
    }
    co_return true;
}

// Common end of a failed social login. The reason is stored before the event is raised so that
// handlers can read it, and the result is passed back so the caller can report and return in one
// statement. The saved type is not touched.
LoginResult ReportSocialLoginFailure(const std::string& reason, LoginResult result, LoginBridge::TYPE type) {
    TivraLogger::Log("VarnokHelper :: SocialLogin : " + reason);
    VarnokHelper::OnCompleteSocialLoginFailReason() = reason;
    VarnokHelper::OnCompleteSocialLogin().Raise(result, type);
    return result;
}

// Common end of a successful social login. The type is saved and the old reason cleared before the
// event, so a handler that asks for LoggedInType or the failure reason already sees the new login.
LoginResult CompleteWithType(LoginResult result, LoginBridge::TYPE type) {
    VarnokHelper::SetLoggedInType(type);
    VarnokHelper::OnCompleteSocialLoginFailReason().reset();
    VarnokHelper::OnCompleteSocialLogin().Raise(result, type);
    return result;
}

// True when the bridge answered true within the limit; a late answer is dropped.
engine::Task<bool> AttemptBridgeLogin(std::shared_ptr<LoginBridge> bridge) {
    struct Answer {
        bool called = false;
        bool value = false;
    };
    // Shared with the callback, because the bridge may keep and call it after this coroutine has
    // timed out and its frame is gone.
    auto answer = std::make_shared<Answer>();
    // The bridge may answer inside this very call or frames later. An immediate answer is already
    // recorded when WaitLimited makes its first test, so no frame is lost.
    bridge->Login([answer](bool value) {
        // The first answer stands: if the bridge reports true and then false, the login still
        // counts as successful.
        if (answer->called) return;
        answer->called = true;
        answer->value = value;
    });
    std::function<bool()> called = [answer] { return answer->called; };
    engine::Task<bool> waiting = WaitLimited(called);
    // This bool tells only whether an answer came; what the bridge answered is in answer->value.
    bool inTime = co_await waiting;
    if (!inTime) {
        TivraLogger::LogWarning(
            fmt::format("VarnokHelper :: SocialLogin : the {} bridge gave no answer in {}s",
                        LoginBridge::TypeName(bridge->Type()), VarnokHelper::SocialWaitSeconds));
        answer->called = true;  // an answer from now on is not waited for
        co_return false;
    }
    co_return answer->value;
}

// Used when the server knows no account for this identity: it attaches the identity to the account
// signed in on the device. No resolver is involved, since there is no second account to choose
// from.
engine::Task<LoginResult> LinkNewSocialId(std::shared_ptr<LoginBridge> bridge, LoginBridge::TYPE type) {
    TivraLogger::Log("VarnokHelper :: SocialLogin : result is not found");
    LinkSocialIdParam param{LoginBridge::TypeName(bridge->Type()), bridge->UniqueId(), ""};
    TivraLogger::Log(
        "VarnokHelper :: SocialLogin : LinkSocialId param : socialType : " + param.socialType.value_or("") +
        " / socialId : " + param.socialId.value_or("") + " / previousId : " + param.previousId.value_or(""));
    // The request is made with the device account's token, which decides the account, while the
    // bridge supplies the identity and its proof.
    engine::Task<Result<LinkSocialIdResponse>> linking =
        Backend::LinkSocialId(VarnokHelper::AccessToken(), param, bridge->SocialProof());
    Result<LinkSocialIdResponse> linked = co_await linking;
    // Success needs both a response body and ErrorCode::None. A missing body ends in the failure
    // below even when the error code reports nothing.
    if (linked.data) {
        TivraLogger::Log("VarnokHelper :: SocialLogin : LinkSocialId Response : " +
                         linked.data->result.value_or("") + " / " + linked.data->reason.value_or(""));
        if (linked.error == ErrorCode::None) co_return CompleteWithType(LoginResult::Success, type);
    }
    const std::string failure = std::string(NameOf(linked.error)) + " / " + linked.message;
    TivraLogger::Log("VarnokHelper :: SocialLogin : LinkSocialId fail. " + failure);
    co_return ReportSocialLoginFailure("SocialLogin LinkSocialId fail. " + failure,
                                       LoginResult::TivraLoginFail, type);
}

// The identity belongs to another account than the device's. This signs in to that account, holds
// it beside the device's and lets the installed resolver choose between them. The strings are
// taken by value so the coroutine owns them across its waits.
engine::Task<LoginResult> HandleAccountConflict(LoginBridge::TYPE type, std::string linkedUserId,
                                                std::string linkedPassword) {
    TivraLogger::Log("VarnokHelper :: social linked userId : " + linkedUserId +
                     " / local saved userId : " + VarnokHelper::UserId().value_or(""));
    // The server account's login, held beside the device's.
    TivraLogger::Log("VarnokHelper :: login with social linked id and pw. id : " + linkedUserId);
    // The token from this login is stored below as the server account's; the device's AccessToken
    // is not overwritten here, since the resolution needs both.
    engine::Task<Result<LoginResponse>> logging = Backend::Login(LoginParam{linkedUserId, linkedPassword});
    Result<LoginResponse> login = co_await logging;
    if (login.data)
        TivraLogger::Log("VarnokHelper :: SocialLogin : Login Response : " + login.data->result.value_or("") +
                         " / " + login.data->reason.value_or(""));
    // Leaving here, before the server account is held and the state changed, means a refused login
    // leaves the session as it was.
    if (login.HasError())
        co_return ReportSocialLoginFailure(
            std::string("SocialLogin Login fail. ") + NameOf(login.error) + " / " + login.message,
            LoginResult::TivraLoginFail, type);
    // The server account and its token are in place before the state announces the duplicate, so
    // code that reacts to DuplicateLogin finds them filled in.
    VarnokHelper::SetServerInfo(VarnokHelper::LoginInfo{linkedUserId, linkedPassword});
    VarnokHelper::SetServerAccessToken(login.data ? login.data->accessToken : std::nullopt);
    // From here until the state changes again, WaitReady keeps its callers waiting.
    VarnokHelper::SetCurrentState(LoginState::DuplicateLogin);

    // The client pair is read now, while it still describes the device's account; the server pair
    // is the one just obtained.
    engine::Task<bool> resolving =
        VarnokHelper::ResolveDuplicateLogin(type, VarnokHelper::UserId(), VarnokHelper::AccessToken(),
                                            linkedUserId, VarnokHelper::ServerAccessToken());
    bool resolved = co_await resolving;
    // Set for either answer of the resolution, and before the result is reported, so handlers of
    // the completion event see a connected session and WaitReady callers are released.
    VarnokHelper::SetCurrentState(LoginState::Connected);
    if (resolved) co_return CompleteWithType(LoginResult::SuccessWithResolveDuplicateLogin, type);
    co_return ReportSocialLoginFailure("ResolveDuplicateLogin fail", LoginResult::TivraLoginFail, type);
}

// Runs in a fixed order: find the bridge, log in through it, ask the server which account the
// identity belongs to, then act on the answer. An unknown identity is linked, one linked to this
// account is just recorded, and one linked to another account goes to HandleAccountConflict. The
// first step that fails reports its reason and ends the run.
engine::Task<LoginResult> RunSocialLogin(LoginBridge::TYPE type) {
    std::shared_ptr<LoginBridge> bridge = VarnokHelper::GetLoginBridge(type);
    if (!bridge) {
        // Sets the reason and raises the event as ReportSocialLoginFailure does, but without its
        // log line.
        VarnokHelper::OnCompleteSocialLoginFailReason() = "Not Supported Social";
        VarnokHelper::OnCompleteSocialLogin().Raise(LoginResult::NotSupportedSocial, type);
        co_return LoginResult::NotSupportedSocial;
    }
    // Checked before the bridge is asked, so the player is not taken through a platform login
    // whose result could not be used: the lookup and the link both need the token.
    if (VarnokHelper::AccessToken().value_or("").empty())
        co_return ReportSocialLoginFailure("AccessToken is null", LoginResult::TivraLoginFail, type);

    engine::Task<bool> bridgeLogin = AttemptBridgeLogin(bridge);
    bool loggedIn = co_await bridgeLogin;
    if (!loggedIn)
        co_return ReportSocialLoginFailure("SocialLogin fail bridge login", LoginResult::NativeLoginFail,
                                           type);

    // The unique id is read only after the bridge login has succeeded, so it is the id of the
    // identity that has just signed in.
    GetSocialIdParam param{LoginBridge::TypeName(bridge->Type()), bridge->UniqueId()};
    TivraLogger::Log("VarnokBase :: SocialLogin :: getSocialParam : " + param.socialType.value_or("") +
                     " / " + param.socialId.value_or(""));
    engine::Task<Result<GetSocialIdResponse>> lookup =
        Backend::GetSocialId(VarnokHelper::AccessToken(), param, bridge->SocialProof());
    Result<GetSocialIdResponse> found = co_await lookup;
    TivraLogger::Log("VarnokBase :: SocialLogin :: socialId : " + bridge->UniqueId().value_or(""));
    // Has to precede the dereference below; a response without a body carries no record to judge.
    if (!found.data)
        co_return ReportSocialLoginFailure("SocialLogin GetSocialId response is null",
                                           LoginResult::TivraLoginFail, type);
    // A reference into found, which lives in this coroutine's frame and so stays valid across the
    // later waits.
    const GetSocialIdResponse& record = *found.data;
    TivraLogger::Log("VarnokBase :: SocialLogin :: getSocialIdResponse result : " +
                     record.result.value_or("") + " / reason : " + record.reason.value_or(""));
    TivraLogger::Log("VarnokBase :: SocialLogin :: getSocialIdResponse userId : " +
                     record.userId.value_or(""));
    // Compared exactly, so another spelling or case is not recognized. Together with the next
    // check, ServerError with "not found" goes on to linking, while ServerError with another
    // result stops.
    const bool notFound = record.result.value_or("") == "not found";
    // A server error other than "not found" is no account record: going on with it could
    // adopt another account.
    if (found.error != ErrorCode::None && !(found.error == ErrorCode::ServerError && notFound))
        co_return ReportSocialLoginFailure(
            std::string("SocialLogin GetSocialId fail. ") + NameOf(found.error) + " / " + found.message,
            LoginResult::TivraLoginFail, type);

    if (notFound) {
        engine::Task<LoginResult> linking = LinkNewSocialId(bridge, type);
        LoginResult linked = co_await linking;
        co_return linked;
    }
    // From here on the server claims a linked account, so its id and password must both be
    // present: the conflict path signs in with them.
    if (record.userId.value_or("").empty())
        co_return ReportSocialLoginFailure("linkedUserId is null", LoginResult::TivraLoginFail, type);
    if (record.password.value_or("").empty())
        co_return ReportSocialLoginFailure("linkedPassword is null", LoginResult::TivraLoginFail, type);
    // A device without a saved user id compares as an empty string. The linked id is known to be
    // non-empty here, so that case is treated as a conflict too.
    if (*record.userId != VarnokHelper::UserId().value_or("")) {
        engine::Task<LoginResult> conflict = HandleAccountConflict(type, *record.userId, *record.password);
        LoginResult resolved = co_await conflict;
        co_return resolved;
    }
    // The identity is already linked to the account on this device, so nothing is sent to the
    // server and only the type is saved.
    co_return CompleteWithType(LoginResult::Success, type);
}

engine::Task<std::int32_t> RunSocialLogout() {
    TivraLogger::Log("VarnokHelper :: SocialLogout");
    std::shared_ptr<LoginBridge> bridge = VarnokHelper::GetLoginBridge(VarnokHelper::LoggedInType());
    // Covers both a device with no social login and a saved type whose bridge is not registered.
    // The type is still cleared and the event still raised, but the answer is Fail.
    if (!bridge) {
        VarnokHelper::SetLoggedInType(LoginBridge::TYPE::NONE);
        VarnokHelper::OnCompleteSocialLogout().Raise();
        co_return TivraConstants::Fail;
    }
    // The closure holds its own reference to the bridge and asks it anew each frame, so a bridge
    // that becomes ready during the wait is noticed.
    std::function<bool()> ready = [bridge] { return bridge->IsReady(); };
    engine::Task<bool> waiting = WaitLimited(ready);
    bool inTime = co_await waiting;
    if (inTime) {
        bridge->Logout();
    } else {
        // The SDK never came up: its login is not ended, but this device forgets the type.
        TivraLogger::LogWarning(
            fmt::format("VarnokHelper :: SocialLogout : the {} bridge was not ready in {}s",
                        LoginBridge::TypeName(bridge->Type()), VarnokHelper::SocialWaitSeconds));
    }
    // Done with or without the bridge's logout, and before the event, so handlers already see the
    // device as logged out. Both ways return Success.
    VarnokHelper::SetLoggedInType(LoginBridge::TYPE::NONE);
    TivraLogger::Log("VarnokHelper :: success SocialLogout .. ?");
    VarnokHelper::OnCompleteSocialLogout().Raise();
    co_return TivraConstants::Success;
}

// The server is asked first, and the device changes only after it agrees. If the unlink fails, the
// bridge stays logged in and the type stays saved, so the call can be repeated from the same
// position.
engine::Task<bool> RunDisconnect() {
    TivraLogger::Log("VarnokHelper :: DisconnectSocialLogin");
    if (!VarnokHelper::IsReady()) {
        TivraLogger::Log("VarnokHelper :: fail DisconnectSocialLogin : IsReady is false");
        co_return false;
    }
    const LoginBridge::TYPE type = VarnokHelper::LoggedInType();
    std::shared_ptr<LoginBridge> bridge = VarnokHelper::GetLoginBridge(type);
    // Also reached when no social login is saved, since GetLoginBridge gives nothing for NONE.
    if (!bridge)
        throw TivraModule::InvalidOperationException("no login bridge is registered for " +
                                                     LoginBridge::TypeName(type));
    // Built while the bridge is still logged in, because the request has to name the identity that
    // the logout below ends.
    UnlinkSocialIdParam param{LoginBridge::TypeName(bridge->Type()), bridge->UniqueId()};
    TivraModule::Assertion::Check(VarnokHelper::AccessToken().has_value(),
                                  "VarnokHelper.DisconnectSocialLogin AccessToken instance is null");
    engine::Task<Result<UnlinkSocialIdResponse>> unlinking =
        Backend::UnlinkSocialId(VarnokHelper::AccessToken(), param);
    Result<UnlinkSocialIdResponse> unlinked = co_await unlinking;
    // Returns before the local logout, which keeps the device in step with a server that still has
    // the link.
    if (unlinked.HasError()) {
        TivraLogger::Log(std::string("VarnokHelper::DisconnectSocialLogin fail. reason : ") +
                         NameOf(unlinked.error) + " / " + unlinked.message);
        co_return false;
    }
    TivraLogger::Log("VarnokHelper::Logout " + LoginBridge::TypeName(type));
    bridge->Logout();
    // Clears the type as RunSocialLogout does, but raises no OnCompleteSocialLogout; the caller
    // learns the outcome from the returned value.
    VarnokHelper::SetLoggedInType(LoginBridge::TYPE::NONE);
    co_return true;
}

engine::Task<std::vector<std::string>> RunGetFriends() {
    // Without a social login there is nobody to ask, so the empty list is returned at once instead
    // of reaching the throw below.
    if (!VarnokHelper::IsSocialLoggedIn()) co_return std::vector<std::string>{};
    const LoginBridge::TYPE type = VarnokHelper::LoggedInType();
    std::shared_ptr<LoginBridge> bridge = VarnokHelper::GetLoginBridge(type);
    if (!bridge)
        throw TivraModule::InvalidOperationException("no login bridge is registered for " +
                                                     LoginBridge::TypeName(type));
    struct Answer {
        bool called = false;
        std::vector<std::string> list;
    };
    // Shared with the callback for the same reason as in AttemptBridgeLogin: the bridge may answer
    // after the wait has ended.
    auto answer = std::make_shared<Answer>();
    bridge->GetFriends([answer](std::vector<std::string> list) {
        // Keeps a second answer from replacing the list, including while it is being returned.
        if (answer->called) return;
        answer->called = true;
        answer->list = std::move(list);
    });
    std::function<bool()> called = [answer] { return answer->called; };
    engine::Task<bool> waiting = WaitLimited(called);
    bool inTime = co_await waiting;
    if (!inTime) {
        TivraLogger::LogWarning(
            fmt::format("VarnokHelper :: GetFriends : the {} bridge gave no answer in {}s",
                        LoginBridge::TypeName(type), VarnokHelper::SocialWaitSeconds));
        // Marks the question as closed, so a late list is discarded by the callback's own check.
        answer->called = true;
        // An empty list can therefore mean no friends, no social login or no answer in time; only
        // the log tells them apart.
        co_return std::vector<std::string>{};
    }
    co_return answer->list;
}

}  // namespace

engine::Task<LoginResult> VarnokHelper::SocialLogin(LoginBridge::TYPE type) {
    // LoginResult.TivraLoginFail is the guard's fallback value, in the same type that
    // RunSocialLogin returns. The type is captured by value, so the work does not depend on this
    // function's parameter after it returns.
    return GuardAsync(GuardStyle::Game, "SocialLogin", LoginResult::TivraLoginFail,
                      [type]() { return RunSocialLogin(type); });
}

engine::Task<std::int32_t> VarnokHelper::SocialLogout() {
    return GuardAsync(GuardStyle::Game, "SocialLogout", TivraConstants::Fail,
                      [] { return RunSocialLogout(); });
}

engine::Task<bool> VarnokHelper::DisconnectSocialLogin() {
    return GuardAsync(GuardStyle::Game, "DisconnectSocialLogin", false, [] { return RunDisconnect(); });
}

// Awaits the work here instead of returning its task, because an exception from the coroutine
// surfaces at the co_await and only then falls inside this try block.
engine::Task<std::vector<std::string>> VarnokHelper::GetFriends() {
    // Its own catch: a failure is logged as "LoginHelper::" + its message.
    try {
        engine::Task<std::vector<std::string>> friends = RunGetFriends();
        std::vector<std::string> list = co_await friends;
        co_return list;
    } catch (const std::exception& failure) {
        TivraLogger::Log(std::string("LoginHelper::") + failure.what());
    }
    // Reached only after a caught failure, so callers receive an empty list and never the
    // exception.
    co_return std::vector<std::string>{};
}

// Asks the registered bridge, so a type without one is unsupported. The catch turns a standard
// exception from the bridge into false, which lets callers use this as a plain yes or no.
bool VarnokHelper::IsCurrentPlatformSupported(LoginBridge::TYPE type) {
    if (type == LoginBridge::TYPE::NONE) return false;
    try {
        std::shared_ptr<LoginBridge> bridge = GetLoginBridge(type);
        return bridge && bridge->IsCurrentPlatformSupported();
    } catch (const std::exception& failure) {
        TivraLogger::Log(std::string("LoginHelper::") + failure.what());
        return false;
    }
}

}  // namespace Backend
