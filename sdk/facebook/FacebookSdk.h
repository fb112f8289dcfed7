#pragma once
// Stand-in for the Facebook SDK as the game calls it: initialisation (the initialised flag
// turns true after a set delay) and app activation, the logged-in flag, the classic and the
// limited login, Graph requests, the current profile, log out and the limited-data-use flag.
// A login sends the app to the background and back as the SDK's login screen does: the
// engine's pause is raised on the frame after the call, and the resume and the answer come
// in the scripted order. Identities, delays and outcomes come from the packaged settings
// "sdk/FacebookSdk" (one local test identity) or from a test's script. Nothing leaves the
// machine; every call is recorded. Main thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace FacebookSdk {

struct AccessToken {
    std::string TokenString;
    std::string UserId;
    std::chrono::system_clock::time_point ExpirationTime;
    // The stand-in's proof that the holder owns UserId (the local back-end checks it).
    std::string SocialProof;
};

struct AuthenticationToken {
    std::string TokenString;
    std::string Nonce;
    std::string SocialProof;
};

struct LoginResult {
    std::string Error;
    bool Cancelled = false;
    // Absent when the user cancelled or the login failed.
    std::shared_ptr<AccessToken> accessToken;
    std::shared_ptr<AuthenticationToken> authenticationToken;
};

struct GraphResult {
    std::string Error;  // empty on success
    std::string RawResult;
    nlohmann::ordered_json ResultDictionary = nlohmann::ordered_json::object();
};

struct Profile {
    std::string UserID;
    std::string ImageURL;
};

struct ProfileResult {
    std::string Error;
    std::string RawResult;
    nlohmann::ordered_json ResultDictionary = nlohmann::ordered_json::object();
    std::shared_ptr<Profile> CurrentProfile;
};

enum class LoginTracking { ENABLED, LIMITED };
enum class HttpMethod { GET, POST, DELETE };

// How a scripted login ends.
enum class LoginOutcome {
    Success,      // a token of the login's kind; logged in
    Cancel,       // a result marked cancelled, no token
    NoResult,     // the callback gets no result at all
    Error,        // a result with an error text and no token
    NotLoggedIn,  // a token, but the logged-in flag stays false
    NoAnswer,     // the callback is never called
};

struct Friend {
    std::string id;
    std::string name;
};

struct Settings {
    double initDelaySeconds = 0.0;  // 0: the next frame
    // From the login call to the resume (and the answer).
    double loginSeconds = 0.5;
    // The answer comes this long after the resume; negative: before the resume, same frame.
    double answerAfterResumeSeconds = -1.0;
    LoginOutcome outcome = LoginOutcome::Success;
    std::string errorText = "Login failed";
    // The identity a login signs in.
    std::string userId = "1000000000000001";
    std::string token = "EAALocalTestToken";
    std::string picture = "https://localhost/facebook/picture/1000000000000001.png";
    std::vector<Friend> friends;
    // An error text for a Graph request by path, or for the current profile under
    // "CurrentProfile"; a raw answer that replaces the made-up one by path.
    std::vector<std::pair<std::string, std::string>> errors;
    std::vector<std::pair<std::string, std::string>> rawAnswers;
    // Graph and profile answers come this long after the call (0: the next frame).
    double answerSeconds = 0.0;
    // The back-end's socialProofKey; empty: no proof is handed out.
    std::string socialProofKey;
    double proofLifetimeSeconds = 3600.0;
    // Logged in at start (a login kept from an earlier run).
    bool loggedIn = false;
};

class FB {
  public:
    static bool IsInitialized();
    // Marks the SDK initialised after the settings' delay, then calls the completion.
    static void Init(std::function<void()> onInitComplete);
    // Refused with the SDK's logged error before the SDK is initialised.
    static void ActivateApp();
    // Data-processing options ("LDU" limits data use), kept across launches as the SDK
    // keeps them ("facebook_data_processing.json" of the data folder).
    struct DataProcessingOptions {
        std::vector<std::string> options;
        int country = 0;
        int state = 0;
        bool operator==(const DataProcessingOptions&) const = default;
    };
    static void SetDataProcessingOptions(std::vector<std::string> options, int country, int state);
    // None until set in this or an earlier launch.
    static std::optional<DataProcessingOptions> GetDataProcessingOptions();
    static bool IsLoggedIn();

    using LoginCallback = std::function<void(std::shared_ptr<LoginResult>)>;
    static void LogInWithReadPermissions(const std::vector<std::string>& permissions, LoginCallback callback);
    static void LogInWithTrackingPreference(LoginTracking tracking,
                                            const std::vector<std::string>& permissions,
                                            const std::string& nonce, LoginCallback callback);
    // "me/picture?type=normal&redirect=false" and "/me/friends?fields=id,name" are answered;
    // other paths get an error.
    static void API(const std::string& query, HttpMethod method, std::function<void(GraphResult)> callback);
    static void CurrentProfile(std::function<void(ProfileResult)> callback);
    static void LogOut();
    static void SetLimitedDataUse(bool limited);
    static bool LimitedDataUse();

    // The settings in use: the packaged asset read at first use, else the built-in ones.
    static const Settings& CurrentSettings();
    // Tests: these settings instead (the logged-in flag taken from them).
    static void Script(Settings settings);
    // Every call, in order: "Init", "ActivateApp", "LogInWithReadPermissions public_profile,email",
    // "LogInWithTrackingPreference LIMITED public_profile,email", "API <query> GET",
    // "CurrentProfile", "LogOut", "SetLimitedDataUse true", "SetDataProcessingOptions LDU 0 0".
    static std::vector<std::string> Calls();
    static std::int32_t InitCalls();
    static std::int32_t ActivateAppCalls();
    static void SetInitializedForTests(bool initialized);
    // Not initialised, logged out, nothing recorded, settings read again.
    static void ResetForTests();
};

// The settings from their JSON form (the packaged asset's): members as the fields, the
// outcome as "success", "cancel", "noResult", "error", "notLoggedIn", "noAnswer". Throws on
// a malformed tree.
Settings ReadSettings(const nlohmann::json& tree);

}  // namespace FacebookSdk
