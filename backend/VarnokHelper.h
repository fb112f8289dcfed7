#pragma once
// The account service's start-up registrations: the duplicate-login resolver and the
// social-login bridges. Stand-ins: what is handed over is recorded, in order; nothing logs in.
#include <cstdint>
#include <memory>
#include <vector>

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
    static void ResetForTests();
};

}  // namespace Backend
