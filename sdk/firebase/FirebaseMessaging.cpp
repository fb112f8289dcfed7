/*
 * Keeps the token and message handlers and raises their events on the FirebaseStandIn worker.
 * Adding a handler returns a number that removes it again. Token events come from DeliverToken or
 * from switching automatic registration on, and message events from DeliverMessage. Each delivery
 * copies the handlers under the mutex when it runs, then calls the copies with the mutex released,
 * so a handler may add or remove handlers. GetTokenAsync answers its own completion and raises no
 * event.
 */
#include "sdk/firebase/FirebaseMessaging.h"

#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/TestResets.h"

namespace FirebaseSdk {

namespace {
struct Handlers {
    std::mutex mutex;
    std::vector<std::pair<FirebaseMessaging::Token, FirebaseMessaging::TokenHandler>> tokens;
    std::vector<std::pair<FirebaseMessaging::Token, FirebaseMessaging::MessageHandler>> messages;
    // Shared by both lists and incremented before use, so the first number is 1 and a token
    // handler's number does not match a message handler's. ResetForTests leaves it alone, so a
    // number from before a reset cannot remove a handler added after it.
    FirebaseMessaging::Token next = 0;
    bool registrationOnInit = false;
};
Handlers& H() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("FirebaseSdk::FirebaseMessaging", &FirebaseMessaging::ResetForTests);
    static auto* handlers = new Handlers();
    return *handlers;
}
// The SDK raises its events with itself as the sender.
const void* Sender() {
    // Serves as a stable, non-null identity to compare; the type behind it is not visible to
    // receivers.
    return &H();
}
}  // namespace

FirebaseMessaging::Token FirebaseMessaging::AddTokenReceived(TokenHandler handler) {
    std::lock_guard lock(H().mutex);
    const Token token = ++H().next;
    H().tokens.emplace_back(token, std::move(handler));
    FirebaseStandIn::Record("Messaging", "AddTokenReceived");
    return token;
}

void FirebaseMessaging::RemoveTokenReceived(Token token) {
    std::lock_guard lock(H().mutex);
    // An unknown or already removed number erases nothing, and the call is recorded all the same.
    std::erase_if(H().tokens, [token](const auto& e) { return e.first == token; });
    FirebaseStandIn::Record("Messaging", "RemoveTokenReceived");
}

FirebaseMessaging::Token FirebaseMessaging::AddMessageReceived(MessageHandler handler) {
    std::lock_guard lock(H().mutex);
    const Token token = ++H().next;
    H().messages.emplace_back(token, std::move(handler));
    FirebaseStandIn::Record("Messaging", "AddMessageReceived");
    return token;
}

void FirebaseMessaging::RemoveMessageReceived(Token token) {
    std::lock_guard lock(H().mutex);
    std::erase_if(H().messages, [token](const auto& e) { return e.first == token; });
}

std::size_t FirebaseMessaging::TokenHandlerCount() {
    std::lock_guard lock(H().mutex);
    return H().tokens.size();
}

void FirebaseMessaging::GetTokenAsync(Completion<std::string> completion) {
    FirebaseStandIn::Record("Messaging", "GetTokenAsync");
    const StandInSettings settings = FirebaseStandIn::Settings();
    FirebaseStandIn::Post(settings.tokenDelayMs, [settings, completion = std::move(completion)] {
        SdkTask<std::string> task;
        // A non-empty tokenFailure wins over the token, even when both are set.
        if (!settings.tokenFailure.empty())
            task.Exception = std::make_exception_ptr(std::runtime_error(settings.tokenFailure));
        else
            task.Result = settings.token;
        if (completion) completion(task);
    });
}

bool FirebaseMessaging::TokenRegistrationOnInitEnabled() {
    std::lock_guard lock(H().mutex);
    return H().registrationOnInit;
}

void FirebaseMessaging::SetTokenRegistrationOnInitEnabled(bool enabled) {
    bool issue = false;
    {
        std::lock_guard lock(H().mutex);
        // Only a change from off to on issues a token: on, on posts one delivery, while on, off,
        // on posts two. Switching off does not cancel a delivery already posted.
        issue = enabled && !H().registrationOnInit;
        H().registrationOnInit = enabled;
    }
    FirebaseStandIn::Record("Messaging", "TokenRegistrationOnInitEnabled", {enabled ? "true" : "false"});
    // Registration issues a token a while later.
    if (issue) {
        const StandInSettings settings = FirebaseStandIn::Settings();
        // With an empty token the flag still turns on, but no event follows.
        if (!settings.token.empty()) {
            FirebaseStandIn::Post(settings.tokenDelayMs, [token = settings.token] {
                std::vector<TokenHandler> handlers;
                {
                    std::lock_guard lock(H().mutex);
                    // Gathered once the delay is over, so a handler added after enabling still
                    // gets the token and one removed meanwhile does not.
                    for (const auto& e : H().tokens) handlers.push_back(e.second);
                }
                for (const auto& handler : handlers) handler(Sender(), TokenReceivedEventArgs{token});
            });
        }
    }
}

void FirebaseMessaging::DeliverToken(std::string token) {
    // Goes through the queue even with no delay, so the handlers run on the worker and not inside
    // the caller, which may be holding locks of its own.
    FirebaseStandIn::Post(0, [token = std::move(token)] {
        std::vector<TokenHandler> handlers;
        {
            std::lock_guard lock(H().mutex);
            for (const auto& e : H().tokens) handlers.push_back(e.second);
        }
        for (const auto& handler : handlers) handler(Sender(), TokenReceivedEventArgs{token});
    });
}

void FirebaseMessaging::DeliverMessage(FirebaseMessage message) {
    FirebaseStandIn::Post(0, [message = std::move(message)] {
        std::vector<MessageHandler> handlers;
        {
            std::lock_guard lock(H().mutex);
            for (const auto& e : H().messages) handlers.push_back(e.second);
        }
        // An exception from one handler ends this loop, so the handlers after it do not get the
        // message.
        for (const auto& handler : handlers) handler(Sender(), MessageReceivedEventArgs{message});
    });
}

void FirebaseMessaging::ResetForTests() {
    std::lock_guard lock(H().mutex);
    H().tokens.clear();
    H().messages.clear();
    H().registrationOnInit = false;
}

}  // namespace FirebaseSdk
