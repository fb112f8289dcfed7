/*
 * Draws 16 random bytes from OpenSSL, overwrites six of their bits with version and variant, and
 * prints them as hyphenated hex.
 */
#include "platform/util/Guid.h"

#include <openssl/rand.h>

#include <array>
#include <cstdint>

#include "foundation/diagnostics/TivraException.h"

namespace TivraPlatform {

std::string Guid::NewGuidText() {
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1)
        throw TivraModule::TivraException("Guid.NewGuidText: no random bytes available");
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    // 0xFF becomes 0xBF, so the digit after the third hyphen is 8, 9, a or b.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Gives groups of 8-4-4-4-12 digits, 36 characters with the hyphens.
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(kHex[bytes[i] >> 4]);
        out.push_back(kHex[bytes[i] & 0x0F]);
    }
    return out;
}

}  // namespace TivraPlatform
