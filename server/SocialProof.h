#pragma once
// Proof that a caller holds a social identity: the account routes take a social id only
// beside a valid one, so knowing another player's social id gains nothing. A proof is
// "TYPE.EXPIRY.MAC": the social type in capitals, the expiry in Unix seconds, and the
// lower-case hex HMAC-SHA-256, under the back-end's socialProofKey, of the type, the expiry
// and the id. It travels in its own request header beside the unchanged wire records. A
// real deployment checks the identity provider's own signed token the same way.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace TivraBackend::SocialProof {

inline constexpr const char* HeaderName = "X-Social-Proof";

// The proof of the id of that type, valid until the expiry.
std::string Issue(std::string_view key, std::string_view socialType, std::string_view socialId,
                  std::chrono::system_clock::time_point expiry);

// The proven social type when the proof is valid for the id at that time; none for an empty
// key, a malformed, foreign or expired proof. The MAC is compared in constant time.
std::optional<std::string> Check(std::string_view key, std::string_view proof, std::string_view socialId,
                                 std::chrono::system_clock::time_point now);

}  // namespace TivraBackend::SocialProof
