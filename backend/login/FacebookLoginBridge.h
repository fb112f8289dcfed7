#pragma once
// The Facebook login bridge: the classic login (tracking authorised) or the limited one, the
// profile picture, the friends list, and the identity saved under "FB_LB_INFO" without its
// token. The SDK's login screen sends the app to the background; a login still unanswered
// 3 seconds of game time after the app is back fails. ATTChecker is the tracking-permission
// probe (always authorised on this platform). Main thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "backend/login/LoginBridge.h"
#include "engine/core/Object.h"
#include "engine/tasks/Task.h"
#include "foundation/storage/JsonMapping.h"
#include "platform/events/ApplicationEventListeners.h"

namespace FacebookSdk {
struct LoginResult;
}

namespace Backend {

enum class ATTrackingAuthorizationStatus : std::int32_t {
    NOT_DETERMINED = 0,
    RESTRICTED = 1,
    DENIED = 2,
    AUTHORIZED = 3,
};

class ATTChecker {
  public:
    // AUTHORIZED on this platform (or the status a test set).
    static ATTrackingAuthorizationStatus GetAuthorizationStatus();
    // None here, after the engine's plain log "VarnokFacebook :: Platform '<name>' not supported".
    static std::optional<std::string> GetIdentifierForAdvertising();
    // Tests: the status answered instead (none: the platform's).
    static void SetStatusForTests(std::optional<ATTrackingAuthorizationStatus> status);
};

class FacebookLoginBridge final : public engine::Object,
                                  public LoginBridge,
                                  public TivraPlatform::IApplicationEventListener {
  public:
    static constexpr const char* InfoKey = "FB_LB_INFO";

    // The saved identity; `token` is held in memory only (saved as the empty text).
    struct LoginInfo {
        std::optional<std::string> token;
        std::optional<std::string> userId;
        std::optional<std::string> picture;
        TIVRA_JSON_FIELDS(LoginInfo, token, userId, picture)
    };

    // Registers itself for the application's pause and resume.
    FacebookLoginBridge();
    ~FacebookLoginBridge() override;

    std::string BridgeName() const override { return bridgeName_; }
    void SetBridgeName(std::string name) override { bridgeName_ = std::move(name); }
    bool IsReady() override;
    bool IsCurrentPlatformSupported() override { return true; }
    TYPE Type() const override { return TYPE::FACEBOOK; }
    std::optional<std::string> UniqueId() override;
    void Login(std::function<void(bool)> callback) override;
    void Logout() override;
    void Reset() override;
    // Once, when the answer has arrived: "<member> : <value>" per member of each friend; an
    // empty list when not logged in (at once) or when the query fails.
    void GetFriends(std::function<void(std::vector<std::string>)> callback) override;
    std::string SocialProof() const override { return socialProof_; }

    std::int32_t callbackOrder() override { return 0; }
    std::int32_t OnApplicationFocus(bool focus) override;
    std::int32_t OnApplicationPause(bool pause) override;
    std::int32_t OnApplicationQuit() override;

    ATTrackingAuthorizationStatus AuthorizingStatus() const { return authorizingStatus_; }

  private:
    std::optional<LoginInfo> Info();
    void SetInfo(std::optional<LoginInfo> info);
    std::int32_t OnCompleteWithResult(bool result);
    bool IsLoginResultError(const FacebookSdk::LoginResult* result, bool hasToken, const char* tokenKind,
                            const std::string& details);
    void OnClassicLogin(std::shared_ptr<FacebookSdk::LoginResult> result);
    void OnLimitedLogin(std::shared_ptr<FacebookSdk::LoginResult> result);
    static LoginInfo CreateLoginInfo(const std::string& tokenString, const std::string& userId);
    static engine::Task<void> WaitAndHandleLoginResult(engine::Ref<FacebookLoginBridge> self);

    std::optional<LoginInfo> info_;
    bool isProcessingLogin_ = false;
    bool isCompleteFacebookLoginCallback_ = true;
    ATTrackingAuthorizationStatus authorizingStatus_ = ATTrackingAuthorizationStatus::NOT_DETERMINED;
    std::function<void(bool)> onCompleteLogin_;
    std::string bridgeName_ = "FACEBOOK";
    std::string socialProof_;
};

}  // namespace Backend
