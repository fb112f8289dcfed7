/*
 * Keeps the account session in one process-wide State object that the static accessors read and
 * write. Credentials pass through a cache: the first read opens the sealed record from the
 * preferences, and a write seals and saves it. The login state and the tokens live in memory only,
 * and the state is changed through SetCurrentState so that expiry can notify its handlers. Login
 * flows fill in the state, the token and the init flag; callers either poll the readiness checks
 * or await WaitReady, which watches the flag and the state frame by frame. Nothing here locks, so
 * all of it belongs on the main thread.
 */
#include "backend/VarnokHelper.h"

#include <fmt/format.h>

#include <stdexcept>
#include <utility>

#include "backend/config/JsonConverter.h"
#include "engine/core/TestResets.h"
#include "engine/keystore/Keystore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Backend {

namespace {
using TivraModule::TivraLogger;

// ResetForTests replaces the whole object with a default-built one, so a new field needs a default
// that suits a freshly started process.
struct State {
    std::shared_ptr<IDuplicateLoginResolver> resolver;
    engine::Event<bool, ResolveDuplicateLoginResult> completeResolve;
    std::vector<std::shared_ptr<LoginBridge>> bridges;
    engine::Event<> beforeInit;
    engine::Event<LoginResult, LoginBridge::TYPE> completeInit;
    engine::Event<LoginResult, LoginBridge::TYPE> completeSocialLogin;
    engine::Event<> completeSocialLogout;
    engine::Event<> sessionExpired;
    // The three reasons are handed out by mutable reference. The social login writes its reason
    // before raising the matching event, so a handler can read it during the call.
    std::optional<std::string> initFailReason;
    std::optional<std::string> socialLoginFailReason;
    std::optional<std::string> resolveFailReason;

    LoginState currentState = LoginState::TryConnect;
    std::optional<std::string> accessToken;
    bool isInitFinished = false;
    // Cache of the saved record. Empty means either not loaded yet or nothing to load, and in both
    // cases Info looks in the store again.
    std::optional<VarnokHelper::LoginInfo> info;
    // Unlike info, this account and its token are never written to the preferences by their
    // setters.
    std::optional<VarnokHelper::LoginInfo> serverInfo;
    std::optional<std::string> serverAccessToken;

    VarnokHelper::ReadyPort ready;
    // Given as the answer only when deleteScripted is true and deleteFailure is empty.
    TivraModule::ErrorReason deleteOutcome{false, "not supported"};
    int deleteCalls = 0;
    std::string deleteFailure;
    bool deleteScripted = false;
};

State& S() {
    // The static's initializer registers the reset hook once, on the first use of the state. Only
    // that side effect matters, which is why the value itself is unused.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Backend::VarnokHelper", &VarnokHelper::ResetForTests);
    // Built on first use and never moved, so the event and reason references handed out below stay
    // valid for the life of the process, even across a reset.
    static State state;
    return state;
}

// Sealed by the keystore; never stored in the clear. False when it could not be sealed.
bool SaveInfo(const VarnokHelper::LoginInfo& info) {
    std::optional<std::string> plain = JsonConverter::Serialize(info);
    // A failed serialization skips the encryption and ends in the same empty result, so the one
    // check below covers both failures.
    std::optional<std::string> sealed = plain ? engine::Keystore::Encrypt(*plain) : std::nullopt;
    // Returning before the store is touched leaves any earlier saved record in place.
    if (!sealed) {
        TivraLogger::LogError("VarnokHelper :: the login info could not be sealed; it is not saved");
        return false;
    }
    engine::PlayerPrefs::SetString(VarnokHelper::LoginInfoKey, std::move(*sealed));
    engine::PlayerPrefs::Save();
    return true;
}

// Turns the opened text into credentials. Malformed JSON and values of the wrong type both surface
// as exceptions and read as none, which lets LoadInfo treat them like any other record that does
// not open.
std::optional<VarnokHelper::LoginInfo> ReadInfo(const std::string& text) {
    try {
        auto tree = nlohmann::ordered_json::parse(text);
        return tree.get<VarnokHelper::LoginInfo>();
    } catch (const std::exception&) {
        // The text may hold the password: the failure's message is not logged.
        return std::nullopt;
    }
}

// Reads the stored record in one of two forms, told apart by the first character: '{' means plain
// JSON, anything else is handed to the keystore. Whatever fails to open in its form falls through
// to the set-aside step at the end.
std::optional<VarnokHelper::LoginInfo> LoadInfo() {
    if (!engine::PlayerPrefs::HasKey(VarnokHelper::LoginInfoKey)) return std::nullopt;
    std::string stored = engine::PlayerPrefs::GetString(VarnokHelper::LoginInfoKey, "");
    // An empty value counts as no record, so it is not set aside; the check also has to come
    // before front(), which needs at least one character.
    if (stored.empty()) return std::nullopt;
    if (stored.front() == '{') {
        // Saved before the credentials were sealed: kept, and sealed now.
        std::optional<VarnokHelper::LoginInfo> legacy = ReadInfo(stored);
        // The credentials are returned whatever SaveInfo answers, so a keystore failure does not
        // cost the player the login. Text that starts with '{' but does not parse goes on to the
        // set-aside step without a decryption attempt.
        if (legacy) {
            SaveInfo(*legacy);
            TivraLogger::Log("VarnokHelper :: the saved login info is sealed now");
            return legacy;
        }
    } else if (std::optional<std::string> plain = engine::Keystore::Decrypt(stored)) {
        if (std::optional<VarnokHelper::LoginInfo> info = ReadInfo(*plain)) return info;
    }
    // Another key (the key file lost) or damaged: set aside, not thrown away.
    engine::PlayerPrefs::SetString(VarnokHelper::CorruptLoginInfoKey, std::move(stored));
    // Removing the original after the copy is written makes the next load find no record instead
    // of failing again. The copy has a single slot: a later damaged record overwrites an earlier
    // one.
    engine::PlayerPrefs::DeleteKey(VarnokHelper::LoginInfoKey);
    engine::PlayerPrefs::Save();
    TivraLogger::LogError(fmt::format("VarnokHelper :: the saved login info does not open; kept under {}",
                                      VarnokHelper::CorruptLoginInfoKey));
    return std::nullopt;
}

}  // namespace

// The social flows also send this name to the server as the social type, so changing a spelling
// changes the requests and not just the logs.
std::string LoginBridge::TypeName(TYPE type) {
    switch (type) {
        case TYPE::NONE:
            return "NONE";
        case TYPE::FACEBOOK:
            return "FACEBOOK";
        case TYPE::APPLE:
            return "APPLE";
        case TYPE::GOOGLE:
            return "GOOGLE";
    }
    // Reached only by a value outside the enumerators; a type cast from 9, for example, is named
    // "9".
    return std::to_string(static_cast<std::int32_t>(type));
}

const char* VarnokHelper::StateName(LoginState state) {
    switch (state) {
        case LoginState::Connected:
            return "Connected";
        case LoginState::DuplicateLogin:
            return "DuplicateLogin";
        case LoginState::Disconnected:
            return "Disconnected";
        case LoginState::TryConnect:
            return "TryConnect";
        case LoginState::SessionExpired:
            return "SessionExpired";
    }
    return "";
}

const char* VarnokHelper::ResultName(LoginResult result) {
    switch (result) {
        case LoginResult::Success:
            return "Success";
        case LoginResult::SuccessWithResolveDuplicateLogin:
            return "SuccessWithResolveDuplicateLogin";
        case LoginResult::NotSupportedSocial:
            return "NotSupportedSocial";
        case LoginResult::NativeLoginFail:
            return "NativeLoginFail";
        case LoginResult::TivraLoginFail:
            return "TivraLoginFail";
        case LoginResult::NetworkError:
            return "NetworkError";
    }
    return "Unknown";
}

// The lowest order wins whatever the order of installation. With 100 installed, a resolver of
// order 50 replaces it because 100 > 50; offering the 100 again then changes nothing because 50 >
// 100 is false.
void VarnokHelper::SetDuplicateLoginResolver(std::shared_ptr<IDuplicateLoginResolver> resolver) {
    if (TivraModule::Assertion::Check(resolver != nullptr,
                                      "VarnokHelper.SetDuplicateLoginResolver resolver is null") ==
        TivraModule::TivraConstants::Fail)
        return;
    // Equal orders keep the one installed first.
    if (!S().resolver || S().resolver->executeOrder() > resolver->executeOrder())
        S().resolver = std::move(resolver);
}

std::shared_ptr<IDuplicateLoginResolver> VarnokHelper::InstalledResolver() {
    return S().resolver;
}

engine::Event<bool, ResolveDuplicateLoginResult>& VarnokHelper::OnCompleteResolveDuplicateLogin() {
    return S().completeResolve;
}

void VarnokHelper::AddLoginBridge(std::shared_ptr<LoginBridge> bridge) {
    if (TivraModule::Assertion::Check(bridge != nullptr, "VarnokHelper.AddLoginBridge loginBridge is null") ==
        TivraModule::TivraConstants::Fail)
        return;
    TivraModule::GuardRun(TivraModule::GuardStyle::Game, "VarnokHelper.AddLoginBridge", [&] {
        const LoginBridge::TYPE type = bridge->Type();
        // The throw leaves the lambda before push_back, so the registry keeps at most one bridge
        // per type and GetLoginBridge can stop at its first match.
        for (const auto& registered : S().bridges)
            if (registered->Type() == type)
                throw TivraModule::TivraException(
                    fmt::format("VarnokHelper.AddLoginBridge a bridge of type {} is already registered",
                                LoginBridge::TypeName(type)));
        // The pointer is moved only here, after Type() has been read through it.
        S().bridges.push_back(std::move(bridge));
    });
}

std::shared_ptr<LoginBridge> VarnokHelper::GetLoginBridge(LoginBridge::TYPE type) {
    // Answered without a search, so "not logged in" yields no bridge whatever is registered.
    if (type == LoginBridge::TYPE::NONE) return nullptr;
    for (const auto& bridge : S().bridges)
        if (bridge->Type() == type) return bridge;
    return nullptr;
}

// Returns a copy of the list, so a caller can iterate it while bridges are being added; the
// bridges themselves are shared.
std::vector<std::shared_ptr<LoginBridge>> VarnokHelper::LoginBridges() {
    return S().bridges;
}

engine::Event<>& VarnokHelper::OnBeforeInit() {
    return S().beforeInit;
}
engine::Event<LoginResult, LoginBridge::TYPE>& VarnokHelper::OnCompleteInit() {
    return S().completeInit;
}
engine::Event<LoginResult, LoginBridge::TYPE>& VarnokHelper::OnCompleteSocialLogin() {
    return S().completeSocialLogin;
}
engine::Event<>& VarnokHelper::OnCompleteSocialLogout() {
    return S().completeSocialLogout;
}
engine::Event<>& VarnokHelper::OnSessionExpired() {
    return S().sessionExpired;
}
std::optional<std::string>& VarnokHelper::OnCompleteInitFailReason() {
    return S().initFailReason;
}
std::optional<std::string>& VarnokHelper::OnCompleteSocialLoginFailReason() {
    return S().socialLoginFailReason;
}
std::optional<std::string>& VarnokHelper::OnCompleteResolveDuplicateLoginFailReason() {
    return S().resolveFailReason;
}

LoginState VarnokHelper::CurrentState() {
    return S().currentState;
}

// Handlers run while CurrentState still gives the old state, so they can see what the session was
// before it expired. The new state is assigned after they return and replaces any state a handler
// set.
void VarnokHelper::SetCurrentState(LoginState state) {
    if (state == LoginState::SessionExpired && S().currentState != LoginState::SessionExpired)
        S().sessionExpired.Raise();
    S().currentState = state;
}

std::optional<std::string> VarnokHelper::AccessToken() {
    return S().accessToken;
}
void VarnokHelper::SetAccessToken(std::optional<std::string> token) {
    S().accessToken = std::move(token);
}
bool VarnokHelper::IsInitFinished() {
    return S().isInitFinished;
}
void VarnokHelper::SetIsInitFinished(bool finished) {
    S().isInitFinished = finished;
}

std::optional<VarnokHelper::LoginInfo> VarnokHelper::Info() {
    // Only a loaded record ends the lookups. While nothing is saved, each call checks the
    // preferences again, so a record written later is picked up.
    if (!S().info) S().info = LoadInfo();
    return S().info;
}

void VarnokHelper::SetInfo(std::optional<LoginInfo> info) {
    // Passing none empties the cache but leaves the saved record, so the next Info call loads that
    // record again.
    S().info = std::move(info);
    if (S().info) SaveInfo(*S().info);
}

std::optional<VarnokHelper::LoginInfo> VarnokHelper::ServerInfo() {
    return S().serverInfo;
}
void VarnokHelper::SetServerInfo(std::optional<LoginInfo> info) {
    S().serverInfo = std::move(info);
}
std::optional<std::string> VarnokHelper::ServerAccessToken() {
    return S().serverAccessToken;
}
void VarnokHelper::SetServerAccessToken(std::optional<std::string> token) {
    S().serverAccessToken = std::move(token);
}

// Goes through Info, so the first call may read, seal or set aside the stored record. None covers
// both no record and a record without an id.
std::optional<std::string> VarnokHelper::UserId() {
    std::optional<LoginInfo> info = Info();
    return info ? info->userId : std::nullopt;
}

bool VarnokHelper::IsReady() {
    // A missing token and an empty one count the same.
    return CurrentState() == LoginState::Connected && !AccessToken().value_or("").empty();
}

// Tests the same two conditions as IsReady, state first, so a session that fails both reports the
// state, for example "CurrentState ( TryConnect ) is not connected".
std::string VarnokHelper::IsReadyFalseReason() {
    if (CurrentState() != LoginState::Connected)
        return std::string("CurrentState ( ") + StateName(CurrentState()) + " ) is not connected";
    if (AccessToken().value_or("").empty()) return "AccessToken is null or empty";
    return "";
}

bool VarnokHelper::IsReadyToSocialLogin() {
    return IsReady() && LoggedInType() == LoginBridge::TYPE::NONE;
}

// Read from the preferences on each call, with no copy in State, so it survives ResetForTests.
LoginBridge::TYPE VarnokHelper::LoggedInType() {
    int value = engine::PlayerPrefs::GetInt(LoggedInTypeKey, 0);
    // Keeps a damaged number from becoming an enumerator that does not exist: -1 is logged and
    // reads as NONE, while the stored value stays. The upper bound is GOOGLE, so a type numbered
    // above it would need this check changed.
    if (value < 0 || value > static_cast<int>(LoginBridge::TYPE::GOOGLE)) {
        TivraLogger::LogWarning(fmt::format("VarnokHelper :: unknown LoggedInType {} reads as NONE", value));
        return LoginBridge::TYPE::NONE;
    }
    return static_cast<LoginBridge::TYPE>(value);
}

void VarnokHelper::SetLoggedInType(LoginBridge::TYPE type) {
    TivraLogger::Log("------------------- VarnokHelper :: set LoggedInType : " + LoginBridge::TypeName(type));
    engine::PlayerPrefs::SetInt(LoggedInTypeKey, static_cast<int>(type));
    engine::PlayerPrefs::Save();
}

bool VarnokHelper::IsSocialLoggedIn() {
    return LoggedInType() != LoginBridge::TYPE::NONE;
}

// Answers from the state alone once the start-up has ended; unlike IsReady it does not look at the
// access token. The waits have no time limit, so a caller resumes only when the init flag is set
// and any duplicate login has been left.
engine::Task<bool> VarnokHelper::WaitReady() {
    // A copy: the port may be replaced while its answer is pending.
    if (ReadyPort port = S().ready) {
        engine::Task<bool> answer = port();
        bool ready = co_await answer;
        co_return ready;
    }
    while (!IsInitFinished()) co_await engine::NextFrame();
    if (CurrentState() == LoginState::DuplicateLogin) {
        TivraLogger::Log("VarnokHelper :: more wait WaitReady because DuplicateLogin");
        // A resolution that ends otherwise than connected must not keep its waiters forever.
        while (CurrentState() == LoginState::DuplicateLogin) co_await engine::NextFrame();
    }
    // The state is read afresh here, because the waits above may have let it change several times.
    if (CurrentState() == LoginState::Connected) {
        TivraLogger::Log("VarnokHelper :: success end WaitReady : CurrentState == Connected");
        co_return true;
    }
    TivraLogger::Log(std::string("VarnokHelper :: fail end WaitReady : CurrentState == ") +
                     StateName(CurrentState()));
    co_return false;
}

std::int32_t VarnokHelper::SetSessionExpire() {
    TivraLogger::Log("--------------------------------- call SetSessionExpire !!");
    // Going through SetCurrentState raises the expiry event on the first call only; a repeated
    // call still returns Success.
    SetCurrentState(LoginState::SessionExpired);
    return TivraModule::TivraConstants::Success;
}

void VarnokHelper::SetReadyPort(ReadyPort port) {
    S().ready = std::move(port);
}

// Replaces only the cache. With none, the next Info call falls back to whatever record the
// preferences hold.
void VarnokHelper::SetUserId(std::optional<std::string> userId) {
    if (userId) {
        S().info = LoginInfo{std::move(userId), std::nullopt};
    } else {
        S().info.reset();
    }
}

void VarnokHelper::SetIsReady(bool ready) {
    if (ready) {
        // A token the test has already set is kept; the made-up one is used only where IsReady
        // would otherwise still be false.
        if (AccessToken().value_or("").empty()) SetAccessToken("scripted-access-token");
        SetCurrentState(LoginState::Connected);
    } else {
        SetAccessToken(std::nullopt);
        SetCurrentState(LoginState::TryConnect);
    }
}

VarnokHelper::DeletePort VarnokHelper::DeleteUserPort() {
    // Counted before the scripted check, so calls that get no port are included.
    ++S().deleteCalls;
    if (!S().deleteScripted) return nullptr;
    // Copied into the closure so that scripting another answer later does not alter a port already
    // handed out.
    TivraModule::ErrorReason outcome = S().deleteOutcome;
    std::string failure = S().deleteFailure;
    // The coroutine reads its captures from the closure object, so the caller must keep the
    // returned port alive until the task has finished.
    return [outcome, failure]() -> engine::Task<TivraModule::ErrorReason> {
        // A server call: never answered within the caller's frame.
        co_await engine::NextFrame();
        // A failure text takes precedence over a scripted outcome; with an empty text the outcome
        // is answered instead.
        if (!failure.empty()) throw std::runtime_error(failure);
        co_return outcome;
    };
}

void VarnokHelper::ScriptDeleteUserFailure(std::string failure) {
    S().deleteScripted = true;
    // With no ScriptDeleteUser call, an empty text here leads to the default outcome, {false, "not
    // supported"}.
    S().deleteFailure = std::move(failure);
}

void VarnokHelper::ScriptDeleteUser(TivraModule::ErrorReason outcome) {
    S().deleteScripted = true;
    S().deleteOutcome = std::move(outcome);
}

int VarnokHelper::DeleteUserCalls() {
    return S().deleteCalls;
}

void VarnokHelper::ResetForTests() {
    // Assigned in place, so references obtained earlier now show the fresh values. The credentials
    // cache is emptied too, and the next Info call reads the preferences again.
    S() = State{};
}

}  // namespace Backend
