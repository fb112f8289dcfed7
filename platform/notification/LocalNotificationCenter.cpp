/*
 * Holds in memory what a notification service would know: the channel, the permission, how often
 * it was initialised and which settings page was opened last. Initialize, OpenNotificationSettings
 * and UserPermissionToPost look for a scripted failure first and throw before they change
 * anything; the other readers do not. All methods work on one shared state, which registers its
 * reset on first access.
 */
#include "platform/notification/LocalNotificationCenter.h"

#include <stdexcept>

#include "engine/core/TestResets.h"

namespace engine {
namespace {

struct State {
    // Empty until an Initialize call succeeds; this alone is what IsInitialized reports.
    std::optional<LocalNotificationCenter::Channel> channel;
    int initializeCount = 0;
    int settingsOpened = 0;
    std::string lastSettingsChannel;
    PermissionStatus permission = PermissionStatus::NotRequested;
    // Throwing does not clear the message, so calls keep failing until it is replaced by nullopt
    // or the state is reset.
    std::optional<std::string> failure;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("engine::LocalNotificationCenter", &LocalNotificationCenter::ResetForTests);
    static State state;
    return state;
}

void ThrowIfScripted() {
    if (S().failure) throw std::runtime_error(*S().failure);
}

}  // namespace

const char* PermissionStatusName(PermissionStatus status) {
    switch (status) {
        case PermissionStatus::NotRequested:
            return "NotRequested";
        case PermissionStatus::Allowed:
            return "Allowed";
        case PermissionStatus::Denied:
            return "Denied";
        case PermissionStatus::DeniedDontAskAgain:
            return "DeniedDontAskAgain";
        case PermissionStatus::RequestPending:
            return "RequestPending";
        case PermissionStatus::Blocked:
            return "Blocked";
    }
    // Reached for a value outside the enumerators, such as a cast 9.
    return "NotRequested";
}

// A repeated call replaces the channel and counts again, while a scripted failure leaves both as
// they were.
void LocalNotificationCenter::Initialize(std::int32_t presentationOptions, const std::string& channelId,
                                         const std::string& channelName,
                                         const std::string& channelDescription) {
    ThrowIfScripted();
    S().channel = Channel{presentationOptions, channelId, channelName, channelDescription};
    ++S().initializeCount;
}

bool LocalNotificationCenter::IsInitialized() {
    return S().channel.has_value();
}

void LocalNotificationCenter::OpenNotificationSettings(const std::string& channelId) {
    ThrowIfScripted();
    ++S().settingsOpened;
    S().lastSettingsChannel = channelId;
}

PermissionStatus LocalNotificationCenter::UserPermissionToPost() {
    ThrowIfScripted();
    return S().permission;
}

const std::optional<LocalNotificationCenter::Channel>& LocalNotificationCenter::CurrentChannel() {
    return S().channel;
}

int LocalNotificationCenter::InitializeCount() {
    return S().initializeCount;
}

int LocalNotificationCenter::SettingsOpened() {
    return S().settingsOpened;
}

const std::string& LocalNotificationCenter::LastSettingsChannel() {
    return S().lastSettingsChannel;
}

void LocalNotificationCenter::SetPermission(PermissionStatus status) {
    S().permission = status;
}

void LocalNotificationCenter::FailNextCalls(std::optional<std::string> message) {
    S().failure = std::move(message);
}

void LocalNotificationCenter::ResetForTests() {
    // Assigned in place, so references handed out by CurrentChannel and LastSettingsChannel stay
    // valid and show the cleared values.
    S() = State{};
}

}  // namespace engine
