/*
 * Signs a social type, an expiry and a social id with HMAC-SHA-256; the id enters the MAC but not
 * the returned text, so whoever checks the proof must get it separately.
 */
#include "sdk/socialproof/SocialProofIssuer.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace SocialProofIssuer {

std::string Issue(std::string_view key, std::string_view socialType, std::string_view socialId,
                  std::chrono::system_clock::time_point expiry) {
    if (key.empty()) return {};
    const std::string seconds =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(expiry.time_since_epoch()).count());
    // The label keeps any other use of the key from signing the same bytes.
    std::string message = "tivra-social-proof\n";
    // With the id last, a line break inside it cannot pass for the end of an earlier field.
    message.append(socialType).append("\n").append(seconds).append("\n").append(socialId);
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length) == nullptr)
        return {};
    static constexpr const char* digits = "0123456789abcdef";
    std::string proof = std::string(socialType) + "." + seconds + ".";
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first: byte 0xa7 becomes "a7", so 32 MAC bytes give 64 characters.
        proof.push_back(digits[mac[i] >> 4]);
        proof.push_back(digits[mac[i] & 0x0f]);
    }
    return proof;
}

}  // namespace SocialProofIssuer
