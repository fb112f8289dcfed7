/*
 * Runs a Facebook login from the request to one stored identity and a single true or false. Login
 * answers at once from a held identity, otherwise it starts one of two SDK requests whose
 * callbacks both pass through IsLoginResultError and then fetch the picture or the profile.
 * OnCompleteWithResult ends the attempt, whichever path reaches it. Two flags tie this to the
 * resume timer: isProcessingLogin_ says an attempt is still open, isCompleteFacebookLoginCallback_
 * says the SDK has answered. The tracking status recorded by Login also decides how GetFriends
 * asks for its list.
 */
#include "backend/login/FacebookLoginBridge.h"

#include <fmt/format.h>

#include <ctime>
#include <utility>

#include "engine/core/ApplicationInfo.h"
#include "engine/core/Console.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "platform/events/ApplicationEventHelper.h"
#include "platform/util/JsonValidator.h"
#include "platform/util/PrefsUtil.h"
#include "sdk/facebook/FacebookSdk.h"

namespace Backend {

namespace {

using TivraModule::TivraConstants;
using TivraModule::TivraLogger;

// With redirect=false the Graph API answers JSON holding the picture's address instead of
// redirecting to the image, which is why OnClassicLogin reads "url" under "data".
constexpr const char* PictureQuery = "me/picture?type=normal&redirect=false";
constexpr const char* FriendsQuery = "/me/friends?fields=id,name";
constexpr const char* FriendSeparator = "---------------------------------------";

// A function-local static, built on first use and shared by the getter and the test setter. An
// empty value means no test has chosen a status.
std::optional<ATTrackingAuthorizationStatus>& ScriptedStatus() {
    static std::optional<ATTrackingAuthorizationStatus> status;
    return status;
}

// As the invariant culture writes a date: "MM/dd/yyyy HH:mm:ss".
std::string InvariantText(std::chrono::system_clock::time_point at) {
    // Fractions of a second are dropped and the text is in UTC, not local time. tm_mon counts from
    // 0 and tm_year from 1900, so the Unix epoch (month 0, year 70) gives "01/01/1970 00:00:00".
    std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return fmt::format("{:02}/{:02}/{:04} {:02}:{:02}:{:02}", parts.tm_mon + 1, parts.tm_mday,
                       parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// A string is returned bare because dump() would put quotes around it; null becomes empty text;
// anything else is written as JSON, so true gives "true" and [1,2] gives "[1,2]".
std::string ValueText(const nlohmann::ordered_json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return "";
    return value.dump();
}

// Each friend's members as "<name> : <value>", a separator line logged after each friend.
std::vector<std::string> FriendEntries(const nlohmann::ordered_json& data) {
    std::vector<std::string> out;
    // Data of another shape gives an empty list, and entries that are no objects are skipped, so
    // neither reaches items() below.
    if (!data.is_array()) return out;
    for (const auto& friendObject : data) {
        if (!friendObject.is_object()) continue;
        // The list is flat: two friends with an id and a name each give four entries, "id : 7",
        // "name : Ann" and so on. ordered_json keeps the members in the order they were received.
        for (const auto& [name, value] : friendObject.items()) {
            std::string entry = fmt::format("{} : {}", name, ValueText(value));
            TivraLogger::Log(entry);
            out.push_back(std::move(entry));
        }
        TivraLogger::Log(FriendSeparator);
    }
    return out;
}

}  // namespace

ATTrackingAuthorizationStatus ATTChecker::GetAuthorizationStatus() {
    return ScriptedStatus().value_or(ATTrackingAuthorizationStatus::AUTHORIZED);
}

std::optional<std::string> ATTChecker::GetIdentifierForAdvertising() {
    engine::Console::Log(fmt::format("VarnokFacebook :: Platform '{}' not supported",
                                     engine::RuntimePlatformName(engine::ApplicationInfo::platform())));
    return std::nullopt;
}

void ATTChecker::SetStatusForTests(std::optional<ATTrackingAuthorizationStatus> status) {
    // Passing none removes the scripted status, so GetAuthorizationStatus falls back to
    // AUTHORIZED.
    ScriptedStatus() = status;
}

FacebookLoginBridge::FacebookLoginBridge() {
    TivraPlatform::ApplicationEventHelper::AddListener(this);
}

// The registry drops a listener that is gone by itself; removing it here could touch the
// registry after it was destroyed at exit.
FacebookLoginBridge::~FacebookLoginBridge() = default;

bool FacebookLoginBridge::IsReady() {
    return FacebookSdk::FB::IsInitialized();
}

// The result can be none for two reasons: no identity is held, which is logged, or the identity
// has no userId.
std::optional<std::string> FacebookLoginBridge::UniqueId() {
    std::optional<LoginInfo> info = Info();
    if (!info) {
        TivraLogger::Log("VarnokFacebook :: FacebookLoginBridge's Info is null !!");
        return std::nullopt;
    }
    return info->userId;
}

// Loads the identity from the preferences on first need and then serves it from memory. While
// nothing is found info_ stays empty, so each call looks in the store again.
std::optional<FacebookLoginBridge::LoginInfo> FacebookLoginBridge::Info() {
    if (!info_) info_ = TivraPlatform::PrefsUtil::GetObject<LoginInfo>(InfoKey);
    return info_;
}

// Setting none clears memory only. The stored copy stays and the next Info() would load it again;
// Reset is the method that deletes the key.
void FacebookLoginBridge::SetInfo(std::optional<LoginInfo> info) {
    info_ = std::move(info);
    if (!info_) return;
    // The token stays in memory.
    LoginInfo saved = *info_;
    // Only the copy is blanked. info_ keeps the real token for this run, while an identity loaded
    // after a restart carries the empty text.
    saved.token = "";
    TivraPlatform::PrefsUtil::SetObject(InfoKey, saved);
    engine::PlayerPrefs::Save();
}

void FacebookLoginBridge::Login(std::function<void(bool)> callback) {
    // Callback and flag are set before the identity check because OnCompleteWithResult takes both
    // back, also on the path that finishes immediately.
    onCompleteLogin_ = std::move(callback);
    isProcessingLogin_ = true;
    if (Info()) {
        OnCompleteWithResult(true);
        return;
    }
    // Cleared just before the SDK is asked, so that WaitAndHandleLoginResult can tell an
    // unanswered request from an answered one. IsLoginResultError sets it again.
    isCompleteFacebookLoginCallback_ = false;
    const std::vector<std::string> permissions{"public_profile", "email"};
    // Kept in a member, not a local, because GetFriends later picks its query by the same status.
    authorizingStatus_ = ATTChecker::GetAuthorizationStatus();
    // The SDK answers later, so the callbacks hold this reference and test it before touching the
    // bridge.
    engine::Ref<FacebookLoginBridge> self(this);
    if (authorizingStatus_ != ATTrackingAuthorizationStatus::AUTHORIZED) {
        FacebookSdk::FB::LogInWithTrackingPreference(
            FacebookSdk::LoginTracking::LIMITED, permissions, "",
            [self](std::shared_ptr<FacebookSdk::LoginResult> result) {
                if (self) self->OnLimitedLogin(std::move(result));
            });
    } else {
        FacebookSdk::FB::LogInWithReadPermissions(permissions,
                                                  [self](std::shared_ptr<FacebookSdk::LoginResult> result) {
                                                      if (self) self->OnClassicLogin(std::move(result));
                                                  });
    }
    TivraLogger::Log("VarnokFacebook :: Users AdvertisingID :: " +
                     ATTChecker::GetIdentifierForAdvertising().value_or(""));
}

// The single exit of a login attempt, used by the held identity, the SDK answers and the timeout.
// It closes the attempt first and calls back last.
std::int32_t FacebookLoginBridge::OnCompleteWithResult(bool result) {
    TivraLogger::Log(std::string("VarnokFacebook :: OnCompleteWithResult !! : ") +
                     (result ? "True" : "False"));
    // Taken first: the callback may start the next login.
    std::function<void(bool)> callback = std::move(onCompleteLogin_);
    // A moved-from std::function has an unspecified content, so it is emptied explicitly; a
    // further call then finds no callback and only logs and clears the flag.
    onCompleteLogin_ = nullptr;
    // Cleared before the callback runs: a Login started inside it sets the flag to true, and
    // clearing it afterwards would mark that new attempt as finished.
    isProcessingLogin_ = false;
    if (callback) callback(result);
    return TivraConstants::Success;
}

// Shared gate for both SDK answers. True means the attempt is over and the caller must stop; false
// means a token is present, the SDK reports a login, and the caller still has to complete the
// attempt itself.
bool FacebookLoginBridge::IsLoginResultError(const FacebookSdk::LoginResult* result, bool hasToken,
                                             const char* tokenKind, const std::string& details) {
    // Set for every answer, even a failed or late one, because the timer waits only for the SDK to
    // respond, not for success.
    isCompleteFacebookLoginCallback_ = true;
    // An answer after the timeout lands here. For example, the third check fails the login and
    // clears the flag; an answer one second later is dropped, since the callback has already
    // received false.
    if (!isProcessingLogin_) {
        TivraLogger::Log("VarnokFacebook :: FacebookLoginCallback :: has already failed by timeout");
        return true;
    }
    // A missing result is treated as a cancelled login. This test precedes the token test so that
    // the log tells a cancel from a result without its token.
    if (result == nullptr) {
        OnCompleteWithResult(false);
        TivraLogger::Log("VarnokFacebook :: User cancelled login");
        return true;
    }
    if (!hasToken) {
        OnCompleteWithResult(false);
        TivraLogger::Log(fmt::format("VarnokFacebook :: result.{} is NULL", tokenKind));
        return true;
    }
    TivraLogger::Log(fmt::format("VarnokFacebook :: {} : {}", tokenKind, details));
    // A token alone is not enough; the SDK must also report an active login, otherwise the attempt
    // ends like a cancel.
    if (!FacebookSdk::FB::IsLoggedIn()) {
        OnCompleteWithResult(false);
        TivraLogger::Log("VarnokFacebook :: User cancelled login");
        return true;
    }
    return false;
}

void FacebookLoginBridge::OnClassicLogin(std::shared_ptr<FacebookSdk::LoginResult> result) {
    TivraLogger::Log("VarnokFacebook :: call FacebookLoginCallbackWithATT !!");
    // A null result yields a null token and empty details, so IsLoginResultError can judge every
    // case without a dereference here.
    std::shared_ptr<FacebookSdk::AccessToken> token = result ? result->accessToken : nullptr;
    std::string details = token ? InvariantText(token->ExpirationTime) : std::string();
    if (IsLoginResultError(result.get(), token != nullptr, "AccessToken", details)) return;
    engine::Ref<FacebookLoginBridge> self(this);
    // The attempt stays open until this query answers. The lambda holds the token by shared_ptr,
    // keeping it alive for the identity built below.
    FacebookSdk::FB::API(PictureQuery, FacebookSdk::HttpMethod::GET,
                         [self, token](FacebookSdk::GraphResult answer) {
                             if (!self) return;
                             // A failed picture query fails the whole login, and nothing is
                             // stored.
                             if (!answer.Error.empty()) {
                                 TivraLogger::LogWarning(std::string("VarnokFacebook :: FB.API :: ") +
                                                         PictureQuery + " error : " + answer.Error);
                                 self->OnCompleteWithResult(false);
                                 return;
                             }
                             LoginInfo identity = CreateLoginInfo(token->TokenString, token->UserId);
                             // A "data" member that is missing or no object: logged in, without a picture.
                             auto data = answer.ResultDictionary.find("data");
                             if (data != answer.ResultDictionary.end() && data->is_object()) {
                                 auto url = data->find("url");
                                 if (url != data->end() && url->is_string())
                                     identity.picture = url->get<std::string>();
                             }
                             // The proof and the identity are stored before completion, so the
                             // login callback can already read SocialProof and UniqueId.
                             self->socialProof_ = token->SocialProof;
                             self->SetInfo(std::move(identity));
                             self->OnCompleteWithResult(true);
                         });
}

// The limited counterpart of OnClassicLogin: it works with an authentication token and takes the
// user id from the profile, so the identity can't be built until the profile arrives.
void FacebookLoginBridge::OnLimitedLogin(std::shared_ptr<FacebookSdk::LoginResult> result) {
    TivraLogger::Log("VarnokFacebook :: call FacebookLoginCallbackWithoutATT !!");
    std::shared_ptr<FacebookSdk::AuthenticationToken> token = result ? result->authenticationToken : nullptr;
    std::string details = token ? token->Nonce : std::string();
    if (IsLoginResultError(result.get(), token != nullptr, "AuthenticationToken", details)) return;
    engine::Ref<FacebookLoginBridge> self(this);
    FacebookSdk::FB::CurrentProfile([self, token](FacebookSdk::ProfileResult answer) {
        if (!self) return;
        // An answer without an error can still lack a profile. Both cases fail the login, because
        // the code below dereferences CurrentProfile.
        if (!answer.Error.empty() || !answer.CurrentProfile) {
            TivraLogger::LogWarning("VarnokFacebook :: CurrentProfile error : " +
                                    (answer.Error.empty() ? std::string("no profile") : answer.Error));
            self->OnCompleteWithResult(false);
            return;
        }
        LoginInfo identity = CreateLoginInfo(token->TokenString, answer.CurrentProfile->UserID);
        // The profile brings its image address along, so this path needs no picture query.
        identity.picture = answer.CurrentProfile->ImageURL;
        self->socialProof_ = token->SocialProof;
        self->SetInfo(std::move(identity));
        self->OnCompleteWithResult(true);
    });
}

FacebookLoginBridge::LoginInfo FacebookLoginBridge::CreateLoginInfo(const std::string& tokenString,
                                                                    const std::string& userId) {
    TivraLogger::Log("VarnokFacebook :: FacebookLoginBridge _ UserId : " + userId);
    // The picture starts as none; each caller fills it in from its own source.
    return LoginInfo{tokenString, userId, std::nullopt};
}

// Static and given a Ref rather than using this, because the bridge may go away while the
// coroutine is suspended. The parameter lives in the coroutine frame and is tested again after
// each delay.
engine::Task<void> FacebookLoginBridge::WaitAndHandleLoginResult(engine::Ref<FacebookLoginBridge> self) {
    TivraLogger::Log("VarnokFacebook :: WaitAndHandleLoginResult");
    // Checks fall about 1, 2 and 3 seconds after the start. An answer at 1.4 seconds is noticed at
    // the second check; with none by the third, the loop ends and the login fails.
    for (int check = 0; check < 3; ++check) {
        co_await engine::Delay(1.0);
        if (!self) co_return;
        if (self->isCompleteFacebookLoginCallback_) {
            TivraLogger::Log("VarnokFacebook :: WaitAndHandleLoginResult :: wait complete");
            co_return;
        }
    }
    TivraLogger::Log(
        "--------------------- VarnokFacebook :: WaitAndHandleLoginResult : timeout !! call fail callback");
    self->OnCompleteWithResult(false);
    TivraLogger::Log("VarnokFacebook :: WaitAndHandleLoginResult :: wait complete");
}

void FacebookLoginBridge::Logout() {
    TivraLogger::Log("FacebookLoginBridge :: Logout !!");
    Reset();
    FacebookSdk::FB::LogOut();
}

// Forgets the identity in memory and in the preferences. Both must go, since Info() would reload a
// stored copy. The SDK's own login is left to Logout.
void FacebookLoginBridge::Reset() {
    TivraLogger::Log("FacebookLoginBridge :: Reset");
    info_.reset();
    socialProof_.clear();
    if (engine::PlayerPrefs::HasKey(InfoKey)) {
        TivraLogger::Log("Remove FacebookLoginBridge Info");
        engine::PlayerPrefs::DeleteKey(InfoKey);
        engine::PlayerPrefs::Save();
    }
}

void FacebookLoginBridge::GetFriends(std::function<void(std::vector<std::string>)> callback) {
    // Wraps the callback so that the branches below can answer without testing for an empty
    // function.
    auto answer = [callback](std::vector<std::string> list) {
        if (callback) callback(std::move(list));
    };
    if (!FacebookSdk::FB::IsLoggedIn()) {
        answer({});
        return;
    }
    // Any status but AUTHORIZED reads the list from the profile answer; AUTHORIZED asks the Graph
    // API.
    if (authorizingStatus_ != ATTrackingAuthorizationStatus::AUTHORIZED) {
        FacebookSdk::FB::CurrentProfile([answer](FacebookSdk::ProfileResult result) {
            if (!result.Error.empty()) {
                TivraLogger::LogWarning("VarnokFacebook :: FB.CurrentProfile error : " + result.Error);
                answer({});
                return;
            }
            TivraLogger::Log("VarnokFacebook :: raw result : " + result.RawResult);
            auto data = result.ResultDictionary.find("data");
            answer(data != result.ResultDictionary.end() ? FriendEntries(*data) : std::vector<std::string>{});
        });
        return;
    }
    FacebookSdk::FB::API(
        FriendsQuery, FacebookSdk::HttpMethod::GET, [answer](FacebookSdk::GraphResult result) {
            // A body that fails validation counts as an error too, and the logged error text may
            // then be empty.
            if (!result.Error.empty() || !TivraPlatform::JsonValidator::Validate(result.RawResult)) {
                TivraLogger::LogWarning(std::string("VarnokFacebook :: FB.API :: ") + FriendsQuery +
                                        " error : " + result.Error);
                answer({});
                return;
            }
            TivraLogger::Log("VarnokFacebook :: raw result : " + result.RawResult);
            // With exceptions switched off, a parse failure gives a discarded value. It is no
            // object, so the list stays empty.
            auto tree = nlohmann::ordered_json::parse(result.RawResult, nullptr, false);
            std::vector<std::string> entries;
            if (tree.is_object() && tree.contains("data")) entries = FriendEntries(tree["data"]);
            answer(std::move(entries));
        });
}

std::int32_t FacebookLoginBridge::OnApplicationFocus(bool) {
    return TivraConstants::Success;
}

std::int32_t FacebookLoginBridge::OnApplicationPause(bool pause) {
    // Only a resume with an attempt still open starts the timer; going to the background, or
    // resuming with no login running, does nothing.
    if (!pause && isProcessingLogin_)
        engine::Forget(WaitAndHandleLoginResult(engine::Ref<FacebookLoginBridge>(this)));
    return TivraConstants::Success;
}

std::int32_t FacebookLoginBridge::OnApplicationQuit() {
    return TivraConstants::Success;
}

}  // namespace Backend
