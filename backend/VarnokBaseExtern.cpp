/*
 * Carries out account requests for other modules on top of VarnokHelper's state and the server
 * calls. Each awaitable first refuses unusable input, then sends its request through a wait that a
 * token can cut short, and reads a missing record or a result other than "success" as no answer.
 * Finding a linked account runs in two steps, a lookup and then a login with the credentials it
 * returned. A login found this way changes nothing on the device until it is handed to
 * ReplaceCurrentUserInfoWithRequestedInfo.
 */
#include "backend/VarnokBaseExtern.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "backend/VarnokHelper.h"
#include "backend/varnok/Backend.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/tasks/AwaitableGuard.h"

namespace Backend {

namespace {

using TivraModule::GuardAsync;
using TivraModule::GuardStyle;

// The request's answer, or OperationCanceled as soon as the token is cancelled (the request
// itself runs to its end unobserved).
template <typename T>
engine::Task<T> AwaitWith(engine::Task<T> call, engine::CancellationToken token) {
    // The predicate holds the call's shared state by itself, so it can go on asking for completion
    // without touching `call`, which is moved away on cancellation.
    auto state = call.SharedState();
    std::function<bool()> done = [state] { return state->IsCompleted(); };
    engine::Task<void> waiting = engine::WaitUntil(done, token);
    bool cancelled = false;
    try {
        co_await waiting;
    } catch (const engine::OperationCanceled&) {
        cancelled = true;
    }
    if (cancelled) {
        // Cancellation ends only this wait. The request cannot be recalled, so its task is let go
        // before the caller gets the exception, and the server may still carry it out.
        std::move(call).Forget();
        throw engine::OperationCanceled();
    }
    co_return call.Result();
}

// `second` is null for requests that have just one text to check; a pointer to an empty string is
// refused.
bool Refused(const std::string& first, const std::string* second, const engine::CancellationToken& token) {
    return first.empty() || (second != nullptr && second->empty()) || token.IsCancellationRequested() ||
           !VarnokHelper::IsReady();
}

// The proof of the registered bridge of that type (named in any case) when it holds that id.
std::string ProofFor(const std::string& socialType, const std::string& socialId) {
    for (const auto& bridge : VarnokHelper::LoginBridges()) {
        std::string name = LoginBridge::TypeName(bridge->Type());
        // The lengths are compared first because std::equal is given no end for the second text
        // and would read past a shorter `socialType`. With equal lengths, "Apple" and "APPLE"
        // match.
        if (name.size() != socialType.size() ||
            !std::equal(name.begin(), name.end(), socialType.begin(), [](char a, char b) {
                // std::toupper is undefined for negative values other than EOF, which a plain char
                // may hold, hence the cast.
                return std::toupper(static_cast<unsigned char>(a)) ==
                       std::toupper(static_cast<unsigned char>(b));
            }))
            continue;
        if (bridge->UniqueId() == socialId) return bridge->SocialProof();
    }
    // Without a bridge of that type holding that id the proof is empty, and the request is sent
    // with it all the same.
    return {};
}

engine::Task<std::optional<VarnokBaseExtern::LoginInfo>> RunLogin(std::string userId, std::string password,
                                                                  engine::CancellationToken token) {
    // Also guards the second step of GetLinkedSocialInfoAsync: a lookup that succeeded without a
    // user id or password arrives here as an empty text and ends as none, with no login sent.
    if (Refused(userId, &password, token)) co_return std::nullopt;
    engine::Task<Result<LoginResponse>> login =
        AwaitWith(Backend::Login(LoginParam{userId, password}), token);
    Result<LoginResponse> answer = co_await login;
    if (!answer.data || answer.data->result.value_or("") != "success") co_return std::nullopt;
    // A success without a token still gives a LoginInfo, with an empty accessToken;
    // ReplaceCurrentUserInfoWithRequestedInfo later refuses to adopt it.
    co_return VarnokBaseExtern::LoginInfo{userId, password, answer.data->accessToken.value_or("")};
}

}  // namespace

engine::Task<bool> VarnokBaseExtern::LinkSocialInfoToServerAsync(std::string socialType, std::string socialId,
                                                                 engine::CancellationToken token) {
    return GuardAsync(GuardStyle::WarningOnlyPlatform, "LinkSocialInfoToServerAsync", false,
                      [socialType, socialId, token]() -> engine::Task<bool> {
                          if (Refused(socialId, nullptr, token)) co_return false;
                          engine::Task<Result<LinkSocialIdResponse>> link =
                              AwaitWith(Backend::LinkSocialId(VarnokHelper::AccessToken(),
                                                              LinkSocialIdParam{socialType, socialId, ""},
                                                              ProofFor(socialType, socialId)),
                                        token);
                          Result<LinkSocialIdResponse> answer = co_await link;
                          co_return answer.data&& answer.data->result.value_or("") == "success";
                      });
}

engine::Task<std::optional<VarnokBaseExtern::LoginInfo>> VarnokBaseExtern::GetLinkedSocialInfoAsync(
    std::string socialType, std::string socialId, engine::CancellationToken token) {
    return GuardAsync(
        GuardStyle::WarningOnlyPlatform, "GetLinkedSocialInfoAsync", std::optional<LoginInfo>(),
        [socialType, socialId, token]() -> engine::Task<std::optional<LoginInfo>> {
            if (Refused(socialId, nullptr, token)) co_return std::nullopt;
            engine::Task<Result<GetSocialIdResponse>> lookup = AwaitWith(
                Backend::GetSocialId(VarnokHelper::AccessToken(), GetSocialIdParam{socialType, socialId},
                                     ProofFor(socialType, socialId)),
                token);
            Result<GetSocialIdResponse> answer = co_await lookup;
            // The record is tested before it is read: a request that failed has no data, and a
            // record without a result counts as "", which is not "success".
            if (!answer.data || answer.data->result.value_or("") != "success") co_return std::nullopt;
            engine::Task<std::optional<LoginInfo>> login =
                RunLogin(answer.data->userId.value_or(""), answer.data->password.value_or(""), token);
            std::optional<LoginInfo> info = co_await login;
            co_return info;
        });
}

engine::Task<std::optional<VarnokBaseExtern::LoginInfo>> VarnokBaseExtern::LoginWithRequestedInfoAsync(
    std::string userId, std::string password, engine::CancellationToken token) {
    return GuardAsync(GuardStyle::WarningOnlyPlatform, "LoginWithRequestedInfoAsync",
                      std::optional<LoginInfo>(),
                      [userId, password, token]() { return RunLogin(userId, password, token); });
}

bool VarnokBaseExtern::ReplaceCurrentUserInfoWithRequestedInfo(const std::optional<LoginInfo>& info) {
    return TivraModule::GuardRun(
        GuardStyle::WarningOnlyPlatform, "ReplaceCurrentUserInfoWithRequestedInfo", false, [&] {
            if (!info || info->userId.empty() || info->password.empty() || info->accessToken.empty())
                return false;
            // User id, password and token are stored before the event is raised, so a handler that
            // reads VarnokHelper already finds the adopted account.
            VarnokHelper::SetInfo(VarnokHelper::LoginInfo{info->userId, info->password});
            VarnokHelper::SetAccessToken(info->accessToken);
            VarnokHelper::OnCompleteSocialLogin().Raise(LoginResult::Success, VarnokHelper::LoggedInType());
            return true;
        });
}

VarnokBaseExtern::LoginInfo VarnokBaseExtern::GetCurrentLoginInfo() {
    return TivraModule::GuardRun(GuardStyle::WarningOnlyPlatform, "GetCurrentLoginInfo", LoginInfo{}, [] {
        std::optional<VarnokHelper::LoginInfo> saved = VarnokHelper::Info();
        if (!saved) return LoginInfo{};
        // Fields missing from the saved login become empty texts, so the caller can get a partly
        // filled LoginInfo.
        return LoginInfo{saved->userId.value_or(""), saved->password.value_or(""),
                         VarnokHelper::AccessToken().value_or("")};
    });
}

}  // namespace Backend
