#pragma once
// The answer check the cloud-save and cross-app profile clients share, first match wins:
// the session-expiry text (unless the body is a successful record that merely quotes it,
// such as saved data) ends the account session; then a transport error text; then a blank
// body. Each refusal logs its line under the service's name.
#include <optional>
#include <string>
#include <string_view>

#include "foundation/network/WebRequestError.h"

namespace TivraPlatform::Mirrane {

class AnswerCheck {
  public:
    static constexpr const char* SessionExpiredText = "Invalid authentication credentials";

    // `service` as in "Mirrane": "Mirrane :: Backend :: error.text : " + text, and so on.
    static bool Passes(std::string_view service, const std::optional<std::string>& resultStr,
                       const TivraModule::Network::WebRequestError& error);
    // Missing, empty or only white space.
    static bool IsBlank(const std::optional<std::string>& text);
};

}  // namespace TivraPlatform::Mirrane
