// VarnokHelper's duplicate-login resolution: the installed resolver chooses between the
// device's account and the one the social identity is linked to; this carries it out.
#include <fmt/format.h>

#include <utility>

#include "backend/VarnokHelper.h"
#include "backend/varnok/Backend.h"
#include "engine/tasks/Awaitables.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/tasks/AwaitableGuard.h"

namespace Backend {

namespace {

using TivraModule::Assertion;
using TivraModule::GuardAsync;
using TivraModule::GuardStyle;
using TivraModule::TivraLogger;

const char* ChoiceName(ResolveDuplicateLoginResult choice) {
    switch (choice) {
        case ResolveDuplicateLoginResult::SelectClient:
            return "SelectClient";
        case ResolveDuplicateLoginResult::SelectServer:
            return "SelectServer";
        case ResolveDuplicateLoginResult::Error:
            return "Error";
    }
    // Reached by a value outside the enumerators, which an enum can hold after a cast.
    return "Unknown";
}

// Ends a resolution that failed before the resolver's follow-up step. The reason is stored before
// the event is raised, so that handlers can read it, and the false it returns lets callers write
// `co_return Fail(...)`.
bool Fail(const std::string& reason) {
    VarnokHelper::OnCompleteResolveDuplicateLoginFailReason() = reason;
    VarnokHelper::OnCompleteResolveDuplicateLogin().Raise(false, ResolveDuplicateLoginResult::Error);
    return false;
}

// Keeps the device's account and moves the social identity over to it. The resolver is taken by
// value, so it stays alive across the suspensions even if another one is installed meanwhile.
engine::Task<bool> SelectClient(std::shared_ptr<IDuplicateLoginResolver> resolver,
                                LoginBridge::TYPE bridgeType) {
    TivraLogger::Log("VarnokHelper :: ResolveDuplicateLogin : select client");
    // The bridge supplies the id and the proof for the link request, so nothing can be sent
    // without one. The exception thrown for a missing bridge travels up through RunResolve to the
    // guard in ResolveDuplicateLogin.
    std::shared_ptr<LoginBridge> bridge = VarnokHelper::GetLoginBridge(bridgeType);
    if (!bridge)
        throw TivraModule::InvalidOperationException("no login bridge is registered for " +
                                                     LoginBridge::TypeName(bridgeType));
    // The account the identity was linked to goes along as the previous id. Without server info,
    // or without a user id in it, the field is left unset rather than sent as an empty text.
    std::optional<VarnokHelper::LoginInfo> server = VarnokHelper::ServerInfo();
    LinkSocialIdParam param{LoginBridge::TypeName(bridge->Type()), bridge->UniqueId(),
                            server ? server->userId : std::nullopt};
    TivraLogger::Log(
        "VarnokHelper :: ResolveDuplicateLogin : linkSocialParam : " + param.socialType.value_or("") + " / " +
        param.socialId.value_or("") + " / " + param.previousId.value_or(""));
    // The token is still that of the device's account, as this branch does not switch accounts;
    // that is what makes the link land on it.
    engine::Task<Result<LinkSocialIdResponse>> linking =
        Backend::LinkSocialId(VarnokHelper::AccessToken(), param, bridge->SocialProof());
    Result<LinkSocialIdResponse> linked = co_await linking;
    if (linked.data)
        TivraLogger::Log("VarnokHelper :: ResolveDuplicateLogin : linkSocialResponse : " +
                         linked.data->result.value_or("") + " / " + linked.data->reason.value_or(""));
    // The link has to succeed before the resolver's follow-up runs; otherwise the follow-up would
    // act on a choice the server has not taken over.
    if (linked.HasError())
        co_return Fail(std::string("ResolveDuplicateLogin LinkSocialId fail. ") +
                       ErrorCodeExtensions::Name(linked.error) + " / " + linked.message);
    engine::Task<bool> after = resolver->ProcessAfterResolve(ResolveDuplicateLoginResult::SelectClient);
    bool answer = co_await after;
    // Clears the text an earlier failed attempt may have left, before handlers run. A follow-up
    // that answers false is therefore raised as (false, SelectClient) with no reason, unlike the
    // (false, Error) that Fail raises.
    VarnokHelper::OnCompleteResolveDuplicateLoginFailReason().reset();
    VarnokHelper::OnCompleteResolveDuplicateLogin().Raise(answer, ResolveDuplicateLoginResult::SelectClient);
    co_return answer;
}

engine::Task<bool> SelectServer(std::shared_ptr<IDuplicateLoginResolver> resolver) {
    TivraLogger::Log("VarnokHelper :: ResolveDuplicateLogin : select server");
    // Kept to put back: a follow-up that fails must not leave this device on the other
    // account with this account's data, which a later sync could write over it.
    const std::optional<VarnokHelper::LoginInfo> ownInfo = VarnokHelper::Info();
    const std::optional<std::string> ownToken = VarnokHelper::AccessToken();
    // The switch comes before the follow-up, so the resolver's work already runs with the server
    // account's login and token.
    VarnokHelper::SetInfo(VarnokHelper::ServerInfo());
    VarnokHelper::SetAccessToken(VarnokHelper::ServerAccessToken());
    engine::Task<bool> after = resolver->ProcessAfterResolve(ResolveDuplicateLoginResult::SelectServer);
    bool answer = co_await after;
    if (!answer) {
        TivraLogger::LogWarning(
            "VarnokHelper :: ResolveDuplicateLogin : select server did not complete; this device keeps its "
            "own "
            "account");
        // Login and token are put back as a pair, since a token belongs to its account, and before
        // the event is raised, so handlers see the account the device really ended on.
        VarnokHelper::SetInfo(ownInfo);
        VarnokHelper::SetAccessToken(ownToken);
    }
    VarnokHelper::OnCompleteResolveDuplicateLoginFailReason().reset();
    VarnokHelper::OnCompleteResolveDuplicateLogin().Raise(answer, ResolveDuplicateLoginResult::SelectServer);
    co_return answer;
}

// Runs one resolution from start to end: find the resolver, wait until it is ready, let it choose,
// then carry out the choice. The order matters, because Execute must not be asked before
// IsReadyToResolve has answered true. Both early exits go through Fail, so listeners of the
// completion event hear of them as well.
engine::Task<bool> RunResolve(LoginBridge::TYPE bridgeType, std::optional<std::string> clientUserId,
                              std::optional<std::string> clientAccessToken,
                              std::optional<std::string> serverUserId,
                              std::optional<std::string> serverAccessToken) {
    // This one reference is used for the rest of the resolution, so the object that made the
    // choice also gets the follow-up, even when another resolver is installed during a wait.
    std::shared_ptr<IDuplicateLoginResolver> resolver = VarnokHelper::InstalledResolver();
    if (!resolver) {
        Assertion::Check(false, "VarnokHelper :: ResolveDuplicateLogin : duplicateLoginResolver is null");
        co_return Fail("ResolveDuplicateLogin duplicateLoginResolver is null");
    }
    engine::Task<bool> waiting = VarnokHelper::WaitUntilReadyToResolveDuplicateLogin();
    bool ready = co_await waiting;
    if (!ready) co_return Fail("ResolveDuplicateLogin is not ready");
    Assertion::Check(clientUserId.has_value(), "VarnokHelper.ResolveDuplicateLogin clientUserId is null");
    Assertion::Check(clientAccessToken.has_value(),
                     "VarnokHelper.ResolveDuplicateLogin clientAccessToken is null");
    Assertion::Check(serverUserId.has_value(), "VarnokHelper.ResolveDuplicateLogin serverUserId is null");
    Assertion::Check(serverAccessToken.has_value(),
                     "VarnokHelper.ResolveDuplicateLogin serverAccessToken is null");
    engine::Task<ResolveDuplicateLoginResult> deciding =
        resolver->Execute(std::move(clientUserId), std::move(clientAccessToken), std::move(serverUserId),
                          std::move(serverAccessToken));
    ResolveDuplicateLoginResult choice = co_await deciding;
    if (choice == ResolveDuplicateLoginResult::SelectClient) {
        engine::Task<bool> client = SelectClient(resolver, bridgeType);
        bool answer = co_await client;
        co_return answer;
    }
    if (choice == ResolveDuplicateLoginResult::SelectServer) {
        engine::Task<bool> server = SelectServer(resolver);
        bool answer = co_await server;
        co_return answer;
    }
    // Reached with Error or with a value outside the enumerators. The follow-up still runs, with
    // the raw choice, so the resolver can finish its side.
    const std::string name = ChoiceName(choice);
    TivraLogger::Log("VarnokHelper :: ResolveDuplicateLogin : fail resolve (select) : " + name);
    engine::Task<bool> after = resolver->ProcessAfterResolve(choice);
    bool answer = co_await after;
    // Set after the follow-up and before the event. For Error the text reads
    // "ResolveDuplicateLogin fail resolve (select) : Error". The event carries Error for an
    // unknown value too, while its flag is whatever the follow-up answered.
    VarnokHelper::OnCompleteResolveDuplicateLoginFailReason() =
        "ResolveDuplicateLogin fail resolve (select) : " + name;
    VarnokHelper::OnCompleteResolveDuplicateLogin().Raise(answer, ResolveDuplicateLoginResult::Error);
    co_return answer;
}

}  // namespace

// One set of steps shared by all DuplicateLoginResolver objects, created at first use and so
// independent of the order in which static objects are initialised.
static std::optional<DuplicateLoginResolver::Steps>& InstalledSteps() {
    static std::optional<DuplicateLoginResolver::Steps> steps;
    return steps;
}

// Replaces the whole set at once; nullopt removes it, and the three methods below fall back to
// their defaults.
void DuplicateLoginResolver::SetSteps(std::optional<Steps> steps) {
    InstalledSteps() = std::move(steps);
}

bool DuplicateLoginResolver::IsReadyToResolve() {
    // The set and the single step are tested separately, because a set may be installed with some
    // of its functions left empty, and calling an empty std::function throws.
    if (auto& steps = InstalledSteps(); steps && steps->isReadyToResolve) return steps->isReadyToResolve();
    Assertion::Check(false, "MirraneHelper.IsReadyToResolveDuplicateLogin dataConflictResolver is null");
    return false;
}

engine::Task<ResolveDuplicateLoginResult> DuplicateLoginResolver::Execute(
    std::optional<std::string> clientUserId, std::optional<std::string> clientAccessToken,
    std::optional<std::string> serverUserId, std::optional<std::string> serverAccessToken) {
    if (auto& steps = InstalledSteps(); steps && steps->execute)
        return steps->execute(std::move(clientUserId), std::move(clientAccessToken), std::move(serverUserId),
                              std::move(serverAccessToken));
    // With no step to decide, the answer is an already completed Error, which sends RunResolve
    // into its failure branch and leaves both accounts as they are.
    return engine::Task<ResolveDuplicateLoginResult>::FromResult(ResolveDuplicateLoginResult::Error);
}

engine::Task<bool> DuplicateLoginResolver::ProcessAfterResolve(ResolveDuplicateLoginResult result) {
    if (auto& steps = InstalledSteps(); steps && steps->processAfterResolve)
        return steps->processAfterResolve(result);
    // The default is false, so a choice without a follow-up step does not count as completed;
    // after SelectServer, this makes the device go back to its own account.
    return engine::Task<bool>::FromResult(false);
}

// Polls the resolver, checking before each delay, so one that is ready at once costs no wait. With
// a limit of 15 there are at most 15 checks and 15 delays: the first check comes at once, the last
// after 14 delays, and the fifteenth delay brings `count` to 15 and ends in the timeout.
engine::Task<bool> VarnokHelper::WaitUntilReadyToResolveDuplicateLogin() {
    TivraLogger::Log("Varnok :: WaitUntilReadyToResolveDuplicateLogin");
    std::shared_ptr<IDuplicateLoginResolver> resolver = InstalledResolver();
    // Without a resolver no amount of waiting helps, so the answer is an immediate false.
    if (!resolver) co_return false;
    constexpr int limit = 15;
    int count = 0;
    while (true) {
        if (resolver->IsReadyToResolve()) {
            TivraLogger::Log("Varnok :: WaitUntilReadyToResolveDuplicateLogin : wait complete");
            co_return true;
        }
        TivraLogger::Log("Varnok :: WaitUntilReadyToResolveDuplicateLogin : wait ..");
        co_await engine::Delay(1.0);
        ++count;
        if (count >= limit) {
            TivraLogger::Log("--------------------- Varnok :: WaitUnitlReadyToResolve : timeout !!");
            co_return false;
        }
    }
}

engine::Task<bool> VarnokHelper::ResolveDuplicateLogin(LoginBridge::TYPE bridgeType,
                                                       std::optional<std::string> clientUserId,
                                                       std::optional<std::string> clientAccessToken,
                                                       std::optional<std::string> serverUserId,
                                                       std::optional<std::string> serverAccessToken) {
    // The guard gets false as its fallback, so a failure thrown inside reads to the caller as an
    // unresolved login.
    return GuardAsync(GuardStyle::Game, "ResolveDuplicateLogin", false,
                      [bridgeType, clientUserId, clientAccessToken, serverUserId, serverAccessToken]() {
                          // The captured texts are copied into RunResolve's by-value parameters,
                          // which live in its coroutine frame and so do not depend on this lambda.
                          return RunResolve(bridgeType, clientUserId, clientAccessToken, serverUserId,
                                            serverAccessToken);
                      });
}

}  // namespace Backend
