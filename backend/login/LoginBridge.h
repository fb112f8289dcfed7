#pragma once
// A social network's login as the account sees it: log in with the network's SDK, keep what
// the login returned, answer the identity's unique id. One bridge per network, registered
// with VarnokHelper under its type. Main thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Backend {

class LoginBridge {
  public:
    // The member name is the social type text the account service is sent.
    enum class TYPE : std::int32_t { NONE = 0, FACEBOOK = 1, APPLE = 2, GOOGLE = 3 };
    virtual ~LoginBridge() = default;

    virtual std::string BridgeName() const = 0;
    virtual void SetBridgeName(std::string name) = 0;
    // Whether the network's SDK can be used.
    virtual bool IsReady() = 0;
    virtual bool IsCurrentPlatformSupported() = 0;
    virtual TYPE Type() const = 0;
    // The network's user id after a login, kept across restarts until Reset; none before.
    virtual std::optional<std::string> UniqueId() = 0;
    // Calls back exactly once: true when logged in and the identity is held.
    virtual void Login(std::function<void(bool)> callback) = 0;
    // Ends the network's login and forgets the identity.
    virtual void Logout() = 0;
    virtual void Reset() = 0;
    virtual std::string GetDisplayName() { return "Unknown"; }
    // Once, with a new empty list; nothing without a callback.
    virtual void GetFriends(std::function<void(std::vector<std::string>)> callback) {
        if (callback) callback({});
    }
    virtual std::string GetAccessToken() { return ""; }
    // The proof that the player holds UniqueId, handed out by the network's last login in this
    // run, for the account service's social requests; empty when none is held. Never logged
    // or saved.
    virtual std::string SocialProof() const { return ""; }

    void SetCustomBridgeName(std::string name) { SetBridgeName(std::move(name)); }

    // "NONE", "FACEBOOK", "APPLE", "GOOGLE"; the number for any other value.
    static std::string TypeName(TYPE type);
};

}  // namespace Backend
