#pragma once
// The cloud-save service's client: one awaitable operation per endpoint, each yielding the
// answer record or nothing. JSON bodies for the loads and the device registration, a
// gzip-compressed URL-encoded form for the two uploads; the answer is checked here, not by
// the shared REST core, and a record is yielded whatever its "result". The root and the
// time-out are taken from the "mirrane" section at first use and kept for the process.
// Nothing is retried. Main thread.
#include <cstdint>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "backend/mirrane/MirraneRecords.h"
#include "backend/rest/BackendRequestHeader.h"
#include "engine/net/HttpHeaders.h"
#include "engine/tasks/Task.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/network/WebRequestError.h"
#include "platform/util/JsonValidator.h"

namespace TivraPlatform::Mirrane {

class Backend {
  public:
    enum class ApiRequestType : std::int32_t { Json = 0, Gzip = 1 };

    // One request's header set: the shared set of the token, with the body's content type.
    class BackendHeaderHandler {
      public:
        // Another type throws ArgumentOutOfRangeException ("requestType").
        BackendHeaderHandler(ApiRequestType requestType, const std::optional<std::string>& accessToken);

        ApiRequestType requestType() const { return requestType_; }
        bool UseGzip() const { return requestType_ == ApiRequestType::Gzip; }
        // A copy.
        engine::HttpHeaders Headers() const;
        bool HasUserId() const;
        // An empty id is reported and set all the same.
        void SetUserId(const std::optional<std::string>& userId);

      private:
        ApiRequestType requestType_;
        std::shared_ptr<::Backend::BackendRequestHeader> header_;
    };

    // Refuses the session-expiry text (ending the session; a successful record quoting it
    // passes), a transport error text and a blank body, each with its line.
    static bool ValidateApiResponse(const std::optional<std::string>& resultStr,
                                    const TivraModule::Network::WebRequestError& error);

    // Posts the body (a form is gzip-compressed; empty goes as no body) and reads the answer
    // into T; nothing when anything fails.
    template <typename T>
    static engine::Task<std::optional<T>> CallRestApi(std::string apiUrl,
                                                      std::optional<std::string> paramData,
                                                      std::optional<BackendHeaderHandler> header) {
        engine::Task<std::optional<std::string>> sending =
            Send(apiUrl, std::move(paramData), std::move(header));
        std::optional<std::string> text = co_await sending;
        if (!text || !JsonValidator::Validate(*text)) co_return std::nullopt;
        std::optional<T> record;
        try {
            record = nlohmann::ordered_json::parse(*text).template get<T>();
        } catch (const std::exception& failure) {
            TivraModule::Assertion::Check(false, apiUrl + "::fail deserialize : " + failure.what());
        }
        co_return record;
    }

    static engine::Task<std::optional<LoadDataIfNotEqualResult>> LoadDataIfNotEqual(
        std::optional<std::string> userId, std::optional<std::string> accessToken,
        std::optional<LoadDataIfNotEqualParam> param);
    static engine::Task<std::optional<LoadDataResult>> LoadData(std::optional<std::string> accessToken,
                                                                std::optional<LoadDataParam> param);
    // A record whose names would not make a clean form is not sent (nothing, logged).
    static engine::Task<std::optional<ReplaceDataIfNotEqualResult>> ReplaceDataIfNotEqual(
        std::optional<std::string> accessToken, std::optional<ReplaceDataIfNotEqualParam> param);
    static engine::Task<std::optional<UpdateDataResult>> UpdateData(std::optional<std::string> accessToken,
                                                                    std::optional<UpdateDataParam> param);
    static engine::Task<std::optional<UpdateDeviceIdResult>> UpdateDeviceId(
        std::optional<std::string> accessToken, std::optional<UpdateDeviceIdParam> param);

    // Taken at first use: the section's url (nothing without one) and its timeOutSec (15).
    static std::optional<std::string> ApiRootUrl();
    static float TimeOutSec();

    // The next use is a first use again.
    static void ResetForTests();

  private:
    // Up to the answer check: the body text when it passed.
    static engine::Task<std::optional<std::string>> Send(std::string apiUrl,
                                                         std::optional<std::string> paramData,
                                                         std::optional<BackendHeaderHandler> header);
};

}  // namespace TivraPlatform::Mirrane
