#pragma once
// Stand-in for a Google sign-in package (an OAuth and OpenID Connect client): a client made
// with the package's own settings ("sdk/GoogleSignIn": client id, scopes, the local test
// account), sign-in with an optional cached authorisation, the user-info claims, and sign-out
// with revocation of the access token. Outcomes and delays come from the settings or a
// test's script. Nothing leaves the machine; every call is recorded. Main thread.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace GoogleSignIn {

// The OpenID Connect user-info claims.
struct UserInfo {
    std::string sub;
    std::string name;
    std::string picture;
    std::string email;
    bool email_verified = false;
    std::string locale;
    // The stand-in's proof that the holder owns `sub` (the local back-end checks it).
    std::string socialProof;
};

enum class SignInOutcome { Success, Cancel, Error, NoAnswer };

struct Settings {
    std::string clientId = "000000000000-localtest.apps.googleusercontent.com";
    std::vector<std::string> scopes{"openid", "email", "profile"};
    UserInfo account{"100000000000000000001",
                     "Local Tester",
                     "https://localhost/google/picture/1.png",
                     "local.tester@example.com",
                     true,
                     "en",
                     ""};
    SignInOutcome outcome = SignInOutcome::Success;
    std::string errorText = "The user canceled the sign-in flow.";
    double signInSeconds = 0.5;  // 0: the next frame; a cached answer always comes next frame
    std::string socialProofKey;  // the back-end's socialProofKey; empty: no proof
    double proofLifetimeSeconds = 3600.0;
};

// Members as the fields; the outcome as "success", "cancel", "error", "noAnswer"; the account
// under "account" with the claim names. Throws on a malformed tree.
Settings ReadSettings(const nlohmann::json& tree);

class GoogleSignInClient {
  public:
    // The package's own settings: the packaged asset read at first use, else the built-in ones.
    GoogleSignInClient();

    using Callback = std::function<void(bool success, std::string error, UserInfo userInfo)>;
    // The callback once, on a later frame. With caching on, a saved authorisation answers
    // without the sign-in screen.
    void SignIn(Callback callback, bool caching);
    void SignOut(bool revokeAccessToken);

    const std::string& ClientId() const { return clientId_; }
    const std::vector<std::string>& Scopes() const { return scopes_; }

    static const Settings& CurrentSettings();
    static void Script(Settings settings);
    // Whether an authorisation is saved (the process's, as the package keeps it on disk).
    static bool HasSavedAuthorization();
    // "SignIn cached", "SignIn", "SignOut revoke", "SignOut"; "SignIn screen" when the screen
    // was shown, "Revoke" when an access token was revoked.
    static std::vector<std::string> Calls();
    static void ResetForTests();

  private:
    std::string clientId_;
    std::vector<std::string> scopes_;
};

}  // namespace GoogleSignIn
