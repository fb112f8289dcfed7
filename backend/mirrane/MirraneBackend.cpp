/*
 * Turns a cloud-save operation into a POST and its answer into a record. An operation builds its
 * body with JsonBody or FormBody and a header set from the token, then Call joins the path to the
 * root, and CallRestApi has Send post and check the text before it is parsed. The operations are
 * plain functions, not coroutines, so a failure while building the request is logged and becomes a
 * finished, empty task. The root and the time-out live in one shared State that FirstUse fills
 * from MirraneConfig.
 */
#include "backend/mirrane/MirraneBackend.h"

#include "backend/config/JsonConverter.h"
#include "backend/mirrane/AnswerCheck.h"
#include "backend/mirrane/MirraneConfig.h"
#include "backend/mirrane/ObjectExt.h"
#include "engine/core/TestResets.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/network/WebRequestHelper.h"

namespace TivraPlatform::Mirrane {
namespace {

using TivraModule::Assertion;
using TivraModule::TivraLogger;
using TivraModule::Network::WebRequestHelper;
using Header = Backend::BackendHeaderHandler;
using Type = Backend::ApiRequestType;

struct State {
    bool ready = false;
    std::optional<std::string> root;
    float timeout = 15.0f;
};

// The first access also registers the reset; the static flag keeps later accesses from registering
// it again.
State& S() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::Mirrane::Backend", &Backend::ResetForTests);
    static State state;
    return state;
}

// Copies the section's values once. A missing section is remembered too: ready becomes true with
// no root and 15 seconds, so a section that loads later, or a changed environment, does not reach
// this copy until ResetForTests.
const State& FirstUse() {
    State& s = S();
    if (s.ready) return s;
    std::optional<MirraneConfig> config = MirraneConfig::Config();
    s.timeout = 15.0f;
    s.root = config ? config->url : std::nullopt;
    if (config) s.timeout = static_cast<float>(config->timeOutSec);
    s.ready = true;
    return s;
}

bool Empty(const std::optional<std::string>& text) {
    return !text || text->empty();
}

// The body of a JSON operation: the record's text, "null" for none.
template <typename TParam>
std::optional<std::string> JsonBody(const char* operation, const std::optional<TParam>& param) {
    std::optional<std::string> body = ::Backend::JsonConverter::Serialize(param);
    if (body) TivraLogger::Log(std::string("Mirrane :: Backend :: ") + operation + " : " + *body);
    return body;
}

// The body of a form operation: none for no record (posted without a body); false when
// the record does not make a clean form, which is then not sent.
template <typename TParam>
bool FormBody(const char* operation, const std::optional<TParam>& param, std::optional<std::string>& body) {
    // The result and the body together tell three cases apart: true with a text is a form to post,
    // true without one is a missing record, and false is a record that must not be sent. Clearing
    // the body first keeps a caller's earlier text out of the second case.
    body.reset();
    if (!param) return true;
    body = ObjectExt::ToUriString(*param);
    if (!body) {
        TivraLogger::LogError(std::string("Mirrane :: Backend :: ") + operation +
                              " : the record does not make a form; nothing is sent");
        return false;
    }
    TivraLogger::Log(std::string("Mirrane :: Backend :: ") + operation + " : " + *body);
    return true;
}

template <typename T>
engine::Task<std::optional<T>> Call(const char* path, std::optional<std::string> body, Header header) {
    // The task is held in an optional so that building it can fail inside the try while the await
    // stays outside. An exception while the address or the task is made is logged and yields
    // nothing; one raised by the await itself would pass to the caller.
    std::optional<engine::Task<std::optional<T>>> call;
    try {
        // The two parts are joined without a separator, so the path brings its own slash. Without
        // a root the address is just the path, such as "/LoadData".
        std::string address = FirstUse().root.value_or("") + path;
        call.emplace(Backend::CallRestApi<T>(std::move(address), std::move(body), std::move(header)));
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
    if (!call) co_return std::nullopt;
    engine::Task<std::optional<T>>& pending = *call;
    std::optional<T> answer = co_await pending;
    co_return answer;
}

// A finished task without a record lets an operation that is no coroutine report failure in the
// same form as a real call.
template <typename T>
engine::Task<std::optional<T>> Nothing() {
    return engine::Task<std::optional<T>>::FromResult(std::optional<T>());
}

}  // namespace

Header::BackendHeaderHandler(ApiRequestType requestType, const std::optional<std::string>& accessToken)
    : requestType_(requestType), header_(std::make_shared<::Backend::BackendRequestHeader>(accessToken)) {
    using ::Backend::BackendRequestHeader;
    // Both enumerators return from inside the switch, so the throw after it is reached only by a
    // number cast to the type. Gzip sets the encoding as well as the content type, matching the
    // compressed post that Send picks by UseGzip.
    switch (requestType) {
        case Type::Gzip:
            header_->SetHeader(BackendRequestHeader::CONTENT_TYPE, "application/x-www-form-urlencoded");
            header_->SetHeader(BackendRequestHeader::CONTENT_ENCODING, "gzip");
            return;
        case Type::Json:
            header_->SetHeader(BackendRequestHeader::CONTENT_TYPE, "application/json");
            return;
    }
    throw TivraModule::ArgumentOutOfRangeException("requestType");
}

engine::HttpHeaders Header::Headers() const {
    return header_ ? header_->Headers() : engine::HttpHeaders();
}

bool Header::HasUserId() const {
    return header_ && header_->ContainsKey(::Backend::BackendRequestHeader::USER_ID);
}

// Copies of a handler share one header set through the shared pointer, so an id set on one copy
// shows in the others. It has to be set before the request is posted, because Send takes a copy of
// the headers at that moment.
void Header::SetUserId(const std::optional<std::string>& userId) {
    Assertion::Check(header_ != nullptr, "Mirrane :: Backend :: SetUserId : header instance is null");
    Assertion::Check(!Empty(userId), "Mirrane :: Backend :: SetUserId : userId is null or empty");
    if (header_) header_->SetHeader(::Backend::BackendRequestHeader::USER_ID, userId.value_or(""));
    TivraLogger::Log("Mirrane :: Backend :: SetUserId : " + userId.value_or(""));
}

bool Backend::ValidateApiResponse(const std::optional<std::string>& resultStr,
                                  const TivraModule::Network::WebRequestError& error) {
    return AnswerCheck::Passes("Mirrane", resultStr, error);
}

engine::Task<std::optional<std::string>> Backend::Send(std::string apiUrl,
                                                       std::optional<std::string> paramData,
                                                       std::optional<BackendHeaderHandler> header) {
    using Response = TivraModule::Network::WebResponse<std::string>;
    if (!header) {
        Assertion::Check(false, "Backend.CallRestApi headers instance is null");
        co_return std::nullopt;
    }
    std::optional<Response> answer;
    // Posting and checking have separate try blocks. A std::exception while posting leaves answer
    // empty and ends the call below; one during the logging or the check leaves text empty. Either
    // way the caller sees an empty optional and needs no handler of its own.
    try {
        const float timeout = FirstUse().timeout;
        engine::Task<Response> posting =
            header->UseGzip()
                ? WebRequestHelper::PostForGzip(apiUrl, std::move(paramData), timeout, header->Headers())
                : WebRequestHelper::Post(apiUrl, std::move(paramData), timeout, header->Headers());
        Response received = co_await posting;
        answer = std::move(received);
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
    if (!answer) co_return std::nullopt;
    std::optional<std::string> text;
    try {
        const std::optional<std::string>& body = answer->second;
        TivraLogger::Log("Mirrane :: Backend :: apiUrl : " + apiUrl);
        TivraLogger::Log("Mirrane :: Backend :: resultStr : " + body.value_or(""));
        TivraLogger::Log("Mirrane :: Backend :: error text : " + answer->first.text.value_or(""));
        // A refused body leaves text empty, which is how CallRestApi knows to skip the parsing.
        if (ValidateApiResponse(body, answer->first)) text = body;
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
    }
    co_return text;
}

engine::Task<std::optional<LoadDataIfNotEqualResult>> Backend::LoadDataIfNotEqual(
    std::optional<std::string> userId, std::optional<std::string> accessToken,
    std::optional<LoadDataIfNotEqualParam> param) {
    try {
        Assertion::Check(!Empty(accessToken),
                         "Backend.LoadDataIfNotEqual accessToken instance is null or empty");
        std::optional<std::string> body = JsonBody("LoadDataIfNotEqual", param);
        Header header(Type::Json, accessToken);
        // Among the operations here this is the one that sends a user id beside the token. The id
        // goes in before the handler is moved into Call.
        header.SetUserId(userId);
        return Call<LoadDataIfNotEqualResult>("/LoadDataIfNotEqual", std::move(body), std::move(header));
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return Nothing<LoadDataIfNotEqualResult>();
    }
}

engine::Task<std::optional<LoadDataResult>> Backend::LoadData(std::optional<std::string> accessToken,
                                                              std::optional<LoadDataParam> param) {
    try {
        Assertion::Check(!Empty(accessToken), "Backend.LoadData accessToken instance is null or empty");
        std::optional<std::string> body = JsonBody("LoadData", param);
        return Call<LoadDataResult>("/LoadData", std::move(body), Header(Type::Json, accessToken));
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return Nothing<LoadDataResult>();
    }
}

engine::Task<std::optional<ReplaceDataIfNotEqualResult>> Backend::ReplaceDataIfNotEqual(
    std::optional<std::string> accessToken, std::optional<ReplaceDataIfNotEqualParam> param) {
    try {
        Assertion::Check(!Empty(accessToken),
                         "Backend.ReplaceDataIfNotEqual accessToken instance is null or empty");
        std::optional<std::string> body;
        // A missing record passes FormBody and is posted without a body; false means the record
        // made no form, and the operation ends before a request is built.
        if (!FormBody("ReplaceDataIfNotEqual", param, body)) return Nothing<ReplaceDataIfNotEqualResult>();
        return Call<ReplaceDataIfNotEqualResult>("/ReplaceDataIfNotEqual", std::move(body),
                                                 Header(Type::Gzip, accessToken));
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return Nothing<ReplaceDataIfNotEqualResult>();
    }
}

engine::Task<std::optional<UpdateDataResult>> Backend::UpdateData(std::optional<std::string> accessToken,
                                                                  std::optional<UpdateDataParam> param) {
    try {
        Assertion::Check(!Empty(accessToken), "Backend.UpdateData accessToken instance is null or empty");
        // FormBody accepts a missing record, so this check is what reports one for an update.
        Assertion::Check(param.has_value(), "Backend.UpdateData param instance is null");
        std::optional<std::string> body;
        if (!FormBody("UpdateData", param, body)) return Nothing<UpdateDataResult>();
        return Call<UpdateDataResult>("/UpdateData", std::move(body), Header(Type::Gzip, accessToken));
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return Nothing<UpdateDataResult>();
    }
}

engine::Task<std::optional<UpdateDeviceIdResult>> Backend::UpdateDeviceId(
    std::optional<std::string> accessToken, std::optional<UpdateDeviceIdParam> param) {
    try {
        Assertion::Check(!Empty(accessToken), "Backend.UpdateDeviceId accessToken instance is null or empty");
        Assertion::Check(param.has_value(), "Backend.UpdateDeviceId param instance is null");
        std::optional<std::string> body = JsonBody("UpdateDeviceId", param);
        return Call<UpdateDeviceIdResult>("/UpdateDeviceId", std::move(body),
                                          Header(Type::Json, accessToken));
    } catch (const std::exception& failure) {
        TivraLogger::LogError(failure);
        return Nothing<UpdateDeviceIdResult>();
    }
}

// Asking for the root counts as first use: it fixes the time-out as well, just as a request would.
std::optional<std::string> Backend::ApiRootUrl() {
    return FirstUse().root;
}

float Backend::TimeOutSec() {
    return FirstUse().timeout;
}

void Backend::ResetForTests() {
    State& s = S();
    // Clearing ready is what makes FirstUse read the section again; the other two fields merely
    // return to their starting values.
    s.ready = false;
    s.root.reset();
    s.timeout = 15.0f;
}

}  // namespace TivraPlatform::Mirrane
