#pragma once
// Prepares the local-notification service once (its channel) and answers the two questions
// about the system's notification settings through a handler chosen per platform. Not
// guarded: the handlers turn failures into results themselves.
#include <memory>
#include <string>

#include "foundation/diagnostics/TivraResult.h"

namespace TivraPlatform {

class INotificationHandler {
  public:
    virtual ~INotificationHandler() = default;
    virtual bool IsSupportedPlatform() const = 0;
    virtual TivraModule::TivraResult OpenNotificationSettings(const std::string& channelId) = 0;
    virtual TivraModule::TivraResultOf<bool> GetNotificationSettingsEnabled() = 0;
};

// Over the engine's local-notification service.
class AndroidNotificationHandler final : public INotificationHandler {
  public:
    bool IsSupportedPlatform() const override { return true; }
    TivraModule::TivraResult OpenNotificationSettings(const std::string& channelId) override;
    TivraModule::TivraResultOf<bool> GetNotificationSettingsEnabled() override;
};

// Where there is no notification service: a switch the settings button flips.
class DefaultNotificationHandler final : public INotificationHandler {
  public:
    bool IsSupportedPlatform() const override { return false; }
    TivraModule::TivraResult OpenNotificationSettings(const std::string& channelId) override;
    TivraModule::TivraResultOf<bool> GetNotificationSettingsEnabled() override;
    bool LocalNotificationEnabled() const { return _localNotificationEnabled; }

  private:
    bool _localNotificationEnabled = true;
};

class NotificationHandlerFactory {
  public:
    // The Android handler on Android, the default one elsewhere (the desktop has no
    // notification service to initialise).
    static std::shared_ptr<INotificationHandler> Create();
};

class NotificationHelper {
  public:
    static const std::shared_ptr<INotificationHandler>& Handler();
    static bool IsSupportedPlatform();
    static bool Init();
    static TivraModule::TivraResult OpenNotificationSettings(const std::string& channelId);
    static TivraModule::TivraResultOf<bool> GetNotificationSettingsEnabled();
    static bool IsInitialized();

    // Tests choose the handler (null: the factory's on next use).
    static void SetHandlerForTests(std::shared_ptr<INotificationHandler> handler);
    static void ResetForTests();
};

}  // namespace TivraPlatform
