/*
 * Signs in with Google and keeps the resulting identity in memory and in the preferences. Login
 * answers from a held identity when there is one; otherwise the client's answer reaches OnSignIn,
 * which stores the identity before it calls back. Logout and Reset drop both copies, so the next
 * Login has to ask the client again.
 */
#include "backend/login/GoogleLoginBridge.h"

#include <utility>

#include "engine/prefs/PlayerPrefs.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/util/PrefsUtil.h"

namespace Backend {

using TivraModule::TivraLogger;

GoogleLoginBridge::GoogleLoginBridge() = default;

std::optional<std::string> GoogleLoginBridge::UniqueId() {
    std::optional<LoginInfo> info = Info();
    if (!info) {
        TivraLogger::Log("GoogleLoginBridge's Info is null !!");
        return std::nullopt;
    }
    // The id is the subject id that OnSignIn stored, not the e-mail.
    return info->id;
}

std::optional<GoogleLoginBridge::LoginInfo> GoogleLoginBridge::Info() {
    // An empty result is not remembered, so the store is read again on each call until an identity
    // exists.
    if (!info_) info_ = TivraPlatform::PrefsUtil::GetObject<LoginInfo>(InfoKey);
    return info_;
}

void GoogleLoginBridge::SetInfo(std::optional<LoginInfo> info) {
    info_ = std::move(info);
    if (!info_) return;
    TivraPlatform::PrefsUtil::SetObject(InfoKey, *info_);
    engine::PlayerPrefs::Save();
}

void GoogleLoginBridge::Login(std::function<void(bool)> callback) {
    TivraModule::Assertion::Check(static_cast<bool>(callback), "callback is null");
    // With an identity held, the callback runs before Login returns and the client is not asked.
    if (Info()) {
        if (callback) callback(true);
        return;
    }
    loginCallback_ = std::move(callback);
    // The lambda holds only a weak pointer. self_ dies with the bridge, so lock() then fails and a
    // late answer is dropped instead of reaching a destroyed object.
    std::weak_ptr<GoogleLoginBridge*> self = self_;
    client_.SignIn(
        [self](bool success, std::string error, GoogleSignIn::UserInfo userInfo) {
            if (auto bridge = self.lock()) (*bridge)->OnSignIn(success, error, userInfo);
        },
        true);
}

// A failed sign-in leaves the held identity and proof as they are and only reports false; the
// error text is not used.
void GoogleLoginBridge::OnSignIn(bool success, const std::string&, const GoogleSignIn::UserInfo& userInfo) {
    if (success) {
        TivraLogger::Log("GoogleSignIn::UserInfo::sub " + userInfo.sub);
        TivraLogger::Log("GoogleSignIn::UserInfo::email " + userInfo.email);
        TivraLogger::Log("GoogleSignIn::UserInfo::picture " + userInfo.picture);
        TivraLogger::Log("GoogleSignIn::UserInfo::name " + userInfo.name);
        TivraLogger::Log(std::string("GoogleSignIn::UserInfo::email_verified ") +
                         (userInfo.email_verified ? "True" : "False"));
        TivraLogger::Log("GoogleSignIn::UserInfo::locale " + userInfo.locale);
        socialProof_ = userInfo.socialProof;
        // The order follows LoginInfo's fields: e-mail, then subject id. The other three stay
        // none.
        SetInfo(LoginInfo{userInfo.email, userInfo.sub, std::nullopt, std::nullopt, std::nullopt});
    }
    // Kept: a later sign-in replaces it. Copied, as the callback may sign in again.
    std::function<void(bool)> callback = loginCallback_;
    if (callback) callback(success);
}

void GoogleLoginBridge::Logout() {
    TivraLogger::Log("GoogleLoginBridge :: Logout !!");
    // Clears the local identity first, then signs the client out.
    Reset();
    client_.SignOut(true);
}

void GoogleLoginBridge::Reset() {
    TivraLogger::Log("GoogleLoginBridge :: Reset");
    info_.reset();
    socialProof_.clear();
    // The store is written only when there is a key to delete.
    if (engine::PlayerPrefs::HasKey(InfoKey)) {
        TivraLogger::Log("Remove GoogleLoginBridge Info");
        engine::PlayerPrefs::DeleteKey(InfoKey);
        engine::PlayerPrefs::Save();
    }
}

}  // namespace Backend
