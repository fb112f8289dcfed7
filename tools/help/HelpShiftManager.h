#pragma once
// The help-desk support channel over the Helpshift SDK: the FAQ and conversation screens with
// the player's metadata, the push token and push hand-off, the unread-message count. The SDK
// handle exists only on Android and iOS; elsewhere metadata and tokens are still kept and
// nothing opens.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "sdk/helpshift/HelpshiftSdk.h"
#include "tools/Help.h"

namespace Analytics {
struct FirebaseMessageArgs;
}

namespace Tools::HelpBase {

// The module's help-desk events listener, handed to the SDK at Initialize.
class HSEventsListener final : public Helpshift::IHelpshiftEventsListener {
  public:
    static engine::Event<const std::string&>& OnUnreadMessageCountReceived();
    void HandleHelpshiftEvent(const std::string& eventName, const nlohmann::json& eventData) override;
    void AuthenticationFailedForUser(Helpshift::HelpshiftAuthenticationFailureReason reason) override;
};

class HelpShiftManager final : public IHelpable {
  public:
    static constexpr const char* helpshiftStr = "helpshift";

    // Subscribes to the push token and push message events and to the unread count.
    HelpShiftManager();
    ~HelpShiftManager() override;
    HelpShiftManager(const HelpShiftManager&) = delete;
    HelpShiftManager& operator=(const HelpShiftManager&) = delete;

    std::int32_t Initialize() override;
    std::int32_t ShowHelp() override;
    std::int32_t ShowContact() override;
    std::int32_t SetCustomMetaData(const std::string& metaKey, const std::string& metaValue) override;

    // On the instance when there is one, else queued for the next Initialize.
    static std::int32_t SetCustomMetaDataWithInitSafety(const std::string& metaKey,
                                                        const std::string& metaValue);
    // The manager whose Initialize ran last; null before.
    static HelpShiftManager* Instance();

    // With the SDK handle: registered; without: kept for Initialize.
    std::int32_t RegisterToken(const std::string& token);
    // Firebase's events, raised on any thread: the work moves to the main thread.
    void OnTokenReceived(const void* sender, const std::string& token);
    void OnMessageReceived(const void* sender, const Analytics::FirebaseMessageArgs& message);
    void OnUnreadMessageCountReceived(const std::string& count);

    // {"customMetadata": the map}, after "vid" and "agreed_ad_targeting_time" are refreshed.
    nlohmann::json CreateConfigMap();

    const std::map<std::string, std::string>& customMetaData() const { return customMetaData_; }
    const std::string& receivedToken() const { return receivedToken_; }
    const std::string& UnreadMessageCount() const { return unreadMessageCount_; }
    bool HasSdk() const { return helpshiftSdk_ != nullptr; }

    static const std::vector<std::pair<std::string, std::string>>& QueuedMetaData();
    static void ResetForTests();

  private:
    void HandleMessage(const std::map<std::string, std::string>& data);

    Helpshift::HelpshiftSdk* helpshiftSdk_ = nullptr;
    std::map<std::string, std::string> customMetaData_;
    std::string receivedToken_;
    std::string unreadMessageCount_ = "0";
    std::shared_ptr<HSEventsListener> listener_;
    // Work handed to the main thread checks that the manager still lives.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    engine::EventToken tokenSubscription_ = 0;
    engine::EventToken messageSubscription_ = 0;
    engine::EventToken unreadSubscription_ = 0;
};

}  // namespace Tools::HelpBase
