/*
 * Does the part of an account call that does not depend on the record type: one POST with its
 * header set, then a chain of checks on the answer. Send either ends with an outcome or hands the
 * body text back to CallRestApi, which reads it into a record. Exceptions from the transfer and
 * from the checks are turned into results, so callers look at error codes. The same file holds the
 * HEAD probe for reachability and the names of the error codes.
 */
#include "backend/rest/WendoBackend.h"

#include <fmt/format.h>

#include "backend/VarnokHelper.h"
#include "backend/rest/BackendRequestHeader.h"
#include "backend/varnok/AccountRecords.h"
#include "backend/varnok/VarnokConfig.h"
#include "foundation/network/WebRequestHelper.h"
#include "platform/util/JsonValidator.h"

namespace Backend {
namespace {

using TivraModule::Network::WebRequestHelper;

// Error bodies are logged for diagnosis, but never one that may carry the account's secrets
// (a transfer cut short in the middle of a new account's record).
std::string LoggableBody(const std::string& body) {
    // A plain, case-sensitive text search, so it also works on a body that is cut short and no
    // longer parses. A 40-byte body containing "password" is logged as "(withheld: 40 bytes)".
    for (const char* secret : {"password", "accessToken", "Bearer"})
        if (body.find(secret) != std::string::npos) return fmt::format("(withheld: {} bytes)", body.size());
    return body;
}

}  // namespace

WendoBackend::WendoBackend(std::string name, float timeoutSec)
    : logger_(std::move(name)), timeoutSec_(timeoutSec) {
    logger_.Log(fmt::format("WendoBackend::Initialized/timeoutSec:{}", timeoutSec_));
}

bool WendoBackend::IsSuccessRecord(const std::string& text) {
    // With exceptions switched off, malformed text gives a discarded value, which is not an object
    // and so answers false.
    auto tree = nlohmann::json::parse(text, nullptr, false);
    if (!tree.is_object()) return false;
    auto found = tree.find("result");
    // The type is tested before get, which would throw on a "result" that is a number or null.
    return found != tree.end() && found->is_string() && found->get<std::string>() == SuccessResult;
}

// The parameters are taken by value because the coroutine can be suspended after the caller's own
// variables are gone. It is static and gets a copy of the logger, so it does not reach back into
// the WendoBackend.
engine::Task<WendoBackend::Exchange> WendoBackend::Send(InternalLogger logger, float timeoutSec,
                                                        std::string apiUrl, std::string body,
                                                        std::optional<std::string> accessToken,
                                                        engine::HttpHeaders extraHeaders) {
    using Response = TivraModule::Network::WebResponse<std::string>;
    // An unset answer marks the failure, not the text in `failed`, since an exception's text may
    // be empty.
    std::optional<Response> answer;
    std::string failed;
    try {
        BackendRequestHeader header(accessToken);
        // Applied after the standard fields, so an extra header of the same name wins. The
        // returned code is not used: an entry with an empty name is left out and the request still
        // goes.
        for (const auto& [name, value] : extraHeaders) header.SetHeader(name, value);
        engine::Task<Response> posting =
            WebRequestHelper::Post(apiUrl, std::move(body), timeoutSec, header.Headers());
        Response received = co_await posting;
        answer = std::move(received);
    } catch (const std::exception& failure) {
        failed = failure.what();
    }
    if (!answer) {
        logger.LogError("CallRestApi::Exception/error:" + failed, false);
        co_return Exchange{Result<>(ErrorCode::InternalError, failed), {}};
    }
    try {
        logger.Log("CallRestApi::Respond/url:" + apiUrl);
        const std::string errorText = answer->first.text.value_or("");
        std::string text = answer->second.value_or("");
        // The error text is tested before the body: once it is set, the body is only logged and is
        // not searched for the expiry text.
        if (!errorText.empty()) {
            logger.LogError(
                "CallRestApi::NetworkError/error:" + errorText + "/resultStr:" + LoggableBody(text), false);
            co_return Exchange{Result<>(ErrorCode::NetworkError, errorText), {}};
        }
        if (text.empty()) {
            logger.LogError("CallRestApi::NetworkError/error:result is empty", false);
            co_return Exchange{Result<>(ErrorCode::NetworkError, "result is empty"), {}};
        }
        // A successful record that merely quotes the text (saved data, a message) keeps the session.
        if (text.find(ResponseMessages::SessionExpired) != std::string::npos && !IsSuccessRecord(text)) {
            logger.LogError("CallRestApi::SessionExpired/error:session expired", false);
            // The expiry is passed on to VarnokHelper as well as to this caller. A body with
            // "result" "fail" and the expiry text as its "reason" gets here; the same text inside
            // a record with "result" "success" does not.
            VarnokHelper::SetSessionExpire();
            co_return Exchange{Result<>(ErrorCode::SessionExpired, "session expired"), {}};
        }
        // Checks the syntax only; whether the text fits the expected record shows when CallRestApi
        // reads it.
        if (!TivraPlatform::JsonValidator::Validate(text))
            co_return Exchange{Result<>(ErrorCode::DeserializeFailed, "json is invalid"), {}};
        // No outcome tells CallRestApi to go on and read the text.
        co_return Exchange{std::nullopt, std::move(text)};
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogError(failure);
        co_return Exchange{Result<>(ErrorCode::InternalError, failure.what()), {}};
    }
}

// A code of None with false means the probe ran and found the address unreachable; any other code
// means the probe could not be made or threw.
engine::Task<Result<bool>> WendoBackend::CheckNetwork(float timeoutSec) {
    std::optional<std::string> url;
    try {
        url = VarnokConfig::LoginUrl();
    } catch (const std::exception& failure) {
        co_return Result<bool>(ErrorCode::InternalError, failure.what(), false);
    }
    if (!url || url->empty()) co_return Result<bool>(ErrorCode::InvalidInput, "login url is empty", false);
    using Response = TivraModule::Network::WebResponse<TivraModule::Network::WebHeaders>;
    std::optional<Response> answer;
    std::string failed;
    try {
        engine::Task<Response> probing = WebRequestHelper::Head(*url, timeoutSec);
        Response received = co_await probing;
        answer = std::move(received);
    } catch (const std::exception& failure) {
        failed = failure.what();
    }
    if (!answer) co_return Result<bool>(ErrorCode::InternalError, failed, false);
    const auto& error = answer->first;
    // A server that answers with an HTTP error counts as unreachable too.
    bool reachable = !error.isNetworkError && !error.isHttpError && error.text.value_or("").empty();
    co_return Result<bool>(ErrorCode::None, "", reachable);
}

const char* ErrorCodeExtensions::Name(ErrorCode code) {
    switch (code) {
        case ErrorCode::None:
            return "None";
        case ErrorCode::ServerError:
            return "ServerError";
        case ErrorCode::NetworkError:
            return "NetworkError";
        case ErrorCode::InvalidInput:
            return "InvalidInput";
        case ErrorCode::DeserializeFailed:
            return "DeserializeFailed";
        case ErrorCode::NotReadyToRequest:
            return "NotReadyToRequest";
        case ErrorCode::InternalError:
            return "InternalError";
        case ErrorCode::SessionExpired:
            return "SessionExpired";
    }
    // Reached for a number outside the enum, such as one cast from 99.
    return "";
}

}  // namespace Backend
