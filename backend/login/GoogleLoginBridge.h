#pragma once
// The Google login bridge: signs in through the Google sign-in package (its own settings,
// a cached authorisation), saves the e-mail and the subject id under "GO_LB_INFO" and
// answers the subject id. Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backend/login/LoginBridge.h"
#include "foundation/storage/JsonMapping.h"
#include "sdk/googlesignin/GoogleSignIn.h"

namespace Backend {

class GoogleLoginBridge final : public LoginBridge {
  public:
    static constexpr const char* InfoKey = "GO_LB_INFO";

    struct LoginInfo {
        std::optional<std::string> email;
        std::optional<std::string> id;
        std::optional<std::string> idToken;
        std::optional<std::string> serverAuthCode;
        std::optional<std::string> displayName;
        TIVRA_JSON_FIELDS(LoginInfo, email, id, idToken, serverAuthCode, displayName)
    };

    GoogleLoginBridge();

    std::string BridgeName() const override { return bridgeName_; }
    void SetBridgeName(std::string name) override { bridgeName_ = std::move(name); }
    bool IsReady() override { return true; }
    bool IsCurrentPlatformSupported() override { return true; }
    TYPE Type() const override { return TYPE::GOOGLE; }
    std::optional<std::string> UniqueId() override;
    void Login(std::function<void(bool)> callback) override;
    void Logout() override;
    void Reset() override;
    std::string SocialProof() const override { return socialProof_; }

    // Read once from the preference store; a value set is saved (none only clears memory).
    std::optional<LoginInfo> Info();
    void SetInfo(std::optional<LoginInfo> info);

    void OnSignIn(bool success, const std::string& error, const GoogleSignIn::UserInfo& userInfo);

  private:
    GoogleSignIn::GoogleSignInClient client_;
    std::function<void(bool)> loginCallback_;
    std::optional<LoginInfo> info_;
    std::string bridgeName_ = "GOOGLE";
    std::string socialProof_;
    // Sign-in answers that outlive the bridge find it gone.
    std::shared_ptr<GoogleLoginBridge*> self_ = std::make_shared<GoogleLoginBridge*>(this);
};

}  // namespace Backend
