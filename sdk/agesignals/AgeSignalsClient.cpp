/*
 * Answers each age check with the one outcome named in the settings. Check records the request,
 * copies the settings and then drops the answer, keeps it in a held list or posts it to a worker
 * thread after the delay. ReleaseAnswer sends held answers to that same thread. One lock guards
 * settings, records and held answers, and the callbacks run outside it.
 */
#include "sdk/agesignals/AgeSignalsClient.h"

#include <mutex>

#include "engine/core/TestResets.h"
#include "sdk/standin/DelayedCallbacks.h"
#include "sdk/standin/StandInFiles.h"

namespace AgeSignals {

namespace {

struct State {
    std::mutex mutex;
    std::optional<StandInSettings> settings;
    std::vector<StandIn::Check> checks;
    std::vector<std::function<void()>> held;
};
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("AgeSignals::StandIn", &StandIn::ResetForTests);
    static auto* state = new State();
    return *state;
}
::StandIn::DelayedCallbacks& Thread() {
    static auto* callbacks = new ::StandIn::DelayedCallbacks();
    return *callbacks;
}

// Called with the lock held.
StandInSettings& SettingsLocked() {
    State& s = S();
    if (s.settings) return *s.settings;
    StandInSettings settings;
    const nlohmann::json json = ::StandIn::ReadSettingsAsset(StandIn::SettingsAsset, "AgeSignalsStandIn");
    // `id`, `date`, `errorMessage` and `held` aren't read from the asset; they keep their defaults
    // until Configure changes them.
    settings.answer = json.value("answer", settings.answer);
    settings.delayMs = json.value("delayMs", settings.delayMs);
    settings.ageLower = json.value("ageLower", settings.ageLower);
    settings.ageUpper = json.value("ageUpper", settings.ageUpper);
    settings.status = json.value("status", settings.status);
    settings.reason = json.value("reason", settings.reason);
    s.settings = settings;
    return *s.settings;
}

// An empty callback is skipped, and an answer word that matches no branch calls nothing.
void Answer(const StandInSettings& s, const Callbacks& callbacks) {
    if (s.answer == "verified") {
        if (callbacks.onVerified) callbacks.onVerified();
    } else if (s.answer == "supervised") {
        if (callbacks.onSupervised) callbacks.onSupervised(s.ageLower, s.ageUpper, s.status, s.id, s.date);
    } else if (s.answer == "unknown") {
        if (callbacks.onUnknown) callbacks.onUnknown(s.reason);
    } else if (s.answer == "error") {
        if (callbacks.onError) callbacks.onError(s.errorMessage);
    }
}

void Check(Callbacks callbacks, StandIn::Check check) {
    StandInSettings settings;
    {
        std::lock_guard lock(S().mutex);
        S().checks.push_back(std::move(check));
        // Copied along with the record, so a later Configure doesn't change an answer already
        // delayed or held.
        settings = SettingsLocked();
    }
    // The check is recorded by now, so Checks lists it even though no answer follows.
    if (settings.answer == "none") return;
    auto answer = [settings, callbacks = std::move(callbacks)] { Answer(settings, callbacks); };
    if (settings.held) {
        std::lock_guard lock(S().mutex);
        S().held.push_back(std::move(answer));
        return;
    }
    Thread().Post(settings.delayMs, std::move(answer));
}

}  // namespace

void AgeSignalsClient::CheckAgeSignals(Callbacks callbacks) {
    Check(std::move(callbacks), {});
}

void AgeSignalsClient::CheckAgeSignalsAmazon(Callbacks callbacks, const std::string& path,
                                             const std::string& authority) {
    Check(std::move(callbacks), {true, path, authority});
}

StandInSettings StandIn::Settings() {
    std::lock_guard lock(S().mutex);
    return SettingsLocked();
}

void StandIn::Configure(const std::function<void(StandInSettings&)>& change) {
    std::lock_guard lock(S().mutex);
    // Runs under the lock, so `change` must not call Settings or Checks.
    change(SettingsLocked());
}

std::vector<StandIn::Check> StandIn::Checks() {
    std::lock_guard lock(S().mutex);
    return S().checks;
}

void StandIn::ReleaseAnswer() {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(S().mutex);
        // The swap empties the list, so each held answer goes out once. `held` stays set in the
        // settings, and later checks need another release.
        held.swap(S().held);
    }
    for (auto& answer : held) Thread().Post(0, std::move(answer));
}

bool StandIn::WaitForCallbacks(int maxMilliseconds) {
    return Thread().WaitIdle(maxMilliseconds);
}

void StandIn::ResetForTests() {
    Thread().Cancel();
    std::lock_guard lock(S().mutex);
    S().settings.reset();
    S().checks.clear();
    S().held.clear();
}

}  // namespace AgeSignals
