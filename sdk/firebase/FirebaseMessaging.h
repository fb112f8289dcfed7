#pragma once
// Stand-in for Firebase Cloud Messaging: the token and message events (raised on the worker
// thread), the token request, automatic registration (which issues the settings' token after
// their delay), and a way to deliver a push message (tests and developers).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "sdk/firebase/FirebaseStandIn.h"

namespace FirebaseSdk {

struct FirebaseNotification {
    std::string Title;
    std::string Body;
};

struct FirebaseMessage {
    std::optional<FirebaseNotification> Notification;
    std::map<std::string, std::string> Data;
};

struct TokenReceivedEventArgs {
    std::string Token;
};

struct MessageReceivedEventArgs {
    FirebaseMessage Message;
};

class FirebaseMessaging {
  public:
    using Token = std::uint64_t;
    using TokenHandler = std::function<void(const void* sender, const TokenReceivedEventArgs& args)>;
    using MessageHandler = std::function<void(const void* sender, const MessageReceivedEventArgs& args)>;

    static Token AddTokenReceived(TokenHandler handler);
    static void RemoveTokenReceived(Token token);
    static Token AddMessageReceived(MessageHandler handler);
    static void RemoveMessageReceived(Token token);
    static std::size_t TokenHandlerCount();

    static void GetTokenAsync(Completion<std::string> completion);
    static bool TokenRegistrationOnInitEnabled();
    static void SetTokenRegistrationOnInitEnabled(bool enabled);

    // Raises MessageReceived on the worker thread.
    static void DeliverMessage(FirebaseMessage message);
    // Raises TokenReceived on the worker thread.
    static void DeliverToken(std::string token);

    static void ResetForTests();
};

}  // namespace FirebaseSdk
