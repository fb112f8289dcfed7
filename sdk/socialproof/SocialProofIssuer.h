#pragma once
// What the identity providers' stand-ins hand out beside a sign-in: a proof that the caller
// holds the social id, in the local back-end's format "TYPE.EXPIRY.MAC" (the social type in
// capitals, the expiry in Unix seconds, the lower-case hex HMAC-SHA-256 under the shared key
// of a fixed label, the type, the expiry and the id). A real provider signs its own token.
#include <chrono>
#include <string>
#include <string_view>

namespace SocialProofIssuer {

// Empty when the key is empty (nothing is signed without one).
std::string Issue(std::string_view key, std::string_view socialType, std::string_view socialId,
                  std::chrono::system_clock::time_point expiry);

}  // namespace SocialProofIssuer
