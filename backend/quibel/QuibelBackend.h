#pragma once
// The cross-app profile service's request routine: posts a JSON body with the caller's
// header map, checks the answer itself and yields the answer record or nothing. The root
// ("quibel" section's url + "/user") and the time-out are taken at first use and kept.
// Nothing is retried. Main thread.
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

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

    // Taken at first use: the section's url + "/user" (nothing without a section) and its
    // timeOutSec (15).
    static std::optional<std::string> ApiRootUrl();
    static float TimeOutSec();

    static void ResetForTests();

  private:
    static engine::Task<std::optional<std::string>> Send(std::string apiUrl,
                                                         std::optional<std::string> requestJsonStr,
                                                         std::optional<engine::HttpHeaders> headers);
};

}  // namespace TivraPlatform::Quibel
