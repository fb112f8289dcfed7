/*
 * Makes and checks text proofs that tie a social type and an expiry to an id under one key. Issue
 * and Check both build the signed text with Message and hash it with Mac, so a change to either
 * voids proofs already handed out. The id is signed but not carried in the proof, so the caller of
 * Check has to supply it again. Check validates the shape first, then the MAC, and reads the
 * expiry as a number only after the MAC has matched.
 */
#include "server/SocialProof.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <charconv>
#include <cstdint>

namespace TivraBackend::SocialProof {
namespace {

constexpr std::size_t kMacBytes = 32;
constexpr std::size_t kMaxTypeLength = 32;
constexpr std::size_t kMaxExpiryDigits = 12;

// The signed text: a label so that no other use of the key signs the same bytes, then the
// type and the expiry, which cannot hold a line break, and the id last.
std::string Message(std::string_view type, std::string_view expiry, std::string_view id) {
    std::string text = "tivra-social-proof\n";
    text.append(type).append("\n").append(expiry).append("\n").append(id);
    return text;
}

// An empty result means that HMAC failed. Check tests the length before comparing, since the
// comparison reads kMacBytes from both sides.
std::string Mac(std::string_view key, const std::string& message) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac,
             &length) == nullptr ||
        length != kMacBytes)
        return {};
    return std::string(reinterpret_cast<const char*>(mac), length);
}

// Capitals give -1 like any other stray character, so a MAC has just one accepted spelling; 'c'
// gives 12.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// The cast to whole seconds drops any fraction of the expiry. The type is not checked here, but
// Check refuses one that is not 1 to 32 capitals.
std::string Issue(std::string_view key, std::string_view socialType, std::string_view socialId,
                  std::chrono::system_clock::time_point expiry) {
    std::string seconds =
        std::to_string(std::chrono::duration_cast<std::chrono::seconds>(expiry.time_since_epoch()).count());
    std::string mac = Mac(key, Message(socialType, seconds, socialId));
    static const char* const digits = "0123456789abcdef";
    std::string hex;
    // Unsigned bytes keep the shift from giving a negative index where char is signed: 0xaf gives
    // 10 and 15, so "af".
    for (unsigned char byte : mac) {
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0f]);
    }
    return std::string(socialType) + "." + seconds + "." + hex;
}

std::optional<std::string> Check(std::string_view key, std::string_view proof, std::string_view socialId,
                                 std::chrono::system_clock::time_point now) {
    if (key.empty() || socialId.empty()) return std::nullopt;
    std::size_t first = proof.find('.');
    // Only the first two dots split the proof; a third falls into the hex part and is refused
    // there as a non-digit.
    std::size_t second = first == std::string_view::npos ? first : proof.find('.', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    std::string_view type = proof.substr(0, first);
    std::string_view expiry = proof.substr(first + 1, second - first - 1);
    std::string_view hex = proof.substr(second + 1);
    if (type.empty() || type.size() > kMaxTypeLength ||
        type.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string_view::npos)
        return std::nullopt;
    // The loop below indexes hex up to 63, so its length must be settled here.
    if (expiry.empty() || expiry.size() > kMaxExpiryDigits ||
        expiry.find_first_not_of("0123456789") != std::string_view::npos || hex.size() != 2 * kMacBytes)
        return std::nullopt;
    std::string given(kMacBytes, '\0');
    for (std::size_t i = 0; i < kMacBytes; ++i) {
        int high = HexDigit(hex[2 * i]);
        int low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        given[i] = static_cast<char>(high * 16 + low);
    }
    // The expiry is signed as the text received, not as a parsed number, so an added leading zero
    // breaks the match.
    std::string expected = Mac(key, Message(type, expiry, socialId));
    if (expected.size() != kMacBytes || CRYPTO_memcmp(expected.data(), given.data(), kMacBytes) != 0)
        return std::nullopt;
    std::int64_t seconds = 0;
    std::from_chars(expiry.data(), expiry.data() + expiry.size(), seconds);
    // A proof whose expiry equals now has already expired.
    if (std::chrono::system_clock::time_point(std::chrono::seconds(seconds)) <= now) return std::nullopt;
    return std::string(type);
}

}  // namespace TivraBackend::SocialProof
