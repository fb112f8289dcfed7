#pragma once
// The one error record every form of WebRequestHelper hands back; text absent means success.
#include <optional>
#include <string>

#include "engine/net/WebRequest.h"

namespace TivraModule::Network {

struct WebRequestError {
    bool isNetworkError = false;
    bool isHttpError = false;
    std::optional<std::string> text;

    WebRequestError() = default;
    // From a finished engine request: a data-processing error sets only the text.
    explicit WebRequestError(const engine::WebRequest& www);
    WebRequestError(bool isNetworkError, bool isHttpError, std::optional<std::string> text);

    bool operator==(const WebRequestError& other) const = default;
};

}  // namespace TivraModule::Network
