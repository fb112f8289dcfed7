#pragma once
// Stand-in for the engine's local-notification package (no device notification service
// exists on the desktop): initialising the centre with presentation options and one Android
// channel, opening a channel's system settings, and the user's permission to post. Tests
// script the permission state and failures. Main thread only.
#include <cstdint>
#include <optional>
#include <string>

namespace engine {

enum class PermissionStatus {
    NotRequested = 0,
    Allowed = 1,
    Denied = 2,
    DeniedDontAskAgain = 3,
    RequestPending = 4,
    Blocked = 5,
};

const char* PermissionStatusName(PermissionStatus status);

class LocalNotificationCenter {
  public:
    static constexpr std::int32_t PresentationBadge = 2;
    static constexpr std::int32_t PresentationSound = 4;

    // Throws std::runtime_error when scripted to fail.
    static void Initialize(std::int32_t presentationOptions, const std::string& channelId,
                           const std::string& channelName, const std::string& channelDescription);
    static bool IsInitialized();
    static void OpenNotificationSettings(const std::string& channelId);
    static PermissionStatus UserPermissionToPost();

    struct Channel {
        std::int32_t presentationOptions = 0;
        std::string id, name, description;
    };
    static const std::optional<Channel>& CurrentChannel();
    static int InitializeCount();
    static int SettingsOpened();
    static const std::string& LastSettingsChannel();

    // Scripting (tests).
    static void SetPermission(PermissionStatus status);
    static void FailNextCalls(std::optional<std::string> message);
    static void ResetForTests();
};

}  // namespace engine
