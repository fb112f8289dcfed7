#pragma once
// One request's header set, made per request: "Content-Type" "application/json", "userId"
// (the saved account's id, empty without one) and, when a token is known, "Authorization"
// "Bearer " + token. Header names compare ignoring case, as HTTP has them.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/net/HttpHeaders.h"

namespace Backend {

class BackendRequestHeader {
  public:
    static constexpr const char* CONTENT_TYPE = "Content-Type";
    static constexpr const char* CONTENT_ENCODING = "Content-Encoding";
    static constexpr const char* USER_ID = "userId";
    static constexpr const char* AUTHORIZATION = "Authorization";
    // The proof that the caller holds the social id a request names.
    static constexpr const char* SOCIAL_PROOF = "X-Social-Proof";

    // A non-empty token is used, else the session's; neither: no "Authorization".
    explicit BackendRequestHeader(const std::optional<std::string>& accessToken = std::nullopt);

    // A copy: changing it leaves the set as it is.
    engine::HttpHeaders Headers() const { return headers_; }
    // An empty key or value is reported; a value (also empty) is set under a non-empty key,
    // replacing one there; an empty or missing key is refused (Fail).
    std::int32_t SetHeader(const std::optional<std::string>& key, const std::optional<std::string>& value);
    // An empty key is reported; a missing one answers false.
    bool ContainsKey(const std::optional<std::string>& key) const;

  private:
    engine::HttpHeaders headers_;
};

}  // namespace Backend
