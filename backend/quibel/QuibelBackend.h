#pragma once
// The cross-app profile service's client: one operation per endpoint under the root
// ("quibel" section's url + "/user"), each posting its record as JSON with the shared header
// set of the given token, checking the answer itself and yielding the answer record or
// nothing. A request that names a social id carries the bridge's proof of it. The root and
// the time-out are taken at first use and kept. Nothing is retried. Main thread.
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "backend/quibel/QuibelRecords.h"
#include "engine/net/HttpHeaders.h"
#include "engine/tasks/Task.h"
#include "foundation/diagnostics/Assertion.h"
#include "platform/util/JsonValidator.h"

namespace TivraPlatform::Quibel {

class Backend {
  public:
    // Empty address or body are reported and the request still goes out (an empty body as
    // no body).
    template <typename T>
    static engine::Task<std::optional<T>> CallRestApi(std::string apiUrl,
                                                      std::optional<std::string> requestJsonStr,
                                                      std::optional<engine::HttpHeaders> headers) {
        engine::Task<std::optional<std::string>> sending =
            Send(apiUrl, std::move(requestJsonStr), std::move(headers));
        std::optional<std::string> text = co_await sending;
        if (!text || !JsonValidator::Validate(*text)) co_return std::nullopt;
        std::optional<T> record;
        try {
            record = nlohmann::ordered_json::parse(*text).template get<T>();
        } catch (const std::exception& failure) {
            TivraModule::Assertion::Check(false, apiUrl + " ::fail deserialize : " + failure.what());
        }
        co_return record;
    }

    // "/Create" with no body (it is reported as empty and sent all the same).
    static engine::Task<std::optional<CreateResponse>> Create(std::optional<std::string> accessToken);
    // `socialProof`, when not empty, goes in the "X-Social-Proof" header.
    static engine::Task<std::optional<ReadResponse>> Read(std::optional<std::string> accessToken,
                                                          ReadRequest request, std::string socialProof = "");
    static engine::Task<std::optional<ReadAllResponse>> ReadAll(std::optional<std::string> accessToken,
                                                                ReadAllRequest request,
                                                                std::string socialProof = "");
    static engine::Task<std::optional<ReplaceResponse>> Replace(std::optional<std::string> accessToken,
                                                                ReplaceRequest request);
    static engine::Task<std::optional<UpdatePurchaseResponse>> UpdatePurchase(
        std::optional<std::string> accessToken, UpdatePurchaseRequest request);
    static engine::Task<std::optional<UpdateSocialResponse>> UpdateSocial(
        std::optional<std::string> accessToken, UpdateSocialRequest request, std::string socialProof = "");

    // Taken at first use: the section's url + "/user" ("/user" alone without a section) and
    // its timeOutSec (15).
    static std::optional<std::string> ApiRootUrl();
    static float TimeOutSec();

    static void ResetForTests();

  private:
    template <typename TResponse, typename TRequest>
    static engine::Task<std::optional<TResponse>> Call(const char* path,
                                                       std::optional<std::string> accessToken,
                                                       const TRequest* request, std::string socialProof);
    static engine::Task<std::optional<std::string>> Send(std::string apiUrl,
                                                         std::optional<std::string> requestJsonStr,
                                                         std::optional<engine::HttpHeaders> headers);
};

}  // namespace TivraPlatform::Quibel
