/*
 * Turns each account operation into one POST below the login root or the social root. Arguments
 * are checked first: a missing token or parameter record is answered at once by Refuse, and
 * everything else goes through Post, which builds the address, adds the proof header and awaits
 * the shared WendoBackend. The roots and that WendoBackend sit in one static State, filled by
 * FirstUse and reused until ResetForTests clears it. CheckNetwork stands apart and reads the
 * configuration itself.
 */
#include "backend/varnok/Backend.h"

#include <exception>
#include <memory>
#include <utility>

#include "backend/rest/BackendRequestHeader.h"
#include "backend/varnok/VarnokConfig.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Backend {
namespace {

struct State {
    // A flag of its own is needed because the roots may still be empty after a first use, so they
    // cannot show whether it took place.
    bool ready = false;
    std::optional<std::string> loginRoot;
    std::optional<std::string> socialRoot;
    std::unique_ptr<WendoBackend> rest;
};

State& S() {
    // The initialiser of a local static runs once, so the reset is registered a single time, when
    // the state is first touched.
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("Backend::Backend", &Backend::ResetForTests);
    static State state;
    return state;
}

// Fills the state on the first call and returns it unchanged afterwards. A missing configuration
// is kept as well: the roots stay unset and the time-out is 15 until the state is reset.
const State& FirstUse() {
    State& s = S();
    if (s.ready) return s;
    std::optional<VarnokConfig> config = VarnokConfig::Config();
    s.loginRoot = config ? config->loginUrl : std::nullopt;
    s.socialRoot = config ? config->socialUrl : std::nullopt;
    s.rest =
        std::make_unique<WendoBackend>("VarnokHelper", static_cast<float>(config ? config->timeOutSec : 15));
    // Set before the checks, so an empty root is reported at the first use and not again on every
    // call.
    s.ready = true;
    TivraModule::Assertion::Check(s.loginRoot && !s.loginRoot->empty(),
                                  "VarnokHelper::Backend.LoginApiRootUrl is null or empty");
    TivraModule::Assertion::Check(s.socialRoot && !s.socialRoot->empty(),
                                  "VarnokHelper::Backend.SocialApiRootUrl is null or empty");
    return s;
}

// Answers without sending anything: the assertion text goes to the check, the short message to the
// caller with InvalidInput, and the returned task already holds its result.
template <typename T>
engine::Task<Result<T>> Refuse(bool passed, const std::string& assertion, const char* message) {
    TivraModule::Assertion::Check(passed, assertion);
    return engine::Task<Result<T>>::FromResult(Result<T>(ErrorCode::InvalidInput, message, std::nullopt));
}

bool Empty(const std::optional<std::string>& text) {
    return !text || text->empty();
}

// The root and the path joined as texts. An unexpected failure answers InternalError, not
// an empty success.
template <typename T, typename TRequest>
engine::Task<Result<T>> Post(bool social, std::string path, std::optional<TRequest> request,
                             std::optional<std::string> token, std::string socialProof = {}) {
    // The call is built inside the try and awaited after it. If it is still unset there, reading
    // the configuration or starting the request threw, and `failed` has the text.
    std::optional<engine::Task<Result<T>>> call;
    std::string failed;
    try {
        const State& s = FirstUse();
        // No separator is added: root "base/v1" and "/DeleteId" give "base/v1/DeleteId", while a
        // root ending in a slash would give two. A missing root leaves the bare path.
        std::string address = (social ? s.socialRoot : s.loginRoot).value_or("") + path;
        engine::HttpHeaders extra;
        // Left out when empty, because SetHeader would report an empty value as a failed check.
        if (!socialProof.empty()) extra.Set(BackendRequestHeader::SOCIAL_PROOF, std::move(socialProof));
        call.emplace(s.rest->CallRestApi<T, TRequest>(std::move(address), std::move(request),
                                                      std::move(token), std::move(extra)));
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogError(failure);
        failed = failure.what();
    }
    if (!call) co_return Result<T>(ErrorCode::InternalError, failed, std::nullopt);
    engine::Task<Result<T>>& pending = *call;
    Result<T> result = co_await pending;
    co_return result;
}

}  // namespace

engine::Task<Result<CreateIdResponse>> Backend::CreateId() {
    // The std::string only fills the template's request type; a request of nullopt becomes an
    // empty body.
    return Post<CreateIdResponse, std::string>(false, "/auth/CreateId", std::nullopt, std::nullopt);
}

// Only the record itself must be present; its fields are not checked here. No token is handed on,
// so the header set falls back to the session's token if there is one.
engine::Task<Result<LoginResponse>> Backend::Login(std::optional<LoginParam> param) {
    if (!param)
        return Refuse<LoginResponse>(false, std::string(Tag) + ".Login param is null", "param is null");
    return Post<LoginResponse, LoginParam>(false, "/auth/Login", std::move(param), std::nullopt);
}

engine::Task<Result<DeleteIdResponse>> Backend::DeleteId(std::optional<std::string> accessToken) {
    // Refused here because an empty token would otherwise be replaced by the session's further
    // down, and the deletion would go out under a token the caller did not give.
    if (Empty(accessToken))
        return Refuse<DeleteIdResponse>(false, std::string(Tag) + ".DeleteId accessToken is null or empty",
                                        "accessToken is null or empty");
    // Sits below the login root but without "/auth". The empty string counts as no body, just as
    // nullopt does in CreateId.
    return Post<DeleteIdResponse, std::string>(false, "/DeleteId", std::string(), std::move(accessToken));
}

engine::Task<Result<GetSocialIdResponse>> Backend::GetSocialId(std::optional<std::string> accessToken,
                                                               std::optional<GetSocialIdParam> param,
                                                               std::string socialProof) {
    // The token is checked before the record, so a call that lacks both is answered for the token
    // alone.
    if (Empty(accessToken))
        return Refuse<GetSocialIdResponse>(false,
                                           std::string(Tag) + ".GetSocialId accessToken is null or empty",
                                           "accessToken is null or empty");
    if (!param)
        return Refuse<GetSocialIdResponse>(false, std::string(Tag) + ".GetSocialId param instance is null",
                                           "param is null");
    return Post<GetSocialIdResponse, GetSocialIdParam>(true, "/GetSocialId", std::move(param),
                                                       std::move(accessToken), std::move(socialProof));
}

engine::Task<Result<LinkSocialIdResponse>> Backend::LinkSocialId(std::optional<std::string> accessToken,
                                                                 std::optional<LinkSocialIdParam> param,
                                                                 std::string socialProof) {
    // As with DeleteId, an empty token must not turn silently into the session's, or the link
    // would be requested under another token.
    if (Empty(accessToken))
        return Refuse<LinkSocialIdResponse>(false,
                                            std::string(Tag) + ".LinkSocialId accessToken is null or empty",
                                            "accessToken is null or empty");
    if (!param)
        return Refuse<LinkSocialIdResponse>(false, std::string(Tag) + ".LinkSocialId param instance is null",
                                            "param is null");
    return Post<LinkSocialIdResponse, LinkSocialIdParam>(true, "/LinkSocialId", std::move(param),
                                                         std::move(accessToken), std::move(socialProof));
}

// Takes no proof, so the request goes without the proof header.
engine::Task<Result<UnlinkSocialIdResponse>> Backend::UnlinkSocialId(
    std::optional<std::string> accessToken, std::optional<UnlinkSocialIdParam> param) {
    if (Empty(accessToken))
        return Refuse<UnlinkSocialIdResponse>(
            false, std::string(Tag) + ".UnlinkSocialId accessToken is null or empty",
            "accessToken is null or empty");
    if (!param)
        return Refuse<UnlinkSocialIdResponse>(false, std::string(Tag) + ".UnlinkSocialId param is null",
                                              "param is null");
    return Post<UnlinkSocialIdResponse, UnlinkSocialIdParam>(true, "/UnlinkSocialId", std::move(param),
                                                             std::move(accessToken));
}

engine::Task<Result<bool>> Backend::CheckNetwork() {
    // Uses neither the kept roots nor the shared WendoBackend, so a changed configuration shows
    // here even after the first use.
    return WendoBackend::CheckNetwork(static_cast<float>(VarnokConfig::TimeOutSec()));
}

std::optional<std::string> Backend::LoginApiRootUrl() {
    return FirstUse().loginRoot;
}

std::optional<std::string> Backend::SocialApiRootUrl() {
    return FirstUse().socialRoot;
}

// The reference stays valid until ResetForTests destroys the object.
const WendoBackend& Backend::RestApi() {
    return *FirstUse().rest;
}

void Backend::ResetForTests() {
    // Goes through S() and not FirstUse, which would load the configuration only to drop it again.
    State& s = S();
    s.ready = false;
    s.loginRoot.reset();
    s.socialRoot.reset();
    s.rest.reset();
}

}  // namespace Backend
