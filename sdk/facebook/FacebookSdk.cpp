/*
 * Simulates the social SDK with coroutines over a single unlocked state, so everything here
 * belongs on the main thread. A public call records its text, then starts a routine that waits the
 * scripted time, builds an answer from the settings and calls back. Logins set the logged-in flag
 * and user id that Graph and profile answers depend on. Each routine remembers the state's
 * generation and stops after a wait if a reset has changed it. Data-processing options live in a
 * file instead, so they outlast both the state and the process.
 */
#include "sdk/facebook/FacebookSdk.h"

#include <filesystem>
#include <optional>
#include <utility>

#include "engine/core/Application.h"
#include "engine/core/ApplicationInfo.h"
#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/Resources.h"
#include "engine/core/TestResets.h"
#include "engine/core/TextAsset.h"
#include "engine/tasks/Awaitables.h"
#include "engine/tasks/Task.h"
#include "sdk/socialproof/SocialProofIssuer.h"
#include "sdk/standin/StandInFiles.h"

namespace FacebookSdk {

namespace {

constexpr const char* SettingsAsset = "sdk/FacebookSdk";
// Queries are matched as exact text, including the leading slash that this one lacks and the
// friends query has. The same path written another way counts as unknown.
constexpr const char* PictureQuery = "me/picture?type=normal&redirect=false";
constexpr const char* FriendsQuery = "/me/friends?fields=id,name";

struct State {
    bool initialized = false;
    std::int32_t initCalls = 0;
    std::int32_t activations = 0;
    std::optional<Settings> settings;
    bool loggedIn = false;
    bool limitedDataUse = false;
    // Whom the SDK holds as logged in (the settings' identity once a login succeeded).
    std::string currentUserId;
    std::vector<std::string> calls;
    // Bumped by a reset, so routines of an earlier test end quietly.
    std::uint64_t generation = 0;
};

State& S() {
    [[maybe_unused]] static const bool reset = engine::TestResets::Add("FacebookSdk::FB", &FB::ResetForTests);
    static State state;
    return state;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) {
        if (!out.empty()) out += ",";
        out += item;
    }
    return out;
}

// The first match wins if a script lists a key twice. The pointer refers into the given vector, so
// callers search a settings copy that they keep alive while using it.
const std::string* Find(const std::vector<std::pair<std::string, std::string>>& pairs,
                        const std::string& key) {
    for (const auto& [name, value] : pairs)
        if (name == key) return &value;
    return nullptr;
}

// An unknown name throws instead of picking a default. When the name comes from the packaged
// asset, LoadSettings catches this and falls back to the built-in settings as a whole.
LoginOutcome OutcomeNamed(const std::string& name) {
    if (name == "success") return LoginOutcome::Success;
    if (name == "cancel") return LoginOutcome::Cancel;
    if (name == "noResult") return LoginOutcome::NoResult;
    if (name == "error") return LoginOutcome::Error;
    if (name == "notLoggedIn") return LoginOutcome::NotLoggedIn;
    if (name == "noAnswer") return LoginOutcome::NoAnswer;
    throw std::invalid_argument("unknown login outcome \"" + name + "\"");
}

std::string Proof(const Settings& settings, const std::string& userId) {
    // The lifetime is a fractional number of seconds, so it is cast to the clock's own duration;
    // without the cast the sum would be a different time point type.
    auto expiry = engine::Clock::UtcNow() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                                std::chrono::duration<double>(settings.proofLifetimeSeconds));
    return SocialProofIssuer::Issue(settings.socialProofKey, "FACEBOOK", userId, expiry);
}

// Builds the result and, for Success, also changes the login state, so it must run only when the
// answer is due. By the time the callback runs, IsLoggedIn already agrees with the result.
// NotLoggedIn takes the same path to a token but leaves the flag alone.
std::shared_ptr<LoginResult> MakeAnswer(const Settings& settings, bool limited) {
    auto result = std::make_shared<LoginResult>();
    switch (settings.outcome) {
        case LoginOutcome::NoResult:
        case LoginOutcome::NoAnswer:
            // Null is what the callback receives for NoResult. RunLogin returns before coming here
            // for NoAnswer, so there the callback is not called at all.
            return nullptr;
        case LoginOutcome::Cancel:
            result->Cancelled = true;
            return result;
        case LoginOutcome::Error:
            result->Error = settings.errorText;
            return result;
        case LoginOutcome::Success:
        case LoginOutcome::NotLoggedIn:
            break;
    }
    const std::string proof = Proof(settings, settings.userId);
    if (limited) {
        // A limited login fills only the authentication token, with an empty nonce; a classic
        // login fills only the access token.
        result->authenticationToken =
            std::make_shared<AuthenticationToken>(AuthenticationToken{settings.token, "", proof});
    } else {
        // The access token expires after 24 * 60 = 1440 hours, which is 60 days. The proof inside
        // it has its own lifetime from the settings.
        auto expiry = engine::Clock::UtcNow() + std::chrono::hours(24 * 60);
        result->accessToken =
            std::make_shared<AccessToken>(AccessToken{settings.token, settings.userId, expiry, proof});
    }
    if (settings.outcome == LoginOutcome::Success) {
        S().loggedIn = true;
        S().currentUserId = settings.userId;
    }
    return result;
}

// Zero or a negative time still waits for the next frame, so a callback does not run inside the
// call that asked for it.
engine::Task<void> AfterSeconds(double seconds) {
    if (seconds > 0) {
        co_await engine::DelayUnscaled(seconds);
    } else {
        co_await engine::NextFrame();
    }
}

engine::Task<void> RunLogin(bool limited, FB::LoginCallback callback) {
    const std::uint64_t generation = S().generation;
    // A copy, so a Script call made during the login does not change its outcome. Reading the
    // settings here also matters for order: their first load overwrites the logged-in flag, which
    // must happen before a login sets it.
    const Settings settings = FB::CurrentSettings();
    // The login screen takes the app to the background.
    co_await engine::NextFrame();
    if (generation != S().generation) co_return;
    engine::Application::SetPaused(true);
    co_await AfterSeconds(settings.loginSeconds);
    if (generation != S().generation) co_return;
    // The app still resumes, as if the player had come back from the login screen, but the caller
    // hears nothing.
    if (settings.outcome == LoginOutcome::NoAnswer) {
        engine::Application::SetPaused(false);
        co_return;
    }
    // A negative delay puts the callback before the resume in the same frame, so the caller
    // handles the answer while still paused. With 0 the resume comes first and the answer follows
    // in the same frame; with 2 the answer comes two unscaled seconds after the resume.
    if (settings.answerAfterResumeSeconds < 0) {
        auto answer = MakeAnswer(settings, limited);
        if (callback) callback(answer);
        engine::Application::SetPaused(false);
        co_return;
    }
    engine::Application::SetPaused(false);
    if (settings.answerAfterResumeSeconds > 0) {
        co_await engine::DelayUnscaled(settings.answerAfterResumeSeconds);
        if (generation != S().generation) co_return;
    }
    auto answer = MakeAnswer(settings, limited);
    if (callback) callback(answer);
}

// Each Init starts its own routine, so repeated calls each get their completion. The flag is set
// before the completion runs, which lets the completion call ActivateApp.
engine::Task<void> FinishInit(std::function<void()> onInitComplete) {
    const std::uint64_t generation = S().generation;
    co_await AfterSeconds(FB::CurrentSettings().initDelaySeconds);
    if (generation != S().generation) co_return;
    S().initialized = true;
    if (onInitComplete) onInitComplete();
}

nlohmann::ordered_json FriendsTree(const Settings& settings) {
    // Created as an array explicitly, so having no friends gives [] and not null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& one : settings.friends) list.push_back({{"id", one.id}, {"name", one.name}});
    return list;
}

// The made-up answer of a Graph path, or none for a path the stand-in does not know.
std::optional<std::string> GraphAnswer(const Settings& settings, const std::string& query) {
    // Scripted answers are looked up first, so they can replace the two built-in ones or add a
    // path that would otherwise be unsupported.
    if (const std::string* raw = Find(settings.rawAnswers, query)) return *raw;
    if (query == PictureQuery) {
        nlohmann::ordered_json tree = {
            {"data", {{"height", 100}, {"is_silhouette", false}, {"url", settings.picture}, {"width", 100}}}};
        return tree.dump();
    }
    if (query == FriendsQuery) {
        nlohmann::ordered_json tree = {{"data", FriendsTree(settings)},
                                       {"summary", {{"total_count", settings.friends.size()}}}};
        return tree.dump();
    }
    return std::nullopt;
}

// The query is taken by value because the routine outlives the API call, whose reference parameter
// may be gone after the first wait.
engine::Task<void> AnswerGraph(std::string query, std::function<void(GraphResult)> callback) {
    const std::uint64_t generation = S().generation;
    const Settings settings = FB::CurrentSettings();
    co_await AfterSeconds(settings.answerSeconds);
    if (generation != S().generation) co_return;
    GraphResult result;
    // The order decides which answer wins: a scripted error applies even when logged out, and a
    // scripted answer still needs a login. The flag is read after the wait, so logging out in the
    // meantime turns the answer into an error.
    if (const std::string* error = Find(settings.errors, query)) {
        result.Error = *error;
    } else if (!S().loggedIn) {
        result.Error = "An active access token must be used to query information about the current user.";
    } else if (std::optional<std::string> raw = GraphAnswer(settings, query)) {
        result.RawResult = *raw;
        // Parsing runs without exceptions, so malformed scripted text is still delivered as the
        // raw result. The dictionary then stays an empty object, as it also does for valid JSON
        // that is not an object, such as a list.
        auto tree = nlohmann::ordered_json::parse(*raw, nullptr, false);
        if (tree.is_object()) result.ResultDictionary = std::move(tree);
    } else {
        result.Error = "Unsupported get request: " + query;
    }
    if (callback) callback(std::move(result));
}

engine::Task<void> AnswerProfile(std::function<void(ProfileResult)> callback) {
    const std::uint64_t generation = S().generation;
    const Settings settings = FB::CurrentSettings();
    co_await AfterSeconds(settings.answerSeconds);
    if (generation != S().generation) co_return;
    ProfileResult result;
    if (const std::string* error = Find(settings.errors, "CurrentProfile")) {
        result.Error = *error;
    } else if (!S().loggedIn) {
        result.Error = "No current profile";
    } else {
        // The id is empty when the login was kept from the settings and no login ran in this
        // session; the settings' identity stands in then. Otherwise the user who logged in is
        // kept, even if a later script names another.
        const std::string userId = S().currentUserId.empty() ? settings.userId : S().currentUserId;
        nlohmann::ordered_json tree = {
            {"id", userId}, {"picture", settings.picture}, {"data", FriendsTree(settings)}};
        result.RawResult = tree.dump();
        result.ResultDictionary = std::move(tree);
        result.CurrentProfile = std::make_shared<Profile>(Profile{userId, settings.picture});
    }
    if (callback) callback(std::move(result));
}

Settings LoadSettings() {
    Settings settings;
    auto asset = engine::Resources::Load<engine::TextAsset>(SettingsAsset);
    if (!asset) return settings;
    try {
        // ReadSettings fills its own local object and returns it only when complete, so a failure
        // halfway leaves the defaults here untouched and not partly overwritten.
        settings = ReadSettings(nlohmann::json::parse(asset->text()));
    } catch (const std::exception& failure) {
        engine::Console::LogError(std::string("FacebookSdk: the settings ") + SettingsAsset +
                                  " do not read, the built-in ones are used: " + failure.what());
    }
    return settings;
}

}  // namespace

// A member that is absent keeps its built-in default, while one of the wrong type throws. Unknown
// members are ignored.
Settings ReadSettings(const nlohmann::json& tree) {
    Settings settings;
    if (!tree.is_object()) throw std::invalid_argument("the settings are not a JSON object");
    auto number = [&](const char* name, double& out) {
        if (tree.contains(name)) out = tree.at(name).get<double>();
    };
    auto text = [&](const char* name, std::string& out) {
        if (tree.contains(name)) out = tree.at(name).get<std::string>();
    };
    auto pairs = [&](const char* name, std::vector<std::pair<std::string, std::string>>& out) {
        if (!tree.contains(name)) return;
        // The object's members come in sorted key order, not in the order of the file. Lookups go
        // by key, so this does not affect them.
        for (const auto& [key, value] : tree.at(name).items())
            out.emplace_back(key, value.get<std::string>());
    };
    number("initDelaySeconds", settings.initDelaySeconds);
    number("loginSeconds", settings.loginSeconds);
    number("answerAfterResumeSeconds", settings.answerAfterResumeSeconds);
    number("answerSeconds", settings.answerSeconds);
    number("proofLifetimeSeconds", settings.proofLifetimeSeconds);
    if (tree.contains("outcome")) settings.outcome = OutcomeNamed(tree.at("outcome").get<std::string>());
    text("errorText", settings.errorText);
    text("userId", settings.userId);
    text("token", settings.token);
    text("picture", settings.picture);
    text("socialProofKey", settings.socialProofKey);
    if (tree.contains("loggedIn")) settings.loggedIn = tree.at("loggedIn").get<bool>();
    if (tree.contains("friends"))
        for (const auto& one : tree.at("friends"))
            settings.friends.push_back({one.at("id").get<std::string>(), one.at("name").get<std::string>()});
    pairs("errors", settings.errors);
    pairs("rawAnswers", settings.rawAnswers);
    return settings;
}

bool FB::IsInitialized() {
    return S().initialized;
}

void FB::Init(std::function<void()> onInitComplete) {
    ++S().initCalls;
    S().calls.push_back("Init");
    engine::Forget(FinishInit(std::move(onInitComplete)));
}

// A refused call is neither counted nor recorded, so tests see only activations that came after
// initialisation.
void FB::ActivateApp() {
    if (!S().initialized) {
        engine::Console::LogError("FB.ActivateApp: Facebook SDK is not initialized. Call FB.Init first.");
        return;
    }
    ++S().activations;
    S().calls.push_back("ActivateApp");
    engine::Console::Log("FB.ActivateApp");
}

namespace {
std::filesystem::path OptionsFile() {
    return engine::ApplicationInfo::persistentDataPath() / "facebook_data_processing.json";
}
}  // namespace

void FB::SetDataProcessingOptions(std::vector<std::string> options, int country, int state) {
    S().calls.push_back("SetDataProcessingOptions " + Joined(options) + " " + std::to_string(country) + " " +
                        std::to_string(state));
    const nlohmann::json json = {{"options", options}, {"country", country}, {"state", state}};
    // Only the file holds the options. ResetForTests clears the recorded call but leaves this file
    // in place.
    StandIn::WriteFileAtomically(OptionsFile(), json.dump(), "FacebookSdk");
}

std::optional<FB::DataProcessingOptions> FB::GetDataProcessingOptions() {
    const nlohmann::json json = StandIn::ReadStateFile(OptionsFile(), "FacebookSdk");
    // The key is checked before it is indexed, because indexing a constant JSON object by a
    // missing key is undefined. A file without an options array counts as never set, while an
    // empty array counts as set with no options.
    if (!json.contains("options") || !json["options"].is_array()) return std::nullopt;
    DataProcessingOptions options;
    // Entries that are not strings are skipped, and a missing country or state reads as 0.
    for (const auto& o : json["options"])
        if (o.is_string()) options.options.push_back(o.get<std::string>());
    options.country = json.value("country", 0);
    options.state = json.value("state", 0);
    return options;
}

bool FB::IsLoggedIn() {
    CurrentSettings();  // a kept login is known from the settings
    return S().loggedIn;
}

void FB::LogInWithReadPermissions(const std::vector<std::string>& permissions, LoginCallback callback) {
    S().calls.push_back("LogInWithReadPermissions " + Joined(permissions));
    engine::Forget(RunLogin(false, std::move(callback)));
}

void FB::LogInWithTrackingPreference(LoginTracking tracking, const std::vector<std::string>& permissions,
                                     const std::string& nonce, LoginCallback callback) {
    std::string call = std::string("LogInWithTrackingPreference ") +
                       (tracking == LoginTracking::LIMITED ? "LIMITED " : "ENABLED ") + Joined(permissions);
    // Only the presence of a nonce is recorded, not its value: a limited login for "email" with
    // one reads "LogInWithTrackingPreference LIMITED email nonce".
    if (!nonce.empty()) call += " nonce";
    S().calls.push_back(std::move(call));
    engine::Forget(RunLogin(true, std::move(callback)));
}

void FB::API(const std::string& query, HttpMethod method, std::function<void(GraphResult)> callback) {
    const char* name = method == HttpMethod::GET ? "GET" : method == HttpMethod::POST ? "POST" : "DELETE";
    // The method appears in the record but is not passed on, so GET, POST and DELETE of one path
    // get the same answer.
    S().calls.push_back("API " + query + " " + name);
    engine::Forget(AnswerGraph(query, std::move(callback)));
}

void FB::CurrentProfile(std::function<void(ProfileResult)> callback) {
    S().calls.push_back("CurrentProfile");
    engine::Forget(AnswerProfile(std::move(callback)));
}

void FB::LogOut() {
    S().calls.push_back("LogOut");
    S().loggedIn = false;
    S().currentUserId.clear();
}

void FB::SetLimitedDataUse(bool limited) {
    S().calls.push_back(std::string("SetLimitedDataUse ") + (limited ? "true" : "false"));
    S().limitedDataUse = limited;
}

bool FB::LimitedDataUse() {
    return S().limitedDataUse;
}

// Loading is put off until first use and also sets the logged-in flag, so code that reads the flag
// calls this first. The reference goes stale in content when a script replaces the settings, so
// routines that wait keep a copy.
const Settings& FB::CurrentSettings() {
    if (!S().settings) {
        S().settings = LoadSettings();
        S().loggedIn = S().settings->loggedIn;
    }
    return *S().settings;
}

void FB::Script(Settings settings) {
    // The flag is copied here because CurrentSettings sets it only when it loads the settings
    // itself, which it no longer does once these are in place.
    S().loggedIn = settings.loggedIn;
    S().settings = std::move(settings);
}

std::vector<std::string> FB::Calls() {
    return S().calls;
}

std::int32_t FB::InitCalls() {
    return S().initCalls;
}

std::int32_t FB::ActivateAppCalls() {
    return S().activations;
}

void FB::SetInitializedForTests(bool initialized) {
    S().initialized = initialized;
}

void FB::ResetForTests() {
    // The next generation is worked out before the state is replaced, since a fresh state starts
    // at 0 again. A routine begun under generation 4 then finds 5 after its wait and ends without
    // calling back.
    const std::uint64_t generation = S().generation + 1;
    S() = State{};
    S().generation = generation;
}

}  // namespace FacebookSdk
