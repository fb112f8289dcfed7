#pragma once
// The account service's start-up registrations: the duplicate-login resolver and the
// social-login bridges; the end of its start-up and its readiness. Stand-ins: what is handed
// over is recorded, in order; nothing logs in, so nothing raises OnCompleteInit (tests do)
// and WaitReady answers false unless a readiness answer is installed.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/tasks/Task.h"
#include "foundation/diagnostics/TivraResult.h"

namespace Backend {

class LoginBridge {
  public:
    enum class TYPE : std::int32_t { NONE = 0, FACEBOOK = 1, APPLE = 2, GOOGLE = 3 };
    virtual ~LoginBridge() = default;
    virtual TYPE Type() const = 0;
};

class FacebookLoginBridge final : public LoginBridge {
  public:
    TYPE Type() const override { return TYPE::FACEBOOK; }
};

class GoogleLoginBridge final : public LoginBridge {
  public:
    TYPE Type() const override { return TYPE::GOOGLE; }
};

enum class LoginResult : std::int32_t {
    Success = 0,
    SuccessWithResolveDuplicateLogin = 1,
    NotSupportedSocial = 2,
    NativeLoginFail = 3,
    TivraLoginFail = 4,
    NetworkError = 5,
};

// The cloud-save resolver of duplicate logins.
class DuplicateLoginResolver {
  public:
    virtual ~DuplicateLoginResolver() = default;
};

class VarnokHelper {
  public:
    // Null is refused with a warning.
    static void SetDuplicateLoginResolver(std::shared_ptr<DuplicateLoginResolver> resolver);
    static void AddLoginBridge(std::shared_ptr<LoginBridge> bridge);

    // What was received, in order (the resolvers as handed over, the current one last).
    static std::vector<std::shared_ptr<DuplicateLoginResolver>> ReceivedResolvers();
    static std::vector<std::shared_ptr<LoginBridge>> LoginBridges();

    // Raised once the account start-up has finished, whatever its outcome.
    static engine::Event<LoginResult, LoginBridge::TYPE>& OnCompleteInit();
    // Waits for the account start-up; true when logged in.
    static engine::Task<bool> WaitReady();
    using ReadyPort = std::function<engine::Task<bool>()>;
    // Empty restores the default answer (false).
    static void SetReadyPort(ReadyPort port);

    // The saved login's user id; none until a login is saved (scripted by tests).
    static std::optional<std::string> UserId();
    static void SetUserId(std::optional<std::string> userId);
    // Connected with an access token; false until the account service lands.
    static bool IsReady();
    static void SetIsReady(bool ready);
    // Deletes the server account. The stand-in answers on a later frame with the scripted
    // outcome, by default a failure ("not supported"), and counts the calls.
    static engine::Task<TivraModule::ErrorReason> DeleteUser();
    static void ScriptDeleteUser(TivraModule::ErrorReason outcome);
    // Not empty: the deletion throws this text instead of answering (a broken connection).
    static void ScriptDeleteUserFailure(std::string failure);
    static int DeleteUserCalls();

    // Nothing recorded, no handlers, the default readiness, no user id.
    static void ResetForTests();
};

}  // namespace Backend
