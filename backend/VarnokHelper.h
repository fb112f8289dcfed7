#pragma once
// The account session manager's state: the login state and its session-expired end, the
// saved credentials (sealed by the keystore), the session token, the held server account of
// a duplicate login, the completion callbacks and their failure reasons, readiness, the
// registry of social-login bridges and the readiness wait. The login flows that fill it
// come with their own items; until then the resolver is recorded and the account deletion
// is a scripted stand-in. Main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/login/LoginBridge.h"
#include "engine/core/Event.h"
#include "engine/tasks/Task.h"
#include "foundation/diagnostics/TivraResult.h"
#include "foundation/storage/JsonMapping.h"

namespace Backend {

enum class LoginState : std::int32_t {
    Connected = 0,
    DuplicateLogin = 1,
    Disconnected = 2,
    TryConnect = 3,
    SessionExpired = 4,
};

enum class LoginResult : std::int32_t {
    Success = 0,
    SuccessWithResolveDuplicateLogin = 1,
    NotSupportedSocial = 2,
    NativeLoginFail = 3,
    TivraLoginFail = 4,
    NetworkError = 5,
};

enum class ResolveDuplicateLoginResult : std::int32_t {
    SelectClient = 0,  // keep the device's account; the identity moves onto it
    SelectServer = 1,  // adopt the account the identity is linked to
    Error = 2,
};

// Decides a duplicate login (another module's, installed through SetDuplicateLoginResolver).
class IDuplicateLoginResolver {
  public:
    virtual ~IDuplicateLoginResolver() = default;
    // Priority at installation: lower wins.
    virtual std::int32_t executeOrder() const = 0;
    virtual bool IsReadyToResolve() = 0;
    virtual engine::Task<ResolveDuplicateLoginResult> Execute(
        std::optional<std::string> clientUserId, std::optional<std::string> clientAccessToken,
        std::optional<std::string> serverUserId, std::optional<std::string> serverAccessToken) = 0;
    // The resolver's own side of its choice; the success of the whole resolution.
    virtual engine::Task<bool> ProcessAfterResolve(ResolveDuplicateLoginResult result) = 0;
};

// The cloud-save module's resolver, order 100. Its steps are the cloud save's, which
// installs them at start-up (it is built above the account); without them it is never
// ready (the check "MirraneHelper.IsReadyToResolveDuplicateLogin dataConflictResolver is
// null" fails), so every duplicate login fails as not ready.
class DuplicateLoginResolver : public IDuplicateLoginResolver {
  public:
    struct Steps {
        std::function<bool()> isReadyToResolve;
        std::function<engine::Task<ResolveDuplicateLoginResult>(
            std::optional<std::string>, std::optional<std::string>, std::optional<std::string>,
            std::optional<std::string>)>
            execute;
        std::function<engine::Task<bool>(ResolveDuplicateLoginResult)> processAfterResolve;
    };
    // None: the never-ready stand-in.
    static void SetSteps(std::optional<Steps> steps);

    std::int32_t executeOrder() const override { return 100; }
    bool IsReadyToResolve() override;
    engine::Task<ResolveDuplicateLoginResult> Execute(std::optional<std::string> clientUserId,
                                                      std::optional<std::string> clientAccessToken,
                                                      std::optional<std::string> serverUserId,
                                                      std::optional<std::string> serverAccessToken) override;
    engine::Task<bool> ProcessAfterResolve(ResolveDuplicateLoginResult result) override;
};

class VarnokHelper {
  public:
    static constexpr const char* LoginInfoKey = "VARNOK_LOGIN_INFO";
    // Where a saved login that no longer opens is kept aside.
    static constexpr const char* CorruptLoginInfoKey = "VARNOK_LOGIN_INFO.corrupt";
    static constexpr const char* LoggedInTypeKey = "LH_LOGGEDIN_TYPE";

    // The account's credentials.
    struct LoginInfo {
        std::optional<std::string> userId;
        std::optional<std::string> password;
        TIVRA_JSON_FIELDS(LoginInfo, userId, password)
    };

    static const char* StateName(LoginState state);
    static const char* ResultName(LoginResult result);

    // Null fails its check; a resolver replaces the installed one only with a lower order.
    static void SetDuplicateLoginResolver(std::shared_ptr<IDuplicateLoginResolver> resolver);
    static std::shared_ptr<IDuplicateLoginResolver> InstalledResolver();

    // Bridge registry: a null bridge fails its check, a second bridge of a registered type
    // is refused (an error line) and the first stays.
    static void AddLoginBridge(std::shared_ptr<LoginBridge> bridge);
    // None for NONE and for a type without a bridge.
    static std::shared_ptr<LoginBridge> GetLoginBridge(LoginBridge::TYPE type);
    // The registered bridges in registration order.
    static std::vector<std::shared_ptr<LoginBridge>> LoginBridges();

    // Callback lists: handlers are added to and removed from them directly.
    static engine::Event<>& OnBeforeInit();
    // Raised once the account start-up has finished, whatever its outcome.
    static engine::Event<LoginResult, LoginBridge::TYPE>& OnCompleteInit();
    static engine::Event<LoginResult, LoginBridge::TYPE>& OnCompleteSocialLogin();
    static engine::Event<>& OnCompleteSocialLogout();
    // Raised when the state changes into SessionExpired, before the change.
    static engine::Event<>& OnSessionExpired();
    // (success, choice) at the end of every duplicate-login resolution.
    static engine::Event<bool, ResolveDuplicateLoginResult>& OnCompleteResolveDuplicateLogin();

    // The last failure reasons (none after a success).
    static std::optional<std::string>& OnCompleteInitFailReason();
    static std::optional<std::string>& OnCompleteSocialLoginFailReason();
    static std::optional<std::string>& OnCompleteResolveDuplicateLoginFailReason();

    static LoginState CurrentState();
    // Into SessionExpired from another state raises OnSessionExpired first; a repeat raises nothing.
    static void SetCurrentState(LoginState state);
    static std::optional<std::string> AccessToken();
    static void SetAccessToken(std::optional<std::string> token);
    static bool IsInitFinished();
    static void SetIsInitFinished(bool finished);

    // Read: the saved credentials, loaded once (a legacy plain record is sealed at once; a
    // value that does not open is kept aside under CorruptLoginInfoKey and reads as none).
    // Write: held, and when not none sealed under "VARNOK_LOGIN_INFO" and the store saved;
    // none changes nothing saved.
    static std::optional<LoginInfo> Info();
    static void SetInfo(std::optional<LoginInfo> info);
    static std::optional<LoginInfo> ServerInfo();
    static void SetServerInfo(std::optional<LoginInfo> info);
    static std::optional<std::string> ServerAccessToken();
    static void SetServerAccessToken(std::optional<std::string> token);

    // The saved login's user id; none until a login is saved.
    static std::optional<std::string> UserId();
    // Connected with an access token.
    static bool IsReady();
    // Why IsReady is false; empty when it is true.
    static std::string IsReadyFalseReason();
    static bool IsReadyToSocialLogin();
    // The saved "LH_LOGGEDIN_TYPE" (NONE when absent); the setter logs, stores and saves.
    static LoginBridge::TYPE LoggedInType();
    static void SetLoggedInType(LoginBridge::TYPE type);
    static bool IsSocialLoggedIn();

    // Waits (a frame at a time) for the start-up login to end; true when connected. A
    // duplicate login being resolved is waited out: true once connected, false when it
    // ends otherwise.
    static engine::Task<bool> WaitReady();
    // The state becomes SessionExpired; token and credentials stay. Success.
    static std::int32_t SetSessionExpire();

    // Deletion (VarnokDeletion.cpp): re-logs in the bridge of the saved type, then deletes
    // the server account; changes nothing on the device. {false, reason} on a failure.
    static engine::Task<TivraModule::ErrorReason> DeleteUser();
    static engine::Task<TivraModule::ErrorReason> DeleteUserInternal(
        std::shared_ptr<LoginBridge> loginBridge);
    // The start-up road of an account found deleted: the flag, the alert, the quit. Fail.
    static engine::Task<std::int32_t> HandleDeletedAccount();
    static engine::Task<std::int32_t> ShowAccountDeletedAlert();
    // Subsystem-registration hook: after a deleted account every preference is removed.
    static void CheckAccountDeletion();
    static constexpr const char* AccountDeletedKey = "ACCOUNT_DELETED_BY_VARNOK";
    // A failure that carries inner ones (the deletion spells each out in its reason).
    struct AggregateFailure : std::runtime_error {
        AggregateFailure(const std::string& message, std::vector<std::shared_ptr<std::exception>> inners)
            : std::runtime_error(message), inner(std::move(inners)) {}
        std::vector<std::shared_ptr<std::exception>> inner;
    };

    // Start-up (VarnokStartup.cpp): the hooks of the subsystem-registration,
    // after-assemblies-load and before-first-scene phases; one run of the start-up login, and
    // its re-run after a failure.
    static constexpr const char* VARNOK_USER_ID_KEY = "varnok_user_id";
    static constexpr const char* VARNOK_FAIL_USER_ID_KEY = "varnok_fail_user_id";
    static void RegisterStartupHooks();
    static void AfterAssembliesLoaded();
    static void Init();
    static engine::Task<std::int32_t> InitAsync();
    static engine::Task<std::int32_t> ManualInitAsync();

    // Tests: a readiness answer that WaitReady gives instead of waiting (empty: the real wait).
    using ReadyPort = std::function<engine::Task<bool>()>;
    static void SetReadyPort(ReadyPort port);
    // Tests: the held credentials with this id (none: dropped), nothing saved.
    static void SetUserId(std::optional<std::string> userId);
    // Tests: connected with a token (one made up when none is held), or back to TryConnect
    // without one.
    static void SetIsReady(bool ready);
    // Tests: DeleteUser answers this on a later frame instead of deleting (counted either way).
    static void ScriptDeleteUser(TivraModule::ErrorReason outcome);
    // Not empty: the deletion throws this text instead of answering (a broken connection).
    static void ScriptDeleteUserFailure(std::string failure);
    static int DeleteUserCalls();
    using DeletePort = std::function<engine::Task<TivraModule::ErrorReason>()>;
    // The scripted answer when a test set one (counts the call).
    static DeletePort DeleteUserPort();

    // Social login (VarnokSocial.cpp): links the account to the identity of the bridge of
    // `type`, or adopts (through the resolver) the account the identity already belongs to.
    // The waits on a bridge end after SocialWaitSeconds of pause-aware time.
    static constexpr double SocialWaitSeconds = 30.0;
    static engine::Task<LoginResult> SocialLogin(LoginBridge::TYPE type);
    // Logs the bridge of the saved type out on this device and clears the type. Success, or
    // Fail when no bridge is registered for it.
    static engine::Task<std::int32_t> SocialLogout();
    // Unlinks the saved identity on the server, then logs the bridge out and clears the type.
    static engine::Task<bool> DisconnectSocialLogin();
    static engine::Task<std::vector<std::string>> GetFriends();
    static bool IsCurrentPlatformSupported(LoginBridge::TYPE type);

    // Duplicate-login resolution (VarnokDuplicateLogin.cpp), for the social and the start-up
    // login: the installed resolver chooses, this carries the choice out. The state and the
    // saved type are the callers'.
    static engine::Task<bool> ResolveDuplicateLogin(LoginBridge::TYPE bridgeType,
                                                    std::optional<std::string> clientUserId,
                                                    std::optional<std::string> clientAccessToken,
                                                    std::optional<std::string> serverUserId,
                                                    std::optional<std::string> serverAccessToken);
    // True once the resolver is ready; false without one or after 15 one-second waits.
    static engine::Task<bool> WaitUntilReadyToResolveDuplicateLogin();

    // The state of a new process: nothing held, no handlers, nothing registered. The
    // preference store is left as it is.
    static void ResetForTests();
};

}  // namespace Backend
