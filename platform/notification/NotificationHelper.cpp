/*
 * Stands between callers and the system's notification settings. Init prepares the service on a
 * platform whose handler supports it, and from then on the two settings requests are passed to
 * that handler; before that they answer Fail. The handler is created on first use and shares one
 * state with the initialised flag. The Android handler turns exceptions from the service into Fail
 * results that carry the exception's text.
 */
#include "platform/notification/NotificationHelper.h"

#include <exception>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/TestResets.h"
#include "platform/notification/LocalNotificationCenter.h"

namespace TivraPlatform {

using TivraModule::TivraResult;
using TivraModule::TivraResultOf;
using TivraModule::TivraResultType;

namespace {

struct State {
    bool initialized = false;
    // Null means not chosen yet; Handler() then asks the factory.
    std::shared_ptr<INotificationHandler> handler;
};

State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::NotificationHelper", &NotificationHelper::ResetForTests);
    static State state;
    return state;
}

}  // namespace

TivraResult AndroidNotificationHandler::OpenNotificationSettings(const std::string& channelId) {
    try {
        engine::LocalNotificationCenter::OpenNotificationSettings(channelId);
        return TivraResult(TivraResultType::Success, "");
    } catch (const std::exception& failure) {
        return TivraResult(TivraResultType::Fail, failure.what());
    }
}

// Success says the question was answered, not that posting is allowed: Denied gives Success, the
// text "Denied" and false. Since a failed query also carries false, callers must read the result
// type to tell the two apart.
TivraResultOf<bool> AndroidNotificationHandler::GetNotificationSettingsEnabled() {
    try {
        engine::PermissionStatus status = engine::LocalNotificationCenter::UserPermissionToPost();
        return TivraResultOf<bool>(TivraResultType::Success, engine::PermissionStatusName(status),
                                   status == engine::PermissionStatus::Allowed);
    } catch (const std::exception& failure) {
        return TivraResultOf<bool>(TivraResultType::Fail, failure.what(), false);
    }
}

// Ignores the channel and flips the switch, which starts on: the first call turns it off, the
// second on again.
TivraResult DefaultNotificationHandler::OpenNotificationSettings(const std::string&) {
    _localNotificationEnabled = !_localNotificationEnabled;
    return TivraResult(TivraResultType::Success, "");
}

TivraResultOf<bool> DefaultNotificationHandler::GetNotificationSettingsEnabled() {
    return TivraResultOf<bool>(TivraResultType::Success, "", _localNotificationEnabled);
}

std::shared_ptr<INotificationHandler> NotificationHandlerFactory::Create() {
    if (engine::ApplicationInfo::platform() == engine::RuntimePlatform::Android)
        return std::make_shared<AndroidNotificationHandler>();
    return std::make_shared<DefaultNotificationHandler>();
}

// The reference points into the shared state, so it shows a different handler after a swap or a
// reset. Copy the pointer to keep one alive.
const std::shared_ptr<INotificationHandler>& NotificationHelper::Handler() {
    if (!S().handler) S().handler = NotificationHandlerFactory::Create();
    return S().handler;
}

bool NotificationHelper::IsSupportedPlatform() {
    return Handler()->IsSupportedPlatform();
}

// Support is tested before the flag, so swapping in an unsupported handler makes this answer false
// even after an earlier success.
bool NotificationHelper::Init() {
    if (!IsSupportedPlatform()) return false;
    if (S().initialized) return true;
    try {
        std::string product = engine::ApplicationInfo::productName();
        // The two options combine to 2 | 4 = 6. The product name serves as the channel's id, name
        // and description alike.
        engine::LocalNotificationCenter::Initialize(engine::LocalNotificationCenter::PresentationBadge |
                                                        engine::LocalNotificationCenter::PresentationSound,
                                                    product, product, product);
        // Set after Initialize has returned, so a throw leaves the flag false and a later Init
        // tries again.
        S().initialized = true;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool NotificationHelper::IsInitialized() {
    return S().initialized;
}

TivraResult NotificationHelper::OpenNotificationSettings(const std::string& channelId) {
    // Without a successful Init the handler is not reached at all.
    if (!S().initialized) return TivraResult(TivraResultType::Fail, "");
    return Handler()->OpenNotificationSettings(channelId);
}

TivraResultOf<bool> NotificationHelper::GetNotificationSettingsEnabled() {
    if (!S().initialized) return TivraResultOf<bool>(TivraResultType::Fail, "", false);
    return Handler()->GetNotificationSettingsEnabled();
}

void NotificationHelper::SetHandlerForTests(std::shared_ptr<INotificationHandler> handler) {
    // The initialised flag is left as it is; a test that needs a fresh start has to reset as well.
    S().handler = std::move(handler);
}

void NotificationHelper::ResetForTests() {
    S() = State{};
}

}  // namespace TivraPlatform
