#pragma once
// A stand-in of iOS's App Tracking Transparency as its callers see it: the current
// authorization status, the device's iOS version, and a request whose completion comes later
// on the stand-in's own thread to the completion listeners. Configured from the packaged
// "AttStandIn" asset and scripted by tests. Only an iOS build asks it.
#include <cstdint>
#include <functional>
#include <string>

namespace Att {

enum class AuthorizationStatus : std::int32_t {
    NOT_DETERMINED = 0,
    RESTRICTED = 1,
    DENIED = 2,
    AUTHORIZED = 3
};
const char* StatusName(AuthorizationStatus status);

struct StandInSettings {
    AuthorizationStatus status = AuthorizationStatus::NOT_DETERMINED;
    std::string iosVersion = "17.0";
    // What the player answers the prompt.
    AuthorizationStatus answer = AuthorizationStatus::AUTHORIZED;
    int answerDelayMs = 100;
    // The prompt is never answered.
    bool silent = false;
};

class TrackingTransparency {
  public:
    using CompletionListener = std::function<void(AuthorizationStatus status)>;

    static AuthorizationStatus GetAuthorizationStatus();
    static std::string IOSVersion();
    // Shows the system prompt once; the listeners hear the answer on another thread.
    static void RequestAuthorization();
    // 0 for an empty listener.
    static int AddCompletionListener(CompletionListener listener);
    static void RemoveCompletionListener(int token);
};

class StandIn {
  public:
    static constexpr const char* SettingsAsset = "AttStandIn";
    static StandInSettings Settings();
    static void Configure(const std::function<void(StandInSettings&)>& change);
    static int Requests();
    static bool WaitForCallbacks(int maxMilliseconds = 5000);
    static void ResetForTests();
};

}  // namespace Att
