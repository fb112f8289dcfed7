#pragma once
// Stand-in for the Helpshift help-desk SDK as the game calls it: install with the app's id
// and domain, the FAQ and conversation screens (a panel in the game window), push tokens and
// push hand-off, the unread-message count answered to the events listener. Calls before a
// successful Install are ignored with a log line, as the SDK ignores them. Every call is
// recorded for tests.
#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace Helpshift {

enum class HelpshiftAuthenticationFailureReason : std::int32_t {
    REASON_AUTH_TOKEN_NOT_PROVIDED = 0,
    REASON_INVALID_AUTH_TOKEN = 1,
};
// "REASON_INVALID_AUTH_TOKEN"; the number as text outside the enumeration.
std::string ReasonName(HelpshiftAuthenticationFailureReason reason);

class IHelpshiftEventsListener {
  public:
    virtual ~IHelpshiftEventsListener() = default;
    virtual void HandleHelpshiftEvent(const std::string& eventName, const nlohmann::json& eventData) = 0;
    virtual void AuthenticationFailedForUser(HelpshiftAuthenticationFailureReason reason) = 0;
};

class HelpshiftSdk {
  public:
    static constexpr const char* UnreadMessageCountEvent = "receivedUnreadMessageCount";

    // The process's one SDK object.
    static HelpshiftSdk* GetInstance();

    // Refused (false, with the SDK's log) when the id or the domain is blank.
    bool Install(const std::string& platformId, const std::string& domain,
                 const std::map<std::string, std::string>& installConfig);
    bool IsInstalled() const { return installed_; }

    // config: {"customMetadata": {key: text, ...}, ...}; the panel lists the metadata.
    void ShowFAQs(const nlohmann::json& config);
    void ShowConversation(const nlohmann::json& config);
    void RegisterPushToken(const std::string& token);
    void HandlePushNotification(const nlohmann::json& data);
    // Answers "receivedUnreadMessageCount" {"count", "fromCache"} to the listener, if any.
    void RequestUnreadMessageCount(bool shouldFetchFromServer);
    // Held weakly: a listener that is gone hears nothing.
    void SetHelpshiftEventsListener(std::shared_ptr<IHelpshiftEventsListener> listener);

    // --- the help desk's side, for tests ---
    void SetUnreadMessageCount(std::int32_t count) { unreadCount_ = count; }
    // Raises authentication-failed to the listener.
    void RaiseAuthenticationFailed(HelpshiftAuthenticationFailureReason reason);

    struct Call {
        std::string name;
        nlohmann::json arguments;
    };
    // Every call in order, ignored ones included (their name ends with " (ignored)").
    const std::vector<Call>& Calls() const { return calls_; }
    std::vector<Call> CallsNamed(const std::string& name) const;

    static void ResetForTests();

  private:
    bool Ready(const std::string& call, nlohmann::json arguments);

    bool installed_ = false;
    std::int32_t unreadCount_ = 0;
    std::weak_ptr<IHelpshiftEventsListener> listener_;
    std::vector<Call> calls_;
};

}  // namespace Helpshift
