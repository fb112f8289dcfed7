/*
 * Plays the system tracking prompt from one mutex-guarded state that holds the settings, the
 * listeners and a request count. A request copies the settings under the lock and posts a delayed
 * callback. That callback stores the answer as the new status, copies the listeners and calls them
 * with the lock released. Because the answer is stored, later requests repeat it.
 */
#include "sdk/att/TrackingTransparency.h"

#include <map>
#include <mutex>
#include <optional>

#include "engine/core/TestResets.h"
#include "sdk/standin/DelayedCallbacks.h"
#include "sdk/standin/StandInFiles.h"

namespace Att {

namespace {

struct State {
    std::mutex mutex;
    std::optional<StandInSettings> settings;
    std::map<int, TrackingTransparency::CompletionListener> listeners;
    int nextToken = 0;
    int requests = 0;
};
// Allocated once and not freed, so a callback that runs during process exit still finds a live
// mutex.
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Att::StandIn", &StandIn::ResetForTests);
    static auto* state = new State();
    return *state;
}
::StandIn::DelayedCallbacks& Callbacks() {
    static auto* callbacks = new ::StandIn::DelayedCallbacks();
    return *callbacks;
}

// A number outside 0 to 3 gives the fallback instead of an invalid enum value: 2 becomes DENIED, 7
// keeps the default.
AuthorizationStatus StatusFrom(const nlohmann::json& json, const char* key, AuthorizationStatus fallback) {
    const int value = json.value(key, static_cast<int>(fallback));
    return value >= 0 && value <= 3 ? static_cast<AuthorizationStatus>(value) : fallback;
}

// Called with the lock held.
StandInSettings& SettingsLocked() {
    State& s = S();
    // A reset empties the optional, so the next call reads the asset again. The asset does not set
    // silent; that is left to Configure.
    if (s.settings) return *s.settings;
    StandInSettings settings;
    const nlohmann::json json = ::StandIn::ReadSettingsAsset(StandIn::SettingsAsset, "AttStandIn");
    settings.status = StatusFrom(json, "status", settings.status);
    settings.iosVersion = json.value("iosVersion", settings.iosVersion);
    settings.answer = StatusFrom(json, "answer", settings.answer);
    settings.answerDelayMs = json.value("answerDelayMs", settings.answerDelayMs);
    s.settings = settings;
    return *s.settings;
}

}  // namespace

const char* StatusName(AuthorizationStatus status) {
    switch (status) {
        case AuthorizationStatus::NOT_DETERMINED:
            return "NOT_DETERMINED";
        case AuthorizationStatus::RESTRICTED:
            return "RESTRICTED";
        case AuthorizationStatus::DENIED:
            return "DENIED";
        case AuthorizationStatus::AUTHORIZED:
            return "AUTHORIZED";
    }
    return "NOT_DETERMINED";
}

AuthorizationStatus TrackingTransparency::GetAuthorizationStatus() {
    std::lock_guard lock(S().mutex);
    return SettingsLocked().status;
}

std::string TrackingTransparency::IOSVersion() {
    std::lock_guard lock(S().mutex);
    return SettingsLocked().iosVersion;
}

void TrackingTransparency::RequestAuthorization() {
    StandInSettings settings;
    {
        std::lock_guard lock(S().mutex);
        settings = SettingsLocked();
        ++S().requests;
        // The prompt is shown once: a decided status answers again without asking.
        if (settings.status != AuthorizationStatus::NOT_DETERMINED) settings.answer = settings.status;
    }
    // A silent request is counted, but the status stays as it was and no listener is called.
    if (settings.silent) return;
    // The answer is captured now, so a later Configure does not change a prompt already under way.
    Callbacks().Post(settings.answerDelayMs, [answer = settings.answer] {
        std::map<int, CompletionListener> listeners;
        {
            std::lock_guard lock(S().mutex);
            SettingsLocked().status = answer;
            // The copy lets a listener add or remove listeners without locking the non-recursive
            // mutex twice. One removed after the copy is still called.
            listeners = S().listeners;
        }
        for (auto& [token, listener] : listeners) listener(answer);
    });
}

int TrackingTransparency::AddCompletionListener(CompletionListener listener) {
    if (!listener) return 0;
    std::lock_guard lock(S().mutex);
    // Tokens start at 1, which leaves 0 to mean that nothing was registered.
    const int token = ++S().nextToken;
    S().listeners[token] = std::move(listener);
    return token;
}

void TrackingTransparency::RemoveCompletionListener(int token) {
    std::lock_guard lock(S().mutex);
    S().listeners.erase(token);
}

StandInSettings StandIn::Settings() {
    std::lock_guard lock(S().mutex);
    return SettingsLocked();
}

void StandIn::Configure(const std::function<void(StandInSettings&)>& change) {
    std::lock_guard lock(S().mutex);
    // The change runs under the lock, so it must not call Settings or anything else here that
    // takes the mutex.
    change(SettingsLocked());
}

int StandIn::Requests() {
    std::lock_guard lock(S().mutex);
    return S().requests;
}

bool StandIn::WaitForCallbacks(int maxMilliseconds) {
    return Callbacks().WaitIdle(maxMilliseconds);
}

void StandIn::ResetForTests() {
    // Cancelled before locking, since a posted callback takes the same mutex. The token counter is
    // kept, so an old token cannot remove a listener added after the reset.
    Callbacks().Cancel();
    std::lock_guard lock(S().mutex);
    S().settings.reset();
    S().listeners.clear();
    S().requests = 0;
}

}  // namespace Att
