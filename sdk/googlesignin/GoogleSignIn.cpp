/*
 * Answers sign-ins from process-wide state and settings. SignIn records the request and starts a
 * coroutine that waits, then calls back with the saved account or with the scripted outcome. A
 * success saves the account, which later cached sign-ins reuse until SignOut drops it. Settings
 * load from the asset when first needed, and Script can replace them at any time. Every client
 * shares the one State, and a reset moves its generation on, so a sign-in still waiting ends
 * without an answer.
 */
#include "sdk/googlesignin/GoogleSignIn.h"

#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/Task.h"
#include "sdk/socialproof/SocialProofIssuer.h"

namespace GoogleSignIn {

namespace {

constexpr const char* SettingsAsset = "sdk/GoogleSignIn";

struct State {
    std::optional<Settings> settings;
    // The saved authorisation: the account it signed in.
    std::optional<UserInfo> saved;
    // Set together with the saved account on success, but cleared separately: SignOut drops the
    // account in either case and the token only when asked to revoke it.
    bool accessTokenHeld = false;
    std::vector<std::string> calls;
    std::uint64_t generation = 0;
};

// Function statics, so the state and the registration of its reset come into being at the first
// use and not at program start.
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("GoogleSignIn::GoogleSignInClient", &GoogleSignInClient::ResetForTests);
    static State state;
    return state;
}

SignInOutcome OutcomeNamed(const std::string& name) {
    if (name == "success") return SignInOutcome::Success;
    if (name == "cancel") return SignInOutcome::Cancel;
    if (name == "error") return SignInOutcome::Error;
    if (name == "noAnswer") return SignInOutcome::NoAnswer;
    throw std::invalid_argument("unknown sign-in outcome \"" + name + "\"");
}

// A missing asset gives the built-in settings quietly. One that fails to read is logged, and since
// the assignment then never happens, no half-read mixture is used.
Settings LoadSettings() {
    Settings settings;
    auto asset = engine::Resources::Load<engine::TextAsset>(SettingsAsset);
    if (!asset) return settings;
    try {
        settings = ReadSettings(nlohmann::json::parse(asset->text()));
    } catch (const std::exception& failure) {
        engine::Console::LogError(std::string("GoogleSignIn: the settings ") + SettingsAsset +
                                  " do not read, the built-in ones are used: " + failure.what());
    }
    return settings;
}

// The proof runs out proofLifetimeSeconds from now: 3600.0 means one hour after this call. The
// cast turns fractional seconds into the clock's own ticks.
UserInfo WithProof(const Settings& settings, UserInfo info) {
    auto expiry = engine::Clock::UtcNow() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                std::chrono::duration<double>(settings.proofLifetimeSeconds));
    info.socialProof = SocialProofIssuer::Issue(settings.socialProofKey, "GOOGLE", info.sub, expiry);
    return info;
}

engine::Task<void> RunSignIn(GoogleSignInClient::Callback callback, bool fromCache) {
    const std::uint64_t generation = S().generation;
    // Copied, since Script or a reset may replace the shared settings while this coroutine waits.
    const Settings settings = GoogleSignInClient::CurrentSettings();
    // With signInSeconds at 0.5 a fresh sign-in waits half a second, while a cached one takes the
    // next frame. Waiting in both cases keeps the callback from running inside SignIn.
    if (fromCache || settings.signInSeconds <= 0) {
        co_await engine::NextFrame();
    } else {
        co_await engine::DelayUnscaled(settings.signInSeconds);
    }
    if (generation != S().generation) co_return;
    // Checked again after the wait because a SignOut may have emptied the saved account meanwhile;
    // the request then gets the scripted outcome.
    if (fromCache && S().saved) {
        UserInfo info = WithProof(settings, *S().saved);
        if (callback) callback(true, "", std::move(info));
        co_return;
    }
    switch (settings.outcome) {
        // The callback is dropped without a call, which lets a caller's own timeout be tried out.
        case SignInOutcome::NoAnswer:
            co_return;
        case SignInOutcome::Cancel:
        case SignInOutcome::Error:
            if (callback) callback(false, settings.errorText, UserInfo{});
            co_return;
        case SignInOutcome::Success:
            break;
    }
    // Saved without a proof, so each answer from the cache gets a newly issued one with its full
    // lifetime.
    S().saved = settings.account;
    S().accessTokenHeld = true;
    UserInfo info = WithProof(settings, settings.account);
    if (callback) callback(true, "", std::move(info));
}

}  // namespace

// Starts from the defaults and overwrites only the members present. A member of the wrong type or
// an unknown outcome name throws, and LoadSettings catches it.
Settings ReadSettings(const nlohmann::json& tree) {
    Settings settings;
    if (!tree.is_object()) throw std::invalid_argument("the settings are not a JSON object");
    auto text = [](const nlohmann::json& from, const char* name, std::string& out) {
        if (from.contains(name)) out = from.at(name).get<std::string>();
    };
    text(tree, "clientId", settings.clientId);
    text(tree, "errorText", settings.errorText);
    text(tree, "socialProofKey", settings.socialProofKey);
    if (tree.contains("scopes")) settings.scopes = tree.at("scopes").get<std::vector<std::string>>();
    if (tree.contains("outcome")) settings.outcome = OutcomeNamed(tree.at("outcome").get<std::string>());
    if (tree.contains("signInSeconds")) settings.signInSeconds = tree.at("signInSeconds").get<double>();
    if (tree.contains("proofLifetimeSeconds"))
        settings.proofLifetimeSeconds = tree.at("proofLifetimeSeconds").get<double>();
    if (tree.contains("account")) {
        const auto& account = tree.at("account");
        text(account, "sub", settings.account.sub);
        text(account, "name", settings.account.name);
        text(account, "picture", settings.account.picture);
        text(account, "email", settings.account.email);
        text(account, "locale", settings.account.locale);
        if (account.contains("email_verified"))
            settings.account.email_verified = account.at("email_verified").get<bool>();
    }
    return settings;
}

// Client id and scopes are copied here, so a later Script leaves this client's two values alone,
// though its SignIn follows the new settings.
GoogleSignInClient::GoogleSignInClient() {
    const Settings& settings = CurrentSettings();
    clientId_ = settings.clientId;
    scopes_ = settings.scopes;
}

void GoogleSignInClient::SignIn(Callback callback, bool caching) {
    S().calls.push_back(caching ? "SignIn cached" : "SignIn");
    // Caching with nothing saved counts as a fresh sign-in: the calls then read "SignIn cached",
    // "SignIn screen".
    const bool fromCache = caching && S().saved.has_value();
    if (!fromCache) S().calls.push_back("SignIn screen");
    engine::Forget(RunSignIn(std::move(callback), fromCache));
}

void GoogleSignInClient::SignOut(bool revokeAccessToken) {
    S().calls.push_back(revokeAccessToken ? "SignOut revoke" : "SignOut");
    // "Revoke" is recorded only while a token is held, so a second revoking sign-out adds "SignOut
    // revoke" alone.
    if (revokeAccessToken && S().accessTokenHeld) S().calls.push_back("Revoke");
    if (revokeAccessToken) S().accessTokenHeld = false;
    S().saved.reset();
}

const Settings& GoogleSignInClient::CurrentSettings() {
    if (!S().settings) S().settings = LoadSettings();
    return *S().settings;
}

void GoogleSignInClient::Script(Settings settings) {
    S().settings = std::move(settings);
}

bool GoogleSignInClient::HasSavedAuthorization() {
    return S().saved.has_value();
}

std::vector<std::string> GoogleSignInClient::Calls() {
    return S().calls;
}

// The generation is carried over and raised. A plain State{} would set it back to 0, which a
// waiting coroutine might have started with and would take for its own.
void GoogleSignInClient::ResetForTests() {
    const std::uint64_t generation = S().generation + 1;
    S() = State{};
    S().generation = generation;
}

}  // namespace GoogleSignIn
