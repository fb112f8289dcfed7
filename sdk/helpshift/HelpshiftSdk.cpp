/*
 * Records the help-desk calls a game makes and carries out those with a visible effect. Most calls
 * pass through Ready, which lets them on only after a successful Install and logs the others as
 * ignored. The two screens are handed to HelpshiftPanels, while events go to a listener held
 * weakly. All state sits in the single object from GetInstance.
 */
#include "sdk/helpshift/HelpshiftSdk.h"

#include <string_view>
#include <utility>

#include "engine/core/Console.h"
#include "engine/core/TestResets.h"
#include "sdk/helpshift/HelpshiftPanels.h"

namespace Helpshift {

namespace {

// True for an empty text too, as there is then no character outside the set to find.
bool Blank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace

std::string ReasonName(HelpshiftAuthenticationFailureReason reason) {
    switch (reason) {
        case HelpshiftAuthenticationFailureReason::REASON_AUTH_TOKEN_NOT_PROVIDED:
            return "REASON_AUTH_TOKEN_NOT_PROVIDED";
        case HelpshiftAuthenticationFailureReason::REASON_INVALID_AUTH_TOKEN:
            return "REASON_INVALID_AUTH_TOKEN";
    }
    // Reached by a value cast from a number with no enumerator: 5 gives "5".
    return std::to_string(static_cast<std::int32_t>(reason));
}

HelpshiftSdk* HelpshiftSdk::GetInstance() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Helpshift::HelpshiftSdk", &HelpshiftSdk::ResetForTests);
    static HelpshiftSdk sdk;
    return &sdk;
}

// Records the call in both cases and changes only its name: before Install, "showFAQs" is stored
// as "showFAQs (ignored)". Callers with an effect must return when this is false.
bool HelpshiftSdk::Ready(const std::string& call, nlohmann::json arguments) {
    if (installed_) {
        calls_.push_back({call, std::move(arguments)});
        return true;
    }
    calls_.push_back({call + " (ignored)", std::move(arguments)});
    engine::Console::LogWarning("Helpshift: " + call + " ignored, call install first");
    return false;
}

// A refusal leaves installed_ as it was, so a blank id after an earlier success does not
// uninstall.
bool HelpshiftSdk::Install(const std::string& platformId, const std::string& domain,
                           const std::map<std::string, std::string>& installConfig) {
    nlohmann::json arguments = {{"platformId", platformId}, {"domain", domain}, {"config", installConfig}};
    if (Blank(platformId) || Blank(domain)) {
        calls_.push_back({"install (refused)", std::move(arguments)});
        engine::Console::LogError("Helpshift: install failed, platform id and domain must not be empty");
        return false;
    }
    calls_.push_back({"install", std::move(arguments)});
    installed_ = true;
    engine::Console::Log("Helpshift: installed for " + domain);
    return true;
}

void HelpshiftSdk::ShowFAQs(const nlohmann::json& config) {
    if (!Ready("showFAQs", config)) return;
    HelpshiftPanels::ShowFaq(config);
}

void HelpshiftSdk::ShowConversation(const nlohmann::json& config) {
    if (!Ready("showConversation", config)) return;
    HelpshiftPanels::ShowConversation(config);
}

// Recording is the whole effect here and in HandlePushNotification, so the result of Ready is not
// needed.
void HelpshiftSdk::RegisterPushToken(const std::string& token) {
    Ready("registerPushToken", token);
}

void HelpshiftSdk::HandlePushNotification(const nlohmann::json& data) {
    Ready("handlePush", data);
}

void HelpshiftSdk::RequestUnreadMessageCount(bool shouldFetchFromServer) {
    if (!Ready("requestUnreadMessageCount", shouldFetchFromServer)) return;
    // No ticket store here: the count is the one the help desk was given, answered at once.
    if (auto listener = listener_.lock()) {
        // The locked pointer keeps the listener alive during the call. fromCache is the reverse of
        // the request: asking for a server fetch reports false.
        listener->HandleHelpshiftEvent(UnreadMessageCountEvent,
                                       {{"count", unreadCount_}, {"fromCache", !shouldFetchFromServer}});
    }
}

// Does not pass through Ready, so a listener can be set before Install. The record notes only
// whether one was given, and a null pointer removes the current one.
void HelpshiftSdk::SetHelpshiftEventsListener(std::shared_ptr<IHelpshiftEventsListener> listener) {
    calls_.push_back({"setHelpshiftEventsListener", listener != nullptr});
    listener_ = std::move(listener);
}

void HelpshiftSdk::RaiseAuthenticationFailed(HelpshiftAuthenticationFailureReason reason) {
    if (auto listener = listener_.lock()) listener->AuthenticationFailedForUser(reason);
}

// The name must match in full, so calls made before Install are found only with their " (ignored)"
// ending.
std::vector<HelpshiftSdk::Call> HelpshiftSdk::CallsNamed(const std::string& name) const {
    std::vector<Call> found;
    for (const Call& call : calls_)
        if (call.name == name) found.push_back(call);
    return found;
}

// Assigns a fresh value to the existing object, so pointers already taken from GetInstance stay
// valid. The panel is closed separately because it is not part of that object.
void HelpshiftSdk::ResetForTests() {
    HelpshiftPanels::Close();
    *GetInstance() = HelpshiftSdk();
}

}  // namespace Helpshift
