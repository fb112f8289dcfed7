#pragma once
// The account service's start-up registrations: the duplicate-login resolver and the
// social-login bridges; the end of its start-up and its readiness. Stand-ins: what is handed
// over is recorded, in order; nothing logs in, so nothing raises OnCompleteInit (tests do)
// and WaitReady answers false unless a readiness answer is installed.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Event.h"
#include "engine/tasks/Task.h"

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

    // Nothing recorded, no handlers, the default readiness.
    static void ResetForTests();
};

}  // namespace Backend
