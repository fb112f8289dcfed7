/*
 * Sorts a service's answer into usable or refused by a fixed chain of tests, where IsBlank judges
 * both the error text and the body.
 */
#include "backend/mirrane/AnswerCheck.h"

#include "backend/VarnokHelper.h"
#include "backend/rest/WendoBackend.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace TivraPlatform::Mirrane {

bool AnswerCheck::IsBlank(const std::optional<std::string>& text) {
    if (!text) return true;
    for (char c : *text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return false;
    }
    return true;
}

bool AnswerCheck::Passes(std::string_view service, const std::optional<std::string>& resultStr,
                         const TivraModule::Network::WebRequestError& error) {
    using TivraModule::TivraLogger;
    const std::string prefix = std::string(service) + " :: Backend :: ";
    // The record test runs only once the text is found. As this branch comes first, an expired
    // session is ended even when the transport reported an error too.
    if (resultStr && resultStr->find(SessionExpiredText) != std::string::npos &&
        !::Backend::WendoBackend::IsSuccessRecord(*resultStr)) {
        TivraLogger::Log("Session Expired !!");
        ::Backend::VarnokHelper::SetSessionExpire();
        return false;
    }
    // A blank error text counts as no error. Passing this test also proves error.text has a value,
    // so it can be dereferenced below.
    if (!IsBlank(error.text)) {
        TivraLogger::Log(prefix + "error.text : " + *error.text);
        return false;
    }
    if (IsBlank(resultStr)) {
        TivraLogger::Log(prefix + "resultStr is null or white space");
        return false;
    }
    return true;
}

}  // namespace TivraPlatform::Mirrane
