/*
 * Posts the profile service's requests and turns the answers into records. An operation picks its
 * path and record types and hands over to Call, which serializes the record and builds the
 * headers; CallRestApi then has Send do the posting and parses the text that comes back. Failures
 * caught on the way are logged and become an empty result, so callers test the optional. The root
 * address and the time-out sit in one shared state that FirstUse fills once, and both the sending
 * path and the public getters go through it.
 */
#include "backend/quibel/QuibelBackend.h"

#include "backend/config/JsonConverter.h"
#include "backend/mirrane/AnswerCheck.h"
#include "backend/quibel/QuibelConfig.h"
#include "backend/rest/BackendRequestHeader.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/network/WebRequestHelper.h"

namespace TivraPlatform::Quibel {
namespace {

using TivraModule::Assertion;
using TivraModule::TivraLogger;
using TivraModule::Network::WebRequestHelper;

struct State {
    bool ready = false;
    std::optional<std::string> root;
    float timeout = 15.0f;
};

// The first call also registers ResetForTests, so a state that was never touched has no reset to
// run. Go through this accessor rather than adding another static, or the reset will miss it.
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::Quibel::Backend", &Backend::ResetForTests);
    static State state;
    return state;
}

// Fills the state on the first call and returns it unchanged afterwards, even when no section was
// found. A section url of "X" gives the root "X/user", and Read then posts to "X/user/Read".
const State& FirstUse() {
    State& s = S();
    if (s.ready) return s;
    std::optional<QuibelConfig> config = QuibelConfig::Config();
    s.timeout = 15.0f;
    // Without a section the address is only the path; the service's readiness wait keeps any
    // operation from sending to it.
    s.root = (config && config->url ? *config->url : std::string()) + "/user";
    if (config) s.timeout = static_cast<float>(config->timeOutSec);
    // Set last, so that an exception while the section is loading leaves the state unfilled and
    // the next call tries again.
    s.ready = true;
    return s;
}

}  // namespace

// Shared path of the operations. A null request means a call without a body. The request may be
// used only ahead of the await: the operations pass the address of their own parameter, which is
// gone once they have returned.
template <typename TResponse, typename TRequest>
engine::Task<std::optional<TResponse>> Backend::Call(const char* path, std::optional<std::string> accessToken,
                                                     const TRequest* request, std::string socialProof) {
    // Declared outside the try so that the await can stand after it; the catch covers the
    // preparation, meaning serializing, headers and address. It stays empty when that preparation
    // throws.
    std::optional<engine::Task<std::optional<TResponse>>> call;
    try {
        std::optional<std::string> body;
        if (request) {
            body = ::Backend::JsonConverter::Serialize(*request);
            // A record that does not write would go out as no body and mean something else.
            if (!body) co_return std::nullopt;
        }
        ::Backend::BackendRequestHeader header(accessToken);
        if (!socialProof.empty())
            header.SetHeader(::Backend::BackendRequestHeader::SOCIAL_PROOF, socialProof);
        call.emplace(
            CallRestApi<TResponse>(FirstUse().root.value_or("") + path, std::move(body), header.Headers()));
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
    if (!call) co_return std::nullopt;
    engine::Task<std::optional<TResponse>>& pending = *call;
    std::optional<TResponse> answer = co_await pending;
    co_return answer;
}

// The request type is spelled out because a null pointer gives the template nothing to deduce it
// from.
engine::Task<std::optional<CreateResponse>> Backend::Create(std::optional<std::string> accessToken) {
    return Call<CreateResponse, CreateRequest>("/Create", std::move(accessToken), nullptr, "");
}

engine::Task<std::optional<ReadResponse>> Backend::Read(std::optional<std::string> accessToken,
                                                        ReadRequest request, std::string socialProof) {
    return Call<ReadResponse>("/Read", std::move(accessToken), &request, std::move(socialProof));
}

engine::Task<std::optional<ReadAllResponse>> Backend::ReadAll(std::optional<std::string> accessToken,
                                                              ReadAllRequest request,
                                                              std::string socialProof) {
    return Call<ReadAllResponse>("/ReadAll", std::move(accessToken), &request, std::move(socialProof));
}

engine::Task<std::optional<ReplaceResponse>> Backend::Replace(std::optional<std::string> accessToken,
                                                              ReplaceRequest request) {
    return Call<ReplaceResponse>("/Replace", std::move(accessToken), &request, "");
}

engine::Task<std::optional<UpdatePurchaseResponse>> Backend::UpdatePurchase(
    std::optional<std::string> accessToken, UpdatePurchaseRequest request) {
    return Call<UpdatePurchaseResponse>("/UpdatePurchase", std::move(accessToken), &request, "");
}

engine::Task<std::optional<UpdateSocialResponse>> Backend::UpdateSocial(
    std::optional<std::string> accessToken, UpdateSocialRequest request, std::string socialProof) {
    return Call<UpdateSocialResponse>("/UpdateSocial", std::move(accessToken), &request,
                                      std::move(socialProof));
}

// Posts the body and returns the answer's text, or nothing when the post throws or the answer is
// not accepted. The two checks only report; the code after them copes with an empty address or
// body.
engine::Task<std::optional<std::string>> Backend::Send(std::string apiUrl,
                                                       std::optional<std::string> requestJsonStr,
                                                       std::optional<engine::HttpHeaders> headers) {
    using Response = TivraModule::Network::WebResponse<std::string>;
    Assertion::Check(!apiUrl.empty(), "Quibel :: Backend :: CallRestApi : apiUrl is null or empty");
    Assertion::Check(requestJsonStr && !requestJsonStr->empty(),
                     "Quibel :: Backend :: CallRestApi : requestJsonStr is null or empty");
    // Copied for the log below, since the original is moved into the post.
    const std::string body = requestJsonStr.value_or("");
    std::optional<Response> answer;
    try {
        engine::Task<Response> posting =
            WebRequestHelper::Post(apiUrl, std::move(requestJsonStr), FirstUse().timeout, std::move(headers));
        Response received = co_await posting;
        answer = std::move(received);
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
    if (!answer) co_return std::nullopt;
    std::optional<std::string> text;
    try {
        TivraLogger::Log("Quibel :: Backend :: apiUrl : " + apiUrl);
        TivraLogger::Log("Quibel :: Backend :: requestJsonStr : " + body);
        // The text is dereferenced and moved only once this check has passed. It is logged before
        // the move, which would leave nothing to print.
        if (Mirrane::AnswerCheck::Passes("Quibel", answer->second, answer->first)) {
            TivraLogger::Log("Quibel :: Backend :: resultStr : " + *answer->second);
            text = std::move(answer->second);
        }
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
    co_return text;
}

// Asking for the root counts as a first use too, and fixes the root and the time-out together.
std::optional<std::string> Backend::ApiRootUrl() {
    return FirstUse().root;
}

float Backend::TimeOutSec() {
    return FirstUse().timeout;
}

// Clearing the ready flag is what makes the next use read the section again.
void Backend::ResetForTests() {
    State& s = S();
    s.ready = false;
    s.root.reset();
    s.timeout = 15.0f;
}

}  // namespace TivraPlatform::Quibel
