#pragma once
// The shared REST core of the account service: posts a request record as JSON with the
// header set and maps every outcome to a Result, in this order: transport error text,
// empty body, the session-expiry text, invalid JSON, a record that does not read, a
// "result" other than "success". Never throws; nothing is retried. Main thread.
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "backend/rest/InternalLogger.h"
#include "backend/rest/Result.h"
#include "backend/rest/WendoResponse.h"
#include "engine/net/HttpHeaders.h"
#include "engine/tasks/Task.h"
#include "foundation/diagnostics/TivraLogger.h"
#include "foundation/storage/JsonMapping.h"

namespace Backend {

class WendoBackend {
  public:
    static constexpr const char* SuccessResult = "success";

    // Logs "WendoBackend::Initialized/timeoutSec:{0}" under the name.
    WendoBackend(std::string name, float timeoutSec);

    const InternalLogger& logger() const { return logger_; }
    float timeoutSec() const { return timeoutSec_; }

    // `request`: a record, or none / an empty text for no body. A non-empty token replaces
    // the session's for this request. `extraHeaders` are added to the header set (the social
    // requests' proof of identity).
    template <typename T, typename TRequest = std::string>
    engine::Task<Result<T>> CallRestApi(std::string apiUrl, std::optional<TRequest> request,
                                        std::optional<std::string> accessToken,
                                        engine::HttpHeaders extraHeaders = {}) const {
        InternalLogger logger = logger_;
        const float timeout = timeoutSec_;
        std::optional<std::string> body;
        try {
            logger.Log("CallRestApi::Called/url:" + apiUrl);
            body = BodyOf(request);
        } catch (const std::exception& failure) {
            TivraModule::TivraLogger::LogError(failure);
        }
        if (!body)
            co_return Result<T>(ErrorCode::InternalError, "the request does not serialise", std::nullopt);
        engine::Task<Exchange> sending =
            Send(logger, timeout, apiUrl, std::move(*body), std::move(accessToken), std::move(extraHeaders));
        Exchange exchange = co_await sending;
        if (exchange.outcome)
            co_return Result<T>(exchange.outcome->error, exchange.outcome->message, std::nullopt);
        std::optional<T> response;
        std::string failed;
        try {
            response = nlohmann::ordered_json::parse(exchange.text).template get<T>();
        } catch (const std::exception& failure) {
            failed = failure.what();
        }
        if (!response) {
            logger.LogError("CallRestApi::DeserializeFailed/error:" + failed, true);
            co_return Result<T>(ErrorCode::DeserializeFailed, failed, std::nullopt);
        }
        if (IsSuccess(&*response)) co_return Result<T>(std::move(*response));
        std::string reason = response->reason.value_or("");
        co_return Result<T>(ErrorCode::ServerError, std::move(reason), std::move(response));
    }

    // "result" is exactly "success"; false for no record or no result.
    template <typename R>
    static bool IsSuccess(const R* response) {
        return response != nullptr && response->result && *response->result == SuccessResult;
    }

    // A HEAD of the account section's loginUrl: reachable when it ended without any error.
    static engine::Task<Result<bool>> CheckNetwork(float timeoutSec);

    // Whether a body is a JSON record whose "result" is "success".
    static bool IsSuccessRecord(const std::string& text);

  private:
    // The exchange up to the body check: an outcome when it ended there, else the text.
    struct Exchange {
        std::optional<Result<>> outcome;
        std::string text;
    };
    static engine::Task<Exchange> Send(InternalLogger logger, float timeoutSec, std::string apiUrl,
                                       std::string body, std::optional<std::string> accessToken,
                                       engine::HttpHeaders extraHeaders);

    template <typename TRequest>
    static std::optional<std::string> BodyOf(const std::optional<TRequest>& request) {
        if (!request) return std::string();
        nlohmann::ordered_json tree = *request;
        if constexpr (std::is_convertible_v<TRequest, std::string>) {
            if (tree.get<std::string>().empty()) return std::string();
        }
        return tree.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    }

    InternalLogger logger_;
    float timeoutSec_;
};

}  // namespace Backend
