/*
 * Builds the header set a request to the account service carries, and lets callers extend or query
 * it. The constructor fills in the fixed fields and the token, SetHeader adds to them or
 * overwrites them, and the sender takes a copy through Headers(). SetHeader and ContainsKey first
 * report a bad argument through an assertion and then still answer with a code or a bool, so a
 * caller needs no try block for a bad key.
 */
#include "backend/rest/BackendRequestHeader.h"

#include <stdexcept>

#include "backend/VarnokHelper.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/diagnostics/TivraException.h"
#include "foundation/diagnostics/TivraLogger.h"

namespace Backend {

BackendRequestHeader::BackendRequestHeader(const std::optional<std::string>& accessToken) {
    headers_.Set(CONTENT_TYPE, "application/json");
    headers_.Set(USER_ID, VarnokHelper::UserId().value_or(""));
    // An empty token counts as a missing one: with accessToken "" and a session token "abc" the
    // header becomes "Bearer abc".
    std::string token = accessToken.value_or("");
    if (token.empty()) token = VarnokHelper::AccessToken().value_or("");
    if (!token.empty()) headers_.Set(AUTHORIZATION, "Bearer " + token);
}

std::int32_t BackendRequestHeader::SetHeader(const std::optional<std::string>& key,
                                             const std::optional<std::string>& value) {
    // These checks report and then carry on, so the code below has to handle the same bad input
    // again.
    TivraModule::Assertion::Check(key && !key->empty(),
                                  "Varnok :: BackendRequestHeader :: SetHeader : key is null or empty");
    TivraModule::Assertion::Check(value && !value->empty(),
                                  "Varnok :: BackendRequestHeader :: SetHeader : value is null or empty");
    try {
        // Caught by the handler below, so a missing key ends as a logged warning and Fail.
        if (!key) throw TivraModule::ArgumentNullException("key");
        // A field without a name would make the request malformed.
        if (key->empty()) return TivraModule::TivraConstants::Fail;
        headers_.Set(*key, value.value_or(""));
        return TivraModule::TivraConstants::Success;
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogWarning(TivraModule::FailureText(failure));
        return TivraModule::TivraConstants::Fail;
    }
}

bool BackendRequestHeader::ContainsKey(const std::optional<std::string>& key) const {
    TivraModule::Assertion::Check(key && !key->empty(),
                                  "Varnok :: BackendRequestHeader :: ContainsKey : key is null or empty");
    try {
        if (!key) throw TivraModule::ArgumentNullException("key");
        // An empty key is looked up like any other name.
        return headers_.Contains(*key);
    } catch (const std::exception& failure) {
        TivraModule::TivraLogger::LogWarning(TivraModule::FailureText(failure));
        return false;
    }
}

}  // namespace Backend
